// The window base: a top-level window with a menu, a client area that
// holds the child controls and is painted through Paint, and a message
// table that routes commands, child notifications and window messages to
// member handlers of the derived class.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dc.h"
#include "platform/menutemplate.h"
#include "platform/wintypes.h"

class QAction;
class QMenu;
class TApplication;
class TControl;
class FrameWidget;
class ClientWidget;

struct TMessage {
    unsigned Message;  // window message number; 0 for commands and notifications
    int WParam;        // command id, child id or timer id
    long LParam;       // notification code for a child
};

// What a message table entry answers to. Commands and child notifications
// are separate number spaces: command 107 and child 107 are not the same.
enum class RouteKind { Command, Child, Message };

struct TRoutedMessage {
    RouteKind kind;
    int id;
    const char* handler;
};

// The paths of the local files a WM_DROPFILES message brings, as the
// program's byte strings hold paths; valid while its handler runs.
const std::vector<std::string>& DroppedFiles(const TMessage& msg);

struct TWindowAttr {
    int X, Y, W, H;
    long Style;
};

struct WNDCLASS {
    HICON hIcon;
    HCURSOR hCursor;
};

class TWindow {
public:
    // Top-level windows only: parent is recorded, not used for placement.
    TWindow(TWindow* parent, const char* title);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual void GetWindowClass(WNDCLASS& wc);
    virtual const char* GetClassName();
    // Called by Create once the screen window exists; the base creates the
    // child controls' windows.
    virtual void SetupWindow();
    // Called for every paint of the client area; dc is clipped to the
    // invalid region.
    virtual void Paint(TDC& dc, PaintInfo& ps);

    // Registers the class (GetWindowClass, GetClassName), applies the
    // creation attributes and runs SetupWindow. The window stays hidden.
    bool Create();
    void Show();
    void AssignMenu(const MenuTemplate* menu);
    // The menu item of a command: a check mark beside it or none; taking
    // commands or greyed.
    void CheckMenuItem(int command, bool checked);
    void EnableMenuItem(int command, bool enabled);
    // The items of the submenu that the template names by submenu: all
    // removed, or one more at the end (a separator when its text is null).
    void ClearSubmenu(int submenu);
    void AppendMenuItem(int submenu, const MenuItemTemplate& item);
    // The window's size, place and maximised state as text, and the window
    // put back from such text; false, the window untouched, for text that
    // is not such a record.
    std::string GetWindowPlacement() const;
    bool SetWindowPlacement(const std::string& placement);
    // Files dropped on the window come as WM_DROPFILES (DroppedFiles).
    void DragAcceptFiles(bool accept);
    // Makes the menu items of commands first to last a group of which one
    // is checked, with a bullet: check's.
    void CheckMenuRadioItem(int first, int last, int check);
    void SetCaption(const char* text);
    TApplication* GetApplication() const;
    TWindow* Parent;

    // Client area of the window: the parent of the controls, the target of
    // InvalidateRect, SetTimer and Paint.
    HWND HWindow;
    TWindowAttr Attr;
    // The child given the focus back when the window is activated again.
    HWND FocusChildHandle;

    // Route one message through the table; false when no entry takes it.
    bool DispatchCommand(int id);
    bool DispatchChild(int id, unsigned code);
    bool DispatchMessage(unsigned message, int wParam, long lParam = 0);

    // Tests watch the messages routed through this hook, each told before
    // its handler runs. The program sets none, so it keeps nothing of them;
    // an empty hook removes the one set.
    using RouteHook = std::function<void(const TRoutedMessage&)>;
    void SetRouteHook(RouteHook hook) { routeHook = std::move(hook); }

protected:
    // Message table entries, in the order they are added. A handler takes
    // either no argument or a TMessage&.
    template <class W, class H>
    void RouteCommand(int id, H W::*handler, const char* name) {
        AddRoute(RouteKind::Command, id, Bind<W>(handler), name);
    }
    template <class W, class H>
    void RouteChild(int id, H W::*handler, const char* name) {
        AddRoute(RouteKind::Child, id, Bind<W>(handler), name);
    }
    template <class W, class H>
    void RouteMessage(unsigned message, H W::*handler, const char* name) {
        AddRoute(RouteKind::Message, static_cast<int>(message), Bind<W>(handler), name);
    }

private:
    friend class TControl;
    friend class FrameWidget;
    friend class ClientWidget;

    using Handler = std::function<void(TMessage&)>;
    struct Route {
        RouteKind kind;
        int id;
        Handler handler;
        const char* name;
    };

    template <class W, class H>
    Handler Bind(H W::*handler) {
        W* self = static_cast<W*>(this);
        return [self, handler](TMessage& msg) {
            if constexpr (std::is_invocable_v<H W::*, W*, TMessage&>)
                (self->*handler)(msg);
            else
                (self->*handler)();
        };
    }
    void AddRoute(RouteKind kind, int id, Handler handler, const char* name);
    void AddMenuItem(QMenu* menu, const MenuItemTemplate& item);
    // The menu's item, or submenu, that command names; null for none.
    QAction* MenuAction(int command) const;
    bool Dispatch(RouteKind kind, int id, TMessage& msg);
    void Activated();
    void Deactivated();

    FrameWidget* frame;
    ClientWidget* client;
    std::vector<TControl*> children;
    std::vector<Route> routes;
    RouteHook routeHook;
};
