/*
 * Checks the mask that tells grass from players and lines in a frame. The mask is half the frame's
 * size, with 255 for grass and 0 for anything else; the non-grass areas are then grown and their
 * edges softened. Small helpers paint frames in whole mask pixels, so the expected bytes can be
 * worked out by hand. The later tests cover the borders, tiny frames, pixel formats and frames
 * that give no mask.
 */
#include "render/players/grass_mask.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

namespace {

// A frame twice the mask's size, so every mask pixel averages four equal
// frame pixels and the test sees exactly the colour painted.
QImage field(int maskW, int maskH, QColor grass = QColor(40, 140, 60))
{
    QImage frame(maskW * 2, maskH * 2, QImage::Format_ARGB32_Premultiplied);
    frame.fill(grass);
    return frame;
}

// Fills the 2 × 2 frame block behind one mask pixel, so the average there is exactly this colour.
void paintMaskPixel(QImage& frame, int x, int y, QColor c)
{
    QPainter p(&frame);
    p.fillRect(x * 2, y * 2, 2, 2, c);
}

int at(const QImage& mask, int x, int y) { return mask.constScanLine(y)[x]; }

TEST(GrassMask, UniformPitchGreenIsGrassEverywhere)
{
    const auto mask = GrassMask::make(field(9, 7));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(mask->size(), QSize(9, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(at(*mask, x, y), 255) << x << "," << y;
}

TEST(GrassMask, ColourTestAtItsBounds)
{
    struct Case {
        int r, g, b;
        bool grass;
    };
    const Case cases[] = {
        {40, 140, 60, true},    // pitch green
        {60, 75, 72, true},     // spread of exactly 15
        {61, 75, 73, false},    // blue + 2 not below green
        {100, 106, 90, false},  // green only 6 above red
        {10, 28, 5, false},     // too dark
        {10, 29, 5, true},      // just bright enough
        {50, 64, 52, false},    // spread 14
        {255, 255, 255, false}, // white line
        {128, 128, 128, false}, // grey
        {224, 172, 140, false}, // skin
        {200, 30, 40, false},   // red shirt
        {30, 60, 200, false},   // blue shirt
    };
    for (const Case& c : cases) {
        // A mask of one pixel is neither eroded nor blurred, so the byte read is the bare result
        // of the colour test.
        const auto mask = GrassMask::make(field(1, 1, QColor(c.r, c.g, c.b)));
        ASSERT_TRUE(mask);
        EXPECT_EQ(at(*mask, 0, 0), c.grass ? 255 : 0) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(GrassMask::isGrass(c.r, c.g, c.b), c.grass);
    }
}

// The values agree with a plus-shaped erosion, which clears the pixel and its four neighbours,
// followed by two 3 × 3 averages rounded down. The first average leaves 113 in the centre, 141
// beside it and 170 on the diagonals; the second gives (113 + 4 × 141 + 4 × 170) / 9 = 150. One
// pixel of erosion and one for each average make the reach of three.
TEST(GrassMask, LonePlayerPixelIsErodedThenBlurred)
{
    QImage frame = field(15, 15);
    paintMaskPixel(frame, 7, 7, Qt::white);
    const auto mask = GrassMask::make(frame);
    ASSERT_TRUE(mask);
    EXPECT_EQ(at(*mask, 7, 7), 150);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(at(*mask, 7 + dx, 7 + dy), 172) << dx << "," << dy;
    for (auto [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
        EXPECT_EQ(at(*mask, 7 + dx, 7 + dy), 191) << dx << "," << dy;
    // The softening reaches three pixels along rows and columns, not four.
    EXPECT_LT(at(*mask, 10, 7), 255);
    EXPECT_LT(at(*mask, 7, 4), 255);
    EXPECT_EQ(at(*mask, 11, 7), 255);
    EXPECT_EQ(at(*mask, 7, 3), 255);
}

TEST(GrassMask, BorderPixelsAreNeverErodedOrBlurred)
{
    QImage frame = field(10, 10);
    paintMaskPixel(frame, 1, 5, Qt::white); // a player one pixel in from the left edge
    const auto mask = GrassMask::make(frame);
    ASSERT_TRUE(mask);
    // This pixel touches the player and would be cleared by the erosion if the border took part.
    // Its counterpart on the inner side does change.
    EXPECT_EQ(at(*mask, 0, 5), 255);
    EXPECT_LT(at(*mask, 2, 5), 255);
}

TEST(GrassMask, TinyFramesSkipErosionAndBlur)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(QColor(40, 140, 60));
    const auto m1 = GrassMask::make(one);
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->size(), QSize(1, 1));
    EXPECT_EQ(at(*m1, 0, 0), 255);

    QImage three(3, 5, QImage::Format_ARGB32_Premultiplied);
    three.fill(QColor(40, 140, 60));
    // Halving rounds down, 5 to 2, but never below one pixel, as the 1 × 1 frame shows.
    EXPECT_EQ(GrassMask::make(three)->size(), QSize(1, 2));

    QImage four = field(2, 2);
    paintMaskPixel(four, 0, 0, Qt::white);
    const auto m4 = GrassMask::make(four);
    ASSERT_TRUE(m4);
    // Every pixel of a 2 × 2 mask is a border pixel, so the player stays a bare 0 and its
    // neighbours a full 255.
    EXPECT_EQ(at(*m4, 0, 0), 0);
    EXPECT_EQ(at(*m4, 1, 0), 255);
    EXPECT_EQ(at(*m4, 0, 1), 255);
    EXPECT_EQ(at(*m4, 1, 1), 255);
}

TEST(GrassMask, AnyPixelFormatReadsTheSameColours)
{
    for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGBX8888}) {
        QImage frame(4, 4, f);
        // This colour only just passes as grass. Swapping red and blue would leave green merely 3
        // above red and fail, so a wrong channel order shows up.
        frame.fill(QColor(60, 75, 72));
        const auto mask = GrassMask::make(frame);
        ASSERT_TRUE(mask) << f;
        EXPECT_EQ(at(*mask, 1, 1), 255) << f;
    }
}

TEST(GrassMask, EmptyAndOversizedFramesGiveNoMask)
{
    // A null image and one a single pixel wider than the limit both return an empty result, so
    // callers have to test it before use.
    EXPECT_FALSE(GrassMask::make(QImage()));
    QImage wide(GrassMask::maxSide + 1, 2, QImage::Format_ARGB32_Premultiplied);
    wide.fill(QColor(40, 140, 60));
    EXPECT_FALSE(GrassMask::make(wide));
}

} // namespace
