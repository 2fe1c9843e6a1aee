// Stepping through a small file as the user does, with keys through the
// accelerators and button clicks, checking the labels, the bars, the edit
// control, the board and the squares asked to be repainted.
#include <malloc.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <set>
#include <vector>

#include "engine/engine.h"
#include "tests/corpus.h"
#include "tests/engine/position.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"
#include "version.h"

using enginetest::Sq;

namespace {

// 1: a comment after Nf3 and castling at half-move 9. 2: two half-moves.
// 3: en passant at half-move 5. 4: a result and no moves. 5: half-move 3
// cannot be played. 6: a pawn takes a pawn at half-move 3. Each line must
// stay a game of its own.
const char kFixture[] =
    "[Event \"One\"]\n[White \"A\"]\n\n"
    "1. e4 e5 2. Nf3 {A comment} Nc6 3. Bc4 Bc5 4. d3 d6 5. O-O Nf6 1-0\n\n"
    "[Event \"Two\"]\n\n1. d4 d5 1/2-1/2\n\n"
    "[Event \"Three\"]\n\n1. e4 a6 2. e5 d5 3. exd6 *\n\n"
    "[Event \"Four\"]\n\n1-0\n\n"
    "[Event \"Five\"]\n\n1. e4 e5 2. Nf6 Nc6 0-1\n\n"
    "[Event \"Six\"]\n\n1. e4 d5 2. exd5 *\n";

// The window with a file of games, opened through Open unless a test
// writes its own file first.
struct Loaded : WindowFixture {
    Loaded() { path = dir.filePath("fixture.pgn"); }
    // False when the file could not be written.
    bool Open(const QByteArray& games = kFixture) {
        if (!WriteFile(path, games)) return false;
        WindowFixture::Open(path);
        return true;
    }
    void Click(TButton* b) { QTest::mouseClick(static_cast<QPushButton*>(b->HWindow), Qt::LeftButton); }
    std::string MoveLabel() const { return w->MoveLabel->GetText(); }
    std::string GameLabel() const { return w->GameLabel->GetText(); }
    int MoveHigh() const {
        int lo = 0, hi = 0;
        w->MoveBar->GetRange(lo, hi);
        return hi;
    }
    QTemporaryDir dir;
    QString path;
};

// The rectangle of a square's cell, worked out from the orientation
// table rather than from the window's own function.
QRect CellOf(int square, bool reversed) {
    int file = square % 8, rank = square / 8;
    int col = reversed ? 7 - file : file, row = reversed ? rank : 7 - rank;
    return QRect(20 + col * 48, 40 + row * 48, 48, 48);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count; g++ ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the program holds on the heap.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // large blocks are mapped apart
#endif
}

}  // namespace

class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    void keysDoNothingWithoutGamesButReverseWorks_data();
    void keysDoNothingWithoutGamesButReverseWorks();
    void openShowsTheFirstGame();
    void stepsAndLabels();
    void keysAndWheelStepFurther_data();
    void keysAndWheelStepFurther();
    void commentThenGameTextAgain();
    void shortGameKeepsTheCarriedHalfMove();
    void nextGameWrapsAtHalfMoveTwo();
    void resultWithoutMoves();
    void moveThatCannotBePlayed();
    void pastWhereTheReplayStops_data();
    void pastWhereTheReplayStops();
    void coordinateMovesOfTheCorpus();
    void repaintsOnlyChangedSquares_data();
    void repaintsOnlyChangedSquares();
    void longTokenIsCutToTheLabel_data();
    void longTokenIsCutToTheLabel();
    void promotionIsNamedWhole_data();
    void promotionIsNamedWhole();
    void keysLeaveTheHeapAsItWas();
    void halfMovesPastSixteenBits();
    void setUpGames();
};

void NavigationTest::keysDoNothingWithoutGamesButReverseWorks_data() {
    QTest::addColumn<bool>("loadFirst");
    QTest::newRow("no file yet") << false;
    // Open with no games lets the old ones go and goes back to no file.
    QTest::newRow("after a load with no games") << true;
}

void NavigationTest::keysDoNothingWithoutGamesButReverseWorks() {
    QFETCH(bool, loadFirst);
    Loaded f;
    QVERIFY(f.Activate());
    if (loadFirst) {
        QVERIFY(f.Open());
        f.Key(Qt::Key_Down, 2);
        ModalScript script;
        script.Then(ModalScript::Press(QMessageBox::Ok));
        f.WindowFixture::Open(f.dir.filePath("missing.pgn"));
        QCOMPARE(script.Seen().size(), size_t(1));
        QCOMPARE(f.w->DataMan.GetGameCount(), 0);
    }
    const std::string header = f.w->HeaderText->GetText(), text = f.w->GameScore->GetText();
    QCOMPARE(header, std::string("No .pgn file selected.\nPlease select a game file."));
    QVERIFY(QString::fromStdString(text).startsWith("Kavrin " KAVRIN_VERSION));
    RepaintLog repaints;
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_T,
                      Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home}) {
        f.Key(k);
    }
    f.Click(f.w->NextGameButton);
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.w->HeaderText->GetText(), header);
    QCOMPARE(f.w->GameScore->GetText(), text);
    QCOMPARE(f.w->LastMove, -1);
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(PAWN));
    QVERIFY(repaints.Rects().empty());
    f.Key(Qt::Key_R);
    QCOMPARE(f.w->Reversed, short(1));
    QCOMPARE(repaints.Rects().size(), size_t(1));
    f.Click(f.w->ReverseButton);
    QCOMPARE(f.w->Reversed, short(0));
}

void NavigationTest::openShowsTheFirstGame() {
    Loaded f;
    QVERIFY(f.Open());
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Event \"One\"\nWhite \"A\"\n\n"));
    QCOMPARE(f.MoveHigh(), 10);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QVERIFY(QString::fromStdString(f.w->GameScore->GetText()).startsWith("1. e4 e5 2. Nf3"));
    QCOMPARE(f.w->GameTextShown, short(1));
}

void NavigationTest::stepsAndLabels() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    const struct {
        Qt::Key key;
        int p;
        const char* label;
    } steps[] = {
        {Qt::Key_Up, 0, "   Start"}, {Qt::Key_Down, 1, "1. e4"},   {Qt::Key_Down, 2, "1...e5"},
        {Qt::Key_Down, 3, "2. Nf3"}, {Qt::Key_Down, 4, "2...Nc6"}, {Qt::Key_Up, 3, "2. Nf3"},
        {Qt::Key_T, 2, "1...e5"},    {Qt::Key_Up, 1, "1. e4"},     {Qt::Key_Up, 0, "   Start"},
        {Qt::Key_Up, 0, "   Start"},
    };
    for (const auto& s : steps) {
        f.Key(s.key);
        QCOMPARE(f.w->MoveBar->GetPosition(), s.p);
        QCOMPARE(f.MoveLabel(), std::string(s.label));
        QCOMPARE(int(f.w->LastMove), s.p);
        QVERIFY(!f.w->HWindow->isAncestorOf(QApplication::focusWidget()));
    }
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e4")], short(PAWN));
    QCOMPARE(f.w->Engine.GetPosition().color[Sq("e4")], short(WHITE));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(EMPTY));
    // Up at the start invalidates nothing.
    f.Key(Qt::Key_Up);
    f.w->HWindow->grab();
    RepaintLog repaints;
    f.Key(Qt::Key_Up);
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QVERIFY(repaints.Rects().empty());
}

// Home, End, Page Up, Page Down and the wheel over the board, beside the
// arrows: each goes through the move bar, clamped to its range.
void NavigationTest::keysAndWheelStepFurther_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("action");  // a key, or "wheel" with deltas at a place
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QString>("where");  // board, edit, beside (the client, off the board)
    QTest::addColumn<int>("to");
    const QList<int> none;
    QTest::newRow("home") << 7 << "Home" << none << "" << 0;
    QTest::newRow("end") << 3 << "End" << none << "" << 24;
    QTest::newRow("page down") << 0 << "PageDown" << none << "" << 10;
    QTest::newRow("page down, clamped") << 20 << "PageDown" << none << "" << 24;
    QTest::newRow("page up") << 15 << "PageUp" << none << "" << 5;
    QTest::newRow("page up, clamped") << 4 << "PageUp" << none << "" << 0;
    QTest::newRow("notch towards the user") << 5 << "wheel" << QList<int>{-120} << "board" << 6;
    QTest::newRow("notch away") << 5 << "wheel" << QList<int>{120} << "board" << 4;
    QTest::newRow("three notches at once") << 5 << "wheel" << QList<int>{-360} << "board" << 8;
    QTest::newRow("halves add up") << 5 << "wheel" << QList<int>{-60, -30, -30, -60} << "board" << 6;
    QTest::newRow("past the end") << 23 << "wheel" << QList<int>{-360} << "board" << 24;
    QTest::newRow("over the edit control") << 5 << "wheel" << QList<int>{-120} << "edit" << 5;
    QTest::newRow("off the board") << 5 << "wheel" << QList<int>{-120} << "beside" << 5;
}

void NavigationTest::keysAndWheelStepFurther() {
    QFETCH(int, from);
    QFETCH(QString, action);
    QFETCH(QList<int>, deltas);
    QFETCH(QString, where);
    QFETCH(int, to);
    // 24 half-moves of knights going out and back.
    QByteArray moves;
    for (int m = 1; m <= 12; ++m) moves += QByteArray::number(m) + (m % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
    Loaded f;
    QVERIFY(f.Open("[Event \"Dance\"]\n\n" + moves + "*\n"));
    QVERIFY(f.Activate());
    f.Show(1, from);
    if (action == "wheel") {
        QWidget* target = f.w->HWindow;
        QPoint at(BoardCorner_x + BoardSide / 2, BoardCorner_y + BoardSide / 2);
        if (where == "edit") {
            target = static_cast<QPlainTextEdit*>(f.w->GameScore->HWindow)->viewport();
            at = target->rect().center();
        } else if (where == "beside") {
            at = QPoint(BoardCorner_x + BoardSide + 5, BoardCorner_y + BoardSide + 5);
        }
        for (int delta : deltas) {
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
    } else {
        const Qt::Key key = action == "Home"     ? Qt::Key_Home
                            : action == "End"    ? Qt::Key_End
                            : action == "PageUp" ? Qt::Key_PageUp
                                                 : Qt::Key_PageDown;
        f.Key(key);
    }
    QCOMPARE(f.w->MoveBar->GetPosition(), to);
    QCOMPARE(f.w->LastMove, to);
    const char* labels[] = {"   Start", "1. Nf3", "1...Nf6"};
    if (to <= 2) QCOMPARE(f.MoveLabel(), std::string(labels[to]));
    if (to == 24) QCOMPARE(f.MoveLabel(), std::string("12...Ng8"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("f3")], short(to % 4 == 1 || to % 4 == 2 ? KNIGHT : EMPTY));
    QVERIFY(!f.w->HWindow->isAncestorOf(QApplication::focusWidget()));
}

void NavigationTest::commentThenGameTextAgain() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    const std::string game = f.w->GameScore->GetText();
    f.Key(Qt::Key_Down, 3);
    QCOMPARE(f.MoveLabel(), std::string("2. Nf3"));
    QCOMPARE(f.w->GameScore->GetText(), std::string("A comment\n"));
    QCOMPARE(f.w->GameTextShown, short(0));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->GameScore->GetText(), game);
    QCOMPARE(f.w->GameTextShown, short(1));
    // Shown once: a step without a comment leaves the edit control alone.
    f.w->GameScore->SetText("scrolled");
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->GameScore->GetText(), std::string("scrolled"));
}

// Half-move 6 of game 1, the two half-moves of game 2, and 6 again.
void NavigationTest::shortGameKeepsTheCarriedHalfMove() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    f.Key(Qt::Key_Down, 6);
    QCOMPARE(f.MoveLabel(), std::string("3...Bc5"));
    f.Key(Qt::Key_Right);
    QCOMPARE(f.GameLabel(), std::string("Game 2"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Event \"Two\"\n\n"));
    QCOMPARE(f.MoveHigh(), 2);
    QCOMPARE(f.w->MoveBar->GetPosition(), 2);
    QCOMPARE(f.MoveLabel(), std::string("1...d5"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("d5")], short(PAWN));
    QCOMPARE(f.w->LastMove, 6);
    f.Key(Qt::Key_Left);
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.w->MoveBar->GetPosition(), 6);
    QCOMPARE(f.MoveLabel(), std::string("3...Bc5"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("c5")], short(BISHOP));
    f.Key(Qt::Key_Left);  // game 1 stays game 1
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.w->MoveBar->GetPosition(), 6);
}

void NavigationTest::nextGameWrapsAtHalfMoveTwo() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    f.Key(Qt::Key_Right, 5);
    QCOMPARE(f.GameLabel(), std::string("Game 6"));
    f.Key(Qt::Key_Right);  // no wrap
    QCOMPARE(f.GameLabel(), std::string("Game 6"));
    QCOMPARE(f.w->GameBar->GetPosition(), 6);
    f.Key(Qt::Key_Return);
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.w->MoveBar->GetPosition(), 2);
    QCOMPARE(f.MoveLabel(), std::string("1...e5"));
    QCOMPARE(f.w->LastMove, 2);
    f.Click(f.w->NextGameButton);
    QCOMPARE(f.GameLabel(), std::string("Game 2"));
    QCOMPARE(f.MoveLabel(), std::string("1...d5"));
    QCOMPARE(f.w->GameScore->GetText().substr(0, 17), std::string("1. d4 d5 1/2-1/2\n"));
    std::string shown = f.w->DataMan.GetpConvertedGame(2);
    std::erase(shown, '\r');
    QCOMPARE(f.w->GameScore->GetText(), shown);
}

void NavigationTest::resultWithoutMoves() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    f.Key(Qt::Key_Right, 3);
    QCOMPARE(f.GameLabel(), std::string("Game 4"));
    QCOMPARE(f.MoveHigh(), 1);
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    f.Key(Qt::Key_Down, 2);
    QCOMPARE(f.w->MoveBar->GetPosition(), 1);
    QCOMPARE(f.MoveLabel(), "1. " + std::string(f.w->Engine.GetCurtok()));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(PAWN));
}

void NavigationTest::moveThatCannotBePlayed() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    f.Key(Qt::Key_Right, 4);
    f.Key(Qt::Key_Down, 3);
    QCOMPARE(f.MoveLabel(), std::string("2. Nf6"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e5")], short(PAWN));
    QCOMPARE(f.w->Engine.GetPosition().color[Sq("e5")], short(BLACK));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("g1")], short(KNIGHT));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("f6")], short(EMPTY));
    f.Key(Qt::Key_Up);
    QCOMPARE(f.MoveLabel(), std::string("1...e5"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e5")], short(PAWN));
}

// 1: coordinate moves without move numbers, as engines write them. 2: the
// same shape, read past its first token as moves that can be played. 3: a
// move that cannot be played. 4: a set-up that cannot be played from.
const char kStops[] =
    "[Event \"Coordinates\"]\n\ng1f3 c7c5 e2e4 d7d6 1/2-1/2\n\n"
    "[Event \"Misread\"]\n\ne3 e4 e5 *\n\n"
    "[Event \"Illegal\"]\n\n1. e4 e5 2. Nf6 Nc6 0-1\n\n"
    "[Event \"Refused\"]\n[FEN \"3qk3/8/8/8/8/8/8/6RK b K - 0 32\"]\n\n32... Qe7 33. Rf1 *\n";

void NavigationTest::pastWhereTheReplayStops_data() {
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("p");      // on the move bar
    QTest::addColumn<int>("stop");   // the position shown
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("line");  // in the edit control, and why under it; empty: the game text
    QTest::newRow("coordinates") << 1 << 1 << 0 << "   Start"
                                 << "Game 1 Bad move number at move 0\n"
                                    "\"g1f3\" on line 3 of the game stands where the number of move 1 "
                                    "belongs";
    QTest::newRow("misread, yet legal") << 2 << 1 << 0 << "   Start"
                                        << "Game 2 Bad move number at move 0\n"
                                           "\"e3\" on line 3 of the game stands where the number of "
                                           "move 1 belongs";
    // At the move that cannot be played the label names it; past it, the
    // view stays where the replay stopped.
    QTest::newRow("at the illegal move") << 3 << 3 << 2 << "2. Nf6" << "";
    QTest::newRow("past the illegal move") << 3 << 4 << 2 << "1...e5"
                                           << "Game 3 White's move 2 illegal\n"
                                              "Nf6 names no legal move; no knight can go to f6";
    QTest::newRow("refused set-up") << 4 << 1 << 0 << "   Start" << "Game 4 Bad set-up position";
}

// The label and the selection name only a move the board shows played.
void NavigationTest::pastWhereTheReplayStops() {
    QFETCH(int, game);
    QFETCH(int, p);
    QFETCH(int, stop);
    QFETCH(QString, label);
    QFETCH(QString, line);
    Loaded f;
    QVERIFY(f.Open(kStops));
    f.Show(game, stop);
    const Position shown = f.w->Engine.GetPosition();
    const std::string gameText = f.w->GameScore->GetText();

    f.Show(game, p);
    QCOMPARE(f.w->MoveBar->GetPosition(), p);
    QCOMPARE(QString::fromStdString(f.MoveLabel()), label);
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().board, shown.board, sizeof shown.board) == 0);
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().color, shown.color, sizeof shown.color) == 0);
    if (line.isEmpty()) {
        QCOMPARE(f.w->GameScore->GetText(), gameText);
        return;
    }
    QCOMPARE(QString::fromStdString(f.w->GameScore->GetText()), line);
    QCOMPARE(f.w->GameScore->GetSelectedText(), std::string());
    // Back where the replay reaches, the game text returns.
    f.w->MoveBar->SetPosition(stop);
    f.w->HandleMoveBarMsg();
    QCOMPARE(f.w->GameScore->GetText(), gameText);
}

// The corpus's own file of coordinate moves: the first step shows the
// start with the Find Errors line, as the checker has it.
void NavigationTest::coordinateMovesOfTheCorpus() {
    const std::filesystem::path file = CorpusDir() / "peer" / "uci-moves.pgn";
    if (!std::filesystem::exists(file)) QSKIP("the corpus is not there (../shared/corpus or $KAVRIN_CORPUS)");
    WindowFixture f;
    const Position initial = f.w->Engine.GetPosition();
    f.Open(file.string());
    QCOMPARE(f.w->DataMan.GetGameCount(), 1);
    f.w->HandleDownKeyMsg();
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(f.w->GameScore->GetText(), std::string("Game 1 Bad move number at move 0\n\"g1f3\" on line 9 of the "
                                                    "game stands where the number of move 1 belongs"));
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().board, initial.board, sizeof initial.board) == 0);
}

void NavigationTest::repaintsOnlyChangedSquares_data() {
    QTest::addColumn<int>("reversed");
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("before");            // the half-move before the step
    QTest::addColumn<QStringList>("squares");   // the last one gains a piece
    QTest::addColumn<QStringList>("unmarked");  // the squares of the move before, tinted no more
    for (int reversed : {0, 1}) {
        const char* o = reversed ? "reversed" : "normal";
        QTest::addRow("move %s", o) << reversed << 1 << 0 << QStringList{"e2", "e4"} << QStringList{};
        QTest::addRow("bishop %s", o) << reversed << 1 << 4 << QStringList{"f1", "c4"} << QStringList{"b8", "c6"};
        QTest::addRow("en passant %s", o) << reversed << 3 << 4 << QStringList{"e5", "d5", "d6"} << QStringList{"d7"};
        QTest::addRow("castling %s", o) << reversed << 1 << 8 << QStringList{"e1", "h1", "g1", "f1"}
                                        << QStringList{"d7", "d6"};
        // The same piece, the other side's: only the colour tells d5 changed.
        QTest::addRow("pawn takes pawn %s", o) << reversed << 6 << 2 << QStringList{"e4", "d5"} << QStringList{"d7"};
    }
}

// Each Down repaints the squares of its move, those the mark of the move
// before leaves, and the mark of whose move it is at both ends of the
// board, and nothing else; the next paint shows the piece that arrived.
void NavigationTest::repaintsOnlyChangedSquares() {
    QFETCH(int, reversed);
    QFETCH(int, game);
    QFETCH(int, before);
    QFETCH(QStringList, squares);
    QFETCH(QStringList, unmarked);
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    if (reversed) f.Key(Qt::Key_R);
    f.Key(Qt::Key_Right, game - 1);
    f.Key(Qt::Key_Down, before);
    QCOMPARE(f.w->MoveBar->GetPosition(), before);
    f.w->HWindow->grab();
    RepaintLog repaints;
    f.Key(Qt::Key_Down);
    std::set<std::pair<int, int>> want;
    for (const QString& s : squares + unmarked) {
        QRect r = CellOf(Sq(s.toLatin1().constData()), reversed);
        want.insert({r.left(), r.top()});
    }
    // The turn's mark: a disc of a quarter square right of the board, at
    // the top and the bottom row.
    std::vector<QRect> marks;
    std::set<std::pair<int, int>> cells;
    for (const InvalidatedRect& r : repaints.Rects()) {
        const QRect q(QPoint(r.rect.left, r.rect.top), QPoint(r.rect.right - 1, r.rect.bottom - 1));
        QVERIFY(!r.erase);
        if (q.size() == QSize(48, 48))
            cells.insert({q.left(), q.top()});
        else
            marks.push_back(q);
    }
    QCOMPARE(repaints.Rects().size(), size_t(squares.size() + unmarked.size() + 2));
    QVERIFY(cells == want);
    QCOMPARE(marks, (std::vector<QRect>{QRect(414, 40, 12, 12), QRect(414, 412, 12, 12)}));
    QImage img = f.w->HWindow->grab().toImage();
    QRect arrived = CellOf(Sq(squares.last().toLatin1().constData()), reversed);
    QVERIFY(img.pixelColor(arrived.center()) != img.pixelColor(arrived.topLeft() + QPoint(2, 2)));
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(boarddraw[i], f.w->Engine.GetPosition().board[i]);
        QCOMPARE(colordraw[i], f.w->Engine.GetPosition().color[i]);
    }
}

// A token longer than the label's 300-byte buffer is cut, and never in
// the middle of a character.
void NavigationTest::longTokenIsCutToTheLabel_data() {
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("label");
    const QByteArray x295(295, 'x');
    QTest::newRow("ascii") << QByteArray(1000, 'x') << "1. " + QString(296, 'x');
    QTest::newRow("fits") << x295 + "\xC3\xA9"
                          << "1. " + QString(295, 'x');  // 297 + 2 > 299
    QTest::newRow("exact") << x295 + "y"
                           << "1. " + QString(x295) + "y";
}

void NavigationTest::longTokenIsCutToTheLabel() {
    QFETCH(QByteArray, token);
    QFETCH(QString, label);
    Loaded f;
    QVERIFY(f.Open("[Event \"Long\"]\n\n1. " + token + " *\n"));
    QVERIFY(f.Activate());
    f.Key(Qt::Key_Down);
    QCOMPARE(QString::fromStdString(f.MoveLabel()), label);
}

void NavigationTest::promotionIsNamedWhole_data() {
    QTest::addColumn<bool>("formatted");
    QTest::newRow("written") << false;
    QTest::newRow("formatted") << true;
}

// The label names the piece a pawn became, as the game writes it: a bare
// "e8" would be the queen's promotion, not the knight's on the board.
void NavigationTest::promotionIsNamedWhole() {
    QFETCH(bool, formatted);
    Loaded f;
    QVERIFY(f.Open("[Event \"Promotion\"]\n[SetUp \"1\"]\n[FEN \"8/4P3/8/8/2K5/8/k5p1/5R2 w - - 0 1\"]\n\n"
                   "1. e8=N Kb2 2. Kd3 gxf1=Q+ *\n"));
    if (formatted) f.MenuItem("&Formatted Game Text")->trigger();
    QVERIFY(f.Activate());
    const char* labels[] = {"1. e8=N", "1...Kb2", "2. Kd3", "2...gxf1=Q"};
    for (const char* label : labels) {
        f.Key(Qt::Key_Down);
        QCOMPARE(QString::fromStdString(f.MoveLabel()), QString(label));
    }
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e8")], short(KNIGHT));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("f1")], short(QUEEN));
}

// Recording repaints and routed messages for tests costs the program
// nothing: with no hook set, the heap is the same after thousands of keys.
void NavigationTest::keysLeaveTheHeapAsItWas() {
    Loaded f;
    QVERIFY(f.Open());
    QVERIFY(f.Activate());
    auto press = [&f](int times) {
        for (int i = 0; i < times; ++i) {
            f.Key(Qt::Key_Down);
            f.Key(Qt::Key_Up);
            if (i % 100 == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    };
    press(500);  // the caches of the first paints fill up
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    const size_t before = HeapInUse();
    // 80,000 repaints: a list that kept them would hold well over 1 MB;
    // Qt's own allocations come and go by some 64 kB.
    press(20000);
    const size_t after = HeapInUse();
    QVERIFY2(after < before + 512 * 1024, qPrintable(QString("%1 bytes more").arg(qint64(after) - qint64(before))));
}

// A game longer than 65535 half-moves: the half-move the user reaches is
// carried as it is, so no position number ever reads as "no file".
void NavigationTest::halfMovesPastSixteenBits() {
    QByteArray games = "[Event \"Long\"]\n\n";
    for (int i = 0; i < 16400; ++i)
        games += QString("%1. Nf3 Nf6 %2. Ng1 Ng8 ").arg(2 * i + 1).arg(2 * i + 2).toLatin1();
    Loaded f;
    QVERIFY(f.Open(games + "*\n"));
    QVERIFY(f.Activate());
    QCOMPARE(f.MoveHigh(), 65600);
    f.w->MoveBar->SetPosition(65534);
    f.w->HandleMoveBarMsg();
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->LastMove, 65535);
    QCOMPARE(f.MoveLabel(), std::string("32768. Ng1"));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.MoveLabel(), std::string("32768...Ng8"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("g8")], short(KNIGHT));
    QCOMPARE(f.w->LastMove, 65536);
}

// 1: Black moves first at move 32. 2: a set-up that cannot be played
// from. 3: an ordinary game. 4: a variant of other rules.
const char kSetUps[] =
    "[Event \"Black first\"]\n[FEN \"3qk3/8/8/8/8/8/8/6RK b - - 0 32\"]\n\n32... Qe7 33. Rf1 Qe6 *\n\n"
    "[Event \"Refused\"]\n[FEN \"3qk3/8/8/8/8/8/8/6RK b K - 0 32\"]\n\n32... Qe7 33. Rf1 *\n\n"
    "[Event \"Ordinary\"]\n\n1. e4 e5 *\n\n"
    "[Event \"Drops\"]\n[Variant \"Crazyhouse\"]\n\n1. e4 e5 2. N@f3 *\n";

void NavigationTest::setUpGames() {
    Loaded f;
    QVERIFY(f.Open(kSetUps));
    QVERIFY(f.Activate());
    // Position 0 is the set-up, and the moves count from it.
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("d8")], short(QUEEN));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("g1")], short(ROOK));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(EMPTY));
    QCOMPARE(f.MoveHigh(), 3);
    f.Key(Qt::Key_Down);
    QCOMPARE(f.MoveLabel(), std::string("32...Qe7"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e7")], short(QUEEN));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.MoveLabel(), std::string("33. Rf1"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("f1")], short(ROOK));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.MoveLabel(), std::string("33...Qe6"));
    // T goes to Black's first move, here the first half-move.
    f.Key(Qt::Key_T);
    QCOMPARE(f.w->MoveBar->GetPosition(), 1);
    QCOMPARE(f.MoveLabel(), std::string("32...Qe7"));

    // A refused set-up shows the initial position and plays nothing.
    f.Key(Qt::Key_Right);
    QCOMPARE(f.GameLabel(), std::string("Game 2"));
    QCOMPARE(f.MoveHigh(), 1);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    f.Key(Qt::Key_Down, 2);
    QCOMPARE(f.w->MoveBar->GetPosition(), 1);
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e1")], short(KING));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(PAWN));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("d8")], short(QUEEN));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("a8")], short(ROOK));

    // Enter: half-move 2 of an ordinary game, 1 of a game Black begins.
    f.Key(Qt::Key_Return);
    QCOMPARE(f.GameLabel(), std::string("Game 3"));
    QCOMPARE(f.MoveLabel(), std::string("1...e5"));
    f.Key(Qt::Key_Return);
    QCOMPARE(f.GameLabel(), std::string("Game 4"));
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e2")], short(PAWN));
    QCOMPARE(f.w->Engine.GetPosition().board[Sq("e4")], short(EMPTY));
    f.Key(Qt::Key_Return);
    QCOMPARE(f.GameLabel(), std::string("Game 1"));
    QCOMPARE(f.w->MoveBar->GetPosition(), 1);
    QCOMPARE(f.MoveLabel(), std::string("32...Qe7"));
    QCOMPARE(f.w->LastMove, 1);
    f.Click(f.w->NextGameButton);
    QCOMPARE(f.GameLabel(), std::string("Game 2"));
    QCOMPARE(f.MoveLabel(), std::string("   Start"));
}

QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"
