/*
 * Checks which pictures can become a tracker frame, how pixels are read from one, and how it is
 * reduced to a small grey thumbnail that can be compared with another. Pictures are built in
 * memory and handed to Tracker::Frame::make, and the tests read what comes back. Expected greys
 * are exact, so they pin the rounding down as well as the sample points.
 */
#include "motion/tracker_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// QImage::fill takes the colour as a raw pixel value, so in the premultiplied default format it
// must be opaque or already premultiplied.
QImage filled(QSize size, QRgb colour, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

} // namespace

TEST(TrackerFrame, OnlyBgraPicturesAreRead)
{
    // Depth alone does not decide: RGBA8888 also has 32 bits a pixel, but keeps red where the
    // accepted formats keep blue.
    const struct {
        QImage picture;
        bool accepted;
    } cases[] = {
        {filled({8, 8}, 0xff102030), true},
        {filled({8, 8}, 0xff102030, QImage::Format_RGB32), true},
        {filled({8, 8}, 0xff102030, QImage::Format_RGB888), false},
        {filled({8, 8}, 0xff102030, QImage::Format_RGBA8888), false},
        {filled({8, 8}, 0xff102030, QImage::Format_Grayscale8), false},
        {QImage(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tracker::Frame::make(c.picture).has_value(), c.accepted) << int(c.picture.format());
}

TEST(TrackerFrame, PaddedRowsDoNotShiftPixels)
{
    // 5 pixels a row in rows of 32 bytes: 12 bytes of padding each.
    constexpr int width = 5, height = 4, row = 32;
    // QImage wraps this buffer without copying it, so the vector must outlive the picture.
    std::vector<uchar> memory(std::size_t{row} * height, 0);
    QImage picture(memory.data(), width, height, row, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff000000);
    // This pixel lies at byte 2·32 + 3·4 = 76; a reader taking rows as 20 bytes would look at byte
    // 52, in row 1's padding. Reading (2, 3) as well catches swapped coordinates.
    picture.setPixel(3, 2, qRgb(200, 100, 50));
    const auto frame = Tracker::Frame::make(picture);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->row, row);
    EXPECT_EQ(frame->rgb(3, 2), (Tracker::Frame::Rgb{200, 100, 50}));
    EXPECT_EQ(frame->rgb(2, 3), (Tracker::Frame::Rgb{0, 0, 0}));

    QImage packed = picture.copy();
    ASSERT_NE(packed.bytesPerLine(), row);
    EXPECT_EQ(frame->thumbnail(), Tracker::Frame::make(packed)->thumbnail());
}

TEST(TrackerFrame, ThumbnailOfUniformPictures)
{
    const struct {
        QSize size;
        QRgb colour;
        int grey;
    } cases[] = {
        {{64, 36}, qRgb(255, 255, 255), 255}, {{64, 36}, qRgb(0, 0, 0), 0},
        {{64, 36}, qRgb(100, 150, 200), 140}, // 0.3·100 + 0.59·150 + 0.11·200 = 140.5, truncated
        {{5, 3}, qRgb(100, 150, 200), 140},   // smaller than the grid: samples clamp to the edge
        {{1, 1}, qRgb(255, 255, 255), 255},
    };
    for (const auto& c : cases) {
        const QImage picture = filled(c.size, c.colour);
        const auto thumbnail = Tracker::Frame::make(picture)->thumbnail();
        for (const auto cell : thumbnail) ASSERT_EQ(cell, c.grey) << c.size.width() << "x" << c.size.height();
    }
}

TEST(TrackerFrame, ThumbnailSamplesFourPointsACell)
{
    // At 128 by 72 cell (0, 0) samples pixels (1,1), (3,1), (1,3) and (3,3);
    // one white sample gives a quarter of white.
    QImage picture = filled({128, 72}, qRgb(0, 0, 0));
    picture.setPixel(3, 3, qRgb(255, 255, 255));
    picture.setPixel(127, 71, qRgb(255, 255, 255)); // the last cell's (0.75, 0.75) sample
    picture.setPixel(2, 2, qRgb(255, 255, 255));    // no sample point
    const auto thumbnail = Tracker::Frame::make(picture)->thumbnail();
    // 255 / 4 = 63.75, truncated.
    EXPECT_EQ(thumbnail[0], 63);
    EXPECT_EQ(thumbnail[575], 63);
    // All 576 cells but the two lit ones, so the pixel at (2, 2) reached none.
    EXPECT_EQ(std::count(thumbnail.begin(), thumbnail.end(), 0), 574);
}

TEST(TrackerFrame, Difference)
{
    const QImage black = filled({64, 36}, qRgb(0, 0, 0)), white = filled({64, 36}, qRgb(255, 255, 255));
    const auto a = Tracker::Frame::make(black)->thumbnail(), b = Tracker::Frame::make(white)->thumbnail();
    EXPECT_EQ(Tracker::Frame::difference(a, a), 0);
    EXPECT_EQ(Tracker::Frame::difference(a, b), 255);
    const std::vector<std::uint8_t> four{10, 20, 30, 40}, two{20, 20};
    // |10 − 20| + |20 − 20| = 10, giving 2.5; dividing by the two shared elements would give 5.
    EXPECT_EQ(Tracker::Frame::difference(four, two), 10 / 4.0); // only shared elements, over a's count
    EXPECT_EQ(Tracker::Frame::difference({}, two), 0);
}
