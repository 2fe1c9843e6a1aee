// Shared by the window tests: the application with its main window on a
// pretend screen, and a way to answer the modal box a step will open.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "vevodozi.h"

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

// Calls act on the next modal widget as soon as it is up (within 5 s).
// Arrange this before the step that opens the box.
inline void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal) act(modal);
    });
    timer->start();
}
