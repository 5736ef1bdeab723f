/*
 * Pins down how a scene maps between picture shares, pixels and ground metres, and what it answers
 * where no mapping exists. The first test takes the standard camera in both directions, then
 * spoils the inverse map and the calibration marks. The second uses hand-made matrices, so that
 * each way of losing a scale measurement can be set up on its own.
 */
#include <cmath>

#include "ground_fixture.h"
#include "model/calibration.h"
#include "model/pause.h"

namespace {

using namespace groundfixture;

TEST(Scene, PicturePointsAndGroundPointsOfTheStandardCalibration)
{
    const auto scene = standard();
    EXPECT_EQ(scene.framePixel({0.5, 0.5}), QPointF(960, 540));
    const auto p = scene.pixel({105, 13.84});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x(), 768, 1e-6);
    EXPECT_NEAR(p->y(), 864, 1e-6);
    // The way back from the pixel above: 768 / 1920 = 0.4 and 864 / 1080 = 0.8.
    const auto g = scene.ground({0.4, 0.8});
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->x, 105, 1e-6);
    EXPECT_NEAR(g->y, 13.84, 1e-6);

    const Renderer::Scene blind{hd, scene.H, Homography{{1, 0, 0, 0, 1, 0, 0, 0, 1}, -1}, false};
    EXPECT_FALSE(blind.ground({0.5, 0.5}));

    Pause few(0);
    ASSERT_GE(few.calibration.marks.size(), 4u);
    while (few.calibration.marks.size() > 3) few.calibration.marks.erase(few.calibration.marks.begin());
    // A map from plane to plane has eight unknowns and each mark settles two, so it takes four.
    EXPECT_FALSE(Renderer::scene(few, hd, false)) << "three marks give no scene";
}

TEST(Scene, ScaleFallsBackToTenWhereTheMapCannotMeasure)
{
    // The divisor is 1 − y (and 1 − x − y for the second map): points at
    // y ≥ 1 lie behind the camera.
    const Homography oneSide{{1, 0, 0, 0, 1, 0, 0, -1, 1}, 1};
    const Homography bothSides{{1, 0, 0, 0, 1, 0, -1, -1, 1}, 1};
    struct Case {
        const char* name;
        Homography H;
        Pt at;
        double scale;
    };
    // At (0, 0.5) the first map divides by 0.5, also after a move along x, so a metre there shows
    // as 2 pixels. Moving 0.5 or more along y brings the divisor to 0 or below. In the second map
    // a move along either axis does that.
    for (const Case& c :
         {Case{"behind the camera", oneSide, {0, 2}, 10}, Case{"only the neighbour along x maps", oneSide, {0, 0.5}, 2},
          Case{"neither neighbour maps", bothSides, {0, 0.5}, 10}}) {
        const Renderer::Scene s{hd, c.H, c.H, false};
        EXPECT_NEAR(s.scale(c.at), c.scale, 1e-9) << c.name;
    }
    EXPECT_GT(standard().scale({52.5, 34}), 5) << "a measured scale on the pitch";
}

} // namespace
