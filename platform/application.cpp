/*
 * Runs a Qt program around one main window. The constructor makes the QApplication if there is
 * none yet and installs an event filter for the whole application; Run then creates and shows the
 * window and enters Qt's event loop. Key presses reach the filter first, which looks them up in
 * the accelerator table and sends a match to the main window as a command. A handler for a missing
 * display must be set before the TApplication is constructed, since that is when it can be called.
 */
#include "platform/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "platform/dialog.h"
#include "platform/window.h"

namespace {
TApplication* theApplication = nullptr;
NoDisplayHandler noDisplay = nullptr;

// While the Qt application is made: its messages are held back, so that a
// display that cannot be reached ends in the program's one line, and let
// through once it is made.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
// Filled only while MakeQtApplication runs, and emptied again before it returns.
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Builds a new context, since the original is gone by the time a held message is let through; only
// the category survives, not the source file and line.
void Pass(QtMsgType type, const char* category, const QString& text) {
    const QMessageLogContext context(nullptr, 0, nullptr, category);
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// The first message held, if there is one, is given to noDisplay as the reason in place of the
// fatal text. Should noDisplay return, the held messages go out before the fatal one, as Qt aborts
// the program once a handler returns from a fatal message.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && noDisplay) {
        const QString why = held.empty() ? text : held.front().text;
        noDisplay(why.toLocal8Bit().constData());
    }
    if (type == QtFatalMsg) {
        for (const HeldMessage& m : held) Pass(m.type, m.category.constData(), m.text);
        Pass(type, context.category, text);
        return;
    }
    // The category is copied because the context's pointers need not outlive this call.
    held.push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

// argc and argv must stay valid as long as the QApplication, which keeps a reference to argc.
QApplication* MakeQtApplication(int& argc, char** argv) {
    held.clear();
    previousHandler = qInstallMessageHandler(HoldMessage);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : held) Pass(m.type, m.category.constData(), m.text);
    held.clear();
    return app;
}

// Gives -1 for a key without a virtual key here; such a key can still match a Char entry by its
// text.
int VirtualKeyOf(int qtKey) {
    // Letters and digits are their own virtual keys, as Qt numbers them.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    switch (qtKey) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_F3: return VK_F3;
    case Qt::Key_F4: return VK_F4;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    default: return -1;
    }
}
}  // namespace

// Sees every key press before its widget does. Only keys for the main
// window are translated; a modal box or an open menu is a window of its own.
class AccelFilter : public QObject {
public:
    explicit AccelFilter(TApplication* app) : app(app) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        // The cast to QWidget below relies on the isWidgetType test, as the filter sees events for
        // plain objects too.
        if (e->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
        TWindow* main = app->MainWindow;
        if (!main || !app->HAccTable) return false;
        if (static_cast<QWidget*>(obj)->window() != main->HWindow->window()) return false;
        // A menu bar opened from the keyboard reads the arrows itself.
        if (qobject_cast<QMenuBar*>(obj)) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        QByteArray text = key->text().toUtf8();
        int command = TApplication::TranslateKey(app->HAccTable, key->key(), static_cast<int>(key->modifiers()),
                                                 text.constData());
        // False lets the key go on to its widget; a translated key stops here, so the widget never
        // sees it.
        if (command < 0) return false;
        main->DispatchCommand(command);
        return true;
    }

private:
    TApplication* app;
};

// ownApp stays null when a QApplication already exists, so the destructor leaves that one alone.
// The filter can be installed only once qApp is there.
TApplication::TApplication(const char* name, int& argc, char** argv)
    : Name(name), MainWindow(nullptr), HAccTable(nullptr), Status(0), ownApp(nullptr) {
    if (!QApplication::instance()) {
        ownApp = MakeQtApplication(argc, argv);
        QApplication::setApplicationName(QString::fromLatin1(name));
    }
    filter = new AccelFilter(this);
    qApp->installEventFilter(filter);
    theApplication = this;
}

// The order matters: widgets must be destroyed before the QApplication, so the window goes first
// and ownApp last. theApplication is cleared only if it still points here, as a TApplication made
// later may have replaced it.
TApplication::~TApplication() {
    delete MainWindow;
    MainWindow = nullptr;
    qApp->removeEventFilter(filter);
    delete filter;
    if (theApplication == this) theApplication = nullptr;
    delete ownApp;
}

void TApplication::InitInstance() {
    InitMainWindow();
    if (!MainWindow || !MainWindow->Create()) {
        // Makes Run skip the event loop and return -1.
        Status = -1;
        return;
    }
    MainWindow->Show();
}

// Leaves MainWindow null, and with no window set InitInstance fails.
void TApplication::InitMainWindow() {}

int TApplication::Run() {
    if (Status == 0) InitInstance();
    if (Status == 0) Status = QApplication::exec();
    return Status;
}

// Takes ownership: the dialog must come from new, and the caller must not use it afterwards.
int TApplication::ExecDialog(TDialog* dialog) {
    if (!dialog) return -1;
    int result = dialog->Execute();
    delete dialog;
    return result;
}

// The first matching entry in table order wins, and -1 means none. Modifiers must match exactly
// for the virtual key kinds: Ctrl+Shift+F3 does not match a CtrlKey entry for VK_F3. The keypad
// flag is dropped, so keypad arrows count as plain ones.
int TApplication::TranslateKey(const AccelTable* table, int qtKey, int qtModifiers, const char* text) {
    if (!table) return -1;
    auto mods = Qt::KeyboardModifiers(qtModifiers) & ~Qt::KeypadModifier;
    int vk = VirtualKeyOf(qtKey);
    // The text is UTF-8, so this means one byte: a character outside ASCII takes two or more and
    // matches no Char entry.
    bool oneChar = text && text[0] && !text[1];
    for (int i = 0; i < table->entryCount; ++i) {
        const AccelEntry& a = table->entries[i];
        switch (a.kind) {
        case AccelKind::VirtKey:
            if (mods == Qt::NoModifier && vk == a.key) return a.command;
            break;
        case AccelKind::CtrlKey:
            if (mods == Qt::ControlModifier && vk == a.key) return a.command;
            break;
        case AccelKind::ShiftKey:
            if (mods == Qt::ShiftModifier && vk == a.key) return a.command;
            break;
        case AccelKind::CtrlShiftKey:
            if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && vk == a.key) return a.command;
            break;
        case AccelKind::Char:
            // Shift is allowed here because the typed character already reflects it.
            if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && oneChar &&
                static_cast<unsigned char>(text[0]) == a.key)
                return a.command;
            break;
        }
    }
    return -1;
}

// Null before a TApplication is constructed and after the current one is destroyed.
TApplication* GetApplicationObject() { return theApplication; }

void SetNoDisplayHandler(NoDisplayHandler handler) { noDisplay = handler; }
