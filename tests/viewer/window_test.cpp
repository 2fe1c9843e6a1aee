// The main window as the user meets it: the controls' places on three
// screens, the layout values, the menu, the keys whichever control has the
// focus, and the two number spaces of the message table.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"

namespace {

struct Rect {
    int x, y, w, h;
};

QRect Geometry(TControl* c) { return c->HWindow->geometry(); }

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void initDimentions_data();
    void initDimentions();
    void controlRectangles_data();
    void controlRectangles();
    void startsInNoFileState();
    void loadsPieceImages();
    void menuItemsReachTheirHandlers_data();
    void menuItemsReachTheirHandlers();
    void keysReachCommandsFromTheEdit_data();
    void keysReachCommandsFromTheEdit();
    void keysWorkWithNoFocusedControl();
    void commandsAndChildrenAreSeparate();
    void barsReportToTheirHandlers();
    void timerReachesWMTimer();
    void exitEndsTheMessageLoop();
};

// The layout's design values, before any window has adapted them.
void WindowTest::initTestCase() {
    QCOMPARE(SquareSide, short(48));
    QCOMPARE(BoardSide, short(384));
    QCOMPARE(BoardCorner_x, short(20));
    QCOMPARE(BoardCorner_y, short(40));
    QCOMPARE(BarWidth, short(100));
    QCOMPARE(BarGap, short(30));
    QCOMPARE(FirstBar_x, short(452));
    QCOMPARE(FirstBar_y, short(40));
    QCOMPARE(TextWindow_x, short(20));
    QCOMPARE(TextWindow_y, short(479));
    QCOMPARE(BitmapSide, short(32));
    QCOMPARE(StretchedBitmapSide, short(0));
}

void WindowTest::initDimentions_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("square");
    QTest::addColumn<int>("stretched");
    QTest::newRow("1024") << 1024 << 48 << 32;
    QTest::newRow("1023") << 1023 << 47 << 42;
    QTest::newRow("800") << 800 << 37 << 33;
    QTest::newRow("640") << 640 << 30 << 26;
    QTest::newRow("1280") << 1280 << 60 << 40;
}

void WindowTest::initDimentions() {
    QFETCH(int, width);
    QFETCH(int, square);
    QFETCH(int, stretched);
    TZelWindow w(nullptr, "Kavrin 1.51");
    w.InitDimentions(width, 1);
    QCOMPARE(int(SquareSide), square);
    QCOMPARE(int(BoardSide), 8 * square);
    QCOMPARE(int(StretchedBitmapSide), stretched);
    QVERIFY(SquareSide >= StretchedBitmapSide);
    QCOMPARE(FirstBar_x, short(452));
    QCOMPARE(TextWindow_y, short(479));
    QCOMPARE(BoardCorner_x, short(20));
    QCOMPARE(BoardCorner_y, short(40));
    POINT p{0, 0};
    CornerLocation(8, 8, &p);
    QCOMPARE(p.x, 20 + 8 * square);
    QCOMPARE(p.y, 40 + 8 * square);
    if (width == 1024) {
        QCOMPARE(p.x, 404);
        QCOMPARE(p.y, 424);
    }
}

void WindowTest::controlRectangles_data() {
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<QList<QRect>>("rects");  // main window, then ids 100..108
    auto row = [](std::initializer_list<Rect> rs) {
        QList<QRect> out;
        for (const Rect& r : rs) out.append(QRect(r.x, r.y, r.w, r.h));
        return out;
    };
    QTest::newRow("1024x768") << 1024 << 768
                              << row({{1, 1, 970, 760},
                                      {582, 40, 100, 192},
                                      {597, 14, 120, 26},
                                      {452, 40, 100, 192},
                                      {467, 14, 120, 26},
                                      {20, 479, 925, 200},
                                      {20, 453, 220, 22},
                                      {452, 262, 350, 200},
                                      {712, 40, 150, 24},
                                      {712, 208, 150, 24}});
    QTest::newRow("800x600") << 800 << 600
                             << row({{1, 1, 757, 593},
                                     {454, 31, 78, 115},
                                     {466, 10, 93, 20},
                                     {353, 31, 78, 115},
                                     {364, 10, 93, 20},
                                     {15, 374, 722, 156},
                                     {15, 353, 171, 17},
                                     {353, 170, 273, 156},
                                     {556, 31, 117, 18},
                                     {556, 128, 117, 18}});
    QTest::newRow("640x480") << 640 << 480
                             << row({{1, 1, 606, 475},
                                     {363, 25, 62, 75},
                                     {373, 8, 75, 16},
                                     {282, 25, 62, 75},
                                     {291, 8, 75, 16},
                                     {12, 299, 578, 125},
                                     {12, 283, 137, 13},
                                     {282, 118, 218, 125},
                                     {445, 25, 93, 15},
                                     {445, 85, 93, 15}});
}

void WindowTest::controlRectangles() {
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(QList<QRect>, rects);
    WindowFixture f(sw, sh);
    TZelWindow* w = f.w;
    QCOMPARE(w->ScreenWidth, sw);
    QCOMPARE(w->ScreenHeight, sh);
    QCOMPARE(QRect(w->Attr.X, w->Attr.Y, w->Attr.W, w->Attr.H), rects[0]);
    QCOMPARE(f.Frame()->size(), rects[0].size());
    TControl* controls[] = {w->MoveBar,    w->MoveLabel,  w->GameBar,       w->GameLabel,     w->GameScore,
                            w->ScoreLabel, w->HeaderText, w->ReverseButton, w->NextGameButton};
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(controls[i]->GetId(), 100 + i);
        QCOMPARE(controls[i]->HWindow->parentWidget(), w->HWindow);
        QCOMPARE(Geometry(controls[i]), rects[i + 1]);
    }
}

void WindowTest::startsInNoFileState() {
    WindowFixture f;
    TZelWindow* w = f.w;
    QCOMPARE(f.Frame()->windowTitle(), QString("Kavrin 1.51"));
    QCOMPARE(f.Frame()->objectName(), QString("TZelWindow"));
    QVERIFY(!f.Frame()->windowIcon().isNull());
    QCOMPARE(w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(w->ScoreLabel->GetText(), std::string("Game Score"));
    QCOMPARE(w->HeaderText->GetText(), std::string("No .pgn file selected.\nPlease select a game file."));
    QCOMPARE(static_cast<QPushButton*>(w->ReverseButton->HWindow)->text(), QString("Reverse"));
    QCOMPARE(static_cast<QPushButton*>(w->NextGameButton->HWindow)->text(), QString("Next Game"));
    QVERIFY(QString::fromStdString(w->GameScore->GetText()).startsWith("Kavrin 1.51"));
    QVERIFY(static_cast<QPlainTextEdit*>(w->GameScore->HWindow)->isReadOnly());
    for (TScrollBar* bar : {w->MoveBar, w->GameBar}) {
        int lo = -1, hi = -1;
        bar->GetRange(lo, hi);
        QCOMPARE(lo, 0);
        QCOMPARE(hi, 100);
        QCOMPARE(static_cast<QScrollBar*>(bar->HWindow)->orientation(), Qt::Vertical);
    }
    QCOMPARE(w->Reversed, short(0));
    QCOMPARE(w->LastMove, -1);
    QCOMPARE(w->KeepLastMove, 0);
    QCOMPARE(w->GameTextShown, short(0));
    QCOMPARE(w->StartTimer, short(1));
    QVERIFY(w->SavedFocus == nullptr);
    QCOMPARE(w->FilePath, std::string("*.pgn"));
}

void WindowTest::loadsPieceImages() {
    {
        WindowFixture f;
        for (int p = 0; p < 6; ++p) {
            for (int v = 0; v < 3; ++v) {
                int width = 0, height = 0;
                GetBitmapSize(PieceBmpArray[p][v], width, height);
                QCOMPARE(width, 32);
                QCOMPARE(height, 32);
            }
        }
    }
    // Deleted with the window.
    for (auto& row : PieceBmpArray)
        for (HBITMAP bmp : row) QVERIFY(bmp == nullptr);
}

void WindowTest::menuItemsReachTheirHandlers_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("handler");
    QTest::newRow("open") << "&Open..." << 102 << "CMOpen";
    QTest::newRow("save as") << "&Save As..." << 113 << "CMSave";
    QTest::newRow("help") << "&Help..." << 111 << "CMHelp";
    QTest::newRow("find errors") << "&Find Errors..." << 110 << "CMErrors";
    QTest::newRow("about") << "&About..." << 103 << "CMAbout";
}

void WindowTest::menuItemsReachTheirHandlers() {
    QFETCH(QString, item);
    QFETCH(int, command);
    QFETCH(QString, handler);
    WindowFixture f;
    QMenuBar* bar = f.Frame()->findChild<QMenuBar*>();
    QVERIFY(bar);
    QStringList layout;
    for (QAction* top : bar->actions()) {
        layout << top->text();
        for (QAction* a : top->menu()->actions()) layout << (a->isSeparator() ? QString("-") : a->text());
    }
    QCOMPARE(layout, (QStringList{"&File", "&Open...", "&Save As...", "-", "E&xit", "&Help", "&Help...",
                                  "&Find Errors...", "&About..."}));
    // The handler may open a box; a script with no steps closes any that comes up.
    ModalScript closeAny;
    QAction* action = f.MenuItem(item);
    QVERIFY(action);
    RouteLog routed(f.w);
    action->trigger();
    QVERIFY(!routed.Lines().isEmpty());
    QCOMPARE(routed.Lines().front(), QString("Command %1 %2").arg(command).arg(handler));
}

void WindowTest::keysReachCommandsFromTheEdit_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("command");  // -1: not an accelerator
    QTest::addColumn<QString>("handler");
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << 104 << "HandleUpKeyMsg";
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << "" << 105 << "HandleDownKeyMsg";
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << "" << 106 << "HandleLeftKeyMsg";
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << "" << 107 << "HandleRightKeyMsg";
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << "\r" << 108 << "HandleEnterKeyMsg";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 108
                                  << "HandleEnterKeyMsg";
    QTest::newRow("r") << int(Qt::Key_R) << 0 << "r" << 109 << "HandleReverseKeyMsg";
    QTest::newRow("R") << int(Qt::Key_R) << int(Qt::ShiftModifier) << "R" << 109 << "HandleReverseKeyMsg";
    QTest::newRow("t") << int(Qt::Key_T) << 0 << "t" << 112 << "HandleTopKeyMsg";
    QTest::newRow("T") << int(Qt::Key_T) << int(Qt::ShiftModifier) << "T" << 112 << "HandleTopKeyMsg";
    QTest::newRow("shift up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "" << -1 << "";
    QTest::newRow("ctrl r") << int(Qt::Key_R) << int(Qt::ControlModifier) << "\x12" << -1 << "";
    QTest::newRow("x") << int(Qt::Key_X) << 0 << "x" << -1 << "";
}

void WindowTest::keysReachCommandsFromTheEdit() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, command);
    QFETCH(QString, handler);
    WindowFixture f;
    QVERIFY(f.Activate());
    QVERIFY(f.FocusEdit());
    QWidget* edit = f.w->GameScore->HWindow;
    auto* plain = static_cast<QPlainTextEdit*>(edit);
    int cursorBefore = plain->textCursor().position();
    RouteLog routed(f.w);
    QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    if (command < 0) {
        QCOMPARE(routed.Lines(), QStringList());
        return;
    }
    QCOMPARE(routed.Lines(), QStringList{QString("Command %1 %2").arg(command).arg(handler)});
    // The key went to the window, not to the edit control.
    QCOMPARE(plain->textCursor().position(), cursorBefore);
}

// After SetFocus(null), as the handlers leave it, keys reach the window itself.
void WindowTest::keysWorkWithNoFocusedControl() {
    WindowFixture f;
    QVERIFY(f.Activate());
    SetFocus(f.w->GameScore->HWindow);
    QTRY_COMPARE(QApplication::focusWidget(), f.w->GameScore->HWindow);
    SetFocus(f.w->SavedFocus);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.Frame();
    QVERIFY(!f.w->HWindow->isAncestorOf(target));
    RouteLog routed(f.w);
    QTest::keyClick(target, Qt::Key_Down);
    QTest::keyClick(target, 't');
    QCOMPARE(routed.Lines(), (QStringList{"Command 105 HandleDownKeyMsg", "Command 112 HandleTopKeyMsg"}));
}

void WindowTest::commandsAndChildrenAreSeparate() {
    WindowFixture f;
    QVERIFY(f.Activate());
    RouteLog routed(f.w);
    QTest::mouseClick(static_cast<QPushButton*>(f.w->ReverseButton->HWindow), Qt::LeftButton);
    QTest::keyClick(f.w->GameScore->HWindow, Qt::Key_Right);
    QTest::mouseClick(static_cast<QPushButton*>(f.w->NextGameButton->HWindow), Qt::LeftButton);
    QTest::keyClick(f.w->GameScore->HWindow, Qt::Key_Return);
    QCOMPARE(routed.Lines(), (QStringList{"Child 107 HandleReverseMsg", "Command 107 HandleRightKeyMsg",
                                          "Child 108 HandleNextGameMsg", "Command 108 HandleEnterKeyMsg"}));
}

void WindowTest::barsReportToTheirHandlers() {
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    struct BarCase {
        TScrollBar* bar;
        const char* routed;
    };
    for (const BarCase& c :
         {BarCase{f.w->MoveBar, "Child 100 HandleMoveBarMsg"}, BarCase{f.w->GameBar, "Child 102 HandleGameBarMsg"}}) {
        RouteLog routed(f.w);
        auto* bar = static_cast<QScrollBar*>(c.bar->HWindow);
        int before = c.bar->GetPosition();
        QTest::mouseClick(bar, Qt::LeftButton, {}, SubControl(bar, QStyle::SC_ScrollBarAddLine).center());
        QCOMPARE(c.bar->GetPosition(), before + 1);
        QCOMPARE(routed.Lines(), QStringList{c.routed});
    }
}

void WindowTest::timerReachesWMTimer() {
    WindowFixture f;
    RouteLog routed(f.w);
    QCOMPARE(SetTimer(f.w->HWindow, 1, 5), 1u);
    QTRY_VERIFY(!routed.Messages().empty());
    QVERIFY(KillTimer(f.w->HWindow, 1));
    QCOMPARE(routed.Lines().front(), QString("Message %1 WMTimer").arg(WM_TIMER));
}

void WindowTest::exitEndsTheMessageLoop() {
    WindowFixture f;
    RouteLog routed(f.w);
    QAction* exitAction = f.MenuItem("E&xit");
    QVERIFY(exitAction);
    QTimer::singleShot(0, exitAction, &QAction::trigger);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(routed.Lines().back(), QString("Command 101 CMQuit"));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
