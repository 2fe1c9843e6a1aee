// The main window as the user meets it: the controls' places on screens
// of every shape and after a resize, the layout values, the menu, the keys
// whichever control has the focus, and the two number spaces of the
// message table.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <vector>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"
#include "version.h"

namespace {

// Plain numbers for the tables below: left, top, width and height, not a right or bottom edge.
// {582, 40, 100, 192} therefore covers x 582 to 681 and y 40 to 231.
struct Rect {
    int x, y, w, h;
};

// Qt gives a child's geometry relative to its parent, so for a control that sits directly in the
// client area these are client coordinates, comparable with the tables. controlRectangles checks
// that parentage.
QRect Geometry(TControl* c) { return c->HWindow->geometry(); }

// The nine controls in the order of their ids, 100 to 108.
std::vector<TControl*> Controls(TZelWindow* w) {
    // The order is relied on throughout: element i has id 100 + i, and the tables list their
    // rectangles in the same order. A control moved here would be compared with another one's
    // rectangle.
    return {w->MoveBar,    w->MoveLabel,  w->GameBar,       w->GameLabel,     w->GameScore,
            w->ScoreLabel, w->HeaderText, w->ReverseButton, w->NextGameButton};
}

// The board with its coordinates: file letters above it, rank digits and
// the mark of whose move it is to its right.
QRect BoardWithCoordinates() {
    // The digit is measured in the application's font, so the reserved strip follows the machine's
    // font and is not a fixed number.
    const int digit = QFontMetrics(QGuiApplication::font()).horizontalAdvance('8');
    const RECT mark = TurnMarkArea(true);
    // The rectangle starts 22 pixels above the board for the letters and runs 10 past its right
    // edge, plus the wider of digit and mark. At the design size that is x 20, y 18, a width of
    // 394 plus that wider one, and a height of 406. It reads the current layout values, so the
    // layout must have been adapted before this is called.
    return QRect(BoardCorner_x, BoardCorner_y - 22, BoardSide + 10 + std::max(digit, int(mark.right - mark.left)),
                 BoardSide + 22);
}

// Every control (ids 100 on) inside the client area, none over another,
// and none over the board; the names of the pairs that fail.
QStringList Overlaps(const QList<QRect>& controls, const QRect& client) {
    // Returning names instead of a bool lets QCOMPARE against an empty list print which controls
    // collided.
    QStringList out;
    const QRect board = BoardWithCoordinates();
    // The inner loop starts at i + 1, so a pair is tested once and no control is tested against
    // itself; nine controls make 36 pairs.
    for (int i = 0; i < controls.size(); ++i) {
        const QRect& r = controls[i];
        // Touching the client's edge from inside is still inside; one pixel beyond it is reported.
        if (!client.contains(r)) out << QString("%1 outside").arg(100 + i);
        // Rectangles intersect only if they share a pixel, so direct neighbours pass: the move
        // label of the design, y 14 and 26 high, ends at row 39 and its bar starts at row 40.
        if (r.intersects(board)) out << QString("%1 on the board").arg(100 + i);
        for (int j = i + 1; j < controls.size(); ++j)
            if (r.intersects(controls[j])) out << QString("%1 on %2").arg(100 + i).arg(100 + j);
    }
    return out;
}

// The check for a live window: it takes the rectangles the widgets really have and the present
// client area. wideLayout has no window and calls Overlaps with computed rectangles instead.
QStringList Collisions(TZelWindow* w) {
    QList<QRect> rects;
    for (TControl* c : Controls(w)) rects << Geometry(c);
    return Overlaps(rects, w->HWindow->rect());
}

QList<QRect> Rects(std::initializer_list<Rect> rs) {
    QList<QRect> out;
    for (const Rect& r : rs) out.append(QRect(r.x, r.y, r.w, r.h));
    return out;
}

// The window and controls ids 100..108 on a screen, and the layout values.
struct ScreenLayout {
    // sw and sh are the lookup key; square and stretched are the expected SquareSide and
    // StretchedBitmapSide in pixels. rects has ten entries: the window itself at index 0, then the
    // controls, so control i is at i + 1.
    int sw, sh, square, stretched;
    QList<QRect> rects;
};

// The design itself, on a 1024 x 768 screen.
const QList<QRect> kDesign = Rects({{1, 1, 970, 760},
                                    {582, 40, 100, 192},
                                    {597, 14, 350, 26},
                                    {452, 40, 100, 192},
                                    {467, 14, 120, 26},
                                    {20, 479, 925, 200},
                                    {20, 453, 220, 22},
                                    {452, 262, 350, 200},
                                    {712, 40, 150, 24},
                                    {712, 208, 150, 24}});

// kDesign must stay defined above this table, which copies it while static objects are initialised
// in order of definition. Positions are the design's, scaled and cut to whole pixels: at 800 x
// 600, x 582 becomes 582 * 800 / 1024 = 454. The bars there are 115 high, half the board of 8 * 37
// pixels (148) scaled by 600 / 768.
const ScreenLayout kLayouts[] = {
    {1024, 768, 48, 32, kDesign},
    {800, 600, 37, 33,
     Rects({{1, 1, 757, 593},
            {454, 31, 78, 115},
            {466, 10, 273, 20},
            {353, 31, 78, 115},
            {364, 10, 93, 20},
            {15, 374, 722, 156},
            {15, 353, 171, 17},
            {353, 170, 273, 156},
            {556, 31, 117, 18},
            {556, 128, 117, 18}})},
    {640, 480, 30, 26,
     Rects({{1, 1, 606, 475},
            {363, 25, 62, 75},
            {373, 8, 218, 16},
            {282, 25, 62, 75},
            {291, 8, 75, 16},
            {12, 299, 578, 125},
            {12, 283, 137, 13},
            {282, 118, 218, 125},
            {445, 25, 93, 15},
            {445, 85, 93, 15}})},
    // Wider than 4:3: the 4:3 screen of the same height, 1024 x 768 here.
    {1366, 768, 48, 32, kDesign},
    // Effective width 1440; past the design board the bars stay 192 high
    // in design pixels, so the header ends above the edit control.
    {1920, 1080, 67, 45,
     Rects({{1, 1, 1364, 1068},
            {818, 56, 140, 270},
            {839, 19, 492, 36},
            {635, 56, 140, 270},
            {656, 19, 168, 36},
            {28, 673, 1300, 281},
            {28, 637, 309, 30},
            {635, 368, 492, 281},
            {1001, 56, 210, 33},
            {1001, 292, 210, 33}})},
    {2560, 1440, 90, 60,
     Rects({{1, 1, 1818, 1425},
            {1091, 75, 187, 360},
            {1119, 26, 656, 48},
            {847, 75, 187, 360},
            {875, 26, 225, 48},
            {37, 898, 1734, 375},
            {37, 849, 412, 41},
            {847, 491, 656, 375},
            {1335, 75, 281, 45},
            {1335, 390, 281, 45}})},
    // 5:4, taller than 4:3: scaled by its width. Twice-scaled bars of
    // half the board (240) would put the header down to y 679, over the
    // edit control at 638; capped at 192 they end it at 615.
    {1280, 1024, 60, 40,
     Rects({{1, 1, 1212, 1013},
            {727, 53, 125, 256},
            {746, 18, 437, 34},
            {565, 53, 125, 256},
            {583, 18, 150, 34},
            {25, 638, 1156, 266},
            {25, 604, 275, 29},
            {565, 349, 437, 266},
            {890, 53, 187, 32},
            {890, 277, 187, 32}})},
    // 16:10: effective width 1066.
    {1280, 800, 49, 33,
     Rects({{1, 1, 1009, 791},
            {605, 41, 104, 200},
            {621, 14, 364, 27},
            {470, 41, 104, 200},
            {486, 14, 124, 27},
            {20, 498, 962, 208},
            {20, 471, 229, 22},
            {470, 272, 364, 208},
            {741, 41, 156, 25},
            {741, 216, 156, 25}})},
};

// The wide layout, by client area: the board with its coordinates as high
// as the client less the margins above (40) and below (20), the design's
// controls right of it, scaled by the client's height, and the move label,
// the header and the game text as wide as what is left less the margin.
struct WideCase {
    // cw and ch are the client area, not the window or the screen. No window rectangle is listed
    // here, so the index is the id less 100, without the + 1 that ScreenLayout needs.
    int cw, ch, square, stretched;
    QList<QRect> rects;  // ids 100..108
};

// The first four squares follow from the height: (768 - 60) / 8 gives 88, (1080 - 60) / 8 gives
// 127. The texts end 20 pixels short of the client's right edge: at 1366 the header starts at 772
// and is 574 wide, ending at 1346.
const WideCase kWideLayouts[] = {
    {1366, 768, 88, 58,
     Rects({{902, 40, 100, 192},
            {917, 14, 429, 26},
            {772, 40, 100, 192},
            {787, 14, 120, 26},
            {772, 498, 574, 250},
            {772, 472, 220, 22},
            {772, 262, 574, 200},
            {1032, 40, 150, 24},
            {1032, 208, 150, 24}})},
    {1920, 1080, 127, 84,
     Rects({{1285, 56, 140, 270},
            {1306, 19, 594, 36},
            {1103, 56, 140, 270},
            {1124, 19, 168, 36},
            {1103, 700, 797, 360},
            {1103, 663, 309, 30},
            {1103, 368, 797, 281},
            {1468, 56, 210, 33},
            {1468, 292, 210, 33}})},
    {2560, 1440, 172, 114,
     Rects({{1729, 75, 187, 360},
            {1757, 26, 783, 48},
            {1486, 75, 187, 360},
            {1514, 26, 225, 48},
            {1486, 933, 1054, 487},
            {1486, 885, 412, 41},
            {1486, 491, 1054, 375},
            {1973, 75, 281, 45},
            {1973, 390, 281, 45}})},
    // As high as 2560 x 1440: the same board and controls, the text wider.
    {3440, 1440, 172, 114,
     Rects({{1729, 75, 187, 360},
            {1757, 26, 1663, 48},
            {1486, 75, 187, 360},
            {1514, 26, 225, 48},
            {1486, 933, 1934, 487},
            {1486, 885, 412, 41},
            {1486, 491, 1934, 375},
            {1973, 75, 281, 45},
            {1973, 390, 281, 45}})},
    // Just wider than 4:3: the controls need the width, so the board is
    // smaller than the height allows, yet larger than 4:3's.
    {1100, 800, 72, 48,
     Rects({{781, 41, 104, 200},
            {797, 14, 283, 27},
            {646, 41, 104, 200},
            {661, 14, 125, 27},
            {646, 518, 434, 262},
            {646, 491, 229, 22},
            {646, 272, 434, 208},
            {916, 41, 156, 25},
            {916, 216, 156, 25}})},
};

// Eighteen tags, as a chess.com game has them, some long.
const char kEighteenTags[] =
    "[Event \"Live Chess\"]\n[Site \"Chess.com\"]\n[Date \"2024.03.09\"]\n[Round \"-\"]\n"
    "[White \"NightOwlOpenings\"]\n[Black \"QuietRookLift\"]\n[Result \"0-1\"]\n"
    "[CurrentPosition \"6k1/5ppp/8/8/8/8/r4PPP/6K1 w - - 0 31\"]\n[Timezone \"UTC\"]\n[ECO \"B01\"]\n"
    "[ECOUrl \"https://www.chess.com/openings/Scandinavian-Defense-Mieses-Kotrc-Variation\"]\n"
    "[UTCDate \"2024.03.09\"]\n[UTCTime \"21:04:17\"]\n[WhiteElo \"1432\"]\n[BlackElo \"1458\"]\n"
    "[TimeControl \"600\"]\n[Termination \"QuietRookLift won by resignation\"]\n"
    "[Link \"https://www.chess.com/game/live/104857601234\"]\n\n"
    "1. e4 d5 2. exd5 Qxd5 0-1\n";

// Finds the row by an exact match of both numbers; nothing is interpolated. A size without a row
// is a mistake in the test itself, so qFatal ends the whole run instead of comparing with a wrong
// layout. The reference points into the static table and stays valid.
const ScreenLayout& LayoutOf(int sw, int sh) {
    for (const ScreenLayout& l : kLayouts)
        if (l.sw == sw && l.sh == sh) return l;
    qFatal("no layout for %dx%d", sw, sh);
}

// The window's controls and layout values against a screen's table; the
// window's own size is not compared, as after a resize it is the user's.
void CompareLayout(TZelWindow* w, const ScreenLayout& l) {
    // QCOMPARE returns from the function it stands in, so a mismatch here marks the test as failed
    // but the caller goes on after the call. The casts give both sides the same type, as QCOMPARE
    // requires.
    QCOMPARE(int(SquareSide), l.square);
    QCOMPARE(int(StretchedBitmapSide), l.stretched);
    const std::vector<TControl*> cs = Controls(w);
    // The + 1 steps over the window's own rectangle at index 0.
    for (size_t i = 0; i < cs.size(); ++i) QCOMPARE(Geometry(cs[i]), l.rects[int(i) + 1]);
    QCOMPARE(Collisions(w), QStringList());
}

}  // namespace

// QtTest runs the private slots in the order declared, and a slot ending in _data fills the rows
// for the one it is named after. SquareSide, BoardSide and the other layout values live outside
// the window object, so they carry over from one test to the next; a test must therefore set up
// its own window or layout before reading them.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest knows this name and calls it before the other slots; if it fails, none of them run.
    // That makes it the one place where the untouched starting values can be seen.
    void initTestCase();
    void initDimentions_data();
    void initDimentions();
    void controlRectangles_data();
    void controlRectangles();
    void resizeLaysOutAgain();
    void wideLayout_data();
    void wideLayout();
    void resizeMovesBetweenLayouts();
    void headerScrollsToEveryTag_data();
    void headerScrollsToEveryTag();
    void startsInNoFileState();
    void loadsPieceImages();
    void menuItemsReachTheirHandlers_data();
    void menuItemsReachTheirHandlers();
    void accessKeysDifferWithinAMenu();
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
    // BoardSide has to be eight times this, 8 * 48 = 384, as initDimentions also demands of the
    // adapted values.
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
    // Zero until a layout has been adapted; after that the piece images have a real side, 32 at
    // the design size.
    QCOMPARE(StretchedBitmapSide, short(0));
}

// The rows give the screen's size and the two values to be derived from it. Both sides of the
// borders between the cases are covered, since whole-number division makes them easy to shift by
// one.
void WindowTest::initDimentions_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("square");
    QTest::addColumn<int>("stretched");
    // 4:3 and taller screens scale by their width.
    QTest::newRow("1024x768") << 1024 << 768 << 48 << 32;
    // One pixel narrower than the design: 48 * 1023 / 1024 is cut to 47. The image side then jumps
    // from 32 to 42, so the smaller square carries the larger image; this row and the one before
    // pin the two sides of that step.
    QTest::newRow("1023x768") << 1023 << 768 << 47 << 42;
    // 48 * 800 / 1024 = 37.5, cut to 37 and not rounded up.
    QTest::newRow("800x600") << 800 << 600 << 37 << 33;
    QTest::newRow("640x480") << 640 << 480 << 30 << 26;
    QTest::newRow("1280x1024") << 1280 << 1024 << 60 << 40;
    // An upright screen scales by its width as well: 48 * 768 / 1024 = 36. By height the board
    // would be too wide for it.
    QTest::newRow("768x1024") << 768 << 1024 << 36 << 32;
    // Wider ones by height x 1024 / 768: 1024, 1440, 1920, 1066.
    QTest::newRow("1366x768") << 1366 << 768 << 48 << 32;
    // The effective width is 1080 * 1024 / 768 = 1440, and 48 * 1440 / 1024 = 67.5 is cut to 67.
    QTest::newRow("1920x1080") << 1920 << 1080 << 67 << 45;
    QTest::newRow("2560x1440") << 2560 << 1440 << 90 << 60;
    QTest::newRow("1280x800") << 1280 << 800 << 49 << 33;
    // The wide counterpart of 1023x768: height 767 gives an effective width of 1022, just below
    // the design, so the square is 47 and the image 42 again.
    QTest::newRow("1365x767") << 1365 << 767 << 47 << 42;
}

void WindowTest::initDimentions() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, square);
    QFETCH(int, stretched);
    // No fixture is used: the row's size is handed straight to InitDimentions, and only the shared
    // layout values are looked at afterwards.
    TZelWindow w(nullptr, "Kavrin " KAVRIN_VERSION);
    w.InitDimentions(width, height);
    QCOMPARE(int(SquareSide), square);
    // The board is built from the already cut square, not scaled by itself. At 800 x 600 it is 8 *
    // 37 = 296, where scaling 384 directly would give 300 and leave the cells short of its edge.
    QCOMPARE(int(BoardSide), 8 * square);
    QCOMPARE(int(StretchedBitmapSide), stretched);
    // An image is centred in its cell by half the difference of the two sides, so it must never be
    // the larger one.
    QVERIFY(SquareSide >= StretchedBitmapSide);
    // The controls' values stay in design pixels after adapting; scaling is applied when
    // rectangles are made. At 800 x 600 the first bar stands at x 353 while FirstBar_x is still
    // 452. Scaling the stored value too would shrink the controls again with each new layout.
    QCOMPARE(FirstBar_x, short(452));
    QCOMPARE(TextWindow_y, short(479));
    // The board's corner does not scale at all; just the square size changes.
    QCOMPARE(BoardCorner_x, short(20));
    QCOMPARE(BoardCorner_y, short(40));
    POINT p{0, 0};
    // Corner 8,8 is one past the last column and row, that is the board's bottom right. At 800 x
    // 600 it is 20 + 296 = 316 and 40 + 296 = 336.
    CornerLocation(8, 8, &p);
    QCOMPARE(p.x, 20 + 8 * square);
    QCOMPARE(p.y, 40 + 8 * square);
    // At the design size the corner is also compared with plain numbers, so an error shared by the
    // formula above and the code would still show.
    if (width == 1024 && height == 768) {
        QCOMPARE(p.x, 404);
        QCOMPARE(p.y, 424);
    }
}

void WindowTest::controlRectangles_data() {
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    // A row carries just the screen's size, which also names it; the test fetches the full
    // expectations through LayoutOf. A screen added to kLayouts is tested without any change here.
    for (const ScreenLayout& l : kLayouts)
        QTest::newRow(qPrintable(QString("%1x%2").arg(l.sw).arg(l.sh))) << l.sw << l.sh;
}

void WindowTest::controlRectangles() {
    QFETCH(int, sw);
    QFETCH(int, sh);
    const ScreenLayout& l = LayoutOf(sw, sh);
    WindowFixture f(sw, sh);
    TZelWindow* w = f.w;
    // Makes sure the window took the fixture's screen and not the real one, on which the rest
    // would depend.
    QCOMPARE(w->ScreenWidth, sw);
    QCOMPARE(w->ScreenHeight, sh);
    QCOMPARE(QRect(w->Attr.X, w->Attr.Y, w->Attr.W, w->Attr.H), l.rects[0]);
    // Attr is what the window asks for and the frame what it got. Only the frame's size is
    // compared, not where it was placed.
    QCOMPARE(f.Frame()->size(), l.rects[0].size());
    const std::vector<TControl*> cs = Controls(w);
    for (size_t i = 0; i < cs.size(); ++i) {
        // Confirms the order of Controls before the rectangles are compared by index.
        QCOMPARE(cs[i]->GetId(), 100 + int(i));
        QCOMPARE(cs[i]->HWindow->parentWidget(), w->HWindow);
    }
    // Compared before the wait for exposure and once more after it, so a layout disturbed by
    // showing the window can be told from one built wrong.
    CompareLayout(w, l);
    // Shown, the window keeps the layout it was built with.
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    CompareLayout(w, l);
}

// The window laid out again from its new size, as a user drags its corner
// or maximises it: each screen's own window size gives that screen's
// layout, and below the smallest one the 640 x 480 layout stays.
void WindowTest::resizeLaysOutAgain() {
    // Starts at the design size, the same size the last step returns to.
    WindowFixture f(1024, 768);
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    struct Step {
        QSize size;
        int sw, sh;
    };
    // The sizes are the window sizes from kLayouts, not the screens': 1364 x 1068 is the first
    // window on 1920 x 1080. They jump between large and small on purpose. If a layout were scaled
    // from the previous one instead of from the design, the rounding would add up and the later
    // steps would miss their tables.
    const Step steps[] = {
        {{1364, 1068}, 1920, 1080}, {{606, 475}, 640, 480}, {{1818, 1425}, 2560, 1440},
        {{300, 200}, 640, 480},     {{757, 593}, 800, 600}, {{970, 760}, 1024, 768},
    };
    for (const Step& s : steps) {
        f.Frame()->resize(s.size);
        // The window system may apply a resize later, so the size is waited for before the layout
        // is read.
        QTRY_COMPARE(f.Frame()->size(), s.size);
        const ScreenLayout& l = LayoutOf(s.sw, s.sh);
        // These checks repeat CompareLayout without its collision test, which cannot hold for the
        // 300 x 200 step, where the controls reach outside the client area.
        QCOMPARE(int(SquareSide), l.square);
        const std::vector<TControl*> cs = Controls(f.w);
        for (size_t i = 0; i < cs.size(); ++i) QCOMPARE(Geometry(cs[i]), l.rects[int(i) + 1]);
        // Below the smallest layout the window is cut, so there is no
        // more to see.
        if (s.size.width() < l.rects[0].width()) continue;
        QCOMPARE(Collisions(f.w), QStringList());
        // The board as painted now: its cells end where the new square
        // says, and the initial position's rook of a1 fills the stretched
        // image's square of its cell.
        const QImage shot = f.w->HWindow->grab().toImage();
        POINT corner;  // bottom right of the empty light cell h5
        // Corner 8,4 lies on the board's right edge, below the fourth row. With a square of 67 it
        // is x 20 + 536 = 556, y 40 + 268 = 308.
        CornerLocation(8, 4, &corner);
        // Three pixels inside the corner is still the light cell, and three to the right is
        // already the window's white. Together they place the painted edge to within a few pixels,
        // so a board still painted at the old size fails. The three pixels keep the samples off
        // any line along the edge.
        QCOMPARE(QColor(shot.pixel(corner.x - 3, corner.y - 3)), QColor(192, 192, 192));
        QCOMPARE(QColor(shot.pixel(corner.x + 3, corner.y - 3)), QColor(Qt::white));
        POINT a1;
        CornerLocation(0, 7, &a1);
        // Starts as a null rectangle, which the union ignores, so it grows into the box around the
        // pixels that differ from the dark cell's grey.
        QRect piece;
        // The scan leaves out the cell's first row and column, so that a border drawn there is not
        // taken for part of the piece.
        for (int y = a1.y + 1; y < a1.y + SquareSide; ++y)
            for (int x = a1.x + 1; x < a1.x + SquareSide; ++x)
                if (QColor(shot.pixel(x, y)) != QColor(128, 128, 128)) piece |= QRect(x, y, 1, 1);
        // With a square of 67 and an image of 45 the inset is 22 / 2 = 11. Cell a1 starts at 20,
        // 40 + 7 * 67 = 509, so the rook has to lie within 45 x 45 pixels from 31, 520.
        const int inset = (SquareSide - StretchedBitmapSide) / 2;
        const QRect square(a1.x + inset, a1.y + inset, StretchedBitmapSide, StretchedBitmapSide);
        // A piece painted at an old place or size sticks out of the square; with no piece at all
        // the box stays null, and a null rectangle is not contained either.
        QVERIFY2(square.contains(piece), qPrintable(QString("%1,%2 %3x%4 in %5,%6 %7")
                                                        .arg(piece.x())
                                                        .arg(piece.y())
                                                        .arg(piece.width())
                                                        .arg(piece.height())
                                                        .arg(square.x())
                                                        .arg(square.y())
                                                        .arg(square.width())));
        // Being inside is not enough, as a piece left too small would pass. For an image of 45 the
        // height must exceed 33, which an unstretched 32-pixel image cannot reach.
        QVERIFY2(piece.height() > StretchedBitmapSide * 3 / 4, qPrintable(QString::number(piece.height())));
    }
}

void WindowTest::wideLayout_data() {
    QTest::addColumn<int>("index");
    // The row holds an index into kWideLayouts, since the struct itself is not a type QtTest can
    // store in a column without being registered.
    for (int i = 0; i < int(std::size(kWideLayouts)); ++i)
        QTest::newRow(qPrintable(QString("%1x%2").arg(kWideLayouts[i].cw).arg(kWideLayouts[i].ch))) << i;
}

void WindowTest::wideLayout() {
    QFETCH(int, index);
    const WideCase& c = kWideLayouts[index];
    // A row has to count as wide before its wide layout means anything. The narrowest, 1100 x 800,
    // passes narrowly by client area: 3 * 1100 = 3300 against 4 * 800 = 3200.
    QVERIFY(IsWide(c.cw, c.ch + 20, c.cw, c.ch));
    // Sets the shared layout values with no window involved. It has to come before Overlaps, which
    // takes the board's rectangle from those values.
    AdaptWideLayout(c.cw, c.ch);
    QCOMPARE(int(SquareSide), c.square);
    QCOMPARE(int(BoardSide), 8 * c.square);
    QCOMPARE(int(StretchedBitmapSide), c.stretched);
    QCOMPARE(BoardCorner_x, short(20));
    QCOMPARE(BoardCorner_y, short(40));
    const WindowLayout l = WideLayoutFor(c.cw, c.ch);
    QList<QRect> rects;
    for (const Place& p : l.controls) rects << QRect(p.x, p.y, p.w, p.h);
    // Comparing whole lists checks the number of controls and their order along with the
    // rectangles.
    QCOMPARE(rects, c.rects);
    QCOMPARE(Overlaps(rects, QRect(0, 0, c.cw, c.ch)), QStringList());
    // The screens of 16:9 and wider: the board fills the height.
    if (c.cw * 9 >= c.ch * 16) QVERIFY(BoardSide >= (c.ch - 60) * 9 / 10);
    // A floor kept apart from the table: on a full HD client the square must be far larger than
    // the 67 of the 4:3 layout, even if the table's 127 is changed one day.
    if (c.cw == 1920) QVERIFY(SquareSide >= 110);
}

// Resized past 4:3 the window takes the wide layout of its client area,
// and back to the proportions of a screen's first window, that screen's
// layout; a window below the smallest layout is cut, however wide.
void WindowTest::resizeMovesBetweenLayouts() {
    // The window starts in the 4:3 layout, as 1364 x 1068, so the first step already crosses into
    // the wide one.
    WindowFixture f(1920, 1080);
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    // Wide, 4:3, wide, cut, 4:3. The 1364 x 1068 window comes twice, after a wide layout and after
    // a cut one, to show that nothing of the earlier layout remains.
    const QSize steps[] = {{1920, 1080}, {1364, 1068}, {2560, 1000}, {600, 300}, {1364, 1068}};
    for (const QSize& size : steps) {
        f.Frame()->resize(size);
        QTRY_COMPARE(f.Frame()->size(), size);
        const QRect client = f.w->HWindow->rect();
        // The shape is judged by the client area, which the menu bar makes lower than the window,
        // but the lower limit by the window's width: 606 is the 640 x 480 layout's. 600 x 300 is
        // wide in shape, yet counts as cut.
        const bool wide = client.width() * 3 > client.height() * 4 && size.width() >= 606;
        QList<QRect> rects;
        for (TControl* c : Controls(f.w)) rects << Geometry(c);
        if (wide) {
            // The client's height depends on the menu bar and so on the machine, which rules out
            // fixed numbers here. wideLayout holds WideLayoutFor to its table, and this test holds
            // the window to WideLayoutFor.
            const WindowLayout l = WideLayoutFor(client.width(), client.height());
            for (int i = 0; i < 9; ++i)
                QCOMPARE(rects[i], QRect(l.controls[i].x, l.controls[i].y, l.controls[i].w, l.controls[i].h));
            QCOMPARE(Collisions(f.w), QStringList());
            // Dividing and multiplying by 8 cuts the height to whole squares: a client 1058 high
            // leaves 998, hence squares of 124 and a board of 992. It holds for the steps used
            // because they are wide enough for height to be the limit.
            QCOMPARE(int(BoardSide), (client.height() - 60) / 8 * 8);
        } else {
            // Two layouts remain for the steps that are not wide: the smallest one for the cut
            // window, and the one of 1920 x 1080 for its own first window.
            const ScreenLayout& l = LayoutOf(size.width() < 606 ? 640 : 1920, size.width() < 606 ? 480 : 1080);
            QCOMPARE(int(SquareSide), l.square);
            // mid(1) drops the window's rectangle, which the list of controls does not have.
            QCOMPARE(rects, l.rects.mid(1));
        }
    }
}

void WindowTest::headerScrollsToEveryTag_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("first window") << false;
    QTest::newRow("maximised") << true;
}

// On a 1366 x 768 screen the eighteen tags do not fit in the header, in
// the window's first layout or maximised in the wide one; a scroll bar
// reaches the last of them.
void WindowTest::headerScrollsToEveryTag() {
    QFETCH(bool, maximised);
    FileFixture f(1366, 768);
    QVERIFY(f.Open(kEighteenTags));
    // Maximising is played by a resize to the full screen size, without relying on a window
    // manager to do it.
    if (maximised) f.Frame()->resize(1366, 768);
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    // Waits for the layout the row is about. The first window on this screen is 970 x 760 and must
    // not be wide, the resized one must.
    QTRY_COMPARE(f.w->Wide, maximised);
    // The header is a scroll area with a label in it. The casts give null for another kind of
    // widget, and the checks after them stop the test before it is used.
    auto* area = qobject_cast<QScrollArea*>(f.w->HeaderText->HWindow);
    QVERIFY(area);
    auto* label = qobject_cast<QLabel*>(area->widget());
    QVERIFY(label);
    // Eighteen lines have seventeen breaks between them once the trailing ones are trimmed.
    QCOMPARE(label->text().trimmed().count(u'\n'), 17);
    // The last tag must be there to its closing quote, and is shown without its square brackets.
    QVERIFY(label->text().trimmed().endsWith("Link \"https://www.chess.com/game/live/104857601234\""));
    QScrollBar* bar = area->verticalScrollBar();
    // The range is set when the area is laid out, which can come after the window is exposed,
    // hence the wait.
    QTRY_VERIFY(bar->maximum() > 0);
    QVERIFY(bar->isVisible());
    // Laid out whole, and the bar runs to its last line.
    QTRY_COMPARE(label->height(), label->heightForWidth(label->width()));
    // At its maximum the bar has moved the label up by what does not fit: a label 300 high in a
    // viewport of 200 would give 100. Less would hide the end, more would scroll past it.
    QCOMPARE(bar->maximum(), label->height() - area->viewport()->height());
    QCOMPARE(bar->value(), 0);
    // The next game's header shows from its top again.
    bar->setValue(bar->maximum());
    // Calls the game bar's handler directly. The bar was put at its end just before, so a position
    // of 0 can come only from the handler.
    f.w->HandleGameBarMsg();
    QCOMPARE(bar->value(), 0);
}

void WindowTest::startsInNoFileState() {
    WindowFixture f;
    TZelWindow* w = f.w;
    QCOMPARE(f.Frame()->windowTitle(), QString("Kavrin " KAVRIN_VERSION));
    QCOMPARE(f.Frame()->objectName(), QString("TZelWindow"));
    QVERIFY(!f.Frame()->windowIcon().isNull());
    // The three leading blanks are part of the expected text.
    QCOMPARE(w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(w->GameLabel->GetText(), std::string("Game 1"));
    QCOMPARE(w->ScoreLabel->GetText(), std::string("Game Score"));
    QCOMPARE(w->HeaderText->GetText(), std::string("No .pgn file selected.\nPlease select a game file."));
    QCOMPARE(static_cast<QPushButton*>(w->ReverseButton->HWindow)->text(), QString("Reverse"));
    QCOMPARE(static_cast<QPushButton*>(w->NextGameButton->HWindow)->text(), QString("Next Game"));
    // Only the beginning is compared, so the rest of the opening text can change without touching
    // this test.
    QVERIFY(QString::fromStdString(w->GameScore->GetText()).startsWith("Kavrin " KAVRIN_VERSION));
    QVERIFY(static_cast<QPlainTextEdit*>(w->GameScore->HWindow)->isReadOnly());
    for (TScrollBar* bar : {w->MoveBar, w->GameBar}) {
        // Neither number is a bound the bar should have, so a GetRange that leaves its arguments
        // alone cannot pass.
        int lo = -1, hi = -1;
        bar->GetRange(lo, hi);
        QCOMPARE(lo, 0);
        QCOMPARE(hi, 100);
        QCOMPARE(static_cast<QScrollBar*>(bar->HWindow)->orientation(), Qt::Vertical);
    }
    QCOMPARE(w->Reversed, short(0));
    // -1 stands for no move, as 0 could be mistaken for a position.
    QCOMPARE(w->LastMove, -1);
    QCOMPARE(w->KeepLastMove, 0);
    QCOMPARE(w->GameTextShown, short(0));
    QCOMPARE(w->StartTimer, short(1));
    // keysWorkWithNoFocusedControl depends on this: it passes SavedFocus to SetFocus to take the
    // focus from all controls.
    QVERIFY(w->SavedFocus == nullptr);
    // Until a file is opened this holds a pattern and not a path.
    QCOMPARE(w->FilePath, std::string("*.pgn"));
}

void WindowTest::loadsPieceImages() {
    {
        // The inner block ends the window's life before the check below it, which needs the images
        // gone.
        WindowFixture f;
        for (int p = 0; p < 6; ++p) {
            for (int v = 0; v < 3; ++v) {
                // The images keep their own 32 x 32 size whatever the screen; StretchedBitmapSide
                // applies when they are painted. The zeros make a call that fills in nothing fail.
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

// item is the menu text without its key column and serves to find the action; command and handler
// are what RouteLog must report for it.
void WindowTest::menuItemsReachTheirHandlers_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("handler");
    QTest::newRow("open") << "&Open..." << 102 << "CMOpen";
    QTest::newRow("reload") << "Re&load" << 160 << "CMReload";
    QTest::newRow("save as") << "Save &As..." << 113 << "CMSave";
    QTest::newRow("exit") << "E&xit" << 101 << "CMQuit";
    // Copy shares command 118 with Ctrl+C, so both ways end in the same handler.
    QTest::newRow("copy") << "&Copy" << 118 << "HandleCopyKeyMsg";
    QTest::newRow("copy position") << "Copy &Position" << 140 << "CMCopyPosition";
    QTest::newRow("copy game") << "Copy &Game" << 141 << "CMCopyGame";
    QTest::newRow("classic pieces") << "Classic Pieces" << 142 << "CMClassicPieces";
    QTest::newRow("help") << "&Help..." << 111 << "CMHelp";
    QTest::newRow("find errors") << "&Find Errors..." << 110 << "CMErrors";
    QTest::newRow("about") << "&About..." << 103 << "CMAbout";
    QTest::newRow("go to game") << "Go to &Game..." << 119 << "CMGoToGame";
    QTest::newRow("game list") << "Game &List..." << 161 << "CMGameList";
    QTest::newRow("find next") << "Find &Next" << 120 << "CMFindNext";
    QTest::newRow("find previous") << "Find &Previous" << 121 << "CMFindPrevious";
    QTest::newRow("next faulty game") << "Next &Faulty Game" << 122 << "CMNextFaultyGame";
    QTest::newRow("previous faulty game") << "Previous Faulty Game" << 123 << "CMPreviousFaultyGame";
    QTest::newRow("formatted game text") << "&Formatted Game Text" << 130 << "CMFormattedGameText";
    QTest::newRow("game text as written") << "Game Text as &Written" << 131 << "CMWrittenGameText";
}

void WindowTest::menuItemsReachTheirHandlers() {
    QFETCH(QString, item);
    QFETCH(int, command);
    QFETCH(QString, handler);
    WindowFixture f;
    QMenuBar* bar = f.Frame()->findChild<QMenuBar*>();
    QVERIFY(bar);
    // The whole menu bar is flattened into one list, each title followed by its items and "-" for
    // a separator, so a missing, added or moved entry shows up in one comparison.
    QStringList layout;
    for (QAction* top : bar->actions()) {
        layout << top->text();
        // Only one level is read: Open Recent appears by its title, and its submenu, whose entries
        // depend on the files used, is left out.
        for (QAction* a : top->menu()->actions()) layout << (a->isSeparator() ? QString("-") : a->text());
    }
    // Items name their keys after a tab, in the menu's key column.
    QCOMPARE(layout, (QStringList{"&File",
                                  "&Open...\tCtrl+O",
                                  "Open &Recent",
                                  "Re&load",
                                  "Save &As...\tCtrl+Shift+S",
                                  "-",
                                  "E&xit\tCtrl+Q",
                                  "&Edit",
                                  "&Copy\tCtrl+C",
                                  "Copy &Position\tCtrl+Shift+C",
                                  "Copy &Game",
                                  "&View",
                                  "&Formatted Game Text",
                                  "Game Text as &Written",
                                  "-",
                                  "Classic Pieces",
                                  "&Go",
                                  "Go to &Game...\tCtrl+G",
                                  "Game &List...\tCtrl+L",
                                  "Find &Next\tF3",
                                  "Find &Previous\tShift+F3",
                                  "-",
                                  "Next &Faulty Game\tF4",
                                  "Previous Faulty Game\tShift+F4",
                                  "&Help",
                                  "&Help...",
                                  "&Find Errors...",
                                  "&About..."}));
    // The handler may open a box; a script with no steps closes any that comes up.
    ModalScript closeAny;
    QAction* action = f.MenuItem(item);
    QVERIFY(action);
    // The log has to exist before the action is triggered to catch its command.
    RouteLog routed(f.w);
    action->trigger();
    // Checked first, because front() on an empty list is not allowed. Only the first line is then
    // compared, as the handler may set off further messages of its own.
    QVERIFY(!routed.Lines().isEmpty());
    QCOMPARE(routed.Lines().front(), QString("Command %1 %2").arg(command).arg(handler));
}

// An access key two items of one menu share takes two presses and Enter
// to reach the second; each must reach its item at once.
void WindowTest::accessKeysDifferWithinAMenu() {
    WindowFixture f;
    QMenuBar* bar = f.Frame()->findChild<QMenuBar*>();
    QVERIFY(bar);
    // The bar's own titles are the first group, since they compete for Alt keys in the same way as
    // the items of a menu.
    std::vector<QList<QAction*>> menus = {bar->actions()};
    // Submenus found on the way are appended and visited in turn. The index is needed because the
    // vector grows during the walk, which can invalidate its iterators.
    for (size_t m = 0; m < menus.size(); ++m) {
        // A new map for each menu: the same letter in two different menus is no conflict.
        QMap<QChar, QString> taken;
        for (QAction* a : menus[m]) {
            if (a->menu()) menus.push_back(a->menu()->actions());
            // The key column after the tab is not part of the label.
            const QString text = a->text().section('\t', 0, 0);
            const int amp = text.indexOf('&');
            // Separators and items such as "Classic Pieces" have no access key and cannot clash.
            if (amp < 0 || amp + 1 >= text.size()) continue;
            // Access keys ignore case. "Re&load" takes l and "Open &Recent" takes r, so the two
            // can share the File menu.
            const QChar key = text[amp + 1].toLower();
            QVERIFY2(!taken.contains(key), qPrintable(taken[key] + " and " + text + " share a key"));
            taken[key] = text;
        }
    }
}

// text is the character sent along with the key, which for Ctrl and a letter is a control
// character such as "\x03". Rows with command -1 are the near misses: the same keys with other
// modifiers, or letters with no command.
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
    // The main Return key and the keypad's Enter have different key codes in Qt, and the keypad
    // adds a modifier; both must give command 108.
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << "\r" << 108 << "HandleEnterKeyMsg";
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 108
                                  << "HandleEnterKeyMsg";
    // r and t work with or without Shift, so Caps Lock or a held Shift makes no difference to the
    // command.
    QTest::newRow("r") << int(Qt::Key_R) << 0 << "r" << 109 << "HandleReverseKeyMsg";
    QTest::newRow("R") << int(Qt::Key_R) << int(Qt::ShiftModifier) << "R" << 109 << "HandleReverseKeyMsg";
    QTest::newRow("t") << int(Qt::Key_T) << 0 << "t" << 112 << "HandleTopKeyMsg";
    QTest::newRow("T") << int(Qt::Key_T) << int(Qt::ShiftModifier) << "T" << 112 << "HandleTopKeyMsg";
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << "" << 114 << "HandleHomeKeyMsg";
    QTest::newRow("end") << int(Qt::Key_End) << 0 << "" << 115 << "HandleEndKeyMsg";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << "" << 116 << "HandlePageUpKeyMsg";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << "" << 117 << "HandlePageDownKeyMsg";
    QTest::newRow("ctrl c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << 118 << "HandleCopyKeyMsg";
    QTest::newRow("ctrl g") << int(Qt::Key_G) << int(Qt::ControlModifier) << "\x07" << 119 << "CMGoToGame";
    QTest::newRow("f3") << int(Qt::Key_F3) << 0 << "" << 120 << "CMFindNext";
    QTest::newRow("shift f3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << "" << 121 << "CMFindPrevious";
    QTest::newRow("f4") << int(Qt::Key_F4) << 0 << "" << 122 << "CMNextFaultyGame";
    QTest::newRow("shift f4") << int(Qt::Key_F4) << int(Qt::ShiftModifier) << "" << 123 << "CMPreviousFaultyGame";
    QTest::newRow("ctrl l") << int(Qt::Key_L) << int(Qt::ControlModifier) << "\x0c" << 161 << "CMGameList";
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << 162 << "CMStopScan";
    QTest::newRow("g") << int(Qt::Key_G) << 0 << "g" << -1 << "";
    // F3 and F4 accept no modifier or Shift alone. With Ctrl or Alt they must stay free, Alt+F4
    // being the usual key for closing a window.
    QTest::newRow("ctrl f3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << "" << -1 << "";
    QTest::newRow("alt f4") << int(Qt::Key_F4) << int(Qt::AltModifier) << "" << -1 << "";
    QTest::newRow("ctrl shift f4") << int(Qt::Key_F4) << int(Qt::ControlModifier | Qt::ShiftModifier) << "" << -1 << "";
    QTest::newRow("c") << int(Qt::Key_C) << 0 << "c" << -1 << "";
    // The text is the same "\x03" as for Ctrl+C, so Shift alone separates this from command 118.
    QTest::newRow("ctrl shift c") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << "\x03" << 140
                                  << "CMCopyPosition";
    QTest::newRow("ctrl o") << int(Qt::Key_O) << int(Qt::ControlModifier) << "\x0f" << 102 << "CMOpen";
    QTest::newRow("ctrl shift s") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << "\x13" << 113
                                  << "CMSave";
    QTest::newRow("ctrl q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "\x11" << 101 << "CMQuit";
    // Without Shift this is not Save As, although the character sent is the same; Ctrl+Shift+O
    // below is the opposite case, where Shift takes the command away.
    QTest::newRow("ctrl s") << int(Qt::Key_S) << int(Qt::ControlModifier) << "\x13" << -1 << "";
    QTest::newRow("ctrl shift o") << int(Qt::Key_O) << int(Qt::ControlModifier | Qt::ShiftModifier) << "\x0f" << -1
                                  << "";
    // The arrows are commands only when pressed alone, which leaves Shift with an arrow to the
    // edit control.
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
    // Both are needed first: keys follow the focus, and a window that is not active has no focused
    // control.
    QVERIFY(f.Activate());
    QVERIFY(f.FocusEdit());
    // Open's dialog, should the key bring it up.
    ModalScript closeAny;
    QWidget* edit = f.w->GameScore->HWindow;
    auto* plain = static_cast<QPlainTextEdit*>(edit);
    // Kept to show later that the edit control did not act on the key itself, as it would for an
    // arrow, Home or Page Down.
    int cursorBefore = plain->textCursor().position();
    RouteLog routed(f.w);
    // sendKeyEvent is used because it takes the text explicitly, so the row decides the character
    // that comes with the key.
    QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    // For a near miss nothing at all may be routed. What the edit control then does with the key
    // is not examined.
    if (command < 0) {
        QCOMPARE(routed.Lines(), QStringList());
        return;
    }
    // The complete list is compared, so a key that ran its command twice would fail.
    QCOMPARE(routed.Lines(), QStringList{QString("Command %1 %2").arg(command).arg(handler)});
    // The key went to the window, not to the edit control.
    QCOMPARE(plain->textCursor().position(), cursorBefore);
}

// After SetFocus(null), as the handlers leave it, keys reach the window itself.
void WindowTest::keysWorkWithNoFocusedControl() {
    WindowFixture f;
    QVERIFY(f.Activate());
    // The edit control gets the focus first, so that losing it afterwards is a real change.
    SetFocus(f.w->GameScore->HWindow);
    QTRY_COMPARE(QApplication::focusWidget(), f.w->GameScore->HWindow);
    SetFocus(f.w->SavedFocus);
    // With no focused widget Qt sends keys to the window, so the frame stands in as the target.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.Frame();
    // Confirms that the keys below do not start from a control in the client area.
    QVERIFY(!f.w->HWindow->isAncestorOf(target));
    RouteLog routed(f.w);
    QTest::keyClick(target, Qt::Key_Down);
    QTest::keyClick(target, 't');
    QCOMPARE(routed.Lines(), (QStringList{"Command 105 HandleDownKeyMsg", "Command 112 HandleTopKeyMsg"}));
}

// Ids 107 and 108 exist twice, as the two buttons and as the commands of Right and Return. Clicks
// and keys alternate, so a lookup that mixed the two spaces would name the wrong handler at once.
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
    // Each bar gets a log of its own, so its list holds just what that bar sent.
    for (const BarCase& c :
         {BarCase{f.w->MoveBar, "Child 100 HandleMoveBarMsg"}, BarCase{f.w->GameBar, "Child 102 HandleGameBarMsg"}}) {
        RouteLog routed(f.w);
        auto* bar = static_cast<QScrollBar*>(c.bar->HWindow);
        int before = c.bar->GetPosition();
        // The click goes to the middle of the arrow at the bar's end, found through SubControl
        // rather than by a fixed offset, since its place depends on the widget style.
        QTest::mouseClick(bar, Qt::LeftButton, {}, SubControl(bar, QStyle::SC_ScrollBarAddLine).center());
        // One click on the arrow is one line step. With the range 0 to 100 of the empty window
        // there is room for it.
        QCOMPARE(c.bar->GetPosition(), before + 1);
        QCOMPARE(routed.Lines(), QStringList{c.routed});
    }
}

void WindowTest::timerReachesWMTimer() {
    WindowFixture f;
    RouteLog routed(f.w);
    // SetTimer gives back the id it was asked for; 5 milliseconds keeps the wait short.
    QCOMPARE(SetTimer(f.w->HWindow, 1, 5), 1u);
    // The wait runs the event loop, without which no timer message could arrive.
    QTRY_VERIFY(!routed.Messages().empty());
    // Stopped before the log is read; KillTimer must also report that it found the timer.
    QVERIFY(KillTimer(f.w->HWindow, 1));
    QCOMPARE(routed.Lines().front(), QString("Message %1 WMTimer").arg(WM_TIMER));
}

void WindowTest::exitEndsTheMessageLoop() {
    WindowFixture f;
    RouteLog routed(f.w);
    QAction* exitAction = f.MenuItem("E&xit");
    QVERIFY(exitAction);
    // A zero timer fires once exec is running. Triggering directly would ask the loop to quit
    // before it had started, and that request would be lost.
    QTimer::singleShot(0, exitAction, &QAction::trigger);
    // Should Exit fail to end the loop, this does after five seconds with code 99, so the
    // comparison with 0 fails instead of the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    // The last line is taken because other messages may be routed while the loop runs; nothing may
    // follow the quit command.
    QCOMPARE(routed.Lines().back(), QString("Command 101 CMQuit"));
}

// Supplies main with the application object the widgets need. The moc include after it is required
// because the class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
