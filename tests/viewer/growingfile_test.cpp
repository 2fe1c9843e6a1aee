// A file as the window reads it while it is shown: the first game at once
// and the rest on a thread, with the bar and the caption keeping up; a file
// that grows, shrinks or changes under the window; a game far into a
// compressed file read on a thread, which Esc stops.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <string>

#include "tests/pgn/compressors.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

// Games numbered from to to, each with a move or two.
QByteArray Games(int from, int to) {
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes += "[Round \"" + QByteArray::number(i) + "\"]\n\n1. e4 e5 2. Nf3 " + (i % 2 ? "Nc6 " : "") + "*\n\n";
    return bytes;
}

QString Caption(const WindowFixture& f) { return f.Frame()->windowTitle(); }

int RangeMax(TScrollBar* bar) {
    int lo, hi;
    bar->GetRange(lo, hi);
    return hi;
}

// Opens path as the command line's file is opened, without waiting for
// the reading to end.
void OpenNow(WindowFixture& f, const QString& path) {
    f.commandLine = Local(path);
    lpCommandLine = f.commandLine.data();
    UseCommandLine = 1;
    f.w->CMOpen();
}

}  // namespace

class GrowingFileTest : public QObject {
    Q_OBJECT

private slots:
    void firstGameShowsWhileTheRestIsRead();
    void slowFirstGameLeavesTheWindowFree();
    void changeMetWhileReadingIsReportedAsAChange();
    void reloadReadsWhatTheFileGained();
    void changedFileIsReportedOnce();
    void farGameIsReadOnAThread();
    void reloadStopsTheScanFirst_data();
    void reloadStopsTheScanFirst();
    void reloadWhileReadingTakesTheFileInItsPlace();
};

void GrowingFileTest::firstGameShowsWhileTheRestIsRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.pgn");
    QVERIFY(WriteFile(path, Games(1, 5000)));
    WindowFixture f;
    f.w->DataMan.HoldIndexingAfter(200);
    OpenNow(f, path);
    ModalScript script;
    // Game 1 is shown, the bar holds the games read so far, and the
    // caption says how much of the file is read.
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"1\"\n\n"));
    QVERIFY(f.w->Indexing);
    QTRY_COMPARE(RangeMax(f.w->GameBar), 200);
    const QString caption = Caption(f);
    QVERIFY2(caption.startsWith("Kavrin  [" + path + "]  ") && caption.endsWith("%"), qPrintable(caption));
    QVERIFY(caption != "Kavrin  [" + path + "]  100%");
    // The keys work meanwhile.
    f.Key(Qt::Key_Right);
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 2"));
    f.Key(Qt::Key_Down, 2);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("1...e5"));
    f.w->GameBar->SetPosition(200);
    f.w->HandleGameBarMsg();
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"200\"\n\n"));
    QVERIFY(script.Seen().empty());
    // A scan would pass over the games not read yet, so it waits.
    script.Then(ModalScript::Press(QMessageBox::Ok));
    QTest::keyClick(f.Frame(), Qt::Key_F4);
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("The file is still being read; try again once it is."));
    f.w->DataMan.ReleaseIndexing();
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(RangeMax(f.w->GameBar), 5000);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 200"));
    QVERIFY(!script.Unexpected());
}

void GrowingFileTest::slowFirstGameLeavesTheWindowFree() {
    QTemporaryDir dir;
    const QString path = dir.filePath("slow.pgn");
    QVERIFY(WriteFile(path, Games(1, 50)));
    WindowFixture f;
    // Held before its first game, the reading stands for one that takes
    // seconds: Open returns after its wait all the same.
    f.w->DataMan.HoldIndexingAfter(-1);
    OpenNow(f, path);
    ModalScript script;
    QVERIFY(f.w->Indexing);
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Reading the first game..."));
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]  0%");
    // The keys do nothing, and Reload leaves the reading to go on.
    f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Down);
    f.w->CMReload();
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    f.w->DataMan.ReleaseIndexing();
    QTRY_COMPARE(f.w->HeaderText->GetText(), std::string("Round \"1\"\n\n"));
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(RangeMax(f.w->GameBar), 50);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    f.Key(Qt::Key_Right);
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"2\"\n\n"));
    QVERIFY(script.Seen().empty());
    // A first game too large for memory leaves the window with none.
    f.w->DataMan.SetGameLimit(0);
    f.w->DataMan.HoldIndexingAfter(-1);
    OpenNow(f, path);
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Reading the first game..."));
    script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->DataMan.ReleaseIndexing();
    QVERIFY(f.WaitForTheFile());
    QTRY_COMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("Not enough memory: only the first 0 games were loaded."));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("No .pgn file selected.\nPlease select a game file."));
    QCOMPARE(f.w->LastMove, -1);
    QVERIFY(!script.Unexpected());
}

void GrowingFileTest::changeMetWhileReadingIsReportedAsAChange() {
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.pgn");
    // Longer than one read of the file, so the change is met on the way.
    QVERIFY(WriteFile(path, Games(1, 30000)));
    WindowFixture f;
    f.w->DataMan.HoldIndexingAfter(100);
    OpenNow(f, path);
    f.w->DataMan.HoldIndexingAfter(0);
    QVERIFY(WriteFile(path, Games(1, 30)));
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    QCOMPARE(utimensat(AT_FDCWD, Local(path).c_str(), times, 0), 0);
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->DataMan.ReleaseIndexing();
    QVERIFY(f.WaitForTheFile());
    QTRY_COMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("The file has changed on disk; reload it."));
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QVERIFY(!script.Unexpected());
}

void GrowingFileTest::reloadReadsWhatTheFileGained() {
    FileFixture f;
    // The last game is cut short, as a file still being written may be.
    QVERIFY(f.Open(Games(1, 5) + "[Round \"6\"]\n\n1. d4"));
    QCOMPARE(RangeMax(f.w->GameBar), 6);
    f.Show(3, 2);
    {
        std::ofstream out(Local(f.dir.filePath("games.pgn")), std::ios::binary | std::ios::app);
        out << " d5 *\n\n" << Games(7, 9).toStdString();
    }
    // Until reloaded, the games read stay as they were.
    f.Key(Qt::Key_Right, 3);
    QCOMPARE(f.w->GameScore->GetText(), std::string("1. d4"));
    f.Key(Qt::Key_Left, 3);
    ModalScript none;
    f.MenuItem("Re&load")->trigger();
    QVERIFY(f.WaitForTheFile());
    QVERIFY(none.Seen().empty());
    QCOMPARE(RangeMax(f.w->GameBar), 9);
    QCOMPARE(f.w->GameBar->GetPosition(), 3);
    QCOMPARE(f.w->MoveBar->GetPosition(), 2);
    f.Key(Qt::Key_Right, 3);
    QCOMPARE(f.w->GameScore->GetText(), std::string("1. d4 d5 *\n\n"));
    f.Key(Qt::Key_Right, 3);
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 9"));
    QCOMPARE(Caption(f), "Kavrin  [" + f.dir.filePath("games.pgn") + "]");
}

void GrowingFileTest::changedFileIsReportedOnce() {
    FileFixture f;
    QVERIFY(f.Open(Games(1, 40)));
    f.Show(5, 1);
    const std::string path = Local(f.dir.filePath("games.pgn"));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Games(1, 10).toStdString();
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->GameBar->SetPosition(30);
    f.w->HandleGameBarMsg();
    // No game of the old file is shown in its place.
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 30"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string(""));
    QCOMPARE(f.w->GameScore->GetText(), std::string(""));
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Down);
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("The file has changed on disk; reload it."));
    QVERIFY(!script.Unexpected());
    // Reload reads the file as it is now.
    f.MenuItem("Re&load")->trigger();
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(RangeMax(f.w->GameBar), 10);
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"1\"\n\n"));
    QVERIFY(!script.Unexpected());
}

void GrowingFileTest::farGameIsReadOnAThread() {
    QTemporaryDir dir;
    const QString path = dir.filePath("one-frame.pgn.zst");
    const std::string text = Games(1, 6000).toStdString();
    QVERIFY(WriteFile(path, QByteArray::fromStdString(compressors::Zstd(text))));
    WindowFixture f;
    f.w->DataMan.SetLongRead(20000);
    ModalScript none;
    f.Open(path);
    // Far ahead is read on a thread too.
    f.Show(5000, 0);
    QCOMPARE(f.w->PendingGame, 5000);
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"5000\"\n\n"));
    // Back to a game far from the start: the file is read again from its
    // start, on a thread, and the caption says so.
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]  going back re-reads from the start");
    f.w->GameBar->SetPosition(3000);
    f.w->HandleGameBarMsg();
    QCOMPARE(f.w->PendingGame, 3000);
    QCOMPARE(f.w->GameScore->GetText(), std::string("Reading the file to game 3,000 (Esc stops)..."));
    QVERIFY(Caption(f).startsWith("Kavrin  [" + path + "]  reading to game 3,000: "));
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"3000\"\n\n"));
    QCOMPARE(f.w->GameScore->GetText(), std::string("1. e4 e5 2. Nf3 *\n\n"));
    // Esc gives up such a read and goes back to the game shown before.
    f.Show(4000, 3);
    QVERIFY(f.WaitForTheFile());
    f.Show(4000, 3);
    f.w->GameBar->SetPosition(2000);
    f.w->HandleGameBarMsg();
    QCOMPARE(f.w->PendingGame, 2000);
    f.Key(Qt::Key_Down);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    f.Key(Qt::Key_Escape);
    QCOMPARE(f.w->PendingGame, 0);
    QCOMPARE(f.w->GameBar->GetPosition(), 4000);
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"4000\"\n\n"));
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]  going back re-reads from the start");
    QVERIFY(none.Seen().empty());
}

void GrowingFileTest::reloadStopsTheScanFirst_data() {
    QTest::addColumn<bool>("replaced");
    QTest::newRow("grown") << false;
    QTest::newRow("replaced") << true;
}

// Reload while Find Errors runs: the scan is stopped before the store reads
// the file again, whether it keeps its games or reads a new file afresh.
void GrowingFileTest::reloadStopsTheScanFirst() {
    QFETCH(bool, replaced);
    QByteArray games;
    for (int i = 0; i < 20000; ++i) games += "[Round \"" + QByteArray::number(i + 1) + "\"]\n\n1. e4 e5 2. Ke3 *\n\n";
    FileFixture f;
    QVERIFY(f.Open(games));
    f.w->ScanThreads = 2;
    const QString path = f.dir.filePath("games.pgn");
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes));
    f.w->CMErrors();
    QVERIFY(f.w->ScanRunning());
    if (replaced) {
        const QString other = f.dir.filePath("other.pgn");
        QVERIFY(WriteFile(other, Games(1, 3000)));
        QVERIFY(::rename(Local(other).c_str(), Local(path).c_str()) == 0);
    } else {
        std::ofstream(Local(path), std::ios::binary | std::ios::app) << Games(20001, 20003).toStdString();
    }
    f.MenuItem("Re&load")->trigger();
    QVERIFY(!f.w->ScanRunning());
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(RangeMax(f.w->GameBar), replaced ? 3000 : 20003);
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"1\"\n\n"));
    QTest::qWait(50);
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!script.Unexpected());
}

// Reload before the reading has ended, of a file put in the place of the
// one being read: the window shows the new file, not the rest of the old.
void GrowingFileTest::reloadWhileReadingTakesTheFileInItsPlace() {
    QTemporaryDir dir;
    const QString path = dir.filePath("games.pgn");
    QVERIFY(WriteFile(path, Games(1, 5000)));
    WindowFixture f;
    f.w->DataMan.HoldIndexingAfter(200);
    OpenNow(f, path);
    QVERIFY(f.w->Indexing);
    f.w->DataMan.HoldIndexingAfter(0);
    const QString other = dir.filePath("other.pgn");
    QVERIFY(WriteFile(other, Games(9001, 9040)));
    QVERIFY(::rename(Local(other).c_str(), Local(path).c_str()) == 0);
    ModalScript none;
    f.MenuItem("Re&load")->trigger();
    QVERIFY(f.WaitForTheFile());
    QVERIFY(none.Seen().empty());
    QCOMPARE(RangeMax(f.w->GameBar), 40);
    QCOMPARE(f.w->HeaderText->GetText(), std::string("Round \"9001\"\n\n"));
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
}

QTEST_MAIN(GrowingFileTest)
#include "growingfile_test.moc"
