#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

const char kLetters[] = "PNBRQK";

QString PiecePath(char letter, int variant) {
    return QString(KAVRIN_RESOURCES_DIR "/pieces/BITMAP_%1%2.pbm").arg(QChar(letter)).arg(variant);
}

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

}  // namespace

TEST(PieceImages, AllEighteenLoadAsThirtyTwoSquareMonochrome) {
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
            strays += std::find(std::begin(vga), std::end(vga), p & 0xFFFFFF) == std::end(vga);
        }
    }
    EXPECT_EQ(strays, 0);
}
