// Find Errors in the window against kavrin-check on the same file, in one
// run. The input is every file of real-games/ concatenated in sorted name
// order, each followed by a line feed. The scan, on a worker per online
// core, is timed from the Yes to the first question until it has ended and
// the window has handled its end, without the time the clipboard question
// stands open; the checker from its start to its exit, on one process and
// on one per online core. The last lines give the ratios of the medians:
// Find Errors against the checker on as many cores, and the Go menu's
// searches through a whole file against Find Errors on that file.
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
                QAbstractButton* no = box->button(QMessageBox::No);
                (no ? no : box->button(QMessageBox::Ok))->click();
            }
        });
        return false;
    }
};

// The concatenation copies times over, made once per run and removed at
// exit: a file big enough that starting the workers is no part of the time.
const std::string& RealGamesCopies(int copies) {
    struct Copies {
        std::map<int, std::string> paths;
        ~Copies() {
            for (const auto& [n, path] : paths)
                if (n > 1) std::remove(path.c_str());
        }
    };
    static Copies made;
    std::string& path = made.paths[copies];
    if (!path.empty() || RealGamesFile().empty()) return path;
    if (copies == 1) return path = RealGamesFile();
    path = (fs::temp_directory_path() /
            ("kavrin-bench-x" + std::to_string(copies) + "-" + std::to_string(getpid()) + ".pgn"))
               .string();
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) {
        std::ifstream in(RealGamesFile(), std::ios::binary);
        file << in.rdbuf();
    }
    return path;
}

// Until the scan the window runs has ended, its end handled.
void WaitForTheScan(TZelWindow* w) {
    while (w->ScanRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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

// Find Errors on the concatenation, range(0) times over.
void BM_WindowScan(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    Viewer& v = TheViewer();
    v.Open(RealGamesCopies(static_cast<int>(state.range(0))));
    Answerer answerer;
    qApp->installEventFilter(&answerer);
    for (auto _ : state) {
        answerer.second = false;
        v.w->CMErrors();
        WaitForTheScan(v.w);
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
        WaitForTheScan(v.w);
        std::chrono::duration<double> t = (Clock::now() - answerer.yes) - (answerer.secondGone - answerer.secondShown);
        state.SetIterationTime(t.count());
    }
    qApp->removeEventFilter(&answerer);
    std::remove(path.c_str());
    state.SetComplexityN(games);
    state.counters["faulty"] = static_cast<double>(std::count(ErrorList.begin(), ErrorList.end(), '\n'));
}

// The sound games of the corpus, then one faulty game, found by nothing
// but its Event tag: F4 and a text search from game 1 go through every
// game to reach it. Built once per run and removed at exit.
constexpr char kLastEvent[] = "Only faulty game of the bench, \u00fcn\u00efc\u00f6d\u00e9";
const std::string& LastFaultyFile() {
    struct Input {
        std::string path;
        Input() {
            if (RealGamesFile().empty()) return;
            Viewer& v = TheViewer();
            v.Open(RealGamesFile());
            path = (fs::temp_directory_path() / ("kavrin-last-faulty-" + std::to_string(getpid()) + ".pgn")).string();
            std::ofstream file(path, std::ios::binary);
            pgnDataMan& store = v.w->DataMan;
            for (int i = 1; i <= store.GetGameCount(); ++i) {
                v.w->GiveEngineGame(i);
                if (!v.w->FindError()) file << store.GetpHeader(i) << '\n';
            }
            file << "[Event \"" << kLastEvent << "\"]\n\n1. e4 e5 2. Ke3 *\n";
        }
        ~Input() {
            if (!path.empty()) std::remove(path.c_str());
        }
    };
    static Input input;
    return input.path;
}

// The window on that file, at game 1; false, the benchmark skipped, without
// the corpus.
bool OpenLastFaulty(benchmark::State& state, Viewer& v) {
    if (!HaveRealGames(state)) return false;
    v.Open(LastFaultyFile());
    state.counters["games"] = v.w->DataMan.GetGameCount();
    return true;
}

// Times command from game 1 until it returns; it must have shown the last
// game. A box that should not come would end the run with that error.
void TimeToTheLastGame(benchmark::State& state, Viewer& v, void (TZelWindow::*command)()) {
    const int last = v.w->DataMan.GetGameCount();
    Answerer answerer;
    qApp->installEventFilter(&answerer);
    for (auto _ : state) {
        v.Show(1, 0);
        Clock::time_point start = Clock::now();
        (v.w->*command)();
        WaitForTheScan(v.w);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (v.w->GameBar->GetPosition() != last) {
            state.SkipWithError("the last game was not reached");
            break;
        }
    }
    qApp->removeEventFilter(&answerer);
}

// F4 from game 1 to the last game, the only faulty one.
void BM_NextFaultyGame(benchmark::State& state) {
    Viewer& v = TheViewer();
    if (OpenLastFaulty(state, v)) TimeToTheLastGame(state, v, &TZelWindow::CMNextFaultyGame);
}

// Go to Game's text search from game 1 to the last game, the only one
// whose tags hold the text: an ASCII text (0), and one that is not (1),
// which every tag value is decoded and folded for.
void BM_FindText(benchmark::State& state) {
    Viewer& v = TheViewer();
    if (!OpenLastFaulty(state, v)) return;
    v.w->FindText = state.range(0) ? "\u00dcN\u00cfC\u00d6D\u00c9" : "only FAULTY game";
    TimeToTheLastGame(state, v, &TZelWindow::CMFindNext);
}

// Find Errors on the same file, timed as BM_WindowScan.
void BM_LastFaultyScan(benchmark::State& state) {
    Viewer& v = TheViewer();
    if (!OpenLastFaulty(state, v)) return;
    Answerer answerer;
    qApp->installEventFilter(&answerer);
    for (auto _ : state) {
        answerer.second = false;
        v.w->CMErrors();
        WaitForTheScan(v.w);
        std::chrono::duration<double> t = Clock::now() - answerer.yes;
        if (answerer.second) t -= answerer.secondGone - answerer.secondShown;
        state.SetIterationTime(t.count());
    }
    qApp->removeEventFilter(&answerer);
}

// The checker as a script runs it: a process of its own, output discarded;
// on as many processes as range(0) says, 0 for one per online core, as
// the window scans, on the concatenation range(1) times over.
void BM_Checker(benchmark::State& state) {
    if (!HaveRealGames(state)) return;
    std::string file = RealGamesCopies(static_cast<int>(state.range(1)));
    char checker[] = KAVRIN_CHECK_BINARY;
    char jobs[] = "-j";
    std::string count = std::to_string(state.range(0) > 0 ? state.range(0) : OnlineCores());
    char* args[] = {checker, jobs, count.data(), file.data(), nullptr};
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
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({0, 8})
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
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LastFaultyScan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_NextFaultyGame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindText)
    ->Arg(0)
    ->Arg(1)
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
                medians[r.run_name.args.empty() ? r.run_name.function_name
                                                : r.run_name.function_name + "/" + r.run_name.args] =
                    r.GetAdjustedRealTime();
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
    auto ratio = [&](const char* what, const char* a, const char* b) {
        auto x = reporter.medians.find(a), y = reporter.medians.find(b);
        if (x != reporter.medians.end() && y != reporter.medians.end() && y->second > 0)
            std::printf("%s: %.2f (medians %.0f ms / %.0f ms)\n", what, x->second / y->second, x->second, y->second);
    };
    const std::string cores = std::to_string(OnlineCores());
    std::printf("online cores: %s\n", cores.c_str());
    ratio("Find Errors on every core / kavrin-check -j on every core", "BM_WindowScan/1", "BM_Checker/0/1");
    ratio("the same, 8 copies of the file", "BM_WindowScan/8", "BM_Checker/0/8");
    ratio("Find Errors on every core / kavrin-check -j 1", "BM_WindowScan/1", "BM_Checker/1/1");
    ratio("F4 to the last game / Find Errors", "BM_NextFaultyGame", "BM_LastFaultyScan");
    ratio("ASCII text search to the last game / Find Errors", "BM_FindText/0", "BM_LastFaultyScan");
    ratio("other text search to the last game / Find Errors", "BM_FindText/1", "BM_LastFaultyScan");
    delete viewer;
    benchmark::Shutdown();
    return 0;
}
