// The board as the user sees it: the client area grabbed into an image and
// read pixel by pixel, in both orientations and on several screens.
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include "engine/engine.h"
#include "platform/resource_p.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"

namespace {

// Exact values, compared with ==. They are opaque, as pixel() reports colours of an RGB32 image.
// smoothPiecesHaveSoftEdges passes the same two greys to DrawBoard, so a change here must be made
// there too.
const QRgb kLight = qRgb(192, 192, 192);
const QRgb kDark = qRgb(128, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);
// White's pieces are tinted pale yellow and Black's red; the mark for the side to move uses the
// same pair.
const QRgb kPaleYellow = qRgb(255, 255, 128);
const QRgb kRed = qRgb(255, 0, 0);
// The cells of the last move and of a king in check, light and dark.
const QRgb kMoveLight = qRgb(168, 200, 232);
const QRgb kMoveDark = qRgb(104, 140, 188);
const QRgb kCheckLight = qRgb(255, 150, 150);
const QRgb kCheckDark = qRgb(216, 88, 88);

// Grabbing renders the widget, so this call is also what makes the window paint, which
// firstPaintStartsTheTimerAndTakesTheFocus relies on. Converting to RGB32 lets pixels be compared
// directly with the qRgb constants.
QImage Grab(TZelWindow* w) { return w->HWindow->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Inside the outline of cell (col, row).
QRect Interior(int col, int row) {
    // The outline takes the first pixel column and row of a cell, and the next cell's outline
    // closes it. With a 48-pixel cell the interior is therefore 47 pixels wide, starting 1 pixel
    // in.
    return QRect(BoardCorner_x + col * SquareSide + 1, BoardCorner_y + row * SquareSide + 1, SquareSide - 1,
                 SquareSide - 1);
}

// Counts the pixels of each colour in r. A colour that does not occur has no key, so size() is the
// number of distinct colours and value() gives 0 for a missing one. r must lie within the image.
QMap<QRgb, int> Colours(const QImage& img, const QRect& r) {
    QMap<QRgb, int> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++out[img.pixel(x, y)];
    return out;
}

// The smallest rectangle around the pixels of r that differ from ground. It starts as a null
// rectangle, which uniting ignores, so a cell of pure ground returns null. Differing pixels at (3,
// 4) and (7, 5) give a box at (3, 4), 5 wide and 2 high.
QRect BoxOfNot(const QImage& img, const QRect& r, QRgb ground) {
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
    return box;
}

// Reads a piece image as a mask: darker than middle grey counts as set, and 128 itself does not.
bool IsBlack(HBITMAP b, int x, int y) { return qGray(b->image.pixel(x, y)) < 128; }

// The application font without antialiasing, used to measure the labels' boxes. Smoothed text
// would also bring in greys, which labelsSitOnTheWindowColour does not allow.
QFont LabelFont() {
    QFont f = QGuiApplication::font();
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// What one label call sequence leaves in a blank image like img.
QImage Expected(const QImage& like, int x, int y, const char* blanks, char c) {
    // Same size, format and resolution as the grabbed image: a font sized in points gets its pixel
    // size from the resolution, so a different one would give glyphs that never match.
    QImage ref(like.size(), like.format());
    ref.setDotsPerMeterX(like.dotsPerMeterX());
    ref.setDotsPerMeterY(like.dotsPerMeterY());
    ref.fill(Qt::transparent);
    QPainter p(&ref);
    TDC dc(&p);
    // The order matters: the two blanks lay down their opaque box first and the character then
    // goes over its start. The other way round the blanks would wipe out the character. Rank
    // labels pass null and skip this step.
    if (blanks) TextOut(&dc, x, y, blanks, 2);
    TextOut(&dc, x, y, &c, 1);
    // Ends painting before the image is handed out, as the painter itself lives until the function
    // returns.
    p.end();
    return ref;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot named like another with _data added
// fills the table for it; the test then runs once per row, fetching the columns by name. A failed
// check returns from the slot at once, so global state must be put back before a check that can
// fail.
class RenderTest : public QObject {
    Q_OBJECT

private slots:
    void initialPosition_data();
    void initialPosition();
    void piecesComposeTheirThreeImages();
    void pieceInset_data();
    void pieceInset();
    void marksTheLastMoveAndCheck_data();
    void marksTheLastMoveAndCheck();
    void smoothPiecesHaveSoftEdges_data();
    void smoothPiecesHaveSoftEdges();
    void labels_data();
    void labels();
    void labelsSitOnTheWindowColour();
    void reverseTwiceGivesTheSameImage();
    void firstPaintStartsTheTimerAndTakesTheFocus();
};

void RenderTest::initialPosition_data() {
    QTest::addColumn<int>("reversed");
    QTest::addColumn<QRgb>("topLeft");                      // tint of the rook in cell (0, 0)
    QTest::addColumn<QRgb>("bottomLeft");                   // and in cell (0, 7)
    QTest::newRow("normal") << 0 << kRed << kPaleYellow;    // a8, a1
    QTest::newRow("reversed") << 1 << kPaleYellow << kRed;  // h1, h8
}

void RenderTest::initialPosition() {
    QFETCH(int, reversed);
    QFETCH(QRgb, topLeft);
    QFETCH(QRgb, bottomLeft);
    WindowFixture f;
    // Turned through the real button, so the click's path to the window is tested as well; labels
    // sets the flag directly instead.
    if (reversed) QTest::mouseClick(static_cast<QPushButton*>(f.w->ReverseButton->HWindow), Qt::LeftButton);
    QCOMPARE(int(f.w->Reversed), reversed);
    QImage img = Grab(f.w);

    // Cell colours do not turn with the board; a1 and h8 stay dark.
    const struct {
        int col, row;
        QRgb ground;
    } corners[] = {{0, 0, kLight}, {7, 0, kDark}, {0, 7, kDark}, {7, 7, kLight}};
    // Turning the board by half a turn maps cell (col, row) to (7 - col, 7 - row), which keeps the
    // parity of col + row. One table of corner colours therefore serves both rows of data.
    for (const auto& c : corners) {
        QRect r = Interior(c.col, c.row);
        QCOMPARE(img.pixel(r.topLeft() + QPoint(1, 1)), c.ground);
        QCOMPARE(img.pixel(r.topLeft() - QPoint(1, 1)), kBlack);  // the outline
    }
    // Both rooks are checked for their own tint and for the absence of the other side's, so pieces
    // swapped or drawn in both colours fail.
    QMap<QRgb, int> tl = Colours(img, Interior(0, 0)), bl = Colours(img, Interior(0, 7));
    QVERIFY(tl.value(topLeft) > 20);
    QCOMPARE(tl.value(bottomLeft), 0);
    QVERIFY(bl.value(bottomLeft) > 20);
    QCOMPARE(bl.value(topLeft), 0);
    QVERIFY(tl.value(kBlack) > 20);
    // Middle ranks: each cell alone, one grey and nothing else.
    for (int row = 2; row <= 5; ++row) {
        for (int col = 0; col < 8; ++col) {
            QMap<QRgb, int> cs = Colours(img, Interior(col, row));
            QCOMPARE(cs.size(), 1);
            QCOMPARE(cs.firstKey(), (col + row) % 2 ? kDark : kLight);
        }
    }
    // The drawn-state arrays are indexed by board square and not by screen cell, so they must
    // equal the engine's position in both orientations.
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(boarddraw[i], f.w->Engine.GetPosition().board[i]);
        QCOMPARE(colordraw[i], f.w->Engine.GetPosition().color[i]);
    }
}

// At 1024 the images are drawn 1:1, so every pixel of a piece is known:
// outline black, body in the side's colour, the rest of the silhouette
// black, the cell elsewhere. View > Classic Pieces draws them so.
void RenderTest::piecesComposeTheirThreeImages() {
    WindowFixture f;
    f.MenuItem("Classic Pieces")->trigger();
    QImage img = Grab(f.w);
    // Guards the premise of the pixel loop: at any other size the pieces would be scaled and could
    // not be compared with their images one to one.
    QCOMPARE(int(StretchedBitmapSide), 32);
    const struct {
        int col, row, piece;
        QRgb tint, ground;
    } cases[] = {{0, 7, ROOK, kPaleYellow, kDark},    {0, 0, ROOK, kRed, kLight},
                 {1, 7, KNIGHT, kPaleYellow, kLight}, {4, 0, KING, kRed, kLight},
                 {3, 7, QUEEN, kPaleYellow, kLight},  {2, 1, PAWN, kRed, kDark}};
    for (const auto& c : cases) {
        HBITMAP* images = PieceBmpArray[c.piece - 1];
        // The 32-pixel image is centred in the 48-pixel cell, which leaves (48 - 32) / 2 = 8
        // pixels on each side, counted from the outline.
        const int x0 = BoardCorner_x + c.col * SquareSide + 8, y0 = BoardCorner_y + c.row * SquareSide + 8;
        int tinted = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The order of the tests is the order of layers, topmost first: image 2 is the
                // outline, image 0 the tinted body, image 1 the silhouette. A pixel black in both
                // image 2 and image 0 must come out black, not tinted.
                QRgb want = IsBlack(images[2], x, y)   ? kBlack
                            : IsBlack(images[0], x, y) ? c.tint
                            : IsBlack(images[1], x, y) ? kBlack
                                                       : c.ground;
                // Counts expected pixels, not drawn ones, so that blank piece images cannot let
                // the comparison pass with nothing but ground.
                tinted += want == c.tint;
                if (img.pixel(x0 + x, y0 + y) != want)
                    QFAIL(qPrintable(
                        QString("piece %1 at (%2, %3): pixel %4,%5").arg(c.piece).arg(c.col).arg(c.row).arg(x).arg(y)));
            }
        }
        QVERIFY(tinted > 20);
        // Nothing of the piece leaks into the inset.
        QRect inner(x0, y0, 32, 32);
        QRect cell = Interior(c.col, c.row);
        // Uniting a box with inner leaves inner unchanged only if the box lies inside it, so this
        // is a containment test.
        QCOMPARE(BoxOfNot(img, cell, c.ground) | inner, inner);
    }
}

void RenderTest::pieceInset_data() {
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<int>("inset");
    QTest::addColumn<int>("side");
    QTest::newRow("800") << 800 << 600 << 2 << 33;
    QTest::newRow("640") << 640 << 480 << 2 << 26;
    QTest::newRow("1023") << 1023 << 768 << 2 << 42;
    QTest::newRow("1280") << 1280 << 1024 << 10 << 40;
}

// Scaled pieces stay inside their centred square and still fill most of it.
void RenderTest::pieceInset() {
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(int, inset);
    QFETCH(int, side);
    WindowFixture f(sw, sh);
    QCOMPARE(int(StretchedBitmapSide), side);
    QImage img = Grab(f.w);
    for (int row : {0, 7}) {
        QRect cell = Interior(0, row);
        QRect box = BoxOfNot(img, cell, row == 7 ? kDark : kLight);
        // cell begins one pixel inside the outline while the inset counts from the outline, hence
        // the - 1. For the 1280 row the square starts 10 pixels from the outline and is 40 wide.
        QRect square(cell.left() - 1 + inset, cell.top() - 1 + inset, side, side);
        QVERIFY2((box | square) == square, qPrintable(QString("row %1").arg(row)));
        // The containment test above would also pass for an empty cell; this one requires a piece
        // of a real size.
        QVERIFY(box.width() > side / 2 && box.height() > side / 2);
    }
}

void RenderTest::marksTheLastMoveAndCheck_data() {
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("reversed");
    QTest::addColumn<QStringList>("moved");  // tinted as the last move
    QTest::addColumn<QString>("check");      // tinted red; empty for none
    // The column p counts half-moves: p = 5 is the position after 3. dxe6. At p = 9 the new queen
    // on g8 gives no check, because the bishop on f8 stands between it and the king on d8.
    const QByteArray plain = "[Event \"Plain\"]\n\n1. e4 d5 2. exd5 e5 3. dxe6 Qh4 4. exf7+ Kd8 5. fxg8=Q *\n";
    const QByteArray castles =
        "[Event \"Castles\"]\n\n1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O e6 6. Nf3 O-O-O *\n";
    const QByteArray shortCastles = "[Event \"Short\"]\n\n1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O O-O *\n";
    // The king starts on b1 with rooks on a1 and g1, and the castling field names the rooks'
    // files. Castling short takes the king to g1, the rook's own starting square; castling long
    // takes Black's king from b8 to c8. The marks expected are the king's start and end, not the
    // rook's squares.
    const QByteArray chess960 =
        "[Event \"960\"]\n[Variant \"Chess960\"]\n[FEN \"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1\"]\n\n"
        "1. O-O O-O-O *\n";
    QTest::newRow("position 0") << plain << 0 << 0 << QStringList{} << "";
    QTest::newRow("a pawn's step") << plain << 1 << 0 << QStringList{"e2", "e4"} << "";
    QTest::newRow("a capture") << plain << 3 << 0 << QStringList{"e4", "d5"} << "";
    QTest::newRow("en passant") << plain << 5 << 0 << QStringList{"d5", "e6"} << "";
    QTest::newRow("en passant, reversed") << plain << 5 << 1 << QStringList{"d5", "e6"} << "";
    QTest::newRow("a check") << plain << 7 << 0 << QStringList{"e6", "f7"} << "e8";
    QTest::newRow("out of check") << plain << 8 << 0 << QStringList{"e8", "d8"} << "";
    QTest::newRow("a promotion") << plain << 9 << 0 << QStringList{"f7", "g8"} << "";
    QTest::newRow("castles long") << castles << 9 << 0 << QStringList{"e1", "c1"} << "";
    QTest::newRow("castles long, Black") << castles << 12 << 1 << QStringList{"e8", "c8"} << "";
    QTest::newRow("castles short") << shortCastles << 7 << 0 << QStringList{"e1", "g1"} << "";
    QTest::newRow("castles short, Black") << shortCastles << 8 << 0 << QStringList{"e8", "g8"} << "";
    QTest::newRow("960 short") << chess960 << 1 << 0 << QStringList{"b1", "g1"} << "";
    QTest::newRow("960 long") << chess960 << 2 << 0 << QStringList{"b8", "c8"} << "";
}

// The cells of the move that led to the position are tinted, on either
// cell colour, a king in check is tinted red, and the mark beside the
// board stands at the end of the side to move, in its colour.
void RenderTest::marksTheLastMoveAndCheck() {
    QFETCH(QByteArray, game);
    QFETCH(int, p);
    QFETCH(int, reversed);
    QFETCH(QStringList, moved);
    QFETCH(QString, check);
    FileFixture f;
    QVERIFY(f.Open(game));
    if (reversed) f.w->HandleReverseMsg();
    f.Show(1, p);
    QCOMPARE(f.w->MoveBar->GetPosition(), p);
    const QImage img = Grab(f.w);
    for (int square = 0; square < 64; ++square) {
        // Square 0 is a1 and 63 is h8. Square 28 is e4: file 4, rank index 3.
        const char name[3] = {char('a' + square % 8), char('1' + square / 8), 0};
        // Normally the rank index counts up from the bottom row; reversed, the file is mirrored
        // instead. Square 28 lands in cell (4, 4), or in (3, 3) when reversed, light both times.
        const int col = reversed ? 7 - square % 8 : square % 8, row = reversed ? square / 8 : 7 - square / 8;
        const bool light = (col + row) % 2 == 0;
        QRgb want = light ? kLight : kDark;
        if (moved.contains(name)) want = light ? kMoveLight : kMoveDark;
        // Comes after the last-move tint, so for a cell that had both, the check colour would be
        // the one expected.
        if (check == name) want = light ? kCheckLight : kCheckDark;
        // Samples near the cell's corner, where the ground shows even if a piece stands on the
        // cell.
        QVERIFY2(img.pixel(Interior(col, row).topLeft() + QPoint(2, 2)) == want, name);
    }
    const bool whiteToMove = f.w->Engine.GetPosition().sideToMove == WHITE;
    // White's end is the bottom unless the board is reversed. In "en passant, reversed" Black is
    // to move and the board is turned, so the mark is expected at the bottom, in red.
    const bool top = whiteToMove == bool(reversed);
    const RECT at = TurnMarkArea(top), other = TurnMarkArea(!top);
    const QPoint middle((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    QCOMPARE(img.pixel(middle), whiteToMove ? kPaleYellow : kRed);
    // The other end must be plain white throughout, so a mark left at both ends fails. A RECT's
    // right and bottom are exclusive, so the differences are the width and height.
    QCOMPARE(Colours(img, QRect(other.left, other.top, other.right - other.left, other.bottom - other.top)).keys(),
             QList<QRgb>{qRgb(255, 255, 255)});
}

void RenderTest::smoothPiecesHaveSoftEdges_data() {
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<int>("square");
    QTest::newRow("24") << 512 << 384 << 24;
    QTest::newRow("48") << 1024 << 768 << 48;
    QTest::newRow("90") << 1920 << 1440 << 90;
    QTest::newRow("160") << 3414 << 2561 << 160;
}

// Drawn from their shapes, the pieces' edges blend into the cell and into
// their outline, at every size; the 1-bit images have no such colours.
// Each keeps to its cell.
void RenderTest::smoothPiecesHaveSoftEdges() {
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(int, square);
    // Sets the layout globals directly, as this test draws without a window. It must come before
    // draw, which takes the image size from them.
    AdaptLayout(sw, sh);
    QCOMPARE(int(SquareSide), square);
    const Position start;
    MakePiecePaths();
    // Draws the starting position into an image of its own, with a 40-pixel margin beyond the
    // board so that the outline of the last column and row fits in. Both calls stay between
    // MakePiecePaths and DeletePiecePaths.
    auto draw = [&start](PieceStyle style) {
        QImage img(BoardCorner_x + BoardSide + 40, BoardCorner_y + BoardSide + 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TDC dc(&painter);
        DrawBoard(&dc, start, 0, RGB(128, 128, 128), RGB(192, 192, 192), style);
        return img;
    };
    const QImage smooth = draw(PieceStyle::Smooth), classic = draw(PieceStyle::Classic);
    DeletePiecePaths();
    const struct {
        int col, row;
        const char* name;
        QRgb tint, ground;
    } cases[] = {{3, 7, "queen d1", kPaleYellow, kLight}, {6, 0, "knight g8", kRed, kLight},
                 {4, 7, "king e1", kPaleYellow, kDark},   {2, 0, "bishop c8", kRed, kLight},
                 {0, 1, "pawn a7", kRed, kDark},          {7, 7, "rook h1", kPaleYellow, kLight}};
    for (const auto& c : cases) {
        const QRect cell = Interior(c.col, c.row);
        QMap<QRgb, int> colours = Colours(smooth, cell);
        // Pixels that are neither ground, black nor the full tint, and so come from blending. The
        // check below wants on average at least one for each row of the piece's height.
        int between = 0;
        for (auto it = colours.begin(); it != colours.end(); ++it)
            if (it.key() != c.ground && it.key() != kBlack && it.key() != c.tint) between += it.value();
        const int height = BoxOfNot(smooth, cell, c.ground).height();
        QVERIFY2(between >= height, qPrintable(QString("%1: %2 blended pixels").arg(c.name).arg(between)));
        // The full tint must cover more than a twentieth of the cell's area: over 115 pixels of a
        // 48-pixel cell, over 28 at 24.
        QVERIFY2(colours.value(c.tint) > square * square / 20, c.name);
        int dark = 0;  // the outline, at the smallest size never quite black
        // Near-black counts as outline. The limit of 64 keeps out the full red tint, whose qGray
        // is 87, and both cell greys.
        for (auto it = colours.begin(); it != colours.end(); ++it) dark += qGray(it.key()) < 64 ? it.value() : 0;
        QVERIFY2(dark > square, c.name);
        // Compares the height actually drawn with the nominal piece size, so a piece shrunk to
        // less than three quarters of it fails.
        QVERIFY(height > StretchedBitmapSide * 3 / 4);
        // Nothing of the piece reaches the cell's outline.
        const QRect edge = cell.adjusted(-1, -1, 1, 1);
        // edge takes in the outline on all four sides, the right and bottom ones belonging to the
        // next cell or the board's end. A piece painted over any of these pixels would change it
        // from pure black.
        for (int x = edge.left(); x <= edge.right(); ++x)
            QVERIFY(smooth.pixel(x, edge.top()) == kBlack && smooth.pixel(x, edge.bottom()) == kBlack);
        for (int y = edge.top(); y <= edge.bottom(); ++y)
            QVERIFY(smooth.pixel(edge.left(), y) == kBlack && smooth.pixel(edge.right(), y) == kBlack);
        // The contrast to the smooth style: classic pieces may use only the ground, black and the
        // tint, with no blended colour at all.
        for (QRgb k : Colours(classic, cell).keys()) QVERIFY(k == c.ground || k == kBlack || k == c.tint);
    }
}

void RenderTest::labels_data() {
    QTest::addColumn<int>("reversed");
    QTest::addColumn<QString>("ranks");
    QTest::addColumn<QString>("files");
    QTest::newRow("normal") << 0 << "87654321"
                            << "abcdefgh";
    QTest::newRow("reversed") << 1 << "12345678"
                              << "hgfedcba";
}

// Each label's box is compared with the same text drawn alone, and must
// differ from the label the other orientation puts there.
void RenderTest::labels() {
    QFETCH(int, reversed);
    QFETCH(QString, ranks);
    QFETCH(QString, files);
    WindowFixture f;
    // Set before the first grab, so the first paint already uses this orientation.
    f.w->Reversed = static_cast<short>(reversed);
    QImage img = Grab(f.w);
    QFontMetrics fm(LabelFont(), &img);
    const QString otherRanks = reversed ? "87654321" : "12345678";
    const QString otherFiles = reversed ? "abcdefgh" : "hgfedcba";
    const int S = SquareSide;
    for (int i = 0; i < 8; ++i) {
        struct Label {
            int x, y;
            const char* blanks;
            char c, other;
        };
        // With a 48-pixel cell the first rank label is at x = 20 + 384 + 10 = 414, y = 40 + 24 -
        // 10 = 54, and the first file label at x = 20 + 24 - 5 = 39, y = 18. The corner is written
        // out as 20 and 40, so these move only by hand if BoardCorner_x or BoardCorner_y change.
        const Label both[] = {
            {20 + 8 * S + 10, 40 + i * S + S / 2 - 10, nullptr, ranks[i].toLatin1(), otherRanks[i].toLatin1()},
            {20 + i * S + S / 2 - 5, 18, "  ", files[i].toLatin1(), otherFiles[i].toLatin1()},
        };
        for (const Label& l : both) {
            int width = fm.horizontalAdvance(QChar(l.c));
            // A file label's box is as wide as the wider of the letter and the two blanks under
            // it, so that the whole painted area is compared.
            if (l.blanks) width = std::max(width, fm.horizontalAdvance("  "));
            QRect box(l.x, l.y, width, fm.height());
            QImage got = img.copy(box);
            QImage want = Expected(img, l.x, l.y, l.blanks, l.c).copy(box);
            QImage wrong = Expected(img, l.x, l.y, l.blanks, l.other).copy(box);
            QVERIFY2(got == want, qPrintable(QString("label %1").arg(l.c)));
            // The label at index i and its counterpart at 7 - i are never the same character, as i
            // never equals 7 - i in a row of eight, so the two images have to differ.
            QVERIFY(got != wrong);
            QVERIFY(Colours(got, got.rect()).value(kBlack) > 3);
        }
    }
}

// The client area is painted in the window colour, the colour the labels'
// opaque box has, so a label shows no box of its own: only black text on
// the ground around it.
void RenderTest::labelsSitOnTheWindowColour() {
    WindowFixture f;
    const QImage img = Grab(f.w);
    const QRgb ground = f.w->HWindow->palette().color(QPalette::Base).rgb();
    QCOMPARE(img.pixel(BoardCorner_x + BoardSide + 5, BoardCorner_y + BoardSide + 5), ground);
    QFontMetrics fm(LabelFont(), &img);
    const int S = SquareSide;
    for (int i = 0; i < 8; ++i) {
        for (const QRect& box :
             {QRect(20 + 8 * S + 10, 40 + i * S + S / 2 - 10, fm.horizontalAdvance('8'), fm.height()),
              QRect(20 + i * S + S / 2 - 5, 18, fm.horizontalAdvance("  "), fm.height())}) {
            // Widened by 2 pixels on each side to take in the surroundings of the label's box. If
            // the box had another colour than the window, two colours would be left once black is
            // removed.
            QMap<QRgb, int> colours = Colours(img, box.adjusted(-2, 0, 2, 0));
            colours.remove(kBlack);
            QCOMPARE(colours.keys(), QList<QRgb>{ground});
        }
    }
}

// A set change mark draws nothing of its own either.
void RenderTest::reverseTwiceGivesTheSameImage() {
    WindowFixture f;
    auto* button = static_cast<QPushButton*>(f.w->ReverseButton->HWindow);
    QImage first = Grab(f.w);
    // Created after the first grab, so the log holds only what the click asks for and not the
    // requests made while opening the window.
    RepaintLog repaints;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(repaints.Rects().size(), size_t(1));
    // A reference into the log's vector. The second click may add an entry and move the storage,
    // so area must not be used after it.
    const InvalidatedRect& area = repaints.Rects()[0];
    // RECT's right and bottom are exclusive while a QRect built from two points includes both,
    // hence the - 1: right = 500 gives columns 0 to 499, a width of 500.
    QCOMPARE(QRect(QPoint(area.rect.left, area.rect.top), QPoint(area.rect.right - 1, area.rect.bottom - 1)),
             QRect(0, 0, 500, 520));
    QVERIFY(!area.erase);
    QImage turned = Grab(f.w);
    QVERIFY(turned != first);
    QTest::mouseClick(button, Qt::LeftButton);
    hilight[12] = 1;
    QImage again = Grab(f.w);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the global mark set for the tests that follow.
    hilight[12] = 0;
    QCOMPARE(again, first);
}

void RenderTest::firstPaintStartsTheTimerAndTakesTheFocus() {
    WindowFixture f;
    QVERIFY(f.Activate());
    // Puts the focus into the edit field first; otherwise the check after the paint would prove
    // nothing.
    QVERIFY(f.FocusEdit());
    Grab(f.w);
    QCOMPARE(f.w->StartTimer, short(0));
    QCOMPARE(f.w->TimerId, short(1));
    QVERIFY(!f.w->HWindow->isAncestorOf(QApplication::focusWidget()));
    // KillTimer succeeds only for a running timer, so this proves that the first paint started it.
    // It also clears the way for the last check, which would otherwise find this same timer.
    QVERIFY(KillTimer(f.w->HWindow, 1));
    Grab(f.w);
    QVERIFY(!KillTimer(f.w->HWindow, 1));  // later paints start none
}

// The class with Q_OBJECT is defined in this source file, so moc's output for it has to be
// included here, after the class.
QTEST_MAIN(RenderTest)
#include "render_test.moc"
