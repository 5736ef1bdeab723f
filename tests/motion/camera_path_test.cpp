/*
 * Checks the matrix arithmetic that carries points from one frame to another, using small matrices
 * whose results can be worked out by hand. Pixel matrices are built, combined and inverted, then
 * flattened by flat() into a row of nine numbers, which apply() uses to move a point. The last
 * test runs a whole sequence of matrices through steady() and measures the result in pixels
 * against a known camera path. Random jitter comes from a fixed seed and the tests share no state.
 */
#include "motion/camera_path.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

void expectNear(Pt actual, Pt expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

TEST(CameraPath, PixelShiftBecomesAFramePositionRow)
{
    // The later frame shows everything 64 pixels further left in a 640 by 360 analysis picture.
    CameraPath::Matrix shift;
    shift(0, 2) = -64;
    CameraPath::Matrix scale;
    scale(0, 0) = 1.0 / 640;
    scale(1, 1) = 1.0 / 360;
    const auto unscale = scale.inverse();
    ASSERT_TRUE(unscale.has_value());

    // Read right to left: fractions become pixels, the pixels shift, and the result becomes
    // fractions again. For x = 0.5 that is 320, then 256, then 0.4, so the shift entry ends as -64
    // / 640 = -0.1.
    const CameraRow row = CameraPath::flat(scale * shift * *unscale);

    const CameraRow expected{1, 0, -0.1, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(row[i], expected[i], 1e-12) << "entry " << i;
    }
    expectNear(CameraPath::apply(row, {0.5, 0.5}), {0.4, 0.5});
}

TEST(CameraPath, ApplyMovesThroughNineNumbersOnly)
{
    const CameraRow identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const CameraRow perspective{2, 0, 0.1, 0, 1, -0.2, 0.5, 0, 1};
    const Pt p{0.5, 0.25};
    struct Case {
        const char* name;
        std::vector<double> row;
        Pt expected;
    };
    // A row that lacks exactly nine numbers, or whose divisor vanishes at the point, must leave
    // the point where it was. The perspective row divides by 0.5 * 0.5 + 1 = 1.25; the last row
    // gives 1 * 0.5 - 0.5 = 0.
    const Case cases[] = {
        {"identity", {identity.begin(), identity.end()}, p},
        {"perspective", {perspective.begin(), perspective.end()}, {1.1 / 1.25, 0.05 / 1.25}},
        {"empty", {}, p},
        {"eight numbers", {1, 0, 0.3, 0, 1, 0.3, 0, 0}, p},
        {"ten numbers", {1, 0, 0.3, 0, 1, 0.3, 0, 0, 1, 0}, p},
        {"divisor near zero", {1, 0, 0.3, 0, 1, 0.3, 1, 0, -0.5}, p},
    };
    for (const Case& c : cases) {
        // expectNear reports its own lines, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        expectNear(CameraPath::apply(c.row, p), c.expected);
    }
}

TEST(CameraPath, FlatScalesByTheLastEntryWhenItCan)
{
    CameraPath::Matrix m;
    m.m = {2, 4, 6, 8, 10, 12, 14, 16, 2};
    EXPECT_EQ(CameraPath::flat(m), (CameraRow{1, 2, 3, 4, 5, 6, 7, 8, 1}));

    // Too small to divide by: the entries must come back unscaled.
    for (double last : {0.0, 1e-13}) {
        m.m = {2, 4, 6, 8, 10, 12, 14, 16, last};
        EXPECT_EQ(CameraPath::flat(m), m.m) << "last entry " << last;
    }

    Homography h;
    h.m = {3, 0, 1, 0, 3, 2, 0.5, 0, 4};
    // The sign must not reach the row: the entries are only divided by 4, as 3 / 4 = 0.75.
    h.sign = -1;
    EXPECT_EQ(CameraPath::flat(CameraPath::matrix(h)), (CameraRow{0.75, 0, 0.25, 0, 0.75, 0.5, 0.125, 0, 1}));
}

TEST(CameraPath, ProductAndInverse)
{
    CameraPath::Matrix a;
    a.m = {2, 1, 0.5, 0, 3, -1, 0.25, 0, 1};
    const auto inverse = a.inverse();
    ASSERT_TRUE(inverse.has_value());
    const CameraPath::Matrix product = a * *inverse;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(product.m[i], CameraPath::Matrix::identity().m[i], 1e-12) << "entry " << i;
    }

    // Mapping through a product maps through the right-hand matrix first.
    CameraPath::Matrix shift;
    shift(0, 2) = 0.1;
    CameraPath::Matrix twice;
    twice(0, 0) = 2;
    twice(1, 1) = 2;
    // Shift first gives (0.2 + 0.1) * 2 = 0.6; the other order would give 0.5.
    expectNear(CameraPath::apply(CameraPath::flat(twice * shift), {0.2, 0.3}), {0.6, 0.6});

    CameraPath::Matrix singular;
    // The second row is twice the first, so the determinant is zero.
    singular.m = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EXPECT_FALSE(singular.inverse().has_value());
}

// A pan that speeds up and a zoom about the middle of a 640 by 360 picture,
// as the map from the start frame to frame k.
CameraPath::Matrix camera(int k)
{
    // The middle (320, 180) lands at (320 - panX, 180 - panY) whatever the zoom. At k = 10 the pan
    // is 14 and -3, so it shows at (306, 183).
    const double z = 1 + 0.003 * k;
    const double panX = 1.2 * k + 0.02 * k * k, panY = -0.3 * k;
    CameraPath::Matrix m;
    m(0, 0) = m(1, 1) = z;
    m(0, 2) = 320 - z * 320 - panX;
    m(1, 2) = 180 - z * 180 - panY;
    return m;
}

double distance(const CameraPath::Matrix& a, const CameraPath::Matrix& b, QPointF p)
{
    const QPointF d = CameraPath::map(a, p) - CameraPath::map(b, p);
    return std::hypot(d.x(), d.y());
}

TEST(CameraPath, SteadyingKeepsTheMotionAndCalmsTheJitter)
{
    constexpr int frames = 120, reach = 10;
    const QPointF points[] = {{20, 20}, {620, 20}, {320, 180}, {20, 340}, {620, 340}, {200, 250}};
    std::vector<CameraPath::Matrix> truth, jittered;
    std::mt19937 random(5);
    std::normal_distribution<double> jitter(0, 0.8);
    for (int k = 1; k <= frames; ++k) {
        truth.push_back(camera(k));
        CameraPath::Matrix shake;
        shake(0, 2) = jitter(random);
        shake(1, 2) = jitter(random);
        // Multiplied on the left, the shake acts after the camera and moves every point of a frame
        // by the same pixels.
        jittered.push_back(shake * camera(k));
    }

    const auto kept = CameraPath::steady(truth, QSizeF(640, 360), reach);
    ASSERT_EQ(kept.size(), truth.size());
    for (int k = 0; k < frames; ++k) {
        for (const QPointF p : points) {
            // No entry of the true path is more than quadratic in k, and steadying must hand it
            // back unchanged, the first and last frames included.
            EXPECT_LT(distance(kept[std::size_t(k)], truth[std::size_t(k)], p), 1e-6) << k;
        }
    }

    const auto calmed = CameraPath::steady(jittered, QSizeF(640, 360), reach);
    ASSERT_EQ(calmed.size(), jittered.size());
    double before = 0, after = 0, worst = 0;
    for (int k = 0; k < frames; ++k) {
        for (const QPointF p : points) {
            before += distance(jittered[std::size_t(k)], truth[std::size_t(k)], p);
            const double e = distance(calmed[std::size_t(k)], truth[std::size_t(k)], p);
            after += e;
            worst = std::max(worst, e);
        }
    }
    EXPECT_LT(after, 0.5 * before);
    EXPECT_LT(worst, 1.5);

    // Nothing to steady: no reach, or a single frame.
    EXPECT_EQ(CameraPath::steady(jittered, QSizeF(640, 360), 0), jittered);
    const std::vector<CameraPath::Matrix> one{jittered.front()};
    EXPECT_EQ(CameraPath::steady(one, QSizeF(640, 360), reach), one);
}

} // namespace
