/*
 * Loads the piece bitmaps and the icon from the resource directory and checks them pixel by pixel.
 * Piece images are found by letter and variant: 1 is the body, 2 the silhouette, 3 the outline.
 * One test redraws silhouette and body from the vector shapes through Rastered, which samples
 * InShapes, and compares the result with the images. The others compare the variants with each
 * other or check size, colour and transparency. Mismatches are mostly summed over an image and
 * checked once, so a bad image gives one failure and not hundreds.
 */
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "resources/pieceshapes.h"

namespace {

// The order matters: the letter at index p is paired with PieceDrawingOf(p + 1), so P goes with 1
// and K with 6.
const char kLetters[] = "PNBRQK";

QString PiecePath(char letter, int variant) {
    return QString(KAVRIN_RESOURCES_DIR "/pieces/BITMAP_%1%2.pbm").arg(QChar(letter)).arg(variant);
}

// pixel() looks the colour up in the image's colour table, so the answer does not depend on which
// bit value stands for black.
bool IsBlack(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

int BlackCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += IsBlack(image, x, y);
        }
    }
    return n;
}

// Whether (x, y) lies in one of the shapes, as make-pieces.py tests it.
bool InShapes(const PieceShape* shapes, int count, double x, double y) {
    // The shapes form a union: the first one that holds the point settles it, and overlaps make no
    // difference.
    for (int i = 0; i < count; ++i) {
        const float* v = shapes[i].values;
        switch (shapes[i].kind) {
        case PieceShapeKind::Rect:
            if (v[0] <= x && x <= v[2] && v[1] <= y && y <= v[3]) return true;
            break;
        // Centre in v[0], v[1] and radii in v[2], v[3]; the radii are divisors, so neither may be
        // zero.
        case PieceShapeKind::Ellipse: {
            const double dx = (x - v[0]) / v[2], dy = (y - v[1]) / v[3];
            if (dx * dx + dy * dy <= 1.0) return true;
            break;
        }
        case PieceShapeKind::Polygon: {
            bool hit = false;
            // count is the number of floats, two to a vertex.
            const int n = shapes[i].count / 2;
            for (int a = 0, b = n - 1; a < n; b = a++) {
                const double xa = v[2 * a], ya = v[2 * a + 1], xb = v[2 * b], yb = v[2 * b + 1];
                // Even-odd rule: each edge crossed to the right of the point flips hit. For the
                // square (0,0) to (4,4) and the point (2,2), only the edge at x = 4 counts, so hit
                // ends true. An edge with ya equal to yb fails the first test, which keeps the
                // division from being by zero.
                if ((ya > y) != (yb > y) && x < (xb - xa) * (y - ya) / (yb - ya) + xa) hit = !hit;
            }
            if (hit) return true;
            break;
        }
        case PieceShapeKind::Stroke: {
            const double dx = v[2] - v[0], dy = v[3] - v[1], ll = dx * dx + dy * dy;
            // t places the nearest point of the segment, held between its ends, so strokes have
            // round caps. A segment of no length becomes a disc of diameter v[4].
            const double t = ll == 0 ? 0 : std::clamp(((x - v[0]) * dx + (y - v[1]) * dy) / ll, 0.0, 1.0);
            const double px = x - (v[0] + t * dx), py = y - (v[1] + t * dy), half = v[4] / 2.0;
            if (px * px + py * py <= half * half) return true;
            break;
        }
        }
    }
    return false;
}

// Pixel (i, j) as make-pieces.py sets it: when half of its 4 x 4 samples
// lie in the shapes.
bool Rastered(const PieceShape* shapes, int count, int i, int j) {
    int hits = 0;
    // Samples sit at the centres of a 4 x 4 grid: for i = 5, x takes 5.125, 5.375, 5.625 and
    // 5.875.
    for (int sj = 0; sj < 4; ++sj)
        for (int si = 0; si < 4; ++si) hits += InShapes(shapes, count, i + (si + 0.5) / 4, j + (sj + 0.5) / 4);
    // Exactly half is enough: 8 hits set the pixel, 7 do not.
    return hits * 2 >= 16;
}

}  // namespace

// The shapes the smooth pieces are drawn from are those the images were
// drawn from: rastered again, they give each silhouette and each body
// (the silhouette less the details) pixel for pixel.
TEST(PieceShapes, RasterIntoTheImages) {
    for (int p = 0; p < 6; ++p) {
        const char letter = kLetters[p];
        SCOPED_TRACE(letter);
        const PieceDrawing& d = PieceDrawingOf(p + 1);
        const QImage body(PiecePath(letter, 1));
        const QImage mask(PiecePath(letter, 2));
        ASSERT_FALSE(body.isNull() || mask.isNull());
        int differ = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool in = Rastered(d.silhouette, d.silhouetteCount, x, y);
                // Details are rastered alone and taken away by whole pixels, not by samples. With
                // 10 samples in the silhouette and 6 in a detail, the pixel stays in the body.
                const bool detail = d.detailCount > 0 && Rastered(d.details, d.detailCount, x, y);
                differ += in != IsBlack(mask, x, y);
                differ += (in && !detail) != IsBlack(body, x, y);
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST(PieceImages, AllEighteenLoadAsThirtyTwoSquareMonochrome) {
    // The std::string leaves out the array's closing NUL, which a loop over kLetters itself would
    // visit as a seventh letter.
    for (char letter : std::string(kLetters)) {
        for (int variant = 1; variant <= 3; ++variant) {
            const QString path = PiecePath(letter, variant);
            SCOPED_TRACE(path.toStdString());
            QImage image(path);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), 32);
            EXPECT_EQ(image.height(), 32);
            EXPECT_EQ(image.depth(), 1);
            // A blank or all-black image would pass the size checks.
            const int black = BlackCount(image);
            EXPECT_GT(black, 40);
            // The upper bound is 712 of the 1024 pixels.
            EXPECT_LT(black, 32 * 32 / 2 + 200);
        }
    }
}

TEST(PieceImages, BodyAndOutlineLieInsideTheSilhouette) {
    for (char letter : std::string(kLetters)) {
        SCOPED_TRACE(letter);
        const QImage body(PiecePath(letter, 1));
        const QImage mask(PiecePath(letter, 2));
        const QImage outline(PiecePath(letter, 3));
        ASSERT_FALSE(body.isNull() || mask.isNull() || outline.isNull());
        int strays = 0, tinted = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (!IsBlack(mask, x, y)) {
                    strays += IsBlack(body, x, y) || IsBlack(outline, x, y);
                }
                // Counts body pixels that the outline leaves uncovered.
                tinted += IsBlack(body, x, y) && !IsBlack(outline, x, y);
            }
        }
        EXPECT_EQ(strays, 0);
        // Some of the body must show in the side's colour once drawn.
        EXPECT_GT(tinted, 40);
        // The piece stands on the lower rows.
        bool foot = false;
        for (int x = 0; x < 32; ++x) {
            foot = foot || IsBlack(mask, x, 29);
        }
        EXPECT_TRUE(foot);
    }
}

TEST(PieceImages, PawnBodyEqualsItsSilhouette) {
    const QImage body(PiecePath('P', 1));
    const QImage mask(PiecePath('P', 2));
    ASSERT_FALSE(body.isNull() || mask.isNull());
    int differ = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            differ += IsBlack(body, x, y) != IsBlack(mask, x, y);
        }
    }
    EXPECT_EQ(differ, 0);
}

TEST(PieceImages, OtherPiecesShowDetailLinesInTheirBody) {
    // The pawn is left out, as its body must equal its silhouette.
    for (char letter : std::string("NBRQK")) {
        SCOPED_TRACE(letter);
        const QImage body(PiecePath(letter, 1));
        const QImage mask(PiecePath(letter, 2));
        ASSERT_FALSE(body.isNull() || mask.isNull());
        int details = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                details += IsBlack(mask, x, y) && !IsBlack(body, x, y);
            }
        }
        EXPECT_GT(details, 0);
    }
}

TEST(Icon, LoadsWithItsCornersCutOff) {
    const QImage icon(KAVRIN_RESOURCES_DIR "/IDI_ZelApp.xpm");
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.width(), 32);
    ASSERT_EQ(icon.height(), 32);
    // Folds the four corners onto the top left one: (30, 31) becomes (1, 0) and is cut, (30, 30)
    // becomes (1, 1) and stays.
    auto cut = [](int x, int y) {
        const int cx = x < 16 ? x : 31 - x;
        const int cy = y < 16 ? y : 31 - y;
        return cx + cy <= 1;  // the corner pixel and its two neighbours
    };
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool clear = qAlpha(icon.pixel(x, y)) == 0;
            EXPECT_EQ(clear, cut(x, y)) << x << "," << y;
            transparent += clear;
        }
    }
    // Three pixels at each of four corners.
    EXPECT_EQ(transparent, 12);
}

TEST(Icon, UsesOnlyTheSixteenStandardColours) {
    const QImage icon(KAVRIN_RESOURCES_DIR "/IDI_ZelApp.xpm");
    ASSERT_FALSE(icon.isNull());
    const QRgb vga[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    int strays = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            if (qAlpha(p) == 0) {
                continue;
            }
            // The mask drops the alpha byte, which the table's entries leave at zero; an opaque
            // pixel would otherwise match none of them.
            strays += std::find(std::begin(vga), std::end(vga), p & 0xFFFFFF) == std::end(vga);
        }
    }
    EXPECT_EQ(strays, 0);
}
