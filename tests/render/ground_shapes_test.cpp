/*
 * Checks the shapes of arrows, runs, trails, rings and zones as numbers, without painting. Test
 * lines start at the origin and run along x, so a piece's x extent is its distance along the line
 * and its largest y its half width. Zones start as picture points made with at() and must come
 * back as the same metres.
 */
#include <cmath>

#include "ground_fixture.h"
#include "render/ground/arrow.h"
#include "render/ground/moved.h"
#include "render/ground/ring.h"
#include "render/ground/zone.h"

namespace {

using namespace groundfixture;
using Renderer::Polyline;

struct Extent {
    double minX, maxX, minY, maxY;
};
Extent extent(const Polyline& l)
{
    Extent e{1e300, -1e300, 1e300, -1e300};
    for (Pt p : l) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

Polyline along(double metres) { return Renderer::smooth({{0, 0}, {metres, 0}}); }

TEST(GroundShapes, ArrowHeadAndShaft)
{
    struct Case {
        const char* name;
        double metres;
        bool broadcast;
        double shaftEnd, headBase, headHalf;
    };
    // The shaft ends 0.85 of a head length before the tip, slightly inside the head, so no gap
    // shows. Classic: the base is at 10 − 2.3 = 7.7 and the shaft ends at 10 − 0.85 × 2.3 = 8.045;
    // a broadcast head is 2.9 m long. On 2 m the head shrinks to 1.2 m but keeps its width.
    for (const Case c : {Case{"classic 10 m", 10, false, 8.045, 7.7, 1.05},
                         {"broadcast 10 m", 10, true, 7.535, 7.1, 1.45},
                         {"short 2 m", 2, false, 0.98, 0.8, 1.05}}) {
        const auto pieces = Renderer::arrowPieces(along(c.metres), 1, false, c.broadcast, 1);
        ASSERT_EQ(pieces.size(), 2u) << c.name;
        EXPECT_NEAR(extent(pieces[0]).maxX, c.shaftEnd, 1e-9) << c.name;
        const Extent head = extent(pieces[1]);
        EXPECT_NEAR(head.minX, c.headBase, 1e-9) << c.name;
        EXPECT_NEAR(head.maxX, c.metres, 1e-9) << c.name;
        EXPECT_NEAR(head.maxY, c.headHalf, 1e-9) << c.name;
    }
    EXPECT_TRUE(Renderer::arrowPieces(along(10), 1, false, false, 0).empty());
    EXPECT_TRUE(Renderer::arrowPieces(along(0.3), 1, false, false, 1).empty());
}

TEST(GroundShapes, RunDashesFollowTheShaftEnd)
{
    // Shaft end 5 m: g − 0.85 × 2.3 = 5.
    const auto pieces = Renderer::arrowPieces(along(5 + 0.85 * 2.3), 1, true, false, 1);
    ASSERT_EQ(pieces.size(), 4u);
    // Dashes of 1.5 m with 0.9 m gaps start at 0, 2.4 and 4.8; the last would reach 6.3 and is cut
    // at the shaft end. The fourth piece is the head.
    const double expected[][2] = {{0, 1.5}, {2.4, 3.9}, {4.8, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(extent(pieces[std::size_t(i)]).minX, expected[i][0], 1e-9);
        EXPECT_NEAR(extent(pieces[std::size_t(i)]).maxX, expected[i][1], 1e-9);
    }
}

TEST(GroundShapes, TrailDashesAndHead)
{
    auto pieces = Renderer::trailPieces(along(10), 1, 1);
    // Dashes of 0.7 m start 1.9 m apart. A sixth would start at 9.5, beyond the head's base at
    // 8.9, so five dashes are followed by the head.
    const double dashes[][2] = {{0, 0.7}, {1.9, 2.6}, {3.8, 4.5}, {5.7, 6.4}, {7.6, 8.3}};
    ASSERT_EQ(pieces.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(extent(pieces[std::size_t(i)]).minX, dashes[i][0], 1e-9);
        EXPECT_NEAR(extent(pieces[std::size_t(i)]).maxX, dashes[i][1], 1e-9);
    }
    EXPECT_NEAR(extent(pieces[5]).minX, 8.9, 1e-9);
    EXPECT_NEAR(extent(pieces[5]).maxY, 0.5, 1e-9);

    pieces = Renderer::trailPieces(along(1), 1, 1);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(extent(pieces[0]).maxX, 0.5, 1e-9);
    EXPECT_TRUE(Renderer::trailPieces(along(0.3), 1, 1).empty());
}

TEST(GroundShapes, ArrivalPulseOnlyAfterTheRun)
{
    const auto scene = standard();
    Drawing moved(Kind::moved, "#ffffff", {at(scene, {60, 30}), at(scene, {69, 30})}); // T = 2 s
    // Progress covers the 2 s run and 0.8 s more, so the clock reads p × 2.8 − 2: −0.04 at 0.7,
    // zero on arrival and 0.8 at the end.
    EXPECT_LT(Renderer::arrivalClock(scene, moved, 0.7), 0);
    EXPECT_NEAR(Renderer::arrivalClock(scene, moved, 2 / 2.8), 0, 1e-6);
    EXPECT_NEAR(Renderer::arrivalClock(scene, moved, 1), 0.8, 1e-6);
}

TEST(GroundShapes, RingDashCount)
{
    struct Case {
        double p;
        int dashes;
    };
    // The counts fit ten dashes times the eased progress, rounded up: p = 0.05 gives 10 × (1 −
    // 0.95³) ≈ 1.43, so 2, and 0.5 gives 8.75, so 9. Progress above 1 adds none.
    for (const Case c : {Case{0, 0}, {0.05, 2}, {0.5, 9}, {1, 10}, {1.5, 10}})
        EXPECT_EQ(Renderer::ringDashCount(c.p), c.dashes) << c.p;
}

TEST(GroundShapes, ZoneOutlines)
{
    const auto scene = standard();
    const Pt a = at(scene, {10, 20});
    const Pt b = at(scene, {30, 40});
    const Polyline corners{{10, 20}, {30, 20}, {30, 40}, {10, 40}};
    // Swapped corners must give the same outline in the same order, and a box ignores a third
    // point.
    for (const auto& pts : {std::vector<Pt>{a, b}, std::vector<Pt>{b, a}, std::vector<Pt>{a, b, at(scene, {50, 50})}}) {
        Drawing zone(Kind::zone, "#ffffff", pts); // style "wall": a box
        const auto o = Renderer::zoneOutline(scene, zone);
        ASSERT_TRUE(o);
        ASSERT_EQ(o->outline.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(o->outline[i].x, corners[i].x, 1e-6);
            EXPECT_NEAR(o->outline[i].y, corners[i].y, 1e-6);
        }
    }

    Drawing zone(Kind::zone, "#ffffff", {a, b});
    auto handle = Renderer::turnHandle(scene, zone);
    ASSERT_TRUE(handle);
    EXPECT_NEAR(handle->handle.x, 20, 1e-6);
    EXPECT_NEAR(handle->handle.y, 17.5, 1e-6);
    EXPECT_NEAR(handle->mid.y, 30, 1e-6);

    zone.angle = 90;
    const auto turned = Renderer::zoneOutline(scene, zone);
    // Turned about the middle (20, 30): the corner at (−10, −10) from it goes to (10, −10), and
    // the handle, 2.5 m beyond the edge at (0, −12.5), goes to (12.5, 0).
    EXPECT_NEAR(turned->outline[0].x, 30, 1e-6);
    EXPECT_NEAR(turned->outline[0].y, 20, 1e-6);
    handle = Renderer::turnHandle(scene, zone);
    EXPECT_NEAR(handle->handle.x, 32.5, 1e-6);
    EXPECT_NEAR(handle->handle.y, 30, 1e-6);

    zone.angle = 0.005;
    // Turning by 0.005° would move this corner by almost 0.001 m, far more than the tolerance, so
    // the outline must be left exactly unturned.
    EXPECT_NEAR(Renderer::zoneOutline(scene, zone)->outline[0].x, 10, 1e-9) << "below the turn threshold";
    EXPECT_GT(Renderer::turnHandle(scene, zone)->handle.x, 20) << "the handle still turns";

    zone.angle = 0;
    zone.style = "oval";
    const auto oval = Renderer::zoneOutline(scene, zone);
    // The points are 5° apart starting at +x, so index 18 is 90° round, at the largest y.
    ASSERT_EQ(oval->outline.size(), 72u);
    EXPECT_NEAR(oval->outline[0].x, 30, 1e-6);
    EXPECT_NEAR(oval->outline[0].y, 30, 1e-6);
    EXPECT_NEAR(oval->outline[18].x, 20, 1e-6);
    EXPECT_NEAR(oval->outline[18].y, 40, 1e-6);

    zone.style = "free";
    EXPECT_FALSE(Renderer::zoneOutline(scene, zone)) << "two points";
    zone.points.push_back(at(scene, {20, 50}));
    EXPECT_TRUE(Renderer::zoneOutline(scene, zone));

    Drawing ring(Kind::ring, "#ffffff", {a, b});
    EXPECT_FALSE(Renderer::turnHandle(scene, ring));
}

TEST(GroundShapes, StripesStartBelowTheOutline)
{
    const Polyline square{{10, 20}, {30, 20}, {30, 40}, {10, 40}};
    const auto bands = Renderer::stripeBands(square, 1);
    ASSERT_FALSE(bands.empty());
    // u = x + y runs from 30 to 70; the pitch is 2.2.
    const Pt first = bands.front()[0];
    // Bands start at a multiple of the pitch, not at the corner: floor(30 / 2.2) = 13 gives u =
    // 28.6, and 41.4 / 2.2 ≈ 18.8 makes 19 bands to reach 70.
    EXPECT_NEAR(first.x + first.y, std::floor(30 / 2.2) * 2.2, 1e-9);
    EXPECT_EQ(bands.size(), std::size_t(std::ceil((70 - std::floor(30 / 2.2) * 2.2) / 2.2)));
    EXPECT_TRUE(Renderer::stripeBands(square, 0).empty());
}

} // namespace
