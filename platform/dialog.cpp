#include "platform/dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "platform/resource_p.h"
#include "platform/text.h"
#include "platform/winapi.h"
#include "platform/window.h"

namespace {

// Closes with the id of the button pressed; Escape and the close button
// give IDCANCEL, as a dialog manager does.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(QWidget* parent, const DialogTemplate& t) : QDialog(parent) {
        setWindowTitle(TextFromBytes(t.caption));
        // Dialog units: a quarter of the average character width and an
        // eighth of the character height of the box's font. The average is
        // taken over the 52 letters, rounded, as dialog managers do; the
        // font's own average is narrower and cuts the texts short.
        QFontMetrics fm(font());
        int cx =
            (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
        int cy = fm.height();
        auto px = [cx](int v) { return v * cx / 4; };
        auto py = [cy](int v) { return v * cy / 8; };
        for (int i = 0; i < t.itemCount; ++i) {
            const DialogItem& item = t.items[i];
            QRect r(px(item.x), py(item.y), px(item.w), py(item.h));
            switch (item.kind) {
            case DialogItemKind::PushButton: {
                auto* b = new QPushButton(TextFromBytes(item.text), this);
                b->setGeometry(r);
                int id = item.id;
                connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
                if (!firstButton) firstButton = b;
                break;
            }
            case DialogItemKind::Icon: {
                auto* l = new QLabel(this);
                if (HICON icon = LoadIcon(item.text)) {
                    l->setPixmap(QPixmap::fromImage(icon->image));
                    DestroyIcon(icon);
                }
                l->move(r.topLeft());
                l->adjustSize();
                break;
            }
            case DialogItemKind::TextLeft:
            case DialogItemKind::TextCentre:
            case DialogItemKind::TextCentreBorder:
            case DialogItemKind::TextRight: {
                auto* l = new QLabel(TextFromBytes(item.text), this);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                Qt::Alignment h = item.kind == DialogItemKind::TextLeft    ? Qt::AlignLeft
                                  : item.kind == DialogItemKind::TextRight ? Qt::AlignRight
                                                                           : Qt::AlignHCenter;
                l->setAlignment(h | Qt::AlignTop);
                if (item.kind == DialogItemKind::TextCentreBorder) l->setFrameShape(QFrame::Box);
                l->setGeometry(r);
                break;
            }
            }
        }
        QSize size(px(t.w), py(t.h));
        if (t.sizable)
            resize(size);
        else
            setFixedSize(size);
        if (parent) move(parent->mapToGlobal(QPoint(px(t.x), py(t.y))));
        if (firstButton) firstButton->setFocus();
    }

    void reject() override { done(IDCANCEL); }

private:
    QPushButton* firstButton = nullptr;
};

QWidget* OwnerWidget(TWindow* w) { return w ? w->HWindow : nullptr; }

// Qt's file dialog reads its folders, sidebar and view from a settings
// file of Qt's own (QtProject.conf in the user's configuration folder)
// when it is made, and writes them there when it is destroyed. The
// program keeps nothing of it: for those two moments the user's settings
// are looked for where no file can be, and the place is given back after.
class WithoutUserSettings {
public:
    WithoutUserSettings() {
        const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kavrin"));
        place = QFileInfo(probe.fileName()).path();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    ~WithoutUserSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, place); }
    WithoutUserSettings(const WithoutUserSettings&) = delete;
    WithoutUserSettings& operator=(const WithoutUserSettings&) = delete;

private:
    QString place;
};

}  // namespace

TDialog::TDialog(TWindow* parent, const DialogTemplate* tmpl) : HWindow(nullptr), dialog(nullptr), Parent(parent) {
    if (tmpl) dialog = new TemplateDialog(OwnerWidget(parent), *tmpl);
    HWindow = dialog;
}

TDialog::TDialog(TWindow* parent) : HWindow(nullptr), dialog(nullptr), Parent(parent) {}

TDialog::~TDialog() { delete dialog; }

int TDialog::Execute() {
    if (!dialog) return -1;
    return dialog->exec();
}

TFileDialog::TFileDialog(TWindow* parent, int templateId, std::string& path)
    : TDialog(parent), path(path), templateId(templateId) {
    QFileDialog* fd;
    {
        WithoutUserSettings none;
        fd = new QFileDialog(OwnerWidget(parent));
    }
    fd->setOption(QFileDialog::DontUseNativeDialog);
    bool save = templateId == SD_FILESAVE;
    fd->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The save path is replaced without asking, like the program's own
    // text-mode write.
    if (save) fd->setOption(QFileDialog::DontConfirmOverwrite);
    QString name = QFile::decodeName(path.c_str());
    if (name.contains(u'*') || name.contains(u'?')) {
        QFileInfo info(name);
        if (info.path() != QStringLiteral(".")) fd->setDirectory(info.path());
        fd->setNameFilters({info.fileName(), QStringLiteral("*")});
    } else if (!name.isEmpty()) {
        fd->selectFile(name);
    }
    dialog = fd;
    HWindow = fd;
}

TFileDialog::~TFileDialog() {
    WithoutUserSettings none;
    delete dialog;
    dialog = nullptr;
}

int TFileDialog::Execute() {
    auto* fd = static_cast<QFileDialog*>(dialog);
    if (fd->exec() != QDialog::Accepted || fd->selectedFiles().isEmpty()) return IDCANCEL;
    path = QFile::encodeName(fd->selectedFiles().first()).toStdString();
    return IDOK;
}

TInputDialog::TInputDialog(TWindow* parent, const char* caption, const char* prompt, std::string& text)
    : TDialog(parent), text(text) {
    auto* input = new QInputDialog(OwnerWidget(parent));
    input->setInputMode(QInputDialog::TextInput);
    input->setWindowTitle(TextFromBytes(caption));
    input->setLabelText(TextFromBytes(prompt));
    input->setTextValue(QString::fromUtf8(text));
    dialog = input;
    HWindow = input;
}

int TInputDialog::Execute() {
    auto* input = static_cast<QInputDialog*>(dialog);
    if (input->exec() != QDialog::Accepted) return IDCANCEL;
    text = TextToUtf8(input->textValue());
    return IDOK;
}

int MessageBox(HWND owner, const char* text, const char* caption, unsigned flags) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if ((flags & 0x00F0) == MB_ICONSTOP) icon = QMessageBox::Critical;
    if ((flags & 0x00F0) == MB_ICONEXCLAMATION) icon = QMessageBox::Warning;
    if ((flags & 0x00F0) == MB_ICONINFORMATION) icon = QMessageBox::Information;
    bool yesNo = (flags & 0x000F) == MB_YESNO;
    QMessageBox box(icon, TextFromBytes(caption), TextFromBytes(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner ? owner->window() : nullptr);
    int r = box.exec();
    if (r == QMessageBox::Yes) return IDYES;
    if (r == QMessageBox::No) return IDNO;
    return IDOK;
}
