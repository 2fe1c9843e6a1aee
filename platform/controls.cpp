#include "platform/controls.h"

#include <algorithm>

#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include "platform/text.h"
#include "platform/widgets_p.h"

TControl::TControl(TWindow* parent, int id, int x, int y, int w, int h)
    : HWindow(nullptr), Attr{x, y, w, h, 0}, Parent(parent), Id(id) {
    parent->children.push_back(this);
}

TControl::~TControl() = default;

void TControl::Create() { HWindow->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H); }

void TControl::MoveWindow(int x, int y, int w, int h) {
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    HWindow->setGeometry(x, y, w, h);
}

void TControl::Place(QWidget* widget) {
    HWindow = widget;
    widget->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H);
}

void TControl::Notify(unsigned code) { Parent->DispatchChild(Id, code); }

ScrollBarWidget::ScrollBarWidget(TScrollBar* owner, Qt::Orientation o, QWidget* parent)
    : QScrollBar(o, parent), owner(owner) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != SliderNoAction) pending = true;
    });
}

void ScrollBarWidget::EndAction() {
    if (!pending) return;
    pending = false;
    owner->ActionEnded();
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* e) {
    QScrollBar::mouseReleaseEvent(e);
    EndAction();
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* e) {
    QScrollBar::keyPressEvent(e);
    EndAction();
}

void ScrollBarWidget::wheelEvent(QWheelEvent* e) {
    QScrollBar::wheelEvent(e);
    EndAction();
}

void ScrollBarWidget::contextMenuEvent(QContextMenuEvent* e) {
    QScrollBar::contextMenuEvent(e);
    EndAction();
}

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool horizontal)
    : TControl(parent, id, x, y, w, h) {
    bar = new ScrollBarWidget(this, horizontal ? Qt::Horizontal : Qt::Vertical, parent->HWindow);
    Place(bar);
}

int TScrollBar::GetPosition() const { return bar->value(); }
void TScrollBar::SetPosition(int pos) { bar->setValue(pos); }
void TScrollBar::SetRange(int lo, int hi) { bar->setRange(lo, hi); }
void TScrollBar::GetRange(int& lo, int& hi) const {
    lo = bar->minimum();
    hi = bar->maximum();
}
// Widened so a huge delta cannot overflow before the bar clamps it.
void TScrollBar::DeltaPos(int delta) {
    long long v = static_cast<long long>(bar->value()) + delta;
    bar->setValue(static_cast<int>(std::clamp<long long>(v, bar->minimum(), bar->maximum())));
}

TStatic::TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int)
    : TControl(parent, id, x, y, w, h) {
    label = new QLabel(parent->HWindow);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setText(TextFromBytes(text));
    Place(label);
}

// The text then lies in a scroll area of the control's place, on the
// window's own ground as before.
void TStatic::Create() {
    if ((Attr.Style & WS_VSCROLL) && !scroller) {
        scroller = new QScrollArea(Parent->HWindow);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroller->setWidgetResizable(true);
        scroller->viewport()->setAutoFillBackground(false);
        scroller->setWidget(label);
        HWindow = scroller;
    }
    TControl::Create();
    if (scroller) scroller->show();
}

void TStatic::SetText(const char* text) {
    label->setText(TextFromBytes(text));
    if (scroller) scroller->verticalScrollBar()->setValue(0);
}
std::string TStatic::GetText() const { return TextToUtf8(label->text()); }

namespace {

// The document's own characters, line breaks as LF: Qt's plain text would
// also turn a no-break space into a blank.
QString PlainOf(QString raw) {
    raw.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return raw;
}

}  // namespace

// Copy and drag give exactly the characters shown, without the line
// breaks of the pieces.
class EditWidget : public QPlainTextEdit {
public:
    explicit EditWidget(QWidget* parent) : QPlainTextEdit(parent) {}

    QString SelectedText() const {
        const QTextCursor c = textCursor();
        return PlainOf(pieces.Given(c.selectedText(), c.selectionStart()));
    }

    PiecedText pieces;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* data = new QMimeData;
        data->setText(SelectedText());
        return data;
    }
};

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int, bool multiline)
    : TControl(parent, id, x, y, w, h) {
    edit = new EditWidget(parent->HWindow);
    edit->setFrameShape(QFrame::Box);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (multiline) edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetText(text);
    Place(edit);
}

void TEdit::Create() {
    TControl::Create();
    edit->setReadOnly((Attr.Style & ES_READONLY) != 0);
}

void TEdit::SetText(const char* text) {
    bytes = text ? text : "";
    utf8 = IsUtf8(bytes.data(), bytes.size());
    edit->pieces.Clear();
    edit->setPlainText(edit->pieces.Add(TextFromBytes(text)));
}

void TEdit::AppendText(const char* text) {
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    c.insertText(edit->pieces.Add(TextFromBytes(text)));
}

std::string TEdit::GetText() const { return TextToUtf8(PlainOf(edit->pieces.Given(edit->document()->toRawText()))); }

void TEdit::SelectBytes(size_t from, size_t to) {
    QTextCursor c(edit->document());
    auto position = [this](size_t offset) { return TextPosition(bytes.data(), bytes.size(), offset, utf8); };
    c.setPosition(static_cast<int>(edit->pieces.Shown(position(from))));
    if (to > from) c.setPosition(static_cast<int>(edit->pieces.Shown(position(to), true)), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
}

std::string TEdit::GetSelectedText() const { return TextToUtf8(edit->SelectedText()); }

void TEdit::Copy() { edit->copy(); }

TButton::TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault)
    : TControl(parent, id, x, y, w, h) {
    button = new QPushButton(TextFromBytes(text), parent->HWindow);
    button->setAutoDefault(false);
    // A press must not move the focus: a paint of the window behind the
    // button may take it away again before the release, and a button
    // that loses the focus forgets the press.
    button->setFocusPolicy(Qt::NoFocus);
    button->setDefault(isDefault);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Notify(BN_CLICKED); });
    Place(button);
}

std::string TButton::GetText() const { return TextToUtf8(button->text()); }
