// The program's window for the window benchmarks, built as the application
// builds it, on the offscreen platform, with the start-up open switched off.
#pragma once

#include "viewer/vevodozi.h"

struct BenchWindow {
    int argc = 1;
    char arg0[7] = "kavrin";
    char* argv[2] = {arg0, nullptr};
    TZelApp app{"Vevodozi Application", argc, argv};
    TZelWindow* w = nullptr;

    // A screen size of 0 x 0 leaves the platform's own.
    explicit BenchWindow(int screenWidth = 0, int screenHeight = 0) {
        if (screenWidth > 0) SetScreenSizeForTesting(screenWidth, screenHeight);
        TimerPending = 0;
        app.InitInstance();
        w = static_cast<TZelWindow*>(app.MainWindow);
    }
};
