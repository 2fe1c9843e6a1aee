/*
 * Joins two Qt widgets to one TWindow: a frame with the menu and title, and a client area inside
 * it for painting and controls. Their event overrides and the menu actions turn what happens into
 * a kind, an id and a TMessage, and Dispatch runs the first table entry that matches. The widgets
 * exist from the constructor on, but Create must run before Show to apply the class, the position
 * and the controls. The window owns the frame and its child controls.
 */
#include "platform/window.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/resource_p.h"
#include "platform/text.h"
#include "platform/widgets_p.h"
#include "platform/winapi.h"

bool FrameWidget::event(QEvent* e) {
    // The owner hears of the change before QMainWindow handles the event.
    if (e->type() == QEvent::WindowActivate) owner->Activated();
    if (e->type() == QEvent::WindowDeactivate) owner->Deactivated();
    return QMainWindow::event(e);
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The size is the whole frame's, menu bar included; GetClientRect gives that of the client
    // area.
    owner->DispatchMessage(WM_SIZE, e->size().width(), e->size().height());
}

namespace {

// The local files among what a drag brings, as byte strings.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> out;
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) out.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return out;
}

}  // namespace

void FrameWidget::dragEnterEvent(QDragEnterEvent* e) {
    // A drag without a local file is not accepted. One with both files and web links is, and the
    // links are left out.
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void FrameWidget::dropEvent(QDropEvent* e) {
    const std::vector<std::string> files = LocalFiles(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    // Stops the build where long is narrower than a pointer, as on 64-bit Windows, since the
    // address below would be cut short.
    static_assert(sizeof(long) >= sizeof(void*), "a message's LParam holds a pointer");
    // Dispatched at once and never posted: LParam is the address of a local vector, gone when this
    // method returns. A handler that needs the paths later must copy them.
    owner->DispatchMessage(WM_DROPFILES, static_cast<int>(files.size()), reinterpret_cast<long>(&files));
}

const std::vector<std::string>& DroppedFiles(const TMessage& msg) {
    return *reinterpret_cast<const std::vector<std::string>*>(msg.LParam);
}

unsigned ClientWidget::StartTimer(unsigned id, unsigned ms) {
    // Starting an id again replaces its timer. Without this the old Qt timer would go on firing
    // with no entry left to stop it by.
    StopTimer(id);
    int qtId = startTimer(static_cast<int>(ms));
    if (qtId == 0) return 0;
    timers[id] = qtId;
    return id;
}

bool ClientWidget::StopTimer(unsigned id) {
    auto it = timers.find(id);
    if (it == timers.end()) return false;
    killTimer(it->second);
    timers.erase(it);
    return true;
}

void ClientWidget::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.setClipRegion(e->region());
    TDC dc(&painter);
    QRect r = e->rect();
    // QRect's right and bottom are the last pixels inside, while this rectangle ends one past
    // them: x 0 with width 10 has right 9 and is passed as 10.
    PaintInfo ps{{r.left(), r.top(), r.right() + 1, r.bottom() + 1}};
    owner->Paint(dc, ps);
}

void ClientWidget::timerEvent(QTimerEvent* e) {
    for (const auto& [id, qtId] : timers) {
        if (qtId == e->timerId()) {
            owner->DispatchMessage(WM_TIMER, static_cast<int>(id));
            // Leaves the loop straight after the handler, which may have stopped this timer and so
            // erased the entry the loop stands on.
            return;
        }
    }
    QWidget::timerEvent(e);
}

void ClientWidget::customEvent(QEvent* e) {
    if (e->type() != PostedMessage::kType) return QWidget::customEvent(e);
    const auto* posted = static_cast<PostedMessage*>(e);
    owner->DispatchMessage(posted->message, posted->wParam, posted->lParam);
}

// A wheel that no entry takes goes on to the frame, as Qt's own do.
void ClientWidget::wheelEvent(QWheelEvent* e) {
    const QPoint at = e->position().toPoint();
    // Packs y into the high 16 bits and x into the low ones: (300, 20) gives 20 * 65536 + 300 =
    // 1311020. The masks keep a negative coordinate from spilling into the other half.
    const long where = static_cast<long>((static_cast<unsigned long>(at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF));
    if (!owner->DispatchMessage(WM_MOUSEWHEEL, e->angleDelta().y(), where)) e->ignore();
}

TWindow::TWindow(TWindow* parent, const char* title)
    : Parent(parent), HWindow(nullptr), Attr{0, 0, 640, 480, 0}, FocusChildHandle(nullptr) {
    frame = new FrameWidget(this);
    client = new ClientWidget(this);
    // The frame now owns the client, so deleting the frame deletes both.
    frame->setCentralWidget(client);
    frame->setWindowTitle(TextFromBytes(title));
    // The class background is the window colour, as the controls' text
    // background is: Qt's own default is the grey of dialogs.
    client->setBackgroundRole(QPalette::Base);
    client->setAutoFillBackground(true);
    HWindow = client;
}

TWindow::~TWindow() {
    // Widgets first, so no widget outlives the control that it reports to.
    delete frame;
    for (TControl* c : children) delete c;
}

// An override may set hIcon to a loaded icon; Create takes it over and destroys it.
void TWindow::GetWindowClass(WNDCLASS& wc) {
    wc.hIcon = nullptr;
    wc.hCursor = IDC_ARROW;
}

const char* TWindow::GetClassName() { return "TWindow"; }

// An override must call this one for the controls to be created, and use their screen windows only
// after that.
void TWindow::SetupWindow() {
    for (TControl* c : children) c->Create();
}

void TWindow::Paint(TDC&, PaintInfo&) {}

// Kept apart from the constructor because it calls virtual methods, which would not reach the
// derived class there. Attr is read only here, so later changes to it move nothing.
bool TWindow::Create() {
    WNDCLASS wc{};
    GetWindowClass(wc);
    frame->setObjectName(QString::fromLatin1(GetClassName()));
    if (wc.hIcon) frame->setWindowIcon(QIcon(QPixmap::fromImage(wc.hIcon->image)));
    // The frame keeps its own copy of the image.
    DestroyIcon(wc.hIcon);
    frame->move(Attr.X, Attr.Y);
    frame->resize(Attr.W, Attr.H);
    SetupWindow();
    return true;
}

void TWindow::Show() { frame->show(); }

void TWindow::AssignMenu(const MenuTemplate* menu) {
    QMenuBar* bar = frame->menuBar();
    bar->clear();
    if (!menu) return;
    for (int p = 0; p < menu->popupCount; ++p) {
        const MenuPopupTemplate& popup = menu->popups[p];
        QMenu* m = bar->addMenu(TextFromBytes(popup.text));
        for (int i = 0; i < popup.itemCount; ++i) AddMenuItem(m, popup.items[i]);
    }
}

// Calls itself for nested popups. The command number is stored as the action's data, which is how
// MenuAction finds the item later. A submenu's own entry carries its number too, but dispatches no
// command.
void TWindow::AddMenuItem(QMenu* m, const MenuItemTemplate& item) {
    if (!item.text) {
        m->addSeparator();
        return;
    }
    // A tab in an item's text puts the rest in the menu's key column.
    QString text = TextFromBytes(item.text);
    if (item.keys) text += u'\t' + TextFromBytes(item.keys);
    const int command = item.command;
    if (item.popup) {
        QMenu* sub = m->addMenu(text);
        sub->menuAction()->setData(command);
        for (int i = 0; i < item.popup->itemCount; ++i) AddMenuItem(sub, item.popup->items[i]);
        return;
    }
    QAction* a = m->addAction(text);
    a->setData(command);
    QObject::connect(a, &QAction::triggered, a, [this, command] { DispatchCommand(command); });
}

// Searches the menus at every depth and returns the first match. Top-level popups carry no data,
// and without the isValid test they would read as 0 and match command 0.
QAction* TWindow::MenuAction(int command) const {
    for (QAction* a : frame->menuBar()->findChildren<QAction*>())
        if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == command) return a;
    return nullptr;
}

void TWindow::CheckMenuItem(int command, bool checked) {
    if (QAction* a = MenuAction(command)) {
        // A checkable item flips its own mark when the user picks it, before the command is
        // dispatched, so a handler must set the mark it wants rather than rely on the old one.
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

void TWindow::EnableMenuItem(int command, bool enabled) {
    if (QAction* a = MenuAction(command)) a->setEnabled(enabled);
}

void TWindow::ClearSubmenu(int submenu) {
    if (QAction* a = MenuAction(submenu); a && a->menu()) a->menu()->clear();
}

void TWindow::AppendMenuItem(int submenu, const MenuItemTemplate& item) {
    if (QAction* a = MenuAction(submenu); a && a->menu()) AddMenuItem(a->menu(), item);
}

std::string TWindow::GetWindowPlacement() const { return frame->saveGeometry().toBase64().toStdString(); }

bool TWindow::SetWindowPlacement(const std::string& placement) {
    // Strict decoding gives an empty array for text that is not base64, and restoreGeometry
    // refuses bytes that are not a saved geometry.
    const auto bytes = QByteArray::fromBase64(QByteArray::fromStdString(placement),
                                              QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return !bytes.isEmpty() && frame->restoreGeometry(bytes);
}

void TWindow::DragAcceptFiles(bool accept) { frame->setAcceptDrops(accept); }

void TWindow::CheckMenuRadioItem(int first, int last, int check) {
    QActionGroup* group = nullptr;
    for (QAction* a : frame->menuBar()->findChildren<QAction*>()) {
        // Items without data count as -1, which stays outside any range of commands from 0 up.
        const int command = a->data().isValid() ? a->data().toInt() : -1;
        if (command < first || command > last) continue;
        // Takes over the group of the first item found, so repeated calls for the same range do
        // not pile up new groups on the frame.
        if (!group) group = a->actionGroup() ? a->actionGroup() : new QActionGroup(frame);
        a->setCheckable(true);
        a->setActionGroup(group);
        a->setChecked(command == check);
    }
}

void TWindow::SetCaption(const char* text) { frame->setWindowTitle(TextFromBytes(text)); }

TApplication* TWindow::GetApplication() const { return GetApplicationObject(); }

// name is kept as a pointer, not copied, so it must outlive the window, as a string literal does.
void TWindow::AddRoute(RouteKind kind, int id, Handler handler, const char* name) {
    routes.push_back({kind, id, std::move(handler), name});
}

// The first entry that fits takes the message; a later one with the same kind and id is never
// reached. Handlers must not add routes, since growing the vector could move the handler that is
// running.
bool TWindow::Dispatch(RouteKind kind, int id, TMessage& msg) {
    for (Route& r : routes) {
        if (r.kind != kind || r.id != id) continue;
        if (routeHook) routeHook({kind, id, r.name});
        r.handler(msg);
        return true;
    }
    return false;
}

bool TWindow::DispatchCommand(int id) {
    TMessage msg{0, id, 0};
    return Dispatch(RouteKind::Command, id, msg);
}

bool TWindow::DispatchChild(int id, unsigned code) {
    TMessage msg{0, id, static_cast<long>(code)};
    return Dispatch(RouteKind::Child, id, msg);
}

// Entries match on the message number alone, so one WM_TIMER handler gets the timers of every id
// and tells them apart by WParam.
bool TWindow::DispatchMessage(unsigned message, int wParam, long lParam) {
    TMessage msg{message, wParam, lParam};
    return Dispatch(RouteKind::Message, static_cast<int>(message), msg);
}

void TWindow::Activated() {
    if (FocusChildHandle) {
        FocusChildHandle->setFocus(Qt::ActiveWindowFocusReason);
        // Used once: the next activation restores focus only if a deactivation, or other code, has
        // set the handle again.
        FocusChildHandle = nullptr;
    }
}

void TWindow::Deactivated() {
    QWidget* f = frame->focusWidget();
    // Only focus inside the client area is remembered; otherwise the handle keeps what it held.
    if (f && client->isAncestorOf(f)) FocusChildHandle = f;
}
