// What stands in for a camera in the painted test frames: its grain, fixed
// for each frame and independent between pixels and frames, and its
// compression, whose blocks and lost detail the followers must see through.
#include "selftest/grain.h"
#include "selftest/jpeg_round_trip.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

QImage grained(QImage image, int k)
{
    Grain::add(image, k);
    return image;
}

// The step each pixel was moved by from a picture of one grey.
std::vector<int> steps(const QImage& image, int grey)
{
    std::vector<int> out;
    out.reserve(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            out.push_back(qRed(image.pixel(x, y)) - grey);
        }
    }
    return out;
}

// Correlation of a's steps over `area` with b's moved by (dx, dy); both are
// steps of one picture's width.
double correlation(const std::vector<int>& a, const std::vector<int>& b, int width, QRect area, int dx, int dy)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    double n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const double p = a[std::size_t(y * width + x)], q = b[std::size_t((y + dy) * width + x + dx)];
            sa += p;
            sb += q;
            saa += p * p;
            sbb += q * q;
            sab += p * q;
            n += 1;
        }
    }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
}

struct GrainCase {
    std::string name;
    QSize size;
};

void PrintTo(const GrainCase& c, std::ostream* out) { *out << c.name; }

class GrainTest : public testing::TestWithParam<GrainCase> { };

// Every step from -8 to 7 as often as the others, alike in the three colours
// and nowhere in the alpha, and the same again for the same frame; in a long
// row, and in one whose width is no whole number of the pixels one draw
// serves.
TEST_P(GrainTest, StepsAreEvenAndFixedForTheFrame)
{
    const QImage grey = filled(GetParam().size, QColor(128, 128, 128));
    const QImage a = grained(grey, 7);
    EXPECT_EQ(a, grained(grey, 7));
    const QImage b = grained(grey, 8);
    std::array<int, 16> counts{};
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const int step = qRed(p) - 128;
            ASSERT_TRUE(step >= -8 && step <= 7) << x << "," << y << ": " << step;
            ASSERT_EQ(qGreen(p), qRed(p));
            ASSERT_EQ(qBlue(p), qRed(p));
            ASSERT_EQ(qAlpha(p), 255);
            ++counts[std::size_t(step + 8)];
            differing += p != b.pixel(x, y) ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    for (std::size_t s = 0; s < counts.size(); ++s) {
        EXPECT_NEAR(counts[s] / pixels, 1.0 / 16, 0.25 / 16) << "step " << int(s) - 8;
    }
    // Two frames agree where their steps happen to: one pixel in sixteen.
    EXPECT_NEAR(differing / pixels, 15.0 / 16, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GrainTest,
                         testing::Values(GrainCase{"analysis_size", {1280, 720}}, GrainCase{"long_row", {9001, 2}},
                                         GrainCase{"odd_width", {37, 41}}),
                         [](const testing::TestParamInfo<GrainCase>& info) { return info.param.name; });

// Black and white stay black and white where the grain would take them past:
// nothing wraps round to the other end.
TEST(Grain, HoldsBlackAndWhite)
{
    for (const int level : {0, 3, 252, 255}) {
        const QImage image = grained(filled({64, 64}, QColor(level, level, level)), 2);
        int lowest = 255, highest = 0;
        for (const int s : steps(image, 0)) {
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
        }
        EXPECT_EQ(lowest, std::max(level - 8, 0)) << level;
        EXPECT_EQ(highest, std::min(level + 7, 255)) << level;
    }
}

// No pattern a follower could lock on to: a frame's grain matches neither
// its neighbours' in the picture nor the next frame's, moved as far as a
// player runs from one frame to the next.
TEST(Grain, SharesNoPatternBetweenPixelsOrFrames)
{
    const QImage grey = filled({248, 148}, QColor(128, 128, 128));
    const std::vector<int> a = steps(grained(grey, 40), 128);
    const std::vector<int> b = steps(grained(grey, 41), 128);
    const QRect area(24, 24, 200, 100);
    double worstWithin = 0, worstBetween = 0;
    for (int dy = -24; dy <= 24; ++dy) {
        for (int dx = -24; dx <= 24; ++dx) {
            if (dx != 0 || dy != 0) {
                worstWithin = std::max(worstWithin, std::abs(correlation(a, a, grey.width(), area, dx, dy)));
            }
            worstBetween = std::max(worstBetween, std::abs(correlation(a, b, grey.width(), area, dx, dy)));
        }
    }
    EXPECT_LT(worstWithin, 0.1);
    EXPECT_LT(worstBetween, 0.1);
}

// Nor does any stretch of a row come back anywhere in the frame before, as
// it would if the steps were taken from a stock drawn once.
TEST(Grain, NoStretchOfARowComesBackInTheFrameBefore)
{
    const QImage grey = filled({1280, 720}, QColor(128, 128, 128));
    const std::vector<int> before = steps(grained(grey, 60), 128);
    const std::vector<int> after = steps(grained(grey, 61), 128);
    constexpr int stretch = 24;
    for (const QPoint from : {QPoint(600, 300), QPoint(0, 0), QPoint(1000, 719)}) {
        const auto first = after.begin() + (from.y() * grey.width() + from.x());
        for (int y = 0; y < grey.height(); ++y) {
            const auto row = before.begin() + y * grey.width();
            const auto found = std::search(row, row + grey.width(), first, first + stretch);
            EXPECT_EQ(found, row + grey.width())
                << "the stretch at " << from.x() << "," << from.y() << " comes back in row " << y;
        }
    }
}

// Mean change from a pixel to its right-hand neighbour, over pairs that
// straddle an 8-pixel block's edge and over pairs inside a block.
std::pair<double, double> stepsAcrossAndWithinBlocks(const QImage& image)
{
    double across = 0, within = 0;
    long nAcross = 0, nWithin = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int d = std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
            if (x % 8 == 7) {
                across += d;
                ++nAcross;
            } else {
                within += d;
                ++nWithin;
            }
        }
    }
    return {across / double(nAcross), within / double(nWithin)};
}

// A grainy grass-green picture comes back in its colour and size, opaque,
// with the grain's fine detail lost and the edges of the blocks showing.
TEST(JpegRoundTrip, KeepsTheColourAndLeavesBlocksAndLostDetail)
{
    const QColor grass(70, 130, 60);
    const QImage before = grained(filled({320, 240}, grass), 3);
    const QImage picture = JpegRoundTrip::compressed(before, 50);
    ASSERT_EQ(picture.size(), before.size());
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            ASSERT_EQ(qAlpha(p), 255);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const double n = double(picture.width()) * picture.height();
    EXPECT_NEAR(r / n, grass.red(), 4);
    EXPECT_NEAR(g / n, grass.green(), 4);
    EXPECT_NEAR(b / n, grass.blue(), 4);

    const auto [acrossBefore, withinBefore] = stepsAcrossAndWithinBlocks(before);
    const auto [acrossAfter, withinAfter] = stepsAcrossAndWithinBlocks(picture);
    EXPECT_LT(withinAfter, 0.6 * withinBefore) << "the fine detail is lost";
    EXPECT_NEAR(acrossBefore, withinBefore, 0.1 * withinBefore);
    EXPECT_GT(acrossAfter, 1.3 * withinAfter) << "the blocks show";
}

// A picture in another format comes back in the one the followers read, and
// what `touch` does to a row before it is encoded shows in what comes back,
// not in the picture given.
TEST(JpegRoundTrip, TouchesEachRowBeforeEncodingIt)
{
    const QImage dark = filled({96, 64}, QColor(20, 20, 20), QImage::Format_RGB888);
    std::vector<int> touched;
    const QImage picture = JpegRoundTrip::compressed(dark, 50, [&touched](std::uint8_t* row, int width, int y) {
        touched.push_back(y);
        if (y >= 32) {
            std::fill(row, row + 4 * width, std::uint8_t(235));
        }
    });
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(touched.size(), 64u);
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(touched[std::size_t(y)], y);
    }
    EXPECT_LT(qGray(picture.pixel(40, 8)), 40);
    EXPECT_GT(qGray(picture.pixel(40, 56)), 215);
    EXPECT_EQ(dark.pixel(40, 56), QColor(20, 20, 20).rgb()) << "the touch changes a copy";
}

} // namespace
