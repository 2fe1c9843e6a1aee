// Find Errors as the user meets it: the two questions, the list in the
// edit control while it grows, the clipboard holding exactly the list, and
// the game shown again at the end.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QProcess>
#include <QTableView>
#include <QtTest>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

const char kSound[] = "[Event \"A\"]\n\n1. e4 e5 *\n\n[Event \"B\"]\n\n1. d4 {solid} d5 1-0\n";

// Four faults of four kinds between sound games.
const char kFourFaults[] =
    "[Event \"a\"]\n\n1. e4 e5 *\n\n"
    "[Event \"b\"]\n\n1. e4 e5 2. Ke3 Nc6 1-0\n\n"
    "[Event \"c\"]\n\n1. e4 e5 2. Nf3\n\n"
    "[Event \"d\"]\n\n1. d4 d5 *\n\n"
    "[Event \"e\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n"
    "[Event \"f\"]\n\n1. e4 e5 2. Nf3 {a comment} Qh5 3. Bc4 0-1\n";

std::string Lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Records each paint of a widget with the text it showed then.
class PaintLog : public QObject {
public:
    explicit PaintLog(QLabel* label) : label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) texts << label->text();
        return false;
    }

private:
    QLabel* label;
};

}  // namespace

class ErrorScanTest : public QObject {
    Q_OBJECT

private slots:
    void answersToTheTwoQuestions_data();
    void answersToTheTwoQuestions();
    void listsEveryFaultyGame();
    void progressIsPaintedWhileScanning();
    void nothingWithoutAFile();
    void findErrorLeavesTheGameRestarted();
    void listIsTheCheckersOutput_data();
    void listIsTheCheckersOutput();
    void gameTooLargeForMemoryIsSaid();
    void escapeStopsAScan_data();
    void escapeStopsAScan();
    void escapeTakesTheGrowingListBack();
    void listLinesLeadToTheGames();
    void closingTheWindowStopsItsScans();
};

void ErrorScanTest::answersToTheTwoQuestions_data() {
    QTest::addColumn<QByteArray>("games");
    QTest::addColumn<int>("game");  // shown before the scan, at half-move
    QTest::addColumn<int>("move");
    QTest::addColumn<QList<int>>("answers");  // the button pressed in each box, in turn
    QTest::addColumn<QString>("list");        // ErrorList after the scan
    QTest::addColumn<QString>("clipboard");
    const QString six = kSixGamesErrors;
    const QList<int> yesYes{QMessageBox::Yes, QMessageBox::Yes}, yesNo{QMessageBox::Yes, QMessageBox::No};
    QTest::newRow("yes, yes") << QByteArray(kSixGames) << 3 << 2 << yesYes << six << six;
    QTest::newRow("no: nothing changes") << QByteArray(kSixGames) << 4 << 1 << QList<int>{QMessageBox::No} << QString()
                                         << "before";
    QTest::newRow("yes, then no to the clipboard") << QByteArray(kSixGames) << 1 << 3 << yesNo << six << "before";
    QTest::newRow("sound file: no clipboard question, the scan said to be clean")
        << QByteArray(kSound) << 2 << 0 << QList<int>{QMessageBox::Yes, QMessageBox::Ok} << QString() << "before";
}

// The questions as the user meets them, the list in the edit control at
// the second one, the clipboard holding exactly the list when asked for,
// and the game shown before the scan shown again after it.
void ErrorScanTest::answersToTheTwoQuestions() {
    QFETCH(QByteArray, games);
    QFETCH(int, game);
    QFETCH(int, move);
    QFETCH(QList<int>, answers);
    QFETCH(QString, list);
    QFETCH(QString, clipboard);
    FileFixture f;
    QVERIFY(f.Open(games));
    f.Show(game, move);
    const View before = Look(f);
    const short textShown = f.w->GameTextShown;
    SetClipboardText("before");
    std::string listShown, labelAtQuestion;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::StandardButton(answers[0])));
    if (answers.size() > 1)
        script.Then([&](QWidget* w) {
            listShown = f.w->GameScore->GetText();
            labelAtQuestion = f.w->ScoreLabel->GetText();
            ModalScript::Press(QMessageBox::StandardButton(answers[1]))(w);
        });
    QAction* item = f.MenuItem("&Find Errors...");
    QVERIFY(item);
    item->trigger();
    QVERIFY(f.WaitForScans());

    QCOMPARE(script.Seen().size(), size_t(answers.size()));
    QVERIFY(!script.Unexpected());
    QCOMPARE(script.Seen()[0].text, QString("Are you sure you wish to continue?"));
    QCOMPARE(script.Seen()[0].caption, QString("Error checking is slow"));
    if (answers.size() > 1 && !list.isEmpty()) {
        QCOMPARE(script.Seen()[1].text, QString("Would you like the errors sent to the clipboard?"));
        QCOMPARE(script.Seen()[1].caption, QString("Errors to clipboard?"));
        QCOMPARE(listShown, Lf(list.toStdString()));
        QCOMPARE(labelAtQuestion, std::string("Game Score"));
    }
    if (answers.size() > 1 && list.isEmpty()) {
        QCOMPARE(script.Seen()[1].text, QString("No faulty game among 2 games."));
        QCOMPARE(script.Seen()[1].caption, QString("Find Errors"));
        QCOMPARE(script.Seen()[1].icon, int(QMessageBox::Information));
        // Said once the game is shown again.
        QCOMPARE(listShown, Lf(before.score));
    }
    QCOMPARE(QString::fromStdString(ErrorList), list);
    QCOMPARE(QString::fromStdString(GetClipboardText()), clipboard);
    QCOMPARE(Look(f), before);
    QCOMPARE(f.w->GameTextShown, textShown);
}

// Far more lines than 8000 characters would hold, every one of them listed.
void ErrorScanTest::listsEveryFaultyGame() {
    QByteArray games;
    std::string expected;
    for (int i = 1; i <= 900; ++i) {
        if (i % 3 == 0) {
            games += "[Event \"Bad\"]\n\n1. e4 e5 2. Qxf7 *\n\n";
            expected += "Game " + std::to_string(i) + " White's move 2 illegal\r\n";
        } else if (i % 3 == 1) {
            games += "[Event \"Open\"]\n\n1. d4 d5 2. c4\n\n";
            expected += "Game " + std::to_string(i) + " No game result at move 2\r\n";
        } else {
            games += "[Event \"Good\"]\n\n1. e4 e5 *\n\n";
        }
    }
    FileFixture f;
    QVERIFY(f.Open(games));
    std::string listShown;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then([&](QWidget* w) {
        listShown = f.w->GameScore->GetText();
        ModalScript::Press(QMessageBox::Yes)(w);
    });
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QVERIFY(expected.size() > 8000);
    QCOMPARE(ErrorList, expected);
    QCOMPARE(listShown, Lf(expected));
    QCOMPARE(GetClipboardText(), expected);
}

void ErrorScanTest::progressIsPaintedWhileScanning() {
    QByteArray games;
    for (int i = 0; i < 3000; ++i) games += "[Event \"X\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O *\n\n";
    FileFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    QVERIFY(f.Open(games));
    QTest::qWait(20);
    PaintLog log(static_cast<QLabel*>(f.w->ScoreLabel->HWindow));
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    QElapsedTimer clock;
    clock.start();
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    qint64 ms = clock.elapsed();
    QStringList during = log.texts.filter(QRegularExpression("^Game \\d+ $"));
    QVERIFY2(!during.isEmpty(), qPrintable(log.texts.join('|')));
    // At most one paint each 50 ms, plus the first.
    QVERIFY2(during.size() <= ms / 50 + 1, qPrintable(QString("%1 paints in %2 ms").arg(during.size()).arg(ms)));
    QCOMPARE(f.w->ScoreLabel->GetText(), std::string("Game Score"));
}

void ErrorScanTest::nothingWithoutAFile() {
    WindowFixture f;
    View before = Look(f);
    ModalScript script;
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QTest::qWait(30);
    QVERIFY(script.Seen().empty());
    QCOMPARE(Look(f), before);
}

void ErrorScanTest::findErrorLeavesTheGameRestarted() {
    FileFixture f;
    QVERIFY(f.Open(kSixGames));
    struct Case {
        int game;
        const char* diagnosis;  // null: sound
        const char* firstMove;
    };
    const Case cases[] = {
        {1, nullptr, "e4"},
        {2, "White's move 2 illegal", "e4"},
        {5, "No game result at move 2", "e4"},
        {6, nullptr, "Nf3"},
    };
    for (const Case& c : cases) {
        f.w->Engine.Reset(f.w->DataMan.GetpGame(c.game));
        const char* d = f.w->FindError();
        QCOMPARE(QString(d ? d : "sound"), QString(c.diagnosis ? c.diagnosis : "sound"));
        if (d) QCOMPARE(static_cast<const void*>(d), static_cast<const void*>(ErrorText));
        // Restarted: the first move comes first again.
        QCOMPARE(QString(f.w->Engine.GetNextMove()), QString(c.firstMove));
    }
}

// The bytes the two paths once read differently, and what both must list.
void ErrorScanTest::listIsTheCheckersOutput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("list");
    QTest::newRow("NUL in a tag") << QByteArrayLiteral(
                                         "[Event \"a\0b\"]\n\n1. e4 e5 2. Ke3 *\n\n[Event \"c\"]\n\n1. d4 *\n")
                                  << "Game 1 White's move 2 illegal\n";
    QTest::newRow("NUL between moves") << QByteArrayLiteral("[Event \"a\"]\n\n1. e4\0e5 *\n") << "";
    QTest::newRow("unclosed tag")
        << QByteArray("[Event \"A\"]\n[Result \"1-0\"\n\n1. e4 e5 2. Ke3 1-0\n\n[Event \"B\"]\n\n*\n")
        << "Game 1 White's move 2 illegal\n";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[E \"1\"]\n\n1. e4 e5 2. Ke3 *\n\n[E \"2\"]\n\n*\n")
                                     << "Game 1 White's move 2 illegal\n";
    QTest::newRow("escape lines") << QByteArray("%start\n[E \"1\"]\n%x\n\n1. e4 e5\n%y [z]\n2. Nf3 Nc6 *\n") << "";
    // Set-ups numbered from their fullmove number, and starts that cannot
    // be played from named whatever the moves.
    QTest::newRow("set-ups and variants")
        << QByteArray(
               "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 32\"]\n\n32... Kd7 33. O-O Ke6 1-0\n\n"
               "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 32\"]\n\n32... Kd7 33. Qd1 Kc6 *\n\n"
               "[FEN \"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1\"]\n\n1. Kd2 *\n\n"
               "[Variant \"Crazyhouse\"]\n\n1. e4 e5 2. N@f3 *\n\n"
               "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 30\"]\n\n30. Kd2 Kd7 32. Ke3 *\n\n"
               "[Variant \"Chess960\"]\n[FEN \"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1\"]\n\n"
               "1. O-O-O d5 *\n")
        << "Game 2 White's move 33 illegal\nGame 3 Bad set-up position\nGame 4 Unsupported variant\n"
           "Game 5 Bad move number at move 30\n";
    QTest::newRow("CR only") << QByteArray("[E \"1\"]\r\r1. e4 e5\r2. Nf3 *\r[E \"2\"]\r1. e4 e5 2. Ke3 *\r")
                             << "Game 2 White's move 2 illegal\n";
}

void ErrorScanTest::listIsTheCheckersOutput() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, list);
    FileFixture f;
    QVERIFY(f.Open(bytes));
    QProcess check;
    check.start(KAVRIN_CHECK, {f.dir.filePath("games.pgn")});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(QString(check.readAllStandardOutput()), list);

    // The second box asks for the clipboard, or says the file is clean.
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes))
        .Then(ModalScript::Press(list.isEmpty() ? QMessageBox::Ok : QMessageBox::No));
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QVERIFY(!script.Unexpected());
    QCOMPARE(QString::fromStdString(Lf(ErrorList)), list);
}

// Game 2 is too large for the memory the engine may take: shown as an empty
// game with the box, the window goes on, and Find Errors stops there.
void ErrorScanTest::gameTooLargeForMemoryIsSaid() {
    QByteArray bytes = "[E \"1\"]\n\n1. e4 e5 *\n\n[E \"2\"]\n\n1. d4 {" + QByteArray(6000, 'c') +
                       "} d5 2. Ke3 *\n\n[E \"3\"]\n\n1. e4 e5 2. Ke3 *\n";
    FileFixture f;
    QVERIFY(f.Open(bytes));
    f.w->Engine.SetMemoryLimit(4000);
    f.w->ScanEngine.SetMemoryLimit(4000);
    auto moveHigh = [&] {
        int lo = 0, hi = 0;
        f.w->MoveBar->GetRange(lo, hi);
        return hi;
    };
    {
        ModalScript script;
        script.Then(ModalScript::Press(QMessageBox::Ok));
        f.w->GameBar->SetPosition(2);
        f.w->HandleGameBarMsg();
        QCOMPARE(script.Seen().size(), size_t(1));
        QCOMPARE(script.Seen()[0].text, QString("Insufficient memory for attempted operation"));
        QCOMPARE(script.Seen()[0].caption, QString("Sorry"));
        QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 2"));
        QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
        QCOMPARE(moveHigh(), 1);
        QCOMPARE(f.w->GameScore->GetText(), std::string(""));
        f.w->HandleDownKeyMsg();
        QCOMPARE(f.w->MoveBar->GetPosition(), 1);
        QCOMPARE(script.Seen().size(), size_t(1));

        // The next game is shown as ever, with no box.
        f.w->GameBar->SetPosition(3);
        f.w->HandleGameBarMsg();
        QCOMPARE(script.Seen().size(), size_t(1));
        QCOMPARE(moveHigh(), 3);
        f.w->MoveBar->SetPosition(2);
        f.w->HandleMoveBarMsg();
        QCOMPARE(f.w->MoveLabel->GetText(), std::string("1...e5"));
    }
    ModalScript scan;
    scan.Then(ModalScript::Press(QMessageBox::Yes)).Then(ModalScript::Press(QMessageBox::Ok));
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QCOMPARE(scan.Seen().size(), size_t(2));
    QCOMPARE(scan.Seen()[1].text, QString("Insufficient memory for attempted operation"));
    QVERIFY(!scan.Unexpected());
    // Game 3's fault lies past where the scan had to stop.
    QVERIFY(ErrorList.empty());
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 3"));
}

void ErrorScanTest::escapeStopsAScan_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"find errors", "next faulty game", "previous faulty game", "find text"})
        QTest::newRow(command) << command;
}

// Esc the moment a scan has started: no box, the window as before it, the
// list of the last scan that ran to its end kept, and the next scan runs.
void ErrorScanTest::escapeStopsAScan() {
    QFETCH(QString, command);
    QByteArray games;
    for (int i = 0; i < 400; ++i) games += kSixGames;
    FileFixture f;
    QVERIFY(f.Open(games));
    {
        ModalScript script;
        script.Then(ModalScript::Press(QMessageBox::Yes)).Then(ModalScript::Press(QMessageBox::No));
        f.w->CMErrors();
        QVERIFY(f.WaitForScans());
    }
    const std::string list = ErrorList;
    QCOMPARE(std::count(list.begin(), list.end(), '\n'), 800);
    QVERIFY(f.w->FaultList && f.w->FaultList->IsShown());
    f.Show(1200, 1);
    const View before = Look(f);
    const QString caption = f.Frame()->windowTitle();
    QVERIFY(f.Activate());

    ModalScript script;
    if (command == "find errors") {
        script.Then(ModalScript::Press(QMessageBox::Yes));
        f.w->CMErrors();
    } else if (command == "next faulty game") {
        f.w->CMNextFaultyGame();
    } else if (command == "previous faulty game") {
        f.w->CMPreviousFaultyGame();
    } else {
        f.w->FindText = "held by no game";
        f.w->CMFindNext();
    }
    QVERIFY(f.w->ScanRunning());
    QVERIFY(f.Frame()->windowTitle().contains(command == "find text" ? "Searching game " : "Checking game "));
    QTest::keyClick(f.Frame(), Qt::Key_Escape);
    QVERIFY(!f.w->ScanRunning());
    QTest::qWait(50);
    QCOMPARE(script.Seen().size(), size_t(command == "find errors" ? 1 : 0));
    QVERIFY(!script.Unexpected());
    QCOMPARE(Look(f), before);
    QCOMPARE(f.Frame()->windowTitle(), caption);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(ErrorList, list);
    QCOMPARE(f.w->FaultList->GetRowCount(), 800);

    f.w->CMNextFaultyGame();
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.w->GameBar->GetPosition(), 1202);
}

// Esc once the list shows in the edit control: the game is back there.
void ErrorScanTest::escapeTakesTheGrowingListBack() {
    QByteArray games;
    for (int i = 0; i < 40000; ++i)
        games +=
            "[E \"x\"]\n\n1. e4 e5 2. Ke3 *\n\n[E \"y\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 "
            "6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 *\n\n";
    FileFixture f;
    QVERIFY(f.Open(games));
    // One worker, so that the scan lasts past the first showing of the list.
    f.w->ScanThreads = 1;
    f.Show(2, 3);
    const View before = Look(f);
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    f.w->CMErrors();
    // The workers keep the queue busy: a wait for a while would see the
    // scan's end; the list is looked at after each round of events.
    while (f.w->ScanRunning() && f.w->GameScore->GetText().rfind("Game 1 White's move 2 illegal\n", 0) != 0)
        QCoreApplication::processEvents();
    QVERIFY2(f.w->ScanRunning(), "the scan ended before its list was shown");
    QTest::keyClick(f.Frame(), Qt::Key_Escape);
    QTest::qWait(50);
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(Look(f), before);
    QVERIFY(ErrorList.empty());
    QVERIFY(!f.w->FaultList || !f.w->FaultList->IsShown());
}

// The list stays open after the clipboard question, a line to each faulty
// game; a double click or Enter on one shows it as F4 does.
void ErrorScanTest::listLinesLeadToTheGames() {
    FileFixture f;
    QVERIFY(f.Open(kFourFaults));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then(ModalScript::Press(QMessageBox::No));
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QVERIFY(!script.Unexpected());
    QVERIFY(f.w->FaultList && f.w->FaultList->IsShown());
    auto* view = f.w->FaultList->HWindow->findChild<QTableView*>();
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QStringList lines = {"Game 2 White's move 2 illegal", "Game 3 No game result at move 2",
                               "Game 5 Bad set-up position", "Game 6 Black's move 2 illegal"};
    QCOMPARE(view->model()->rowCount(), int(lines.size()));
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(view->model()->data(view->model()->index(row, 0)).toString(), lines[row]);

    const int games[] = {2, 3, 5, 6};
    for (int row = 0; row < lines.size(); ++row) {
        // Where F4 from the game before shows it.
        f.Show(games[row] - 1, 0);
        f.w->CMNextFaultyGame();
        QVERIFY(f.WaitForScans());
        const View byF4 = Look(f);
        QVERIFY(QString::fromStdString(byF4.score).startsWith(lines[row]));

        f.Show(1, 1);
        const QModelIndex at = view->model()->index(row, 0);
        if (row % 2) {
            view->setCurrentIndex(at);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            // A double click is a click and a second press, as a mouse gives them.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        }
        const View got = Look(f);
        QCOMPARE(QString::fromStdString(got.score), QString::fromStdString(byF4.score));
        QCOMPARE(got.game, byF4.game);
        QCOMPARE(got.move, byF4.move);
        QCOMPARE(got.moveLabel, byF4.moveLabel);
        QCOMPARE(got, byF4);
    }
    QCOMPARE(script.Seen().size(), size_t(2));
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!f.w->FaultList->IsShown());
}

// The program ends in the middle of Find Errors and of a sort of the game
// list: the workers are stopped and waited for before the games go.
void ErrorScanTest::closingTheWindowStopsItsScans() {
    QByteArray games;
    for (int i = 0; i < 2000; ++i) games += kSixGames;
    auto f = std::make_unique<FileFixture>();
    QVERIFY(f->Open(games));
    f->w->CMGameList();
    QVERIFY(f->WaitForScans());
    f->w->ListOfGames->Window()->HWindow->findChild<QTableView*>()->horizontalHeader()->sectionClicked(5);
    QVERIFY(f->w->ListOfGames->Busy());
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    f->w->CMErrors();
    QVERIFY(f->w->ScanRunning());
    f.reset();
    QCOMPARE(script.Seen().size(), size_t(1));
}

QTEST_MAIN(ErrorScanTest)
#include "errorscan_test.moc"
