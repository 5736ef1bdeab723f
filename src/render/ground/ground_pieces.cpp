/*
 * Builds ground outlines from sampled angles and paints filled shapes from them. The outlines stay
 * in metres until projected() maps their points to the picture, so a circle takes on the scene's
 * perspective point by point.
 */
#include "render/ground/ground_pieces.h"

#include <cmath>

#include "platform/graphics/context.h"

namespace Renderer {

namespace {

constexpr double edgeAlpha = 0.35;
constexpr double edgeWidth = 1.6;

} // namespace

Polyline circle(Pt c, double r, int count)
{
    Polyline out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The last point stops one step short of a full turn, at 355° for 72 points; closing the
        // path adds the final side.
        const double a = 2 * M_PI * i / count;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

Polyline arc(Pt c, double r, double start, double sweep, int count)
{
    Polyline out;
    out.reserve(std::size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double a = start + i * sweep / count;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

Polyline annulus(Pt c, double inner, double outer, double start, double sweep, int count)
{
    Polyline out = arc(c, outer, start, sweep, count);
    const Polyline in = arc(c, inner, start, sweep, count);
    // Walking the inner arc backwards gives it the opposite winding, so at a full turn the two
    // windings cancel inside the inner radius and the hole stays empty under projected()'s winding
    // fill.
    out.insert(out.end(), in.rbegin(), in.rend());
    return out;
}

void fillGround(gfx::Context& ctx, const Scene& scene, const Polyline& polygon, const QColor& colour)
{
    const auto path = projected(scene, polygon, true);
    if (!path) return;
    ctx.save();
    ctx.setFillColor(colour);
    ctx.fillPath(*path);
    ctx.restore();
}

void edged(gfx::Context& ctx, const QPainterPath& path, const QColor& colour)
{
    ctx.save();
    ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, edgeAlpha));
    ctx.setLineWidth(edgeWidth);
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.strokePath(path);
    ctx.setFillColor(colour);
    ctx.fillPath(path);
    ctx.restore();
}

} // namespace Renderer
