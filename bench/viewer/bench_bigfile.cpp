// The window on big files, on the offscreen platform at 1024 x 768: for
// each file named, the time from Open to the first game shown (with
// samples/classics.pgn, named first, as the peer), the time to read the
// whole file, resident memory before and after, and the time to show game
// 1, the middle game and the last one through the game bar, then the
// middle and the first again (jumps back), and game 6,000,000 where the
// file has it. A game read on the store's thread (far into a compressed
// file without restart points near it) counts until it is shown.
//
// Usage: bench_bigfile FILE... ; one line of figures per file.
// bench_bigfile --save FROM TO: Save As's copy alone, its time and the
// process's peak resident memory.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/viewer/testsupport.h"
#include "viewer/textcopy.h"

using Clock = std::chrono::steady_clock;

namespace {

// VmRSS (now) or VmHWM (the peak) of this process, in kB.
long StatusKb(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}
long ResidentKb() { return StatusKb(); }

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Shows game g as the game bar does, and waits for it to be on the screen.
double ShowGame(WindowFixture& f, int g, bool& ok) {
    const Clock::time_point t = Clock::now();
    f.w->GameBar->SetPosition(g);
    f.w->HandleGameBarMsg();
    while (f.w->PendingGame) QTest::qWait(1);
    QCoreApplication::processEvents();
    const double s = Since(t);
    const std::string want = "Game " + std::to_string(g);
    ok = ok && f.w->GameLabel->GetText() == want && f.w->GameOnShow == g;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_bigfile FILE... | --save FROM TO\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--save") == 0 && argc == 4) {
        const long before = StatusKb("VmHWM:");
        const Clock::time_point t = Clock::now();
        CopyProgress progress;
        const CopyStatus status = SaveTextCopy(argv[2], argv[3], &progress);
        std::printf("save as: %.2f s, %s, peak resident %.1f MB (%.1f MB before the copy)\n", Since(t),
                    status == CopyStatus::Done ? "done" : "failed", StatusKb("VmHWM:") / 1024.0, before / 1024.0);
        return status == CopyStatus::Done ? 0 : 1;
    }
    WindowFixture f(1024, 768);
    std::printf("%-28s %10s %12s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "file", "games", "first_ms",
                "index_s", "rss0_MB", "rss_MB", "game1_ms", "mid_ms", "last_ms", "back_mid", "back_1", "g6M_ms");
    for (int k = 1; k < argc; ++k) {
        const std::string path = argv[k];
        const long before = ResidentKb();
        f.commandLine = path;
        lpCommandLine = f.commandLine.data();
        UseCommandLine = 1;
        const Clock::time_point open = Clock::now();
        f.w->CMOpen();
        QCoreApplication::processEvents();
        const double first = Since(open);
        while (f.w->Indexing) QTest::qWait(5);
        const double index = Since(open);
        const long after = ResidentKb();
        const int n = f.w->DataMan.GetGameCount();
        bool ok = n > 0;
        const double g1 = ShowGame(f, 1, ok);
        const double mid = ShowGame(f, n / 2, ok);
        const double last = ShowGame(f, n, ok);
        const double backMid = ShowGame(f, n / 2, ok);
        const double back1 = ShowGame(f, 1, ok);
        const double g6m = n >= 6000000 ? ShowGame(f, 6000000, ok) : -1;
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-28s %10d %12.1f %9.2f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f%s\n", name.c_str(), n,
                    first * 1e3, index, before / 1024.0, after / 1024.0, g1 * 1e3, mid * 1e3, last * 1e3,
                    backMid * 1e3, back1 * 1e3, g6m * 1e3, ok ? "" : "  (a game did not show)");
        std::fflush(stdout);
    }
    return 0;
}
