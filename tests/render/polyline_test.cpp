/*
 * Checks the helpers that work on ground polylines, using small paths in metres whose answers can
 * be worked out by hand. The early tests feed plain point lists to the resampling, measuring and
 * cutting functions. The later ones need the camera from standard(), first to project ground
 * points into the picture, then to turn a drawing's picture points back into a run on the ground
 * and to time that run.
 */
#include <cmath>

#include "ground_fixture.h"
#include "render/ground/polyline.h"

namespace {

using namespace groundfixture;
using Renderer::Polyline;

void expectPoints(const Polyline& got, const Polyline& expected, const char* what)
{
    // A failed size check returns from this helper, so the loop can't read past the end of
    // expected. It doesn't stop the calling test, which goes on with its next line.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

TEST(Polyline, Densify)
{
    // 1 m at steps of at most 0.4 m makes 2.5 pieces, rounded up to 3. The pieces are then 1/3 m
    // long and the last one ends exactly on the given point.
    expectPoints(Renderer::densify({{0, 0}, {1, 0}}, false, 0.4), {{0, 0}, {1.0 / 3, 0}, {2.0 / 3, 0}, {1, 0}}, "open");
    expectPoints(Renderer::densify({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 1), {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                 "closed square");
    expectPoints(Renderer::densify({{2, 3}}, false, 1), {{2, 3}}, "one point");
    expectPoints(Renderer::densify({{0, 0}, {0, 0}, {1, 0}}, false, 1), {{0, 0}, {0, 0}, {1, 0}}, "zero segment");
    EXPECT_TRUE(Renderer::densify({}, true, 1).empty());
    // None of these steps gives a usable number of pieces, so the points come back unchanged.
    for (double step : {0.0, -1.0, std::nan(""), double(INFINITY)})
        expectPoints(Renderer::densify({{0, 0}, {5, 0}}, false, step), {{0, 0}, {5, 0}}, "unusable step");
    // Uncapped, this would be 1e12 / 0.25 = 4e12 pieces. The + 1 is the end point.
    EXPECT_EQ(Renderer::densify({{0, 0}, {1e12, 0}}, false, 0.25).size(),
              std::size_t(Renderer::maxPiecesPerSegment + 1))
        << "a segment to near the horizon is capped";
}

TEST(Polyline, SmoothPassesThroughItsPoints)
{
    expectPoints(Renderer::smooth({{0, 0}, {1, 0}}), Renderer::densify({{0, 0}, {1, 0}}, false, 0.25), "two points");
    const Polyline line = Renderer::smooth({{0, 0}, {1, 1}, {2, 2}});
    for (Pt p : line) EXPECT_NEAR(p.x, p.y, 1e-12);
    EXPECT_EQ(line.back(), (Pt{2, 2}));
    // 0.5 m then 2 m segments: 2 samples, then 8, then the end.
    const Polyline mixed = Renderer::smooth({{0, 0}, {0.5, 0}, {2.5, 0}});
    EXPECT_EQ(mixed.size(), 2u + 8u + 1u);
    // The first segment fills indexes 0 and 1, so index 2 has to be the given middle point itself.
    EXPECT_EQ(mixed[2], (Pt{0.5, 0}));
}

TEST(Polyline, MeasureAndCut)
{
    const Polyline l{{0, 0}, {3, 0}, {3, 0}, {3, 4}};
    EXPECT_EQ(Renderer::length(l), 7);
    EXPECT_EQ(Renderer::length({{1, 1}}), 0);
    struct Case {
        double d;
        Pt expected;
    };
    // Distance 5 uses up 3 m along x, passes the zero segment and climbs 2 m to (3, 2). Beyond the
    // end the answer stays on the last point, while a negative distance runs on backwards along
    // the first segment.
    for (const Case c : {Case{0, {0, 0}}, {3, {3, 0}}, {5, {3, 2}}, {99, {3, 4}}, {-1, {-1, 0}}}) {
        const auto p = Renderer::point(l, c.d);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.expected.x, 1e-12) << c.d;
        EXPECT_NEAR(p->y, c.expected.y, 1e-12) << c.d;
    }
    EXPECT_FALSE(Renderer::point({}, 1));
    EXPECT_EQ(*Renderer::point({{0, 0}, {0, 0}}, 1), (Pt{0, 0}));

    expectPoints(Renderer::trim(l, 0, 7), {{0, 0}, {3, 0}, {3, 0}, {3, 4}}, "whole");
    expectPoints(Renderer::trim(l, 1, 5), {{1, 0}, {3, 0}, {3, 0}, {3, 2}}, "middle");
    // The cut at 5 m is held at the end point and added after it, which doubles (1, 0).
    expectPoints(Renderer::trim({{0, 0}, {1, 0}}, 0, 5), {{0, 0}, {1, 0}, {1, 0}}, "past the end");
    EXPECT_TRUE(Renderer::trim(l, 2, 2).empty());
    EXPECT_TRUE(Renderer::trim({}, 0, 1).empty());
}

TEST(Polyline, RibbonLeftIsPositiveY)
{
    // The width counts to each side, so 1 gives edges at y = 1 and y = -1. The outline runs
    // forward on the left and back on the right.
    expectPoints(Renderer::ribbon({{0, 0}, {4, 0}}, 1), {{0, 1}, {4, 1}, {4, -1}, {0, -1}}, "straight");
    // Two equal points have no direction, and dividing by their zero distance would give NaN.
    const Polyline repeated = Renderer::ribbon({{1, 1}, {1, 1}}, 1);
    for (Pt p : repeated) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(Polyline, ProjectedNeedsEveryPointInFront)
{
    const auto scene = standard();
    EXPECT_FALSE(Renderer::projected(scene, {{105, 13.84}}, false));
    const auto path = Renderer::projected(scene, {{105, 13.84}, {100, 20}}, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->elementCount(), 2);
    EXPECT_NEAR(path->elementAt(0).x, 768, 1e-6);
    EXPECT_NEAR(path->elementAt(0).y, 864, 1e-6);
    // A ground point far behind the camera has no picture point.
    const Pt behind{105, 13.84 + 1e6};
    ASSERT_FALSE(scene.pixel(behind));
    EXPECT_FALSE(Renderer::projected(scene, {{105, 13.84}, behind, {100, 20}}, true));
}

TEST(Polyline, MovePathAndRunShare)
{
    const auto scene = standard();
    Drawing straight(
        Kind::moved, "#ffffff",
        {at(scene, {60, 30}), at(scene, {65, 40}), at(scene, {70, 20}), at(scene, {75, 35}), at(scene, {69, 30})});
    straight.straight = true;
    const auto run = Renderer::movePath(scene, straight);
    ASSERT_TRUE(run);
    EXPECT_NEAR(Renderer::length(*run), 9, 1e-6) << "first and last only";
    for (Pt p : *run) EXPECT_NEAR(p.y, 30, 1e-6);

    straight.straight = false;
    const auto curve = Renderer::movePath(scene, straight);
    ASSERT_TRUE(curve);
    // The legs between the five points add up to about 55 m, against 9 m in a straight line.
    EXPECT_GT(Renderer::length(*curve), 40);

    straight.straight = true; // 9 m: T = 2 s
    EXPECT_EQ(Renderer::runShare(scene, straight, 0), 0);
    // A pulse of 0.8 s follows the 2 s run, so the run is complete at 2 / 2.8 of the whole and
    // stays at 1 from there.
    EXPECT_NEAR(Renderer::runShare(scene, straight, 2 / 2.8 + 1e-9), 1, 1e-6);
    EXPECT_NEAR(Renderer::runShare(scene, straight, 0.9), 1, 1e-12);

    Drawing shortRun(Kind::moved, "#ffffff", {at(scene, {60, 30}), at(scene, {62, 30})});
    // 2 m gets the shortest run time, 1.2 s, and lasts 2 s with the pulse. Halfway, 1 s has gone,
    // so u is 0.83, which eases to about 0.93.
    const double u = 0.5 * 2.0 / 1.2;
    EXPECT_NEAR(Renderer::runShare(scene, shortRun, 0.5), u * u * (3 - 2 * u), 1e-6);

    const Renderer::Scene blind{hd, scene.H, Homography{{1, 0, 0, 0, 1, 0, 0, 0, 1}, -1}, false};
    EXPECT_FALSE(Renderer::movePath(blind, shortRun));
    EXPECT_FALSE(blind.ground({0.5, 0.5}));
}

} // namespace
