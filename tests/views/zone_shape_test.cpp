// Turning a zone into another shape keeps its place on the pitch.
#include "views/panel/zone_shape.h"

#include "model/pause.h"
#include "render/ground/zone.h"
#include "render/scene.h"

#include <gtest/gtest.h>

namespace {

// Conversions are judged on the pitch: zone points go through the scene's ground mapping before
// they are compared. GoogleTest builds a new fixture for each test, so a test may change the
// zone's style and angle freely.
struct ZoneShapes : ::testing::Test {
    Pause pause{1.0};
    Renderer::Scene scene = *Renderer::scene(pause, QSizeF(1920, 1080), true);
    Drawing zone{Kind::zone, "#ffe14d", {{0.42, 0.55}, {0.62, 0.75}}};

    // Dereferences the result unchecked, so pass only points that have a place on the pitch.
    Pt ground(Pt p) const { return *scene.ground(p); }
    void expectNear(Pt a, Pt b) const
    {
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
    }
    // Works on a copy, so the caller's zone stays as it was; fields outside the change, such as
    // the colour, carry over.
    Drawing applied(Drawing d, const ZoneShape::Change& c) const
    {
        d.style = c.style;
        d.points = c.points;
        d.angle = c.angle;
        return d;
    }
};

} // namespace

TEST_F(ZoneShapes, TurnedBoxBecomesFreeWithItsCornersOnThePitch)
{
    zone.style = "box";
    zone.angle = 30;
    const auto outline = Renderer::zoneOutline(scene, zone)->outline;
    const auto change = ZoneShape::convert(&scene, zone, "free");
    EXPECT_EQ(change.style, "free");
    EXPECT_EQ(change.angle, 0);
    ASSERT_EQ(change.points.size(), 4u);
    // Compared index by index, so the corner order must match the outline's too, not just the
    // positions.
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(ground(change.points[i]), outline[i]);
    }
}

TEST_F(ZoneShapes, OvalBecomesTwelveCorners)
{
    zone.style = "oval";
    zone.angle = -15;
    const auto change = ZoneShape::convert(&scene, zone, "free");
    EXPECT_EQ(change.points.size(), 12u);
    EXPECT_EQ(change.angle, 0);
}

TEST_F(ZoneShapes, FreeBecomesTheRectangleRoundItAndBack)
{
    zone.style = "box";
    zone.angle = 20;
    const Drawing free = applied(zone, ZoneShape::convert(&scene, zone, "free"));
    const auto outline = Renderer::zoneOutline(scene, free)->outline;
    // Starting from a real corner rather than zero keeps the origin from stretching the bounds.
    Pt low = outline[0];
    Pt high = outline[0];
    for (Pt q : outline) {
        low = {std::min(low.x, q.x), std::min(low.y, q.y)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y)};
    }
    // The free shape is still turned by 20 degrees, so its upright bounds on the pitch are larger
    // than the first box.
    const Drawing box = applied(free, ZoneShape::convert(&scene, free, "box"));
    ASSERT_EQ(box.points.size(), 2u);
    EXPECT_EQ(box.angle, 0);
    expectNear(ground(box.points[0]), low);
    expectNear(ground(box.points[1]), high);

    const auto again = ZoneShape::convert(&scene, box, "free");
    ASSERT_EQ(again.points.size(), 4u);
    // Each corner must lie on a low or high bound in both axes; their order is left open.
    for (Pt q : again.points) {
        const Pt g = ground(q);
        EXPECT_TRUE(std::abs(g.x - low.x) < 1e-6 || std::abs(g.x - high.x) < 1e-6);
        EXPECT_TRUE(std::abs(g.y - low.y) < 1e-6 || std::abs(g.y - high.y) < 1e-6);
    }
}

TEST_F(ZoneShapes, BoxAndOvalShareTheirCornersAndTurn)
{
    zone.angle = 30;
    const auto change = ZoneShape::convert(&scene, zone, "oval");
    // Exact equality: points and angle are handed over untouched, with no trip through the pitch.
    EXPECT_EQ(change, (ZoneShape::Change{"oval", zone.points, 30}));
}

TEST_F(ZoneShapes, WithoutLineUpOnlyTheStyleChanges)
{
    zone.angle = 30;
    // With no scene, even "free" keeps the two points and the angle of 30 instead of four corners
    // at 0.
    EXPECT_EQ(ZoneShape::convert(nullptr, zone, "free"), (ZoneShape::Change{"free", zone.points, 30}));
    Drawing tooFew = zone;
    tooFew.style = "free"; // two points make no free outline
    EXPECT_EQ(ZoneShape::convert(&scene, tooFew, "box"), (ZoneShape::Change{"box", zone.points, 30}));
}
