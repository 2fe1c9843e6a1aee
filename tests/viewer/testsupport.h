// The program for the window tests and benchmarks: the application with
// its main window on a pretend screen, a fresh program's module data, and
// the steps a user takes (a menu item, a key, a file opened).
#pragma once

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <string>

#include "platform/settings.h"
#include "viewer/gametable.h"
#include "viewer/vevodozi.h"

// Six games; 2 (an illegal king move) and 5 (no result) are faulty, and 4
// has a comment after White's first move.
inline constexpr char kSixGames[] =
    "[Event \"One\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
    "[Event \"Two\"]\n\n1. e4 e5 2. Ke3 Nc6 0-1\n\n"
    "[Event \"Three\"]\n\n1. d4 d5 1/2-1/2\n\n"
    "[Event \"Four\"]\n\n1. c4 {English} e5 *\n\n"
    "[Event \"Five\"]\n\n1. e4 e5 2. Nf3\n\n"
    "[Event \"Six\"]\n\n1. Nf3 Nf6 2. g3 g6 *\n";
// Find Errors' list for them.
inline constexpr char kSixGamesErrors[] = "Game 2 White's move 2 illegal\r\nGame 5 No game result at move 2\r\n";

// A test program keeps the program's choices in a folder of its own, never
// in the user's: from its start, and again after each fixture, whose own
// folder is gone with it.
inline const QString& ChoicesAside() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}
// The program keeps its choices in the file Kavrin.conf of folder.
inline void KeepChoicesIn(const QString& folder) {
    SetProfileFileForTesting(QFile::encodeName(folder + "/Kavrin.conf").toStdString());
}
inline const bool kChoicesAside = (KeepChoicesIn(ChoicesAside()), true);

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A path as the program's byte strings hold it.
inline std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The program as main builds it, with the main window created and shown
// and the accelerator table loaded; the message loop is the test's. Each
// fixture starts from a fresh program's module data, so no test depends
// on one that ran before it. The start-up open is taken as done, so that
// no Open dialog comes up in the middle of a test, unless the fixture is
// made with a command line: then the timer opens that as the program does.
// The choices the program keeps between runs go to a folder of the
// fixture's own, and the text box shows the game text as written, as it
// did before the move list came, unless the fixture is made to read the
// choices kept in a folder, as a later run of the program does.
struct WindowFixture {
    // A screen size of 0 x 0 leaves the platform's own.
    explicit WindowFixture(int screenWidth = 1024, int screenHeight = 768)
        : WindowFixture(screenWidth, screenHeight, nullptr, nullptr) {}
    explicit WindowFixture(const std::string& startupCommandLine)
        : WindowFixture(1024, 768, &startupCommandLine, nullptr) {}
    struct KeptChoices {
        QString folder;
    };
    explicit WindowFixture(const KeptChoices& kept) : WindowFixture(1024, 768, nullptr, &kept.folder) {}

    QWidget* Frame() const { return w->HWindow->window(); }

    // The menu item with that text, mnemonic and all ("&Open..."), or null;
    // the keys named after a tab are not part of it.
    QAction* MenuItem(const QString& text) const {
        for (QAction* a : Frame()->findChildren<QAction*>())
            if (a->text().section(u'\t', 0, 0) == text) return a;
        return nullptr;
    }

    // Brings the window to the front; false when it did not become active.
    bool Activate() {
        Frame()->activateWindow();
        return QTest::qWaitForWindowActive(Frame());
    }

    // Gives the edit control the keyboard focus, as a click into it does;
    // false when it did not take it.
    bool FocusEdit() {
        QWidget* edit = w->GameScore->HWindow;
        edit->setFocus();
        return QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; });
    }

    // Presses key where the keyboard focus is, as a user does.
    void Key(Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Frame();
            QTest::keyClick(target, key);
        }
    }

    // Opens path through Open as it opens the command line's file: no
    // dialog. The store reads the file on a thread of its own; this waits
    // for the window to see it read to its end, as most tests look at the
    // whole file.
    void Open(const std::string& path) {
        commandLine = path;
        lpCommandLine = commandLine.data();
        UseCommandLine = 1;
        w->CMOpen();
        WaitForTheFile();
    }
    // Until the copy Save As makes on its thread has ended and been said.
    bool WaitForTheCopy() {
        return QTest::qWaitFor([this] { return !w->Saving; }, 60000);
    }
    // Until the window has seen the file read to its end.
    bool WaitForTheFile() {
        return QTest::qWaitFor([this] { return !w->Indexing && !w->PendingGame; }, 60000);
    }
    void Open(const QString& path) { Open(Local(path)); }

    // Waits until no scan of the window or of its game list runs, boxes
    // at their end answered; false when one still runs after ms.
    bool WaitForScans(int ms = 60000) {
        return QTest::qWaitFor([this] { return !w->ScanRunning() && !(w->ListOfGames && w->ListOfGames->Busy()); }, ms);
    }

    // Shows game g at half-move p, as the two bars do.
    void Show(int g, int p) {
        w->GameBar->SetPosition(g);
        w->HandleGameBarMsg();
        w->MoveBar->SetPosition(p);
        w->HandleMoveBarMsg();
    }

    struct ScreenSize {
        ScreenSize(int width, int height) { SetScreenSizeForTesting(width, height); }
        ~ScreenSize() { SetScreenSizeForTesting(0, 0); }
    };
    // Once it is gone, the choices of later windows go aside again.
    struct ChoicesFolder {
        ~ChoicesFolder() { KeepChoicesIn(ChoicesAside()); }
        QTemporaryDir dir;
    };
    int argc = 1;
    char arg0[7] = "kavrin";
    char* argv[2] = {arg0, nullptr};
    std::string commandLine;
    // Before the application, so that it outlives the window, which keeps
    // its choices as it goes.
    ChoicesFolder choices;
    ScreenSize screen;
    TZelApp app;
    TZelWindow* w = nullptr;

private:
    WindowFixture(int screenWidth, int screenHeight, const std::string* startup, const QString* kept)
        : commandLine(startup ? *startup : std::string()),
          screen(screenWidth, screenHeight),
          app("Vevodozi Application", argc, argv) {
        KeepChoicesIn(kept ? *kept : choices.dir.path());
        lpCommandLine = startup ? commandLine.data() : nullptr;
        UseCommandLine = 1;
        TimerPending = startup ? 1 : 0;
        CaptionBuf.clear();
        ErrorList.clear();
        ErrorText[0] = '\0';
        for (int i = 0; i < 64; ++i) boarddraw[i] = colordraw[i] = hilight[i] = markdraw[i] = 0;
        sidedraw = 0;
        app.InitInstance();
        w = static_cast<TZelWindow*>(app.MainWindow);
        if (!kept) MenuItem("Game Text as &Written")->trigger();
    }
};

// The window with games written to a file of its own folder and opened.
struct FileFixture : WindowFixture {
    using WindowFixture::WindowFixture;
    // False when the file could not be written.
    bool Open(const QByteArray& games) {
        const QString path = dir.filePath("games.pgn");
        if (!WriteFile(path, games)) return false;
        WindowFixture::Open(path);
        return true;
    }
    QTemporaryDir dir;
};

// What the user sees of the window, to tell whether anything changed.
struct View {
    std::string score, scoreLabel, moveLabel, gameLabel, header;
    int game, move;
    int lastMove;
    bool operator==(const View&) const = default;
};
inline View Look(const WindowFixture& f) {
    return {
        f.w->GameScore->GetText(),  f.w->ScoreLabel->GetText(),  f.w->MoveLabel->GetText(),   f.w->GameLabel->GetText(),
        f.w->HeaderText->GetText(), f.w->GameBar->GetPosition(), f.w->MoveBar->GetPosition(), f.w->LastMove};
}
