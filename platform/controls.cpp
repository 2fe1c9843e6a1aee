/*
 * Implements the child controls as wrappers around Qt widgets that live inside the parent window's
 * client widget. Each constructor builds its widget and hands it to Place, so a control has a
 * widget before Create runs, and Create then applies attributes that may have changed since. User
 * actions travel the other way: a signal or event handler in the widget calls its owner, and the
 * owner reports a code to the parent through Notify. The edit control also keeps the bytes last
 * given to SetText, and turns byte offsets into widget positions in two steps, first to characters
 * of the given text and then to characters as shown.
 */
#include "platform/controls.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "platform/text.h"
#include "platform/widgets_p.h"

TControl::TControl(TWindow* parent, int id, int x, int y, int w, int h)
    : HWindow(nullptr), Attr{x, y, w, h, 0}, Parent(parent), Id(id) {
    // The parent must exist already, as it is used here unchecked. HWindow stays null until the
    // derived constructor calls Place, so nothing may use the widget before that.
    parent->children.push_back(this);
}

TControl::~TControl() = default;

void TControl::Create() { HWindow->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H); }

// The new place goes into Attr as well as to the widget; otherwise a later Create would put the
// control back where it was first made.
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
    // Qt emits actionTriggered before the bar's value follows, so the action is only noted here
    // and reported by EndAction once the base handler has finished. Setting the value from code
    // does not emit this signal, so SetPosition and DeltaPos tell the parent nothing.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != SliderNoAction) pending = true;
    });
}

// Several actions can collapse into one report: an arrow held down through five repeats sets the
// flag five times, and the release reports once. The flag is cleared before the owner is called,
// so a handler that comes back here does not report the same action again.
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
    // At 95 in a range of 0 to 100, a delta of 10 gives 105, which is set as 100.
    long long v = static_cast<long long>(bar->value()) + delta;
    bar->setValue(static_cast<int>(std::clamp<long long>(v, bar->minimum(), bar->maximum())));
}

TStatic::TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int)
    : TControl(parent, id, x, y, w, h) {
    label = new QLabel(parent->HWindow);
    // Without this, Qt would guess the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setText(TextFromBytes(text));
    Place(label);
}

// The text then lies in a scroll area of the control's place, on the
// window's own ground as before.
void TStatic::Create() {
    // The style is read here because it may be added after construction. The test on scroller
    // keeps a second Create from building another area.
    if ((Attr.Style & WS_VSCROLL) && !scroller) {
        scroller = new QScrollArea(Parent->HWindow);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroller->setWidgetResizable(true);
        scroller->viewport()->setAutoFillBackground(false);
        scroller->setWidget(label);
        // From here on the area is the control's outer widget, so Create and MoveWindow place it,
        // while the label belongs to the area and is sized by it.
        HWindow = scroller;
    }
    TControl::Create();
    // A child widget made after its parent is already on screen stays hidden until it is shown
    // explicitly.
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
// breaks of the pieces, and when asked with blanks for no-break spaces and
// without word joiners; a click that selects nothing is told to the owner.
class EditWidget : public QPlainTextEdit {
public:
    EditWidget(TEdit* owner, QWidget* parent) : QPlainTextEdit(parent), owner(owner) {}
    bool noBreakAsBlank = false;

    QString SelectedText() const {
        const QTextCursor c = textCursor();
        QString text = PlainOf(pieces.Given(c.selectedText(), c.selectionStart()));
        if (noBreakAsBlank) {
            text.replace(QChar::Nbsp, QChar(u' '));
            text.remove(QChar(0x2060));
        }
        return text;
    }

    // Maps between the text as given and the text as shown, so it must stay in step with the
    // document: whatever is put into the document comes from its Add, and replacing the text
    // clears it first.
    PiecedText pieces;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        auto* data = new QMimeData;
        data->setText(SelectedText());
        return data;
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressedAt = e->position().toPoint();
        QPlainTextEdit::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseReleaseEvent(e);
        const QPoint at = e->position().toPoint();
        // The base class has handled the release by now, so the selection is settled. The distance
        // is horizontal plus vertical: a move of 3 and 4 pixels counts as 7, still a click with a
        // drag distance of 10.
        if (e->button() != Qt::LeftButton || textCursor().hasSelection() ||
            (at - pressedAt).manhattanLength() >= QApplication::startDragDistance())
            return;
        owner->Clicked(CharacterAt(at));
    }

private:
    // The position of the character under p in the viewport, or -1 when p
    // is beside the text.
    qsizetype CharacterAt(QPoint p) const {
        // The cursor lands on the nearest text even for a point outside it, so it only picks the
        // paragraph; the checks below decide whether a character is really under the point.
        const QTextBlock block = cursorForPosition(p).block();
        if (!block.isValid() || !block.layout()) return -1;
        // Line rectangles are relative to their paragraph's layout, so the point is moved into the
        // same coordinates.
        const QPointF at = QPointF(p) - blockBoundingGeometry(block).translated(contentOffset()).topLeft();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (at.y() < line.y() || at.y() >= line.y() + line.height()) continue;
            // The natural width covers only the text itself, so a click in the empty space after a
            // short line gives -1.
            if (at.x() < line.x() || at.x() >= line.x() + line.naturalTextWidth()) return -1;
            const int k = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
            if (k < line.textStart() || k >= line.textStart() + line.textLength()) return -1;
            return block.position() + k;
        }
        return -1;
    }

    TEdit* owner;
    QPoint pressedAt;
};

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int, bool multiline)
    : TControl(parent, id, x, y, w, h) {
    edit = new EditWidget(this, parent->HWindow);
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
    // Read here rather than in the constructor, because the window adds the style between the two.
    edit->setReadOnly((Attr.Style & ES_READONLY) != 0);
}

void TEdit::SetText(const char* text) {
    ++changes;
    bytes = text ? text : "";
    // Decided once for the whole text and kept, so that later offset conversions, which may start
    // in the middle, all read the bytes the same way.
    utf8 = IsUtf8(bytes.data(), bytes.size());
    edit->pieces.Clear();
    // The new text would take the format the caret had in the old one.
    edit->setCurrentCharFormat(QTextCharFormat());
    edit->setPlainText(edit->pieces.Add(TextFromBytes(text)));
}

void TEdit::AppendText(const char* text) {
    ++changes;
    QTextCursor c(edit->document());
    // A cursor of its own does the insertion, so a selection the user has made is not replaced.
    c.movePosition(QTextCursor::End);
    c.insertText(edit->pieces.Add(TextFromBytes(text)));
}

std::string TEdit::GetText() const { return TextToUtf8(PlainOf(edit->pieces.Given(edit->document()->toRawText()))); }

void TEdit::SelectBytes(size_t from, size_t to) {
    QTextCursor c(edit->document());
    auto position = [this](size_t offset) { return TextPosition(bytes.data(), bytes.size(), offset, utf8); };
    c.setPosition(static_cast<int>(edit->pieces.Shown(position(from))));
    // The first setPosition puts anchor and caret together; this one moves only the caret, which
    // leaves the range selected.
    if (to > from) c.setPosition(static_cast<int>(edit->pieces.Shown(position(to), true)), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
}

void TEdit::SetText(const char* text, const std::vector<ColouredBytes>& colours) {
    // Must come first, since it fills bytes and utf8, which the loop below measures with.
    SetText(text);
    QTextDocument* doc = edit->document();
    QTextCursor c(doc);
    // One change for the layout, not one per range.
    c.beginEditBlock();
    // These two move together: at is the character position of byte from.
    size_t from = 0;
    int at = 0;
    for (const ColouredBytes& r : colours) {
        // Empty ranges are skipped, and so is one that begins before the end of the last range
        // coloured, because the count only runs forward.
        if (r.to <= r.from || r.from < from) continue;
        // Positions count on from the last range's, so the text is decoded once.
        at += static_cast<int>(TextPosition(bytes.data() + from, bytes.size() - from, r.from - from, utf8));
        // In UTF-8, with a two-byte character at bytes 0 to 2 and single-byte ones after it, range
        // [0, 2) gives at 0 and end 1. A following range [4, 5) then starts at 1 + 2 = 3 and ends
        // at 4.
        const int end = at + static_cast<int>(TextPosition(bytes.data() + r.from, bytes.size() - r.from,
                                                           std::min(r.to, bytes.size()) - r.from, utf8));
        QTextCharFormat format;
        // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
        format.setForeground(QColor(int(r.colour & 0xFF), int((r.colour >> 8) & 0xFF), int((r.colour >> 16) & 0xFF)));
        c.setPosition(static_cast<int>(edit->pieces.Shown(at)));
        c.setPosition(static_cast<int>(edit->pieces.Shown(end, true)), QTextCursor::KeepAnchor);
        c.mergeCharFormat(format);
        from = std::min(r.to, bytes.size());
        at = end;
    }
    c.endEditBlock();
}

void TEdit::SelectBytes(size_t from, size_t to, size_t alsoShow) {
    const size_t n = bytes.size();
    from = std::min(from, n);
    // Clamped in this order, the three offsets never decrease, so the unsigned subtractions below
    // cannot wrap. With 10 bytes, offsets 12, 15 and 20 all become 10.
    to = std::clamp(to, from, n);
    alsoShow = std::clamp(alsoShow, to, n);
    // Each position counts on from the one before, so the text is decoded once.
    const qsizetype atFrom = TextPosition(bytes.data(), n, from, utf8);
    const qsizetype atTo = atFrom + TextPosition(bytes.data() + from, n - from, to - from, utf8);
    const qsizetype atShow = atTo + TextPosition(bytes.data() + to, n - to, alsoShow - to, utf8);
    QTextCursor c(edit->document());
    c.setPosition(static_cast<int>(edit->pieces.Shown(atShow)));
    // The caret visits alsoShow first to scroll it into view. The selection is set afterwards, so
    // that it is what remains and has the last say on scrolling.
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
    c.setPosition(static_cast<int>(edit->pieces.Shown(atFrom)));
    if (to > from) c.setPosition(static_cast<int>(edit->pieces.Shown(atTo, true)), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
}

void TEdit::Clicked(long long position) {
    // The reverse of SelectBytes: from shown to given position, then to a byte. It is stored
    // before Notify because the parent's handler reads it through GetClickedByte.
    clickedByte =
        position < 0 ? npos : ByteOffsetOf(bytes.data(), bytes.size(), edit->pieces.GivenPosition(position), utf8);
    Notify(EN_CLICKED);
}

void TEdit::SetCopyNoBreakAsBlank(bool blank) { edit->noBreakAsBlank = blank; }

void TEdit::SetQuickLayout(bool quick) {
    QFont font = edit->font();
    font.setStyleStrategy(quick ? QFont::PreferNoShaping : QFont::PreferDefault);
    edit->setFont(font);
}

// Shares its source with copy and drag, so SetCopyNoBreakAsBlank changes this result too.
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
    // With the button as context the connection ends when the widget is destroyed, but the lambda
    // calls into this control, which must therefore outlive the last click.
    QObject::connect(button, &QPushButton::clicked, button, [this] { Notify(BN_CLICKED); });
    Place(button);
}

std::string TButton::GetText() const { return TextToUtf8(button->text()); }
