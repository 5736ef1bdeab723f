/*
 * Paints linked players in two parts that start from the same ground positions: a flat band with
 * rings, and an upright wall. chainGround() cuts the route to its visible length in metres before
 * widening and projecting it, and paints area, band and rings in that order so later parts lie on
 * top. chainWall() raises each sampled foot by the wall height times the local scale and fills
 * between feet and tops. Both paint nothing with fewer than two usable players.
 */
#include "render/ground/link.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/ground/polyline.h"
#include "render/ground/ring.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

namespace {

constexpr double bandStep = 0.5;
constexpr double bandHalf = 0.11;
constexpr double glowPerMetre = 0.4;
constexpr double reachTolerance = 0.01;
constexpr double ringShare = 0.75;
constexpr double lowest = 0.05;
constexpr double defaultWall = 2;

Polyline players(const Scene& scene, const Drawing& drawing)
{
    Polyline g;
    for (Pt p : drawing.points) {
        // A point that does not reach the ground is dropped, so its neighbours become linked
        // directly and the result can be shorter than drawing.points.
        if (const auto q = scene.ground(p)) g.push_back(*q);
    }
    return g;
}

} // namespace

void chainGround(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p)
{
    const Polyline g = players(scene, drawing);
    if (g.size() < 2) return;
    const double e = ease(p);
    const bool area = drawing.style == "area" && g.size() >= 3;
    Polyline route = g;
    // Repeating the first player adds the closing side to the route's length; g itself stays open
    // because shadeArea() closes its outline.
    if (area) route.push_back(g.front());
    double l = length(route);
    if (p < 1) l *= e;
    if (area) {
        ctx.save();
        ctx.setAlpha(p < 1 ? e : 1);
        shadeArea(ctx, scene, g, drawing, "solid", false);
        ctx.restore();
    }

    const QColor c = color(drawing.color, 1);
    const Polyline band = trim(densify(route, false, bandStep), 0, l);
    if (band.size() >= 2) {
        ctx.save();
        QColor glow = c;
        glow.setAlphaF(0.8f);
        ctx.setShadow({0, 0}, glowPerMetre * scene.scale(g.front()), glow);
        if (const auto path = projected(scene, ribbon(band, bandHalf * drawing.safeSize()), true)) {
            ctx.save();
            ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, 0.35));
            ctx.setLineWidth(1.6);
            ctx.setLineJoin(Qt::RoundJoin);
            ctx.strokePath(*path);
            ctx.setFillColor(c);
            ctx.fillPath(*path);
            ctx.restore();
        }
        ctx.restore();
    }

    // The rings get their own copy, so the smaller size and the default style do not reach the
    // caller's drawing. Setting "solid" here also keeps styledRing() from choosing its broadcast
    // default.
    Drawing ring = drawing;
    ring.size = ringShare * drawing.safeSize();
    if (ring.ringStyle.empty()) ring.ringStyle = "solid";
    // A ring appears once the band's end reaches its player: with players at 0, 10 and 25 m and
    // half the open route shown, l is 12.5 and the first two have rings. The tolerance keeps
    // rounding from losing the last one.
    const double reach = l + reachTolerance;
    double along = 0;
    for (std::size_t j = 0; j < g.size(); ++j) {
        if (j > 0) along += std::hypot(g[j].x - g[j - 1].x, g[j].y - g[j - 1].y);
        if (along <= reach) styledRing(ctx, scene, g[j], ring, 1);
    }
}

void chainWall(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p)
{
    const Polyline g = players(scene, drawing);
    if (g.size() < 2) return;
    double h = drawing.height > lowest ? drawing.safeHeight() : defaultWall;
    if (p < 1) {
        h *= ease(p);
        if (!(h > lowest)) return;
    }
    std::vector<QPointF> feet, tops;
    for (Pt q : densify(g, false, bandStep)) {
        const auto b = scene.pixel(q);
        if (!b) continue;
        feet.push_back(*b);
        // The scale is taken at each foot, so the same height in metres spans fewer pixels where
        // the scale is smaller. Feet and tops are pushed together and stay paired.
        tops.push_back({b->x(), b->y() - scene.scale(q) * h});
    }
    if (feet.size() < 2) return;
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.moveTo(feet.front());
    for (std::size_t i = 1; i < feet.size(); ++i) outline.lineTo(feet[i]);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) outline.lineTo(*it);
    outline.closeSubpath();
    // Picture y grows downwards, so the largest foot y and the smallest top y bound the wall; the
    // gradient runs between them, strongest at the feet.
    double y1 = feet.front().y(), y2 = tops.front().y();
    for (const QPointF& f : feet) y1 = std::max(y1, f.y());
    for (const QPointF& t : tops) y2 = std::min(y2, t.y());

    ctx.save();
    ctx.clip(outline);
    ctx.drawLinearGradient(
        {{0.0, color(drawing.color, 0.5)}, {0.6, color(drawing.color, 0.2)}, {1.0, color(drawing.color, 0.06)}},
        {0, y1}, {0, y2});
    ctx.restore();

    const double w = std::max(scene.size.height() / 540, 1.5);
    ctx.save();
    ctx.setLineCap(Qt::RoundCap);
    ctx.setLineJoin(Qt::RoundJoin);
    QPainterPath top;
    top.moveTo(tops.front());
    for (std::size_t i = 1; i < tops.size(); ++i) top.lineTo(tops[i]);
    ctx.setStrokeColor(color(drawing.color, 0.95));
    ctx.setLineWidth(1.6 * w);
    ctx.strokePath(top);
    ctx.setStrokeColor(color(drawing.color, 0.55));
    ctx.setLineWidth(w);
    // Posts stand at the players themselves, not at the half-metre samples used for the wall.
    for (Pt q : g) {
        const auto b = scene.pixel(q);
        if (!b) continue;
        QPainterPath post;
        post.moveTo(*b);
        post.lineTo(b->x(), b->y() - scene.scale(q) * h);
        ctx.strokePath(post);
    }
    ctx.restore();
}

} // namespace Renderer
