// Shared by the window tests: the application with its main window on a
// pretend screen, and a way to answer the modal box a step will open.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "viewer/vevodozi.h"

// The program as main builds it, with the main window created and shown
// and the accelerator table loaded; the message loop is the test's.
struct WindowFixture {
    explicit WindowFixture(int screenWidth = 1024, int screenHeight = 768)
        : screen(screenWidth, screenHeight), app("Vevodozi Application", argc, argv) {
        app.InitInstance();
        w = static_cast<TZelWindow*>(app.MainWindow);
    }
    QWidget* Frame() const { return w->HWindow->window(); }

    struct ScreenSize {
        ScreenSize(int width, int height) { SetScreenSizeForTesting(width, height); }
        ~ScreenSize() { SetScreenSizeForTesting(0, 0); }
    };
    int argc = 1;
    char arg0[7] = "kavrin";
    char* argv[2] = {arg0, nullptr};
    ScreenSize screen;
    TZelApp app;
    TZelWindow* w = nullptr;
};

// While it lives, acts on the first modal widget that comes up, once.
// Make it before the step that opens the box.
class OnNextModal {
public:
    explicit OnNextModal(std::function<void(QWidget*)> act) : act(std::move(act)) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            timer.stop();
            this->act(modal);
        });
        timer.start();
    }
    OnNextModal(const OnNextModal&) = delete;
    OnNextModal& operator=(const OnNextModal&) = delete;

private:
    std::function<void(QWidget*)> act;
    QTimer timer;
};
