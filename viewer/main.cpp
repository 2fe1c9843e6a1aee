#include <cstdio>
#include <cstdlib>
#include <string>

#include "pgn/descriptors.h"
#include "platform/application.h"
#include "viewer/vevodozi.h"

// The command line is the program's arguments joined with single blanks,
// after Qt has taken its own options out.
int main(int argc, char** argv) {
    OpenStandardDescriptors();
    // Without a display the toolkit aborts with a long message and a core
    // dump; one line that says what to do is kinder.
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM")) {
        std::fputs(
            "kavrin: needs a graphical display; none is set (DISPLAY, WAYLAND_DISPLAY). "
            "Without one, try: xvfb-run kavrin FILE\n",
            stderr);
        return 1;
    }
    // A display that is set but does not answer ends the same way.
    SetNoDisplayHandler([](const char* why) {
        std::fprintf(stderr, "kavrin: cannot open the graphical display: %s. Without one, try: xvfb-run kavrin FILE\n",
                     why);
        std::fflush(stderr);
        std::_Exit(1);
    });
    auto* app = new TZelApp("Vevodozi Application", argc, argv);
    static std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    lpCommandLine = commandLine.data();
    int status = app->Run();
    delete app;
    return status;
}
