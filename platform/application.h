// The application object: owns the main window and runs the message loop,
// which translates key presses meant for the main window through the
// accelerator table before any control sees them.
#pragma once

#include "platform/menutemplate.h"

class TDialog;
class TWindow;
class QApplication;
class AccelFilter;

class TApplication {
public:
    // Makes the Qt application unless one exists already (as in tests).
    TApplication(const char* name, int& argc, char** argv);
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Calls InitMainWindow, then creates and shows the main window.
    virtual void InitInstance();
    // Sets MainWindow; the base makes none.
    virtual void InitMainWindow();
    // InitInstance, then the message loop; returns the exit status.
    int Run();
    // Runs a dialog modally, deletes it and returns its result.
    int ExecDialog(TDialog* dialog);

    // The command an accelerator table gives a key, or -1.
    static int TranslateKey(const AccelTable* table, int qtKey, int qtModifiers, const char* text);

    const char* Name;
    TWindow* MainWindow;
    const AccelTable* HAccTable;
    int Status;

private:
    QApplication* ownApp;
    AccelFilter* filter;
};

TApplication* GetApplicationObject();

// Run in place of the toolkit's abort when the application cannot start
// because no display can be reached (none answers, or none of the kind
// asked for can be loaded); why is the toolkit's first word on it. It
// must end the program. Without one the toolkit aborts.
using NoDisplayHandler = void (*)(const char* why);
void SetNoDisplayHandler(NoDisplayHandler handler);
