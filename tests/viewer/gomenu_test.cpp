// The Go menu as the user meets it: a game by its number, a text found in
// the tag values forward and back, and the faulty games one after another
// at the move where each replay stops.
#include <QLabel>
#include <QtTest>
#include <cstring>

#include "engine/engine.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

// Counts the beeps while it lives.
struct Beeps {
    Beeps() {
        SetMessageBeepHook([this](unsigned) { ++count; });
    }
    ~Beeps() { SetMessageBeepHook({}); }
    int count = 0;
};

// 1,200 games whose tag values hold no digit, so that a number the file
// has no game for is a text no game holds.
QByteArray ManyGames() {
    QByteArray games;
    for (int i = 0; i < 1200; ++i) games += "[Event \"Club\"]\n[Round \"first\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n";
    return games;
}

// Names in both readings of a file, a tag name and movetext that hold a
// name too, and a player in two games.
const char kPlayers[] =
    "[Event \"Open\"]\n[White \"Carlsen, Magnus\"]\n[Black \"Nakamura, Hikaru\"]\n[Date \"2019.01.01\"]\n\n"
    "1. e4 e5 *\n\n"
    "[Event \"Rapid\"]\n[White \"Anand\"]\n[Black \"Carlsen, M.\"]\n\n1. d4 d5 *\n\n"
    "[Event \"Blitz\"]\n[White \"M\xc3\xbcller\"]\n\n1. c4 e5 *\n\n"
    "[Event \"Blitz\"]\n[White \"M\xfcller\"]\n\n1. Nf3 d5 *\n\n"
    "[Carlsen \"x\"]\n\n1. e4 {Carlsen would play} e5 *\n";

// Every kind of fault between sound games, with the line, the position
// and the move label each is shown at.
const char kFaults[] =
    "[Event \"sound\"]\n\n1. e4 e5 *\n\n"
    "[Event \"no result\"]\n\n1. e4 e5 2. Nf3\n\n"
    "[Event \"sound\"]\n\n1. d4 d5 *\n\n"
    "[Event \"move number\"]\n\n1. e4 e5 3. Nf3 1-0\n\n"
    "[Event \"after the result\"]\n\n1. e4 e5 1-0 2. d4\n\n"
    "[Event \"white\"]\n\n1. e4 e5 2. Ke3 Nc6 1-0\n\n"
    "[Event \"no kings\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n"
    "[Event \"variant\"]\n[Variant \"Crazyhouse\"]\n\n1. e4 e5 *\n\n"
    "[Event \"black first\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 32\"]\n\n32... Kd7 33. O-O Qe7 *\n\n"
    "[Event \"black\"]\n\n1. e4 e5 2. Nf3 {a comment} Qh5 3. Bc4 0-1\n\n"
    "[Event \"sound\"]\n\n1. c4 c5 *\n";

struct Faulty {
    int game;
    const char* line;
    const char* why;  // the line under it; null for none
    int move;
    const char* label;
};

// A faulty shape stops after its last half-move counted; the move bar of
// a game without a proper end reaches one half-move less, and the view
// stops there.
const Faulty kFaulty[] = {
    {2, "Game 2 No game result at move 2",
     "The moves end with \"Nf3\" on line 3 of the game, and no result follows: 1-0, 0-1, 1/2-1/2 or *", 2, "1...e5"},
    {4, "Game 4 Bad move number at move 1", "\"3\" on line 3 of the game stands where the number of move 2 belongs", 1,
     "1. e4"},
    {5, "Game 5 Moves after game over at move 2", "\"2\" on line 3 of the game follows the result, which ends the game",
     2, "1...e5"},
    {6, "Game 6 White's move 2 illegal", "Ke3 names no legal move; the king on e1 cannot go to e3", 2, "1...e5"},
    // A start that cannot be played from shows the initial position.
    {7, "Game 7 Bad set-up position", nullptr, 0, "   Start"},
    {8, "Game 8 Unsupported variant", nullptr, 0, "   Start"},
    {9, "Game 9 Black's move 33 illegal", "Qe7 names no legal move; Black has no queen", 2, "33. O-O"},
    {10, "Game 10 Black's move 2 illegal", "Qh5 names no legal move; the queen on d8 cannot go to h5", 3, "2. Nf3"},
};

}  // namespace

class GoMenuTest : public QObject {
    Q_OBJECT

private slots:
    void numberShowsThatGame_data();
    void numberShowsThatGame();
    void textIsFoundInTagValues_data();
    void textIsFoundInTagValues();
    void findNextAndPreviousRepeatTheText();
    void escapeChangesNothing();
    void faultyGamesOneAfterAnother();
    void faultyGameSearchStopsWhereMemoryDid();
    void nothingWithoutAFile_data();
    void nothingWithoutAFile();
};

void GoMenuTest::numberShowsThatGame_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("game");  // 0: the view stays
    QTest::addColumn<bool>("notFound");
    QTest::newRow("a number") << "2" << 2 << false;
    QTest::newRow("blanks around the last") << "  1200 " << 1200 << false;
    QTest::newRow("grouped as the prompt shows") << "1,024" << 1024 << false;
    QTest::newRow("leading zeros") << "0024" << 24 << false;
    QTest::newRow("the game shown, from its start") << "3" << 3 << false;
    // Any other text is looked for in the tag values.
    QTest::newRow("zero") << "0" << 0 << true;
    QTest::newRow("past the last") << "1201" << 0 << true;
    QTest::newRow("past any int") << "99999999999999999999" << 0 << true;
    QTest::newRow("grouped wrongly") << "1,2" << 0 << true;
    QTest::newRow("digits and a letter") << "12a" << 0 << true;
    QTest::newRow("minus") << "-3" << 0 << true;
    QTest::newRow("nothing") << "" << 0 << false;
    QTest::newRow("blanks only") << "   " << 0 << false;
}

void GoMenuTest::numberShowsThatGame() {
    QFETCH(QString, typed);
    QFETCH(int, game);
    QFETCH(bool, notFound);
    FileFixture f;
    QVERIFY(f.Open(ManyGames()));
    f.Show(3, 2);
    const View before = Look(f);
    QString prompt;
    bool hourglassAtBox = true;
    Beeps beeps;
    ModalScript script;
    script.Then([&](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>()) prompt = label->text();
        ModalScript::Type(typed)(box);
    });
    if (notFound)
        script.Then([&](QWidget* box) {
            hourglassAtBox = QApplication::overrideCursor() != nullptr;
            ModalScript::Press(QMessageBox::Ok)(box);
        });
    f.MenuItem("Go to &Game...")->trigger();
    QVERIFY(f.WaitForScans());

    QVERIFY(!script.Unexpected());
    QCOMPARE(script.Seen().size(), size_t(notFound ? 2 : 1));
    QCOMPARE(script.Seen()[0].caption, QString("Go to Game"));
    QCOMPARE(prompt, QString("Game number (1 to 1,200) or text to find:"));
    QCOMPARE(beeps.count, notFound ? 1 : 0);
    if (notFound) {
        QCOMPARE(script.Seen()[1].text, "No game holds \"" + typed + "\".");
        QCOMPARE(script.Seen()[1].caption, QString("Go to Game"));
        QVERIFY(!hourglassAtBox);
    }
    if (game == 0) {
        QCOMPARE(Look(f), before);
        return;
    }
    QCOMPARE(f.w->GameLabel->GetText(), "Game " + std::to_string(game));
    QCOMPARE(f.w->GameBar->GetPosition(), game);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(f.w->LastMove, 0);
    QCOMPARE(f.w->GameScore->GetText(), std::string("1. e4 e5 2. Nf3 Nc6 *\n\n"));
}

void GoMenuTest::textIsFoundInTagValues_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("game");  // 0: no game holds it
    QTest::newRow("the next game") << 1 << "carlsen" << 2;
    QTest::newRow("past the last to the first") << 2 << "CARLSEN" << 1;
    QTest::newRow("the game shown, when only it holds it") << 1 << "nakamura" << 1;
    QTest::newRow("a date") << 3 << "2019.01" << 1;
    QTest::newRow("an accented name, as typed") << 1 << QString::fromUtf8("M\xc3\xbcller") << 3;
    QTest::newRow("in another case, read as Windows-1252") << 3 << QString::fromUtf8("m\xc3\x9cLLER") << 4;
    QTest::newRow("a tag name is no value") << 1 << "event" << 0;
    QTest::newRow("nor is the movetext") << 1 << "would play" << 0;
}

void GoMenuTest::textIsFoundInTagValues() {
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(int, game);
    FileFixture f;
    QVERIFY(f.Open(kPlayers));
    f.Show(from, 1);
    const View before = Look(f);
    Beeps beeps;
    ModalScript script;
    script.Then(ModalScript::Type(typed));
    if (game == 0) script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->CMGoToGame();
    QVERIFY(f.WaitForScans());

    QVERIFY(!script.Unexpected());
    QCOMPARE(f.w->FindText, typed.toStdString());
    if (game == 0) {
        QCOMPARE(script.Seen().size(), size_t(2));
        QCOMPARE(script.Seen()[1].text, "No game holds \"" + typed + "\".");
        QCOMPARE(beeps.count, 1);
        QCOMPARE(Look(f), before);
        return;
    }
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(beeps.count, 0);
    QCOMPARE(f.w->GameBar->GetPosition(), game);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
}

// F3 and Shift+F3 through the keys, from wherever the search left off.
void GoMenuTest::findNextAndPreviousRepeatTheText() {
    FileFixture f;
    QVERIFY(f.Open(kPlayers));
    QVERIFY(f.Activate());
    // Before any text, F3 asks for one.
    ModalScript script;
    script.Then(ModalScript::Type("carlsen"));
    f.Key(Qt::Key_F3);
    QVERIFY(f.WaitForScans());
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(f.w->GameBar->GetPosition(), 2);
    const struct {
        Qt::KeyboardModifiers modifiers;
        int game;
    } steps[] = {{Qt::NoModifier, 1}, {Qt::NoModifier, 2}, {Qt::ShiftModifier, 1}, {Qt::ShiftModifier, 2}};
    for (const auto& step : steps) {
        f.Show(f.w->GameBar->GetPosition(), 1);
        QTest::keyClick(f.Frame(), Qt::Key_F3, step.modifiers);
        QVERIFY(f.WaitForScans());
        QCOMPARE(f.w->GameBar->GetPosition(), step.game);
        QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    }
    QCOMPARE(script.Seen().size(), size_t(1));
    // A number typed meanwhile leaves the text to look for as it was.
    script.Then(ModalScript::Type("4"));
    f.w->CMGoToGame();
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.w->GameBar->GetPosition(), 4);
    QTest::keyClick(f.Frame(), Qt::Key_F3, Qt::ShiftModifier);
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.w->GameBar->GetPosition(), 2);
    QCOMPARE(script.Seen().size(), size_t(2));
    QVERIFY(!script.Unexpected());
}

void GoMenuTest::escapeChangesNothing() {
    FileFixture f;
    QVERIFY(f.Open(kPlayers));
    f.w->FindText = "anand";
    f.Show(4, 1);
    const View before = Look(f);
    QString line;
    ModalScript script;
    script.Then([&](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>();
        if (!edit) return;
        // The last text is offered, selected, so typing replaces it.
        line = edit->selectedText();
        edit->insert("carlsen");
        ModalScript::Escape()(box);
    });
    f.w->CMGoToGame();
    QVERIFY(f.WaitForScans());
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(line, QString("anand"));
    QCOMPARE(Look(f), before);
    QCOMPARE(f.w->FindText, std::string("anand"));
}

// F4 from the first game through every fault, then Shift+F4 back, each
// shown at the stop of its replay with its line until the next move.
void GoMenuTest::faultyGamesOneAfterAnother() {
    FileFixture f;
    QVERIFY(f.Open(kFaults));
    QVERIFY(f.Activate());
    Beeps beeps;
    ModalScript script;
    auto expect = [&](const Faulty& fault) {
        QCOMPARE(f.w->GameBar->GetPosition(), fault.game);
        QCOMPARE(f.w->GameLabel->GetText(), "Game " + std::to_string(fault.game));
        QCOMPARE(f.w->MoveBar->GetPosition(), fault.move);
        QCOMPARE(f.w->MoveLabel->GetText(), std::string(fault.label));
        QCOMPARE(f.w->GameScore->GetText(), std::string(fault.line) + (fault.why ? std::string("\n") + fault.why : ""));
        QCOMPARE(f.w->GameTextShown, short(0));
    };
    for (const Faulty& fault : kFaulty) {
        QTest::keyClick(f.Frame(), Qt::Key_F4);
        QVERIFY(f.WaitForScans());
        expect(fault);
    }
    QCOMPARE(beeps.count, 0);
    QVERIFY(script.Seen().empty());

    // None after the last: a beep and a box, and the view and board stay.
    f.Show(10, 3);
    const View before = Look(f);
    short boardBefore[64];
    std::memcpy(boardBefore, f.w->Engine.GetPosition().board, sizeof boardBefore);
    bool hourglassAtBox = true;
    script.Then([&](QWidget* box) {
        hourglassAtBox = QApplication::overrideCursor() != nullptr;
        ModalScript::Press(QMessageBox::Ok)(box);
    });
    QTest::keyClick(f.Frame(), Qt::Key_F4);
    QVERIFY(f.WaitForScans());
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("No faulty game after game 10."));
    QCOMPARE(script.Seen()[0].caption, QString("Find Errors"));
    QCOMPARE(beeps.count, 1);
    QVERIFY(!hourglassAtBox);
    QCOMPARE(Look(f), before);
    QVERIFY(std::memcmp(boardBefore, f.w->Engine.GetPosition().board, sizeof boardBefore) == 0);
    // The engine goes on from the position shown: Black's refused move.
    f.w->HandleDownKeyMsg();
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("2...Qh5"));
    QVERIFY(std::memcmp(boardBefore, f.w->Engine.GetPosition().board, sizeof boardBefore) == 0);

    f.Show(11, 0);
    for (auto fault = std::rbegin(kFaulty); fault != std::rend(kFaulty); ++fault) {
        QTest::keyClick(f.Frame(), Qt::Key_F4, Qt::ShiftModifier);
        QVERIFY(f.WaitForScans());
        expect(*fault);
    }
    // The next move puts the game text back.
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->GameTextShown, short(1));
    QCOMPARE(f.w->GameScore->GetText(), std::string("1. e4 e5 2. Nf3\n\n"));

    script.Then(ModalScript::Press(QMessageBox::Ok));
    QTest::keyClick(f.Frame(), Qt::Key_F4, Qt::ShiftModifier);
    QVERIFY(f.WaitForScans());
    QCOMPARE(script.Seen().size(), size_t(2));
    QCOMPARE(script.Seen()[1].text, QString("No faulty game before game 2."));
    QCOMPARE(beeps.count, 2);
    QVERIFY(!script.Unexpected());
}

// Game 2 is too large for the memory the engine may take: the search stops
// there and says so rather than pass over a game it could not judge.
void GoMenuTest::faultyGameSearchStopsWhereMemoryDid() {
    FileFixture f;
    QVERIFY(f.Open("[E \"1\"]\n\n1. e4 e5 *\n\n[E \"2\"]\n\n1. d4 {" + QByteArray(6000, 'c') +
                   "} d5 *\n\n[E \"3\"]\n\n1. e4 e5 2. Ke3 *\n"));
    f.w->ScanEngine.SetMemoryLimit(4000);
    const View before = Look(f);
    Beeps beeps;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->CMNextFaultyGame();
    QVERIFY(f.WaitForScans());
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("Insufficient memory for attempted operation"));
    QCOMPARE(beeps.count, 0);
    QCOMPARE(Look(f), before);
}

void GoMenuTest::nothingWithoutAFile_data() {
    QTest::addColumn<QString>("item");
    for (const char* item :
         {"Go to &Game...", "Find &Next", "Find &Previous", "Next &Faulty Game", "Previous Faulty Game"})
        QTest::newRow(item) << item;
}

void GoMenuTest::nothingWithoutAFile() {
    QFETCH(QString, item);
    WindowFixture f;
    f.w->FindText = "carlsen";
    const View before = Look(f);
    Beeps beeps;
    ModalScript script;
    f.MenuItem(item)->trigger();
    QTest::qWait(30);
    QVERIFY(script.Seen().empty());
    QCOMPARE(beeps.count, 0);
    QCOMPARE(Look(f), before);
}

QTEST_MAIN(GoMenuTest)
#include "gomenu_test.moc"
