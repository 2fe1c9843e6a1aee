// Stepping and painting in the window on the offscreen platform, 1024 x 768,
// on a legal game of 300 half-moves (knights out and back, 75 times).
//
// BM_StepBack is the Up key at the last half-move: the replay from the
// start, the label and the invalidation; BM_StepForward, its peer, is the
// Down key to the last half-move, which continues from the position before.
// BM_PaintBoard paints the whole board and labels, with the smooth pieces;
// BM_PaintTwoSquares, its peer, runs the same Paint with only the two
// squares of one move invalid, and BM_PaintBoardClassic, the other peer,
// the whole board with the 1-bit pieces.
//
// BM_BlankFreeComment opens "1. e4 {" + 10 MB of one letter + "} e5 *", a
// word as long as the comment, and steps Down to show the comment alone,
// each shown and painted; BM_WordComment, its peer, does the same with a
// comment of five-letter words and blanks.
//
// The last lines give the ratios of the medians.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHalfMoves = 300;

std::string WriteKnightGame() {
    std::string path = (fs::temp_directory_path() / ("kavrin-knights-" + std::to_string(getpid()) + ".pgn")).string();
    std::ofstream file(path, std::ios::binary);
    file << "[Event \"Knights\"]\n[Result \"1/2-1/2\"]\n\n";
    for (int m = 1; m <= kHalfMoves / 2; ++m)
        file << m << (m % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ") << (m % 8 == 0 ? "\n" : "");
    file << "1/2-1/2\n";
    return path;
}

// The window at 1024x768 on a file of its own, which goes with it; ready
// when the file holds the games and the first the half-moves it was made
// with.
struct OpenedWindow : WindowFixture {
    std::string path;
    bool ready = false;

    OpenedWindow(std::string file, int games, int halfMoves) : WindowFixture(1024, 768), path(std::move(file)) {
        Open(path);
        if (w->DataMan.GetGameCount() != games) return;
        int lo = 0, hi = 0;
        w->MoveBar->GetRange(lo, hi);
        ready = hi == halfMoves;
        QCoreApplication::processEvents();
    }
    ~OpenedWindow() { std::remove(path.c_str()); }
};

struct Viewer : OpenedWindow {
    Viewer() : OpenedWindow(WriteKnightGame(), 1, kHalfMoves) { ready = ready && SquareSide == 48; }

    // To half-move p, with the paint that follows done, outside the timing.
    void GoTo(int p) {
        w->MoveBar->SetPosition(p);
        w->HandleMoveBarMsg();
        QCoreApplication::processEvents();
    }

    // One Paint of the client area with only region invalid, as the
    // platform's paint event gives it.
    void PaintRegion(QImage& target, const QRegion& region) {
        QPainter painter(&target);
        painter.setClipRegion(region);
        TDC dc(&painter);
        QRect r = region.boundingRect();
        PaintInfo ps{{r.left(), r.top(), r.right() + 1, r.bottom() + 1}};
        w->Paint(dc, ps);
    }
};

Viewer* viewer = nullptr;
Viewer& TheViewer() {
    if (!viewer) viewer = new Viewer;
    return *viewer;
}

bool Ready(benchmark::State& state) {
    if (TheViewer().ready) return true;
    state.SkipWithError("the 300 half-move game did not load as expected");
    return false;
}

void TimeKey(benchmark::State& state, int from, void (TZelWindow::*key)()) {
    if (!Ready(state)) return;
    Viewer& v = TheViewer();
    size_t squares = 0;
    RepaintLog repaints;
    for (auto _ : state) {
        v.GoTo(from);
        repaints.Clear();
        Clock::time_point start = Clock::now();
        (v.w->*key)();
        std::chrono::duration<double> t = Clock::now() - start;
        state.SetIterationTime(t.count());
        squares = repaints.Rects().size();
    }
    state.counters["squares"] = static_cast<double>(squares);
}

void BM_StepBack(benchmark::State& state) {
    TimeKey(state, kHalfMoves, &TZelWindow::HandleUpKeyMsg);
    if (TheViewer().w->MoveLabel->GetText() != "150. Ng1") state.SkipWithError("not at half-move 299");
}
void BM_StepForward(benchmark::State& state) {
    TimeKey(state, kHalfMoves - 1, &TZelWindow::HandleDownKeyMsg);
    if (TheViewer().w->MoveLabel->GetText() != "150...Ng8") state.SkipWithError("not at half-move 300");
}

void TimePaint(benchmark::State& state, const QRegion& region, PieceStyle style = PieceStyle::Smooth) {
    if (!Ready(state)) return;
    Viewer& v = TheViewer();
    v.w->Pieces = style;
    v.GoTo(kHalfMoves / 2);
    QImage target(v.w->HWindow->size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        v.PaintRegion(target, region);
        std::chrono::duration<double> t = Clock::now() - start;
        state.SetIterationTime(t.count());
    }
}

void BM_PaintBoard(benchmark::State& state) {
    TimePaint(state, QRegion(0, 0, 10 * SquareSide + 20, 10 * SquareSide + 40));
}
void BM_PaintBoardClassic(benchmark::State& state) {
    TimePaint(state, QRegion(0, 0, 10 * SquareSide + 20, 10 * SquareSide + 40), PieceStyle::Classic);
}
// g1 and f3, the squares of White's knight move.
void BM_PaintTwoSquares(benchmark::State& state) {
    TimePaint(state, QRegion(20 + 6 * 48, 40 + 7 * 48, 48, 48) + QRegion(20 + 5 * 48, 40 + 5 * 48, 48, 48));
}

// Knights out and back: a game of 600 half-moves with a comment after
// every one, words after every other, for the step in each view of the
// game text; and an online game of 5,000 half-moves, a clock after every
// one and words after every tenth, for the opening of a game in each.
constexpr int kCommentedHalfMoves = 600;
constexpr int kLongHalfMoves = 5000;

std::string WriteCommentedGames() {
    std::string path = (fs::temp_directory_path() / ("kavrin-commented-" + std::to_string(getpid()) + ".pgn")).string();
    std::ofstream file(path, std::ios::binary);
    file << "[Event \"Commented\"]\n[Result \"*\"]\n\n";
    for (int m = 1; m <= kCommentedHalfMoves / 2; ++m) {
        file << m << (m % 2 ? ". Nf3 {[%clk 0:24:55.5] The knight comes out.} " : ". Ng1 {[%clk 0:24:53]} ");
        file << m << (m % 2 ? "... Nf6 {[%clk 0:24:03.5] And so does this one.} " : "... Ng8 {[%clk 0:24:01.2]} ");
        if (m % 4 == 0) file << "\n";
    }
    file << "*\n\n[Event \"Online\"]\n[Result \"*\"]\n\n";
    for (int m = 1; m <= kLongHalfMoves / 2; ++m) {
        file << m << (m % 2 ? ". Nf3 {[%clk 0:24:55.5]} " : ". Ng1 {[%clk 0:24:53]} ");
        file << m << (m % 2 ? "... Nf6 {[%clk 0:24:03.5]" : "... Ng8 {[%clk 0:24:01.2]")
             << (m % 5 ? "} " : " Again.} ");
    }
    file << "*\n";
    return path;
}

struct CommentedViewer : OpenedWindow {
    CommentedViewer() : OpenedWindow(WriteCommentedGames(), 2, kCommentedHalfMoves) {}

    void SetView(bool formatted) {
        MenuItem(formatted ? "&Formatted Game Text" : "Game Text as &Written")->trigger();
        QCoreApplication::processEvents();
    }
    void GoTo(int g, int p) {
        Show(g, p);
        QCoreApplication::processEvents();
    }
};

CommentedViewer* commented = nullptr;
CommentedViewer& TheCommentedViewer() {
    if (!commented) commented = new CommentedViewer;
    return *commented;
}

void TimeCommentedStep(benchmark::State& state, bool formatted, int from, void (TZelWindow::*key)()) {
    CommentedViewer& v = TheCommentedViewer();
    if (!v.ready) {
        state.SkipWithError("the commented games did not load as expected");
        return;
    }
    v.SetView(formatted);
    for (auto _ : state) {
        v.GoTo(1, from);
        Clock::time_point start = Clock::now();
        (v.w->*key)();
        std::chrono::duration<double> t = Clock::now() - start;
        state.SetIterationTime(t.count());
    }
}

void BM_StepBackCommentedWritten(benchmark::State& state) {
    TimeCommentedStep(state, false, kCommentedHalfMoves, &TZelWindow::HandleUpKeyMsg);
}
void BM_StepBackCommentedFormatted(benchmark::State& state) {
    TimeCommentedStep(state, true, kCommentedHalfMoves, &TZelWindow::HandleUpKeyMsg);
}
void BM_StepForwardCommentedWritten(benchmark::State& state) {
    TimeCommentedStep(state, false, kCommentedHalfMoves - 1, &TZelWindow::HandleDownKeyMsg);
}
void BM_StepForwardCommentedFormatted(benchmark::State& state) {
    TimeCommentedStep(state, true, kCommentedHalfMoves - 1, &TZelWindow::HandleDownKeyMsg);
}

// Going to the 5,000 half-move game from the other one: the move list
// made and shown, against the file's text shown.
void TimeOpenLong(benchmark::State& state, bool formatted) {
    CommentedViewer& v = TheCommentedViewer();
    if (!v.ready) {
        state.SkipWithError("the commented games did not load as expected");
        return;
    }
    v.SetView(formatted);
    for (auto _ : state) {
        v.GoTo(1, 0);
        v.w->GameBar->SetPosition(2);
        Clock::time_point start = Clock::now();
        v.w->HandleGameBarMsg();
        std::chrono::duration<double> t = Clock::now() - start;
        state.SetIterationTime(t.count());
    }
    int lo = 0, hi = 0;
    v.w->MoveBar->GetRange(lo, hi);
    if (hi != kLongHalfMoves) state.SkipWithError("the long game did not load as expected");
}
void BM_OpenLongGameWritten(benchmark::State& state) { TimeOpenLong(state, false); }
void BM_OpenLongGameFormatted(benchmark::State& state) { TimeOpenLong(state, true); }

std::string WriteCommentGame(long long bytes, bool words) {
    std::string path = (fs::temp_directory_path() / ("kavrin-comment-" + std::to_string(getpid()) + ".pgn")).string();
    std::string comment(static_cast<size_t>(bytes), 'a');
    if (words)
        for (size_t i = 5; i < comment.size(); i += 6) comment[i] = ' ';
    std::ofstream file(path, std::ios::binary);
    file << "[Event \"Comment\"]\n\n1. e4 {" << comment << "} e5 *\n";
    return path;
}

// Open, with the game text laid out and painted, then Down, with the
// comment; the knight game is back in the window afterwards.
void TimeComment(benchmark::State& state, bool words) {
    if (!Ready(state)) return;
    Viewer& v = TheViewer();
    const long long bytes = state.range(0) * 1000 * 1000;
    const std::string path = WriteCommentGame(bytes, words);
    double open = 0, down = 0;
    bool shown = true;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        v.Open(path);
        QCoreApplication::processEvents();
        Clock::time_point opened = Clock::now();
        v.w->HandleDownKeyMsg();
        QCoreApplication::processEvents();
        Clock::time_point stepped = Clock::now();
        open = std::chrono::duration<double>(opened - start).count();
        down = std::chrono::duration<double>(stepped - opened).count();
        state.SetIterationTime(open + down);
        shown = shown && v.w->MoveLabel->GetText() == "1. e4" &&
                v.w->GameScore->GetText().size() >= static_cast<size_t>(bytes);
    }
    std::remove(path.c_str());
    v.Open(v.path);
    QCoreApplication::processEvents();
    if (!shown) state.SkipWithError("the comment did not show as expected");
    state.counters["open_s"] = open;
    state.counters["down_s"] = down;
    state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / (open + down);
}

void BM_BlankFreeComment(benchmark::State& state) { TimeComment(state, false); }
void BM_WordComment(benchmark::State& state) { TimeComment(state, true); }

// Each step is timed alone after an untimed move to its half-move and a
// paint, which cost far more than the step; left to the library, the
// count would grow until the steps alone filled the time, and the run
// took minutes. A thousand steps a repetition is plenty for a median.
BENCHMARK(BM_StepBack)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5);
BENCHMARK(BM_StepForward)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5);
BENCHMARK(BM_StepBackCommentedWritten)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);
BENCHMARK(BM_StepBackCommentedFormatted)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5);
BENCHMARK(BM_StepForwardCommentedWritten)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5);
BENCHMARK(BM_StepForwardCommentedFormatted)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5);
BENCHMARK(BM_OpenLongGameWritten)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_OpenLongGameFormatted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_PaintBoard)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PaintTwoSquares)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PaintBoardClassic)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);
// Sizes in MB.
BENCHMARK(BM_BlankFreeComment)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_WordComment)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Keeps the median of each benchmark's repetitions for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

void Ratio(const RatioReporter& r, const char* a, const char* b, const char* unit) {
    auto x = r.medians.find(a), y = r.medians.find(b);
    if (x == r.medians.end() || y == r.medians.end() || y->second <= 0) return;
    std::printf("%s / %s: %.2f (medians %.1f %s / %.1f %s)\n", a, b, x->second / y->second, x->second, unit, y->second,
                unit);
}

// The offscreen platform says at every resize that it cannot pass size hints on.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains("propagateSizeHints")) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Ratio(reporter, "BM_StepBack", "BM_StepForward", "us");
    Ratio(reporter, "BM_PaintBoard", "BM_PaintTwoSquares", "us");
    Ratio(reporter, "BM_PaintBoard", "BM_PaintBoardClassic", "us");
    Ratio(reporter, "BM_BlankFreeComment", "BM_WordComment", "ms");
    Ratio(reporter, "BM_StepBackCommentedFormatted", "BM_StepBackCommentedWritten", "us");
    Ratio(reporter, "BM_StepForwardCommentedFormatted", "BM_StepForwardCommentedWritten", "us");
    Ratio(reporter, "BM_OpenLongGameFormatted", "BM_OpenLongGameWritten", "ms");
    delete commented;
    delete viewer;
    benchmark::Shutdown();
    return 0;
}
