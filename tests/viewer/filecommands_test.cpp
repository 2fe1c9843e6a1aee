// Open, Save As and the start-up open as the user meets them: the file
// named on the command line after the start-up timer, the dialog, the
// caption, the no-file state, and copies that never cost the original.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"
#include "version.h"

namespace {

// bytes as a gzip file holds them.
QByteArray Gzip(const QByteArray& bytes) {
    z_stream z{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own. A failed set-up returns an empty array.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound needs the stream already set up, since its answer depends on the settings. It
    // gives an upper limit on the output, so the single Z_FINISH call below has room to end the
    // stream.
    QByteArray out(static_cast<int>(deflateBound(&z, static_cast<uLong>(bytes.size()))) + 32, '\0');
    // zlib declares its input pointer without const but does not write through it, so the cast
    // leaves the caller's bytes alone.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case. Without this cut its unused tail would follow the
    // gzip stream as zero bytes.
    out.resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    // Z_STREAM_END is the one result that means all the input was packed and the trailer written.
    // Anything else gives an empty array rather than a cut file.
    return r == Z_STREAM_END ? out : QByteArray();
}

// bytes as pzstd writes them: a skippable frame that holds the size of
// the frame behind it, then a zstd frame, here of stored blocks.
QByteArray Pzstd(const QByteArray& bytes) {
    // Appends the low n bytes of v, least significant first: v = 0x0102 with n = 3 gives 02 01 00.
    auto le = [](QByteArray& out, quint32 v, int n) {
        for (int k = 0; k < n; ++k) out.append(char(v >> (8 * k)));
    };
    // The length is passed because the fifth byte is zero, where a plain C string would end.
    QByteArray frame("\x28\xb5\x2f\xfd\x00\x58", 6);  // no content size, a 1 MB window
    // The test for at == 0 gives empty input one block too, of size 0 and marked last, since a
    // zstd frame needs a last block. 70000 bytes make two blocks, of 65536 and 4464.
    for (int at = 0; at == 0 || at < bytes.size(); at += 65536) {
        int n = std::min<int>(65536, bytes.size() - at);
        // The block header is three bytes: bit 0 marks the last block, bits 1 and 2 are the type,
        // zero for stored, and the size starts at bit 3. A last block of 10 bytes gives 10 * 8 + 1
        // = 81, written as 51 00 00 in hex.
        le(frame, quint32(n) << 3 | (at + n >= bytes.size() ? 1 : 0), 3);
        frame.append(bytes.mid(at, n));
    }
    // Magic number of a skippable frame, then its content length, 4. The length of 8 is given
    // because the bytes contain zeros.
    QByteArray out("\x50\x2a\x4d\x18\x04\x00\x00\x00", 8);
    // Those four content bytes are the length of the whole zstd frame, so frame must be complete
    // before this line.
    le(out, quint32(frame.size()), 4);
    return out + frame;
}

// Two games, fewer than in kSixGames, so a count of 2 shows which file is loaded.
// secondOpenReplacesTheGames looks for the Other tag and the first moves, so change them together.
const char kTwo[] =
    "[Event \"Other\"]\n\n1. d4 Nf6 2. c4 e6 *\n\n"
    "[Event \"Second\"]\n\n1. b3 *\n";
// Compared as a whole with the header text wherever a test expects the state without a file.
const char kNoFileHeader[] = "No .pgn file selected.\nPlease select a game file.";

// A file that cannot be opened gives a marker text, not an empty array, so a missing file is not
// taken for an empty one and the failed comparison shows why.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Hidden names too, so a temporary file left behind shows.
QStringList Entries(const QString& dir) {
    // QDir::System is what lists a FIFO on Unix, which the FIFO row of saveAsReportsWhatFailed has
    // in its folder. Sorting by name lets the tests compare with fixed lists.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString Caption(const WindowFixture& f) { return f.Frame()->windowTitle(); }

int RangeMin(TScrollBar* bar) {
    int lo, hi;
    bar->GetRange(lo, hi);
    return lo;
}
int RangeMax(TScrollBar* bar) {
    int lo, hi;
    bar->GetRange(lo, hi);
    return hi;
}

// A FIFO at path, and a writer that comes after five seconds unless the
// test is done before: a window held in open() by the FIFO is let go, and
// the test then fails on what it sees instead of hanging.
class FifoWithLateWriter {
public:
    // The parameter hides the member of the same name, so the body and the thread go through
    // this->path to reach the stored copy, which outlives the caller's string.
    explicit FifoWithLateWriter(const QString& path) : path(Local(path)) {
        // The FIFO is made before the thread starts. The thread runs even if this fails, so a test
        // has to check made itself.
        made = ::mkfifo(this->path.c_str(), 0600) == 0;
        writer = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate is tested before the first wait as well as after each wake, so a done
            // set early is not missed and a spurious wake does not end the wait. It returns false
            // only when the five seconds pass with done still unset.
            if (wake.wait_for(lock, std::chrono::seconds(5), [this] { return done; })) return;
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open
            // for reading, so this thread cannot hang itself. If a reader is waiting in open(),
            // this lets it through, and the close then gives it end of file.
            int fd = ::open(this->path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoWithLateWriter() {
        {
            // done is set under the lock the waiting thread uses for its check, so the change
            // cannot fall between that check and the wait and lose the notify below.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        // The thread uses the path, the mutex and the condition variable, so it must end before
        // they are destroyed. Destroying a thread that was not joined would also end the program.
        writer.join();
    }
    // Whether mkfifo succeeded. Written once in the constructor before the thread starts, so tests
    // read it without the lock.
    bool made = false;

private:
    std::string path;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex. It goes from false to true once, in the destructor.
    bool done = false;
    std::thread writer;
};

}  // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which fill the table for
// the slot of the same name and run before it. Each test makes its own folder and window, so none
// relies on files or a window left by another.
class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void startupTimerOpensCommandLineOnce();
    void unopenableCommandLineFileIsReported();
    void timerThatCannotBeStoppedIsReported();
    void openFromTheDialog();
    void cancelKeepsWhatIsShown();
    void secondOpenReplacesTheGames();
    void compressedFileOpensAsItsText_data();
    void compressedFileOpensAsItsText();
    void openWithNoGamesGoesBackToNoFile_data();
    void openWithNoGamesGoesBackToNoFile();
    void anyBytesOpenWithoutHarm();
    void partlyLoadedFileIsReported_data();
    void partlyLoadedFileIsReported();
    void saveAsThroughTheDialog();
    void saveAsOntoTheOpenedFile();
    void saveAsReportsWhatFailed_data();
    void saveAsReportsWhatFailed();
    void saveAsSaysTheCopyEndsAtACtrlZ();
    void saveAsWriteFailureKeepsTheTarget();
};

void FileCommandsTest::startupTimerOpensCommandLineOnce() {
    QTemporaryDir dir;
    // The command line is not parsed: a blank is part of the name.
    QString path = dir.filePath("my games.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    std::string commandLine = Local(path);
    ModalScript script;
    WindowFixture f(commandLine);
    // Building the window with a command line has not opened the file yet: the caption still shows
    // the program and its version.
    QCOMPARE(Caption(f), QString("Kavrin " KAVRIN_VERSION));
    // The first paint starts the timer; 800 ms later the file is open.
    QTRY_COMPARE_WITH_TIMEOUT(Caption(f), "Kavrin  [" + path + "]", 5000);
    QVERIFY(script.Seen().empty());
    QCOMPARE(f.w->FilePath, commandLine);
    // LastMove is 0 when a game is shown at its start and -1 when there is no game, a difference
    // the tests below rely on.
    QCOMPARE(f.w->LastMove, 0);
    QCOMPARE(RangeMin(f.w->GameBar), 1);
    QCOMPARE(RangeMax(f.w->GameBar), 6);
    QCOMPARE(f.w->GameBar->GetPosition(), 1);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QVERIFY(QString::fromStdString(f.w->HeaderText->GetText()).contains("Event \"One\""));
    // CaptionBuf is compared with the local 8-bit bytes of the name, while the window title above
    // is compared as a QString.
    QCOMPARE(CaptionBuf, "Kavrin  [" + commandLine + "]");

    // Later timer messages open nothing; a later Open asks.
    f.w->DispatchMessage(WM_TIMER, 1);
    QTest::qWait(50);
    QVERIFY(script.Seen().empty());
    script.Then(ModalScript::Cancel());
    f.MenuItem("&Open...")->trigger();
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!script.Unexpected());
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
}

// Named on the command line, a file that cannot be opened is reported when
// the start-up timer fires, and the saying of the start stays.
void FileCommandsTest::unopenableCommandLineFileIsReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.pgn");
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    WindowFixture f(Local(path));
    const std::string startText = f.w->GameScore->GetText();
    // The saying follows the clock's second: let one pass before the
    // loop runs, so the timer fires in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    QTRY_COMPARE_WITH_TIMEOUT(script.Seen().size(), size_t(1), 5000);
    QCOMPARE(script.Seen()[0].caption, QString("Open"));
    // The first line says what failed, the second which file.
    QCOMPARE(script.Seen()[0].text, "Unable to open input file\n" + path);
    // The caption takes the name of the file even though it did not open. Only LastMove and the
    // texts below show that no game is loaded.
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QCOMPARE(f.w->LastMove, -1);
    QCOMPARE(f.w->HeaderText->GetText(), std::string(kNoFileHeader));
    QCOMPARE(f.w->GameScore->GetText(), startText);
}

// The timer message is sent by hand while no timer runs, so the attempt to stop one has to fail.
// The failure gets one box, and the file is opened all the same.
void FileCommandsTest::timerThatCannotBeStoppedIsReported() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    WindowFixture f(Local(path));
    // No paint has run yet: with the flag down no timer is ever started.
    f.w->StartTimer = 0;
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Ok));
    f.w->DispatchMessage(WM_TIMER, 1);
    // The open may still be going on when DispatchMessage returns, so the wait has to come before
    // the checks.
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].text, QString("Timer not killed"));
    QCOMPARE(script.Seen()[0].caption, QString("sorry"));
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QCOMPARE(f.w->LastMove, 0);
}

void FileCommandsTest::openFromTheDialog() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    WindowFixture f;
    QStringList filters;
    bool opening = false;
    ModalScript script;
    // The filters and the mode are read while the dialog is still up, then Choose(path) answers
    // that same dialog. The values go to locals and are checked after the wait, so a dialog of
    // another kind shows up as failed checks there.
    script.Then([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        if (fd) {
            filters = fd->nameFilters();
            opening = fd->acceptMode() == QFileDialog::AcceptOpen;
        }
        ModalScript::Choose(path)(w);
    });
    f.MenuItem("&Open...")->trigger();
    QVERIFY(f.WaitForTheFile());
    QVERIFY(!script.Unexpected());
    QVERIFY(!filters.isEmpty());
    QCOMPARE(filters.first(), QString("*.pgn *.pgn.gz *.pgn.zst *.pgn.bz2 *.pgn.xz"));
    QVERIFY(opening);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QCOMPARE(f.w->FilePath, Local(path));
    QCOMPARE(RangeMax(f.w->GameBar), 6);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QVERIFY(QString::fromStdString(f.w->GameScore->GetText()).contains("Nf3 Nc6"));
}

void FileCommandsTest::cancelKeepsWhatIsShown() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    WindowFixture f;
    std::string startText = f.w->GameScore->GetText();

    ModalScript script;
    script.Then(ModalScript::Cancel());
    f.w->CMOpen();
    QCOMPARE(Caption(f), QString("Kavrin " KAVRIN_VERSION));
    QCOMPARE(f.w->LastMove, -1);
    QCOMPARE(f.w->HeaderText->GetText(), std::string(kNoFileHeader));
    QCOMPARE(f.w->GameScore->GetText(), startText);
    // With no file named, Save As asks nothing.
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    QCOMPARE(script.Seen().size(), size_t(1));

    script.Then(ModalScript::Choose(path));
    f.w->CMOpen();
    QVERIFY(f.WaitForTheFile());
    // Game 4 is chosen so that a cancelled Open that went back to game 1 would be noticed. Setting
    // the bar does not stand for the user's move by itself, so the handler is called too.
    f.w->GameBar->SetPosition(4);
    f.w->HandleGameBarMsg();
    std::string header = f.w->HeaderText->GetText();

    script.Then(ModalScript::Cancel());
    f.w->CMOpen();
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QCOMPARE(RangeMax(f.w->GameBar), 6);
    QCOMPARE(f.w->GameBar->GetPosition(), 4);
    QCOMPARE(f.w->HeaderText->GetText(), header);
    // The file on show is still the one Save As copies, from its folder.
    QString folder;
    script.Then([&folder](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) folder = dialog->directory().absolutePath();
        ModalScript::Cancel()(w);
    });
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    // Four dialogs in all: the cancelled Open, the Open that chose the file, the second cancelled
    // Open and this Save As. The Save As without a file added none.
    QCOMPARE(script.Seen().size(), size_t(4));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QVERIFY(!script.Unexpected());
}

void FileCommandsTest::compressedFileOpensAsItsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("gzip") << Gzip(kSixGames);
    QTest::newRow("pzstd") << Pzstd(kSixGames);
    // Zero bytes after the end of the gzip stream are padding, and must neither count as damage
    // nor hide the games.
    QTest::newRow("gzip, zero padding") << Gzip(kSixGames) + QByteArray(512, '\0');
}

// Told by its bytes: the name says nothing of what the file holds.
void FileCommandsTest::compressedFileOpensAsItsText() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QVERIFY(WriteFile(path, bytes));
    WindowFixture f;
    f.Open(path);
    // Six games in each row means the compressed bytes were unpacked in full, though the name ends
    // in plain .pgn.
    QCOMPARE(RangeMax(f.w->GameBar), 6);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
    QVERIFY(QString::fromStdString(f.w->GameScore->GetText()).contains("Nf3 Nc6"));
}

void FileCommandsTest::secondOpenReplacesTheGames() {
    QTemporaryDir dir;
    QString first = dir.filePath("six.pgn"), second = dir.filePath("two.pgn");
    QVERIFY(WriteFile(first, kSixGames));
    QVERIFY(WriteFile(second, kTwo));
    WindowFixture f;
    f.Open(first);
    // Moves the window away from the first game and the start position. Otherwise the checks for
    // game 1 and move 0 after the second open would pass even if nothing was reset.
    f.Show(5, 2);
    f.Open(second);
    QCOMPARE(Caption(f), "Kavrin  [" + second + "]");
    QCOMPARE(RangeMin(f.w->GameBar), 1);
    QCOMPARE(RangeMax(f.w->GameBar), 2);
    QCOMPARE(f.w->GameBar->GetPosition(), 1);
    QCOMPARE(f.w->LastMove, 0);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QVERIFY(QString::fromStdString(f.w->HeaderText->GetText()).contains("Other"));
    QVERIFY(QString::fromStdString(f.w->GameScore->GetText()).contains("1. d4 Nf6"));
}

void FileCommandsTest::openWithNoGamesGoesBackToNoFile_data() {
    QTest::addColumn<QString>("name");
    // For the folder and FIFO rows this is a keyword that tells the test what to make at the path,
    // not the content of a file.
    QTest::addColumn<QByteArray>("bytes");  // null: do not create
    QTest::newRow("missing file") << "missing.pgn" << QByteArray();
    QTest::newRow("folder") << "folder.pgn" << QByteArray("folder");
    // Refused at once: open() would wait for a writer.
    QTest::newRow("FIFO") << "fifo.pgn" << QByteArray("fifo");
}

void FileCommandsTest::openWithNoGamesGoesBackToNoFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QString games = dir.filePath("six.pgn"), none = dir.filePath(name);
    QVERIFY(WriteFile(games, kSixGames));
    // Declared before the window, so it is destroyed after it: the late writer is still there to
    // free a window held by the FIFO.
    std::unique_ptr<FifoWithLateWriter> fifo;
    if (bytes == "folder") {
        QVERIFY(QDir().mkdir(none));
    } else if (bytes == "fifo") {
        fifo = std::make_unique<FifoWithLateWriter>(none);
        QVERIFY(fifo->made);
    } else if (!bytes.isNull()) {
        QVERIFY(WriteFile(none, bytes));
    }
    WindowFixture f;
    const std::string startText = f.w->GameScore->GetText();
    short initialBoard[64], initialColor[64];
    // Copied before any file is opened, as the board to expect again after the failed open. A
    // pointer into the engine would follow its changes and prove nothing.
    std::memcpy(initialBoard, f.w->Engine.GetPosition().board, sizeof initialBoard);
    std::memcpy(initialColor, f.w->Engine.GetPosition().color, sizeof initialColor);

    f.Open(games);
    f.Show(2, 3);
    // Makes sure the board has really changed. If it had not, the comparison with the initial
    // board further down would pass without any reset.
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().board, initialBoard, sizeof initialBoard) != 0);

    RepaintLog repaints;
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The script lives in its own block, so it is gone before the second one is made for the
        // quiet handlers below.
        ModalScript boxes;
        boxes.Then([&icon](QWidget* box) {
            // The icon is read before the button is pressed, while the box still exists.
            icon = static_cast<QMessageBox*>(box)->icon();
            ModalScript::Press(QMessageBox::Ok)(box);
        });
        f.Open(none);
        QCOMPARE(boxes.Seen().size(), size_t(1));
        QCOMPARE(boxes.Seen()[0].caption, QString("Open"));
        QCOMPARE(boxes.Seen()[0].text, "Unable to open input file\n" + none);
        QCOMPARE(icon, QMessageBox::Warning);
    }
    // The saying of the start stays.
    QCOMPARE(f.w->GameScore->GetText(), startText);
    QCOMPARE(Caption(f), "Kavrin  [" + none + "]");
    QCOMPARE(f.w->LastMove, -1);
    // Without a file both bars have the range 0 to 100 and stand at 0. With games loaded the game
    // bar starts at 1 and ends at the number of games.
    QCOMPARE(RangeMin(f.w->GameBar), 0);
    QCOMPARE(RangeMax(f.w->GameBar), 100);
    QCOMPARE(f.w->GameBar->GetPosition(), 0);
    QCOMPARE(RangeMin(f.w->MoveBar), 0);
    QCOMPARE(RangeMax(f.w->MoveBar), 100);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(f.w->HeaderText->GetText(), std::string(kNoFileHeader));
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().board, initialBoard, sizeof initialBoard) == 0);
    QVERIFY(std::memcmp(f.w->Engine.GetPosition().color, initialColor, sizeof initialColor) == 0);
    bool boardRepainted = false;
    // One rectangle has to reach from the window's corner to the far corner of the board. Several
    // small ones that cover it together do not count.
    for (const InvalidatedRect& r : repaints.Rects())
        if (r.rect.left == 0 && r.rect.top == 0 && r.rect.right >= BoardCorner_x + BoardSide &&
            r.rect.bottom >= BoardCorner_y + BoardSide)
            boardRepainted = true;
    QVERIFY(boardRepainted);
    // Every handler is quiet again, and Find Errors asks nothing.
    ModalScript script;
    f.w->HandleDownKeyMsg();
    f.w->HandleNextGameMsg();
    f.w->CMErrors();
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QVERIFY(script.Seen().empty());
}

// Whatever the path names, Open ends with a caption and a consistent window.
void FileCommandsTest::anyBytesOpenWithoutHarm() {
    QTemporaryDir dir;
    QByteArray junk;
    // 7919 is odd, so 256 steps in a row give each byte value once: 13, 252, 235 and so on. The
    // junk is the same in each run, so a failure can be repeated.
    for (int i = 0; i < 20000; ++i) junk.append(char((i * 7919 + 13) % 256));
    junk.append("[[[]]]\"\"\"{{{((((");
    QVERIFY(WriteFile(dir.filePath("junk.pgn"), junk));
    QVERIFY(WriteFile(dir.filePath("brackets.pgn"), QByteArray(5000, '[') + QByteArray(5000, ']')));
    // Each turn adds 61 characters, so the loop ends between 400 and 460 when it starts below 400.
    // The length is spread over folders because a single name may usually not be longer than 255
    // bytes.
    QString longPath = dir.path();
    while (longPath.size() < 400) longPath += "/" + QString(60, 'd');
    QVERIFY(QDir().mkpath(longPath));
    longPath += "/long.pgn";
    QVERIFY(WriteFile(longPath, kTwo));

    WindowFixture f;
    ModalScript script;
    // One answer for four opens: the folder, first in the list, uses it up.
    script.Then(ModalScript::Press(QMessageBox::Ok));
    // longPath has to stay last, because the game count checked after the loop is that of the file
    // opened last.
    for (const QString& path : {dir.path(), dir.filePath("junk.pgn"), dir.filePath("brackets.pgn"), longPath}) {
        f.Open(path);
        QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
        int count = f.w->DataMan.GetGameCount();
        // Whether the junk yields any games is left open. What is fixed is that the window agrees
        // with the count.
        QCOMPARE(f.w->LastMove, count > 0 ? 0 : -1);
        if (count > 0) QCOMPARE(RangeMax(f.w->GameBar), count);
    }
    // The long path was read in full: its two games are there.
    QCOMPARE(f.w->DataMan.GetGameCount(), 2);
    // Only the folder could not be opened.
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!script.Unexpected());
}

void FileCommandsTest::partlyLoadedFileIsReported_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("copies");  // of the six games in the file
    QTest::addColumn<int>("bytes");   // read or stored before the failure
    // Only the read rows use the bytes column, so the 120 here has no effect. The game limit set
    // in the test is what stops the load.
    QTest::newRow("memory") << "memory"
                            << "Not enough memory: only the first %1 games were loaded." << 1 << 120;
    QTest::newRow("read error") << "read"
                                << "Read error: only the first %1 games were loaded." << 1 << 120;
    QTest::newRow("cut gzip file") << "gzip"
                                   << "Read error: only the first %1 games were loaded." << 1 << 0;
    // The count's digits grouped, as in the other boxes.
    QTest::newRow("read error after thousands") << "read"
                                                << "Read error: only the first %1 games were loaded." << 1000
                                                << 200000;
}

void FileCommandsTest::partlyLoadedFileIsReported() {
    QFETCH(QString, cause);
    QFETCH(QString, message);
    QFETCH(int, copies);
    QFETCH(int, bytes);
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QByteArray gz = Gzip(kSixGames);
    const QByteArray games = QByteArray(kSixGames).repeated(copies);
    // Three quarters of the gzip file keeps enough to unpack some games, but the stream breaks off
    // before its end.
    QVERIFY(WriteFile(path, cause == "gzip" ? gz.left(gz.size() * 3 / 4) : games));
    WindowFixture f;
    // The index holds a word per game; the memory row stops it after three.
    if (cause == "memory") f.w->DataMan.SetGameLimit(3);
    // Like the game limit, the failure has to be set before Open, which does the reading.
    if (cause == "read") f.w->DataMan.SetReadFailure(size_t(bytes), EIO);
    bool warning = false;
    ModalScript script;
    script.Then([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) warning = box->icon() == QMessageBox::Warning;
        ModalScript::Press(QMessageBox::Ok)(w);
    });
    f.Open(path);
    int count = f.w->DataMan.GetGameCount();
    // The exact count depends on where the failure falls inside the text, so the test asks for at
    // least one game and fewer than all.
    QVERIFY(count >= 1 && count < 6 * copies);
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(script.Seen()[0].caption, QString("Open"));
    // The number is formatted by the English locale whatever the system uses: 1234 appears as
    // 1,234.
    QCOMPARE(script.Seen()[0].text, message.arg(QLocale(QLocale::English).toString(count)));
    QVERIFY(warning);
    QCOMPARE(RangeMax(f.w->GameBar), count);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
}

void FileCommandsTest::saveAsThroughTheDialog() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn"), copy = dir.filePath("copy.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    WindowFixture f;
    std::string p = Local(path);
    f.Open(p);
    QStringList filters;
    bool saving = false;
    ModalScript script;
    script.Then([&](QWidget* w) {
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            filters = fd->nameFilters();
            saving = fd->acceptMode() == QFileDialog::AcceptSave;
        }
        ModalScript::Choose(copy)(w);
    });
    f.MenuItem("Save &As...")->trigger();
    QVERIFY(f.WaitForTheCopy());
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(saving);
    QCOMPARE(filters.first(), QString("*.pgn"));
    // The copy is written with CR LF line ends, though the source has bare LF.
    QCOMPARE(ReadAll(copy), QByteArray(kSixGames).replace("\n", "\r\n"));
    // The listing includes hidden names, so this also shows that the save left no temporary file.
    QCOMPARE(Entries(dir.path()), (QStringList{"copy.pgn", "six.pgn"}));
    // The opened file is what Open left: the games and the caption stay.
    QCOMPARE(f.w->FilePath, p);
    QCOMPARE(Caption(f), "Kavrin  [" + path + "]");
}

void FileCommandsTest::saveAsOntoTheOpenedFile() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    // Permissions unlikely to be the default for a new file, so the check below notices if the
    // saved file does not take over those of the old one.
    QCOMPARE(chmod(Local(path).c_str(), 0640), 0);
    WindowFixture f;
    std::string p = Local(path);
    f.Open(p);
    ModalScript script;
    script.Then(ModalScript::Choose(path));
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    QCOMPARE(script.Seen().size(), size_t(1));
    QCOMPARE(ReadAll(path), QByteArray(kSixGames).replace("\n", "\r\n"));
    QCOMPARE(Entries(dir.path()), QStringList{"six.pgn"});
    struct stat st;
    QCOMPARE(stat(p.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits, with setuid,
    // setgid and sticky.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(f.w->DataMan.GetGameCount(), 6);
    // Saved again, the file is unchanged: CR LF copies as it is.
    script.Then(ModalScript::Choose(path));
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    // The input now has CR LF already. Putting a CR before each LF without looking would give CR
    // CR LF here.
    QCOMPARE(ReadAll(path), QByteArray(kSixGames).replace("\n", "\r\n"));
}

void FileCommandsTest::saveAsReportsWhatFailed_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder missing") << "folder"
                                    << "Unable to open output file";
    QTest::newRow("input gone") << "input"
                                << "Unable to open input file\n%1";
    // Onto itself, a copy of two DOS files joined would lose the second.
    QTest::newRow("text after a Ctrl-Z") << "ctrl-z"
                                         << "The copy would end at a Ctrl-Z byte inside the file. Choose another name.";
    // The opened file since made a FIFO: refused, not waited on.
    QTest::newRow("input now a FIFO") << "fifo"
                                      << "Unable to open input file\n%1";
}

void FileCommandsTest::saveAsReportsWhatFailed() {
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn");
    // The Ctrl-Z row holds the six games twice with the byte 1a between them, so there is text to
    // lose after it.
    const QByteArray bytes = failure == "ctrl-z" ? QByteArray(kSixGames) + "\x1a" + kSixGames : QByteArray(kSixGames);
    QVERIFY(WriteFile(path, bytes));
    WindowFixture f;
    f.Open(path);
    QString target = dir.filePath("copy.pgn");
    if (failure == "folder") target = dir.filePath("nowhere/copy.pgn");
    // The file is removed only after Open, so the window still names it and has its games, but
    // Save As can no longer read it.
    if (failure == "input" || failure == "fifo") QVERIFY(QFile::remove(path));
    std::unique_ptr<FifoWithLateWriter> fifo;
    if (failure == "fifo") {
        fifo = std::make_unique<FifoWithLateWriter>(path);
        QVERIFY(fifo->made);
    }
    if (failure == "ctrl-z") target = path;
    // Taken after the FIFO and the removal are in place, so any difference later comes from the
    // save itself.
    QStringList before = Entries(dir.path());
    ModalScript script;
    script.Then(ModalScript::Choose(target)).Then(ModalScript::Press(QMessageBox::Ok));
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    QCOMPARE(script.Seen().size(), size_t(2));
    QVERIFY(!script.Unexpected());
    // Calling arg on a text without %1 would print a Qt warning, so the path is put in only where
    // there is a place for it.
    QCOMPARE(script.Seen()[1].text, message.contains("%1") ? message.arg(path) : message);
    QCOMPARE(script.Seen()[1].caption, QString("Save File"));
    QCOMPARE(Entries(dir.path()), before);
    // Left out for two rows: in one the file is gone, and in the other reading would wait on the
    // FIFO.
    if (failure != "input" && failure != "fifo") QCOMPARE(ReadAll(path), bytes);
    // Six in the Ctrl-Z row too, though its file holds twelve games: loading stops at that byte as
    // well, and the refused save leaves the games alone.
    QCOMPARE(f.w->DataMan.GetGameCount(), 6);
}

// A copy that holds less than the file is never passed off as whole.
void FileCommandsTest::saveAsSaysTheCopyEndsAtACtrlZ() {
    QTemporaryDir dir;
    QString path = dir.filePath("two.pgn"), copy = dir.filePath("copy.pgn");
    // Unlike the Ctrl-Z row above, the target here is another file. The copy is made, and the user
    // is told that it is shorter.
    QVERIFY(WriteFile(path, QByteArray(kSixGames) + "\x1a" + kTwo));
    WindowFixture f;
    f.Open(path);
    ModalScript script;
    script.Then(ModalScript::Choose(copy)).Then(ModalScript::Press(QMessageBox::Ok));
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    QCOMPARE(script.Seen().size(), size_t(2));
    QVERIFY(!script.Unexpected());
    QCOMPARE(script.Seen()[1].caption, QString("Save File"));
    QCOMPARE(script.Seen()[1].text,
             QString("The copy ends at a Ctrl-Z byte inside the file; the text after it was not copied."));
    // The two games after the Ctrl-Z are missing from the copy, and so is the Ctrl-Z itself.
    QCOMPARE(ReadAll(copy), QByteArray(kSixGames).replace("\n", "\r\n"));
}

// A full disk, as far as this process can tell: writes past a few bytes fail.
void FileCommandsTest::saveAsWriteFailureKeepsTheTarget() {
    QTemporaryDir dir;
    QString path = dir.filePath("six.pgn"), target = dir.filePath("old.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    QVERIFY(WriteFile(target, "old games\n"));
    WindowFixture f;
    f.Open(path);

    rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the program can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Puts back both the limit and the signal handler. Calling it twice does no harm, which
    // matters as it runs when the error box appears and again after the wait.
    auto restore = [&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    };
    ModalScript script;
    script
        .Then(ModalScript::Choose(target,
                                  [&] {
                                      rlimit small = saved;
                                      // Only the soft limit is lowered. The hard limit stays, so
                                      // restore can raise the soft one again without special
                                      // rights.
                                      small.rlim_cur = 16;
                                      setrlimit(RLIMIT_FSIZE, &small);
                                  }))
        .Then([&](QWidget* w) {
            // The limit holds for the whole process, so it is lifted as soon as the error box is
            // up.
            restore();
            ModalScript::Press(QMessageBox::Ok)(w);
        });
    f.w->CMSave();
    QVERIFY(f.WaitForTheCopy());
    restore();
    QCOMPARE(script.Seen().size(), size_t(2));
    QCOMPARE(script.Seen()[1].text, QString("Unable to write output file"));
    QCOMPARE(script.Seen()[1].caption, QString("Save File"));
    // The old text survives although the target was chosen for overwriting, so a failed save must
    // not have touched it. The listing below shows that the unfinished copy was removed as well.
    QCOMPARE(ReadAll(target), QByteArray("old games\n"));
    QCOMPARE(Entries(dir.path()), (QStringList{"old.pgn", "six.pgn"}));
}

// Supplies main with the application object that the windows need. The moc file below is included
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(FileCommandsTest)
#include "filecommands_test.moc"
