// The window's habits of today's desktop, as a user meets them: the Edit
// menu's copies of the position and the game, Open Recent, a file dropped
// on the window, the choices kept between runs, and the folder Save As
// starts in.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

// A set-up whose counters go on from the FEN, a Chess960 game whose rights
// name their rooks by file, and a plain game in a file of CR LF lines.
const char kSetUp[] =
    "[Event \"Ending\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 5 40\"]\n\n"
    "40. e4 Kd7 41. Kd2 *\n";
const char kChess960[] =
    "[Event \"Shuffle\"]\n[Variant \"Chess960\"]\n"
    "[FEN \"nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1\"]\n\n"
    "1. Nb3 Nb6 2. Ra1 *\n";
const char kCrLf[] = "[Event \"Lines\"]\r\n[Site \"Here\"]\r\n\r\n1. e4 e5\r\n2. Nf3 *\r\n";

QString Clipboard() { return QString::fromStdString(GetClipboardText()); }

// The items of File > Open Recent, as the menu shows them.
QStringList RecentItems(const WindowFixture& f) {
    QStringList out;
    for (QAction* top : f.Frame()->findChild<QMenuBar*>()->actions())
        for (QAction* a : top->menu()->actions())
            if (a->menu() && a->text() == "Open &Recent")
                for (QAction* item : a->menu()->actions()) out << (item->isSeparator() ? QString("-") : item->text());
    return out;
}

QAction* RecentItem(const WindowFixture& f, int n) {
    for (QAction* a : f.Frame()->findChildren<QAction*>())
        if (a->text().startsWith(QString("&%1 ").arg(n))) return a;
    return nullptr;
}

// A path as the list of recent files keeps it: from the root, links gone.
QString Full(const QString& path) { return QString::fromStdString(std::filesystem::weakly_canonical(Local(path))); }

// Sends a drag of urls onto the window and drops it there, as a file
// manager does; whether the window took the drag.
bool Drop(const WindowFixture& f, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Frame(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Frame(), &drop);
    return drop.isAccepted();
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void copyPosition_data();
    void copyPosition();
    void copyGame_data();
    void copyGame();
    void recentFilesKeepTheLastEight();
    void goneRecentFileLeavesTheList();
    void clearListEmptiesIt();
    void droppedFileOpens();
    void choicesAreKeptBetweenRuns();
    void brokenOrMissingChoicesGiveTheDefaults_data();
    void brokenOrMissingChoicesGiveTheDefaults();
    void saveAsStartsInTheFilesFolder();
};

void DesktopTest::copyPosition_data() {
    QTest::addColumn<QByteArray>("games");
    QTest::addColumn<int>("move");
    QTest::addColumn<QString>("fen");
    QTest::newRow("set-up at its start") << QByteArray(kSetUp) << 0 << "4k3/8/8/8/8/8/4P3/4K3 w - - 5 40";
    QTest::newRow("set-up, a pawn's double step") << QByteArray(kSetUp) << 1 << "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 40";
    QTest::newRow("set-up, then a king move") << QByteArray(kSetUp) << 2 << "8/3k4/8/8/4P3/8/8/4K3 w - - 1 41";
    QTest::newRow("chess960") << QByteArray(kChess960) << 2
                              << "1rkbbqrn/pppppppp/1n6/8/8/1N6/PPPPPPPP/1RKBBQRN w GBgb - 2 2";
    // The rook's step costs White the right it stood for.
    QTest::newRow("chess960, a rook moved")
        << QByteArray(kChess960) << 3 << "1rkbbqrn/pppppppp/1n6/8/8/1N6/PPPPPPPP/R1KBBQRN b Ggb - 3 2";
    QTest::newRow("cr lf") << QByteArray(kCrLf) << 3
                           << "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";
}

// Edit > Copy Position puts the FEN of the position on the board on the
// clipboard, with the counters the set-up started them at.
void DesktopTest::copyPosition() {
    QFETCH(QByteArray, games);
    QFETCH(int, move);
    QFETCH(QString, fen);
    FileFixture f;
    QVERIFY(f.Open(games));
    f.Show(1, move);
    SetClipboardText("");
    // Another game replayed in the meantime does not change what is copied.
    f.w->FindError();
    f.MenuItem("Copy &Position")->trigger();
    QCOMPARE(Clipboard(), fen);
}

void DesktopTest::copyGame_data() {
    QTest::addColumn<QByteArray>("games");
    QTest::addColumn<int>("game");
    QTest::addColumn<QString>("text");
    QTest::newRow("set-up") << QByteArray(kSetUp) << 1 << QString(kSetUp);
    QTest::newRow("chess960") << QByteArray(kChess960) << 1 << QString(kChess960);
    // The file's lines, each ended as the desktop ends them.
    QTest::newRow("cr lf") << QByteArray(kCrLf) << 1 << QString(kCrLf).replace("\r\n", "\n");
    QTest::newRow("second of two") << QByteArray(kSetUp) + "\n" + kChess960 << 2 << QString(kChess960);
}

// Edit > Copy Game copies the game shown, header and movetext, as the
// file holds it.
void DesktopTest::copyGame() {
    QFETCH(QByteArray, games);
    QFETCH(int, game);
    QFETCH(QString, text);
    FileFixture f;
    QVERIFY(f.Open(games));
    f.Show(game, 1);
    SetClipboardText("");
    f.MenuItem("Copy &Game")->trigger();
    QCOMPARE(Clipboard(), text);
}

// The files opened, newest first and each once, eight at the most, named
// in the menu with a number to type; one of them opens again from there.
void DesktopTest::recentFilesKeepTheLastEight() {
    QTemporaryDir files, kept;
    QStringList paths;
    {
        WindowFixture f(WindowFixture::KeptChoices{kept.path()});
        QCOMPARE(RecentItems(f), QStringList{"Clear List"});
        for (int i = 1; i <= 9; ++i) {
            paths << files.filePath(QString("game%1.pgn").arg(i));
            QVERIFY(WriteFile(paths.back(), QString("[Event \"%1\"]\n\n1. e4 *\n").arg(i).toUtf8()));
            f.Open(paths.back());
        }
        f.Open(paths[3]);
        QStringList want;
        for (int i : {3, 8, 7, 6, 5, 4, 2, 1}) want << QString("&%1 %2").arg(want.size() + 1).arg(Full(paths[i]));
        QCOMPARE(RecentItems(f), want + QStringList({QString("-"), QString("Clear List")}));
        RecentItem(f, 5)->trigger();
        QVERIFY(f.WaitForTheFile());
        QCOMPARE(f.Frame()->windowTitle(), "Kavrin  [" + Full(paths[5]) + "]");
        QVERIFY(QString::fromStdString(f.w->HeaderText->GetText()).startsWith("Event \"6\""));
        QVERIFY(RecentItems(f)[0].endsWith("game6.pgn"));
    }
    // The next run offers the same files.
    WindowFixture again(WindowFixture::KeptChoices{kept.path()});
    QCOMPARE(RecentItems(again).size(), 10);
    QVERIFY(RecentItems(again)[0].endsWith("game6.pgn"));
    QVERIFY(RecentItems(again)[1].endsWith("game4.pgn"));
}

// A file that has gone since is reported by name and leaves the list; the
// file on show stays.
void DesktopTest::goneRecentFileLeavesTheList() {
    QTemporaryDir files;
    const QString a = files.filePath("a.pgn"), gone = files.filePath("gone & back.pgn");
    QVERIFY(WriteFile(a, "[Event \"A\"]\n\n1. e4 *\n"));
    QVERIFY(WriteFile(gone, "[Event \"B\"]\n\n1. d4 *\n"));
    WindowFixture f;
    f.Open(gone);
    f.Open(a);
    // An & of the name shows as one, and is no key.
    QCOMPARE(RecentItems(f)[1], "&2 " + Full(gone).replace("&", "&&"));
    QVERIFY(QFile::remove(gone));
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    RecentItem(f, 2)->trigger();
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, "Unable to open input file\n" + Full(gone));
    QCOMPARE(RecentItems(f), (QStringList{"&1 " + Full(a), QString("-"), QString("Clear List")}));
}

void DesktopTest::clearListEmptiesIt() {
    QTemporaryDir kept, files;
    const QString path = files.filePath("one.pgn");
    QVERIFY(WriteFile(path, kSetUp));
    {
        WindowFixture f(WindowFixture::KeptChoices{kept.path()});
        f.Open(path);
        QCOMPARE(RecentItems(f).size(), 3);
        QAction* clear = f.MenuItem("Clear List");
        QVERIFY(clear->isEnabled());
        clear->trigger();
        QCOMPARE(RecentItems(f), QStringList{"Clear List"});
        QVERIFY(!f.MenuItem("Clear List")->isEnabled());
    }
    WindowFixture again(WindowFixture::KeptChoices{kept.path()});
    QCOMPARE(RecentItems(again), QStringList{"Clear List"});
}

// A file dropped on the window opens as Open opens it; a drag that brings
// no local file is refused.
void DesktopTest::droppedFileOpens() {
    QTemporaryDir files;
    const QString one = files.filePath("one.pgn"), two = files.filePath("two.pgn");
    QVERIFY(WriteFile(one, kSetUp));
    QVERIFY(WriteFile(two, kCrLf));
    WindowFixture f;
    QVERIFY(f.Frame()->acceptDrops());
    QVERIFY(!Drop(f, {QUrl("https://example.org/games.pgn")}));
    QCOMPARE(f.w->LastMove, -1);
    QVERIFY(Drop(f, {QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}));
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(f.Frame()->windowTitle(), "Kavrin  [" + one + "]");
    QCOMPARE(f.w->DataMan.GetGameCount(), 1);
    QCOMPARE(f.w->LastMove, 0);
    QVERIFY(RecentItems(f)[0].endsWith("one.pgn"));
    // One that cannot be opened says so, as Open does.
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    QVERIFY(Drop(f, {QUrl::fromLocalFile(files.filePath("none.pgn"))}));
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, "Unable to open input file\n" + files.filePath("none.pgn"));
}

// The window's size, place and maximised state, the board's orientation
// and the piece style, as the last run left them.
void DesktopTest::choicesAreKeptBetweenRuns() {
    QTemporaryDir kept;
    {
        WindowFixture f(WindowFixture::KeptChoices{kept.path()});
        QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
        QCOMPARE(f.w->Reversed, short(0));
        QCOMPARE(f.w->Pieces, PieceStyle::Smooth);
        QVERIFY(!f.MenuItem("Classic Pieces")->isChecked());
        f.Frame()->setGeometry(QRect(QPoint(50, 60), QSize(1100, 700)));
        QTRY_COMPARE(f.Frame()->size(), QSize(1100, 700));
        f.Key(Qt::Key_R);
        f.MenuItem("Classic Pieces")->trigger();
    }
    {
        WindowFixture f(WindowFixture::KeptChoices{kept.path()});
        QCOMPARE(f.w->Reversed, short(1));
        QCOMPARE(f.w->Pieces, PieceStyle::Classic);
        QVERIFY(f.MenuItem("Classic Pieces")->isChecked());
        QCOMPARE(f.Frame()->geometry(), QRect(QPoint(50, 60), QSize(1100, 700)));
        // Laid out for that size, not for the screen's first window.
        QVERIFY(f.w->Wide);
        f.Frame()->showMaximized();
        QTRY_VERIFY(f.Frame()->isMaximized());
    }
    WindowFixture f(WindowFixture::KeptChoices{kept.path()});
    f.Frame()->show();
    QTRY_VERIFY(f.Frame()->isMaximized());
}

void DesktopTest::brokenOrMissingChoicesGiveTheDefaults_data() {
    QTest::addColumn<QByteArray>("file");  // empty: none at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not text") << QByteArray("\x00\xff\xfe[\x01\x02]\n=\x80\x81", 12);
    QTest::newRow("wrong values") << QByteArray(
        "[Board]\nReversed=yes please\n[View]\nClassicPieces=2\n[Window]\nPlacement=@ByteArray(nonsense)\n"
        "[RecentFiles]\nFile1=%zz\nFile2=\x01\n");
}

void DesktopTest::brokenOrMissingChoicesGiveTheDefaults() {
    QFETCH(QByteArray, file);
    QTemporaryDir kept;
    if (!file.isEmpty()) QVERIFY(WriteFile(kept.filePath("Kavrin.conf"), file));
    WindowFixture f(WindowFixture::KeptChoices{kept.path()});
    QCOMPARE(f.w->Reversed, short(0));
    QCOMPARE(f.w->Pieces, PieceStyle::Smooth);
    QCOMPARE(RecentItems(f), QStringList{"Clear List"});
    QCOMPARE(f.Frame()->size(), QSize(970, 760));
    QVERIFY(!f.w->Wide);
}

// The Save As dialog opens in the folder of the file on show.
void DesktopTest::saveAsStartsInTheFilesFolder() {
    FileFixture f;
    QVERIFY(f.Open(kSetUp));
    QString folder;
    ModalScript script;
    script.Then([&folder](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) folder = dialog->directory().absolutePath();
        ModalScript::Cancel()(w);
    });
    f.MenuItem("Save &As...")->trigger();
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(folder, QDir(f.dir.path()).absolutePath());
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
