#include <gtest/gtest.h>

#include <cmath>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/ground/zone.h"
#include "render_fixtures.h"

namespace {

// Top-down at 20 px/m: a size-1 edge is w = 4.4 px wide, its dashes 3 w long
// with 2.2 w between them, of which round caps leave 1.2 w bare.
constexpr double k = 20;
constexpr double w = 0.22 * k;
constexpr double top = 10 * k; // picture row of the box's first side
constexpr double left = 10 * k;

QImage edged(const char* edge, bool broadcast)
{
    const auto scene = fixtures::topDown(640, 640, k, 0, 0, broadcast);
    Drawing zone(Kind::zone, "#3fa9ff", {});
    zone.fill = "none";
    zone.edge = edge;
    QImage image = fixtures::canvas(640, 640);
    gfx::Context ctx(image);
    Renderer::shadeArea(ctx, scene, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, zone, "solid", true);
    return image;
}

TEST(ZoneEdge, DashedEdgesKeepBareGapsSolidEdgesGlowInTheBroadcastLook)
{
    struct Case {
        const char* edge;
        bool broadcast;
        bool gaps;
        bool glow;
    };
    const Case cases[] = {
        {"dashed", true, true, false},
        {"dashed", false, true, false},
        {"solid", true, false, true},
        {"solid", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge) + (c.broadcast ? " broadcast" : " classic"));
        const QImage image = edged(c.edge, c.broadcast);
        // The middles of the first three gaps along the box's first side.
        for (int n = 1; n <= 3; ++n) {
            const double x = left + n * 5.2 * w - 1.1 * w;
            const int alpha = qAlpha(image.pixel(int(std::floor(x)), int(top)));
            if (c.gaps)
                EXPECT_EQ(alpha, 0) << "gap " << n;
            else
                EXPECT_GT(alpha, 200) << "gap " << n;
        }
        // Middle of the first dash: always painted.
        EXPECT_GT(qAlpha(image.pixel(int(left + 1.5 * w), int(top))), 200);
        // Two widths outside the edge, beside that dash.
        const int beside = qAlpha(image.pixel(int(left + 1.5 * w), int(top - 2 * w)));
        if (c.glow)
            EXPECT_GT(beside, 10);
        else
            EXPECT_EQ(beside, 0);
    }
}

} // namespace
