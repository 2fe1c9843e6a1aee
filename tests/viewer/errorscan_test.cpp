// Find Errors as the user meets it: the two questions, the list in the
// edit control while it grows, the clipboard holding exactly the list, and
// the game shown again at the end.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

// Games 2 (an illegal king move) and 5 (no result) are faulty.
const char kSix[] =
    "[Event \"One\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
    "[Event \"Two\"]\n\n1. e4 e5 2. Ke3 Nc6 0-1\n\n"
    "[Event \"Three\"]\n\n1. d4 d5 1/2-1/2\n\n"
    "[Event \"Four\"]\n\n1. c4 {English} e5 *\n\n"
    "[Event \"Five\"]\n\n1. e4 e5 2. Nf3\n\n"
    "[Event \"Six\"]\n\n1. Nf3 Nf6 2. g3 g6 *\n";
const char kSixList[] = "Game 2 White's move 2 illegal\r\nGame 5 No game result at move 2\r\n";
const char kSound[] = "[Event \"A\"]\n\n1. e4 e5 *\n\n[Event \"B\"]\n\n1. d4 {solid} d5 1-0\n";

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

// The window with path open and game g shown at half-move p.
void OpenAt(WindowFixture& f, std::string& path, int g, int p) {
    lpCommandLine = path.data();
    UseCommandLine = 1;
    TimerPending = 0;
    f.w->CMOpen();
    f.w->GameBar->SetPosition(g);
    f.w->HandleGameBarMsg();
    f.w->MoveBar->SetPosition(p);
    f.w->HandleMoveBarMsg();
}

std::string Lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// What the user sees of the window, to tell whether anything changed.
struct View {
    std::string score, scoreLabel, moveLabel, gameLabel, header;
    int game, move;
    int lastMove;
    bool operator==(const View&) const = default;
};
View Look(const WindowFixture& f) {
    return {
        f.w->GameScore->GetText(),  f.w->ScoreLabel->GetText(),  f.w->MoveLabel->GetText(),   f.w->GameLabel->GetText(),
        f.w->HeaderText->GetText(), f.w->GameBar->GetPosition(), f.w->MoveBar->GetPosition(), f.w->LastMove};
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
    void listsFaultyGamesAndCopiesThem();
    void noToTheFirstQuestionChangesNothing();
    void soundFileAsksNoSecondQuestion();
    void noToTheClipboardKeepsIt();
    void listsEveryFaultyGame();
    void progressIsPaintedWhileScanning();
    void nothingWithoutAFile();
    void findErrorLeavesTheGameRestarted();
};

void ErrorScanTest::listsFaultyGamesAndCopiesThem() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "six.pgn", kSix)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 3, 2);
    View before = Look(f);
    SetClipboardText("before");
    std::string listShown, labelAtQuestion;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then([&](QWidget* w) {
        listShown = f.w->GameScore->GetText();
        labelAtQuestion = f.w->ScoreLabel->GetText();
        ModalScript::Press(QMessageBox::Yes)(w);
    });
    QAction* item = nullptr;
    for (QAction* a : f.Frame()->findChildren<QAction*>())
        if (a->text() == "&Find Errors...") item = a;
    QVERIFY(item);
    item->trigger();

    QCOMPARE(script.Seen().size(), size_t(2));
    QVERIFY(!script.Unexpected());
    QCOMPARE(script.Seen()[0].text, QString("Are you sure you wish to continue?"));
    QCOMPARE(script.Seen()[0].caption, QString("Error checking is slow"));
    QCOMPARE(script.Seen()[1].text, QString("Would you like the errors sent to the clipboard?"));
    QCOMPARE(script.Seen()[1].caption, QString("Errors to clipboard?"));
    QCOMPARE(ErrorList, std::string(kSixList));
    QCOMPARE(listShown, Lf(kSixList));
    QCOMPARE(labelAtQuestion, std::string("Game Score"));
    QCOMPARE(GetClipboardText(), std::string(kSixList));
    // Game 3 at half-move 2 again, as before the scan.
    QCOMPARE(Look(f), before);
}

void ErrorScanTest::noToTheFirstQuestionChangesNothing() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "six.pgn", kSix)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 4, 1);
    View before = Look(f);
    SetClipboardText("before");
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::No));
    f.w->CMErrors();
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(Look(f), before);
    QCOMPARE(GetClipboardText(), std::string("before"));
    QCOMPARE(f.w->GameTextShown, short(0));  // the comment "English" is shown
}

void ErrorScanTest::soundFileAsksNoSecondQuestion() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "sound.pgn", kSound)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 2, 0);
    View before = Look(f);
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    f.w->CMErrors();
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!script.Unexpected());
    QVERIFY(ErrorList.empty());
    QCOMPARE(Look(f), before);
}

void ErrorScanTest::noToTheClipboardKeepsIt() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "six.pgn", kSix)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 1, 3);
    View before = Look(f);
    SetClipboardText("before");
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then(ModalScript::Press(QMessageBox::No));
    f.w->CMErrors();
    QCOMPARE(script.Seen().size(), size_t(2));
    QCOMPARE(GetClipboardText(), std::string("before"));
    QCOMPARE(Look(f), before);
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
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "many.pgn", games)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 1, 0);
    std::string listShown;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then([&](QWidget* w) {
        listShown = f.w->GameScore->GetText();
        ModalScript::Press(QMessageBox::Yes)(w);
    });
    f.w->CMErrors();
    QVERIFY(expected.size() > 8000);
    QCOMPARE(ErrorList, expected);
    QCOMPARE(listShown, Lf(expected));
    QCOMPARE(GetClipboardText(), expected);
}

void ErrorScanTest::progressIsPaintedWhileScanning() {
    QByteArray games;
    for (int i = 0; i < 3000; ++i) games += "[Event \"X\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O *\n\n";
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "long.pgn", games)).toStdString();
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    OpenAt(f, path, 1, 0);
    QTest::qWait(20);
    PaintLog log(static_cast<QLabel*>(f.w->ScoreLabel->HWindow));
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    QElapsedTimer clock;
    clock.start();
    f.w->CMErrors();
    qint64 ms = clock.elapsed();
    QStringList during = log.texts.filter(QRegularExpression("^Game \\d+ $"));
    QVERIFY2(!during.isEmpty(), qPrintable(log.texts.join('|')));
    // At most one paint each 50 ms, plus the first.
    QVERIFY2(during.size() <= ms / 50 + 1, qPrintable(QString("%1 paints in %2 ms").arg(during.size()).arg(ms)));
    QCOMPARE(f.w->ScoreLabel->GetText(), std::string("Game Score"));
}

void ErrorScanTest::nothingWithoutAFile() {
    WindowFixture f;
    TimerPending = 0;
    View before = Look(f);
    ModalScript script;
    f.w->CMErrors();
    QTest::qWait(30);
    QVERIFY(script.Seen().empty());
    QCOMPARE(Look(f), before);
}

void ErrorScanTest::findErrorLeavesTheGameRestarted() {
    QTemporaryDir dir;
    std::string path = QFile::encodeName(Write(dir, "six.pgn", kSix)).toStdString();
    WindowFixture f;
    OpenAt(f, path, 1, 0);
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

QTEST_MAIN(ErrorScanTest)
#include "errorscan_test.moc"
