#include "motion/camera_path.h"

#include <gtest/gtest.h>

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
    const Case cases[] = {
        {"identity", {identity.begin(), identity.end()}, p},
        {"perspective", {perspective.begin(), perspective.end()}, {1.1 / 1.25, 0.05 / 1.25}},
        {"empty", {}, p},
        {"eight numbers", {1, 0, 0.3, 0, 1, 0.3, 0, 0}, p},
        {"ten numbers", {1, 0, 0.3, 0, 1, 0.3, 0, 0, 1, 0}, p},
        {"divisor near zero", {1, 0, 0.3, 0, 1, 0.3, 1, 0, -0.5}, p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(CameraPath::apply(c.row, p), c.expected);
    }
}

TEST(CameraPath, FlatScalesByTheLastEntryWhenItCan)
{
    CameraPath::Matrix m;
    m.m = {2, 4, 6, 8, 10, 12, 14, 16, 2};
    EXPECT_EQ(CameraPath::flat(m), (CameraRow{1, 2, 3, 4, 5, 6, 7, 8, 1}));

    for (double last : {0.0, 1e-13}) {
        m.m = {2, 4, 6, 8, 10, 12, 14, 16, last};
        EXPECT_EQ(CameraPath::flat(m), m.m) << "last entry " << last;
    }

    Homography h;
    h.m = {3, 0, 1, 0, 3, 2, 0.5, 0, 4};
    h.sign = -1;
    EXPECT_EQ(CameraPath::flat(CameraPath::matrix(h)),
              (CameraRow{0.75, 0, 0.25, 0, 0.75, 0.5, 0.125, 0, 1}));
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
    expectNear(CameraPath::apply(CameraPath::flat(twice * shift), {0.2, 0.3}), {0.6, 0.6});

    CameraPath::Matrix singular;
    singular.m = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    EXPECT_FALSE(singular.inverse().has_value());
}

} // namespace
