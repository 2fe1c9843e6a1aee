// Find Errors in the window against kavrin-check on the same file, in one
// run. The input is every file of real-games/ concatenated in sorted name
// order, each followed by a line feed. The scan is timed from the Yes to
// the first question until the command returns, without the time the
// clipboard question stands open; the checker from its start to its exit.
// The last line gives the ratio of the two medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/corpus_file.h"
#include "tests/viewer/testsupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

// Answers the scan's two questions the moment they show: Yes, then No,
// and notes when each came and went.
class Answerer : public QObject {
public:
    Clock::time_point yes, secondShown, secondGone;
    bool second = false;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* box = qobject_cast<QMessageBox*>(obj);
        if (!box || e->type() != QEvent::Show) return false;
        bool first = box->text().startsWith("Are you sure");
        if (!first) {
            second = true;
            secondShown = Clock::now();
        }
        QTimer::singleShot(0, box, [this, box, first] {
            if (first) {
                yes = Clock::now();
                box->button(QMessageBox::Yes)->click();
            } else {
                secondGone = Clock::now();
                box->button(QMessageBox::No)->click();
            }
        });
        return false;
    }
};

// The program's window, shown on the offscreen platform's own screen.
struct Viewer : WindowFixture {
    Viewer() : WindowFixture(0, 0) { QCoreApplication::processEvents(); }
};

// Made on first use and deleted before main returns: Qt must not outlive
// its own statics.
Viewer* viewer = nullptr;
Viewer& TheViewer() {
    if (!viewer) viewer = new Viewer;
    return *viewer;
}

void BM_WindowOpen(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    Viewer& v = TheViewer();
    for (auto _ : state) v.Open(RealGamesFile());
    state.counters["games"] = v.w->DataMan.GetGameCount();
}

void BM_WindowScan(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    Viewer& v = TheViewer();
    v.Open(RealGamesFile());
    Answerer answerer;
    qApp->installEventFilter(&answerer);
    for (auto _ : state) {
        answerer.second = false;
        v.w->CMErrors();
        Clock::time_point end = Clock::now();
        std::chrono::duration<double> t = end - answerer.yes;
        if (answerer.second) t -= answerer.secondGone - answerer.secondShown;
        state.SetIterationTime(t.count());
    }
    qApp->removeEventFilter(&answerer);
    state.counters["faulty"] = static_cast<double>(std::count(ErrorList.begin(), ErrorList.end(), '\n'));
}

// Every game faulty: the list and the edit control grow by a line a game,
// which must stay linear in the number of games.
void BM_FaultyScan(benchmark::State& state) {
    const auto games = static_cast<int>(state.range(0));
    std::string path = (fs::temp_directory_path() / ("kavrin-faulty-" + std::to_string(getpid()) + ".pgn")).string();
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < games; ++i)
            file << (i % 2 ? "[Event \"Bad\"]\n\n1. e4 e5 2. Qxf7 *\n\n" : "[Event \"Open\"]\n\n1. d4 d5 2. c4\n\n");
    }
    Viewer& v = TheViewer();
    v.Open(path);
    Answerer answerer;
    qApp->installEventFilter(&answerer);
    for (auto _ : state) {
        v.w->CMErrors();
        std::chrono::duration<double> t = (Clock::now() - answerer.yes) - (answerer.secondGone - answerer.secondShown);
        state.SetIterationTime(t.count());
    }
    qApp->removeEventFilter(&answerer);
    std::remove(path.c_str());
    state.SetComplexityN(games);
    state.counters["faulty"] = static_cast<double>(std::count(ErrorList.begin(), ErrorList.end(), '\n'));
}

// The checker as a script runs it: a process of its own, output discarded.
void BM_Checker(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    std::string file = RealGamesFile();
    char checker[] = KAVRIN_CHECK_BINARY;
    char* args[] = {checker, file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        pid_t pid;
        if (posix_spawn(&pid, checker, &actions, nullptr, args, environ) != 0) {
            state.SkipWithError("kavrin-check did not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::chrono::duration<double> t = Clock::now() - start;
        state.SetIterationTime(t.count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("kavrin-check failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_WindowOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Checker)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FaultyScan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WindowScan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Prints as usual and keeps each benchmark's median for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// The offscreen platform says at every resize that it cannot pass size hints on.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains("propagateSizeHints")) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    // Repetitions of the two interleave, so that both see the same machine load.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto scan = reporter.medians.find("BM_WindowScan"), check = reporter.medians.find("BM_Checker");
    if (scan != reporter.medians.end() && check != reporter.medians.end() && check->second > 0)
        std::printf("Find Errors / kavrin-check: %.2f (medians %.0f ms / %.0f ms)\n", scan->second / check->second,
                    scan->second, check->second);
    delete viewer;
    benchmark::Shutdown();
    return 0;
}
