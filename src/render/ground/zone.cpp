/*
 * Derives zone outlines on the ground and paints shaded areas from them. flatZone() builds the
 * unturned shape; zoneOutline() rotates it and turnHandle() rotates the handle by the same angle,
 * so both must keep the same centre and direction of turning. shadeArea() takes an outline in
 * metres, from a zone or from linked players, projects it once and uses that path for the fill,
 * the clip and the edge. The stripes are laid out in metres and cut to the area by the clip.
 */
#include "render/ground/zone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/scene.h"

namespace Renderer {

namespace {

constexpr int ovalPoints = 72;
constexpr double turnThreshold = 0.01; // degrees
constexpr double handleReach = 2.5;    // metres beyond the far side
constexpr double areaStep = 1.0;
constexpr double fallbackGlowRadius = 100;
constexpr double stripePitch = 2.2;
constexpr double stripeWidth = 0.9;
constexpr int maxStripes = 4096;

// The cap matters because shadeArea() lets the opacity factor rise to 2.
QColor withAlpha(const Drawing& d, double a) { return color(d.color, std::min(a, 1.0)); }

std::optional<ZoneOutline> flatZone(const Scene& scene, const Drawing& drawing)
{
    const auto& pts = drawing.points;
    if (drawing.style == "free") {
        Polyline mapped;
        for (Pt p : pts) {
            if (const auto g = scene.ground(p)) mapped.push_back(*g);
        }
        // A free shape needs at least three points and all of them on the ground; a partly mapped
        // one is refused rather than drawn with corners missing.
        if (mapped.size() <= 2 || mapped.size() < pts.size()) return std::nullopt;
        Pt c{0, 0};
        for (Pt g : mapped) {
            c.x += g.x;
            c.y += g.y;
        }
        // The centre is the mean of the corners, not of the enclosed area, so closely spaced
        // corners pull it towards them.
        c.x /= double(mapped.size());
        c.y /= double(mapped.size());
        return ZoneOutline{mapped, c};
    }
    if (pts.size() < 2) return std::nullopt;
    const auto a = scene.ground(pts[0]);
    const auto b = scene.ground(pts[1]);
    if (!a || !b) return std::nullopt;
    const Pt c{(a->x + b->x) / 2, (a->y + b->y) / 2};
    Polyline outline;
    if (drawing.style == "oval") {
        const double rx = std::abs(b->x - a->x) / 2;
        const double ry = std::abs(b->y - a->y) / 2;
        for (int i = 0; i < ovalPoints; ++i) {
            const double t = i * 2 * M_PI / ovalPoints;
            outline.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
        }
    } else {
        // Sorting the coordinates lets the two points be any pair of opposite corners, in either
        // order.
        const double x0 = std::min(a->x, b->x), x1 = std::max(a->x, b->x);
        const double y0 = std::min(a->y, b->y), y1 = std::max(a->y, b->y);
        outline = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }
    return ZoneOutline{outline, c};
}

Pt centroid(const Polyline& points)
{
    Pt c{0, 0};
    for (Pt p : points) {
        c.x += p.x;
        c.y += p.y;
    }
    c.x /= double(points.size());
    c.y /= double(points.size());
    return c;
}

void glow(gfx::Context& ctx, const Scene& scene, const QPainterPath& path, const Polyline& outline, Pt c,
          const Drawing& drawing, double o)
{
    const auto centre = scene.pixel(c);
    if (!centre) return;
    // The gradient must reach the farthest outline point in the picture; a radius still negative
    // after the loop means that no point could be projected.
    double radius = -1;
    for (Pt g : outline) {
        if (const auto q = scene.pixel(g))
            radius = std::max(radius, std::hypot(q->x() - centre->x(), q->y() - centre->y()));
    }
    if (radius < 0) radius = fallbackGlowRadius;
    ctx.save();
    ctx.clip(path);
    // The colour is weakest in the middle and strongest at the rim, rising from 0.12 to 0.5 at
    // opacity factor 1.
    const QGradientStops stops{{0.0, withAlpha(drawing, 0.12 * o)}, {1.0, withAlpha(drawing, 0.5 * o)}};
    ctx.drawRadialGradient(stops, *centre, 0, *centre, radius, gfx::extendAfterEnd);
    ctx.restore();
}

void stripes(gfx::Context& ctx, const Scene& scene, const QPainterPath& path, const Polyline& outline,
             const Drawing& drawing, double o)
{
    ctx.save();
    ctx.clip(path);
    ctx.setFillColor(withAlpha(drawing, 0.1 * o));
    // A light wash over the whole area keeps the gaps between stripes tinted.
    ctx.fillPath(path);
    ctx.setFillColor(withAlpha(drawing, 0.5 * o));
    for (const Polyline& band : stripeBands(outline, drawing.safeSize())) {
        // A band that cannot be projected is skipped alone and the others are still painted.
        if (const auto p = projected(scene, densify(band, true, areaStep), true)) ctx.fillPath(*p);
    }
    ctx.restore();
}

} // namespace

const std::vector<Option>& fills()
{
    static const std::vector<Option> table{
        {"glow", "Glow"}, {"solid", "Solid"}, {"stripes", "Stripes"}, {"none", "None"}};
    return table;
}

const std::vector<Option>& edges()
{
    static const std::vector<Option> table{{"solid", "Solid"}, {"dashed", "Dashed"}, {"none", "None"}};
    return table;
}

std::optional<ZoneOutline> zoneOutline(const Scene& scene, const Drawing& drawing)
{
    auto zone = flatZone(scene, drawing);
    // The negated comparison also returns the shape unturned when the angle is NaN.
    if (!zone || !(std::abs(drawing.angle) > turnThreshold)) return zone;
    const double t = drawing.angle * M_PI / 180;
    const double cs = std::cos(t), sn = std::sin(t);
    // Turning happens in metres, before projection, so the shape keeps its true size on the grass.
    // At 90° an offset of (1, 0) from the centre becomes (0, 1).
    for (Pt& p : zone->outline) {
        const double dx = p.x - zone->centre.x;
        const double dy = p.y - zone->centre.y;
        p = {zone->centre.x + dx * cs - dy * sn, zone->centre.y + dx * sn + dy * cs};
    }
    return zone;
}

std::optional<TurnHandle> turnHandle(const Scene& scene, const Drawing& drawing)
{
    if (drawing.kind != Kind::zone) return std::nullopt;
    // The unturned outline is needed here: its smallest y gives the far side, and the angle is
    // applied once, below. Using zoneOutline() would make the handle's distance change while
    // turning.
    const auto zone = flatZone(scene, drawing);
    if (!zone) return std::nullopt;
    double m = zone->centre.y;
    if (!zone->outline.empty()) {
        m = zone->outline.front().y;
        for (Pt p : zone->outline) m = std::min(m, p.y);
    }
    const double d = (zone->centre.y - m) + handleReach;
    const double t = drawing.angle * M_PI / 180;
    // This is the offset (0, -d) rotated as in zoneOutline(). A rectangle 10 m deep gives d = 5 +
    // 2.5 = 7.5, and at 90° the handle lies 7.5 m from the centre along +x.
    return TurnHandle{{zone->centre.x + d * std::sin(t), zone->centre.y - d * std::cos(t)}, zone->centre};
}

std::vector<Polyline> stripeBands(const Polyline& outline, double size)
{
    std::vector<Polyline> bands;
    if (outline.empty()) return bands;
    // The limits start inverted so that the first point sets all four.
    double umin = std::numeric_limits<double>::max(), umax = -umin, vmin = umin, vmax = -umin;
    for (Pt p : outline) {
        // Stripes are measured in u = x + y and v = x - y: u steps across them and v runs along
        // them, which makes them diagonal on the ground. back() below is the inverse.
        umin = std::min(umin, p.x + p.y);
        umax = std::max(umax, p.x + p.y);
        vmin = std::min(vmin, p.x - p.y);
        vmax = std::max(vmax, p.x - p.y);
    }
    // The extra length puts the stripe ends outside the outline, where the clip removes them.
    vmin -= 1;
    vmax += 1;
    const double pitch = stripePitch * size;
    const double w = stripeWidth * size;
    if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(umin) || !std::isfinite(umax)) return bands;
    auto back = [](double u, double v) { return Pt{(u + v) / 2, (u - v) / 2}; };
    int count = 0;
    // Starting on a multiple of the pitch ties the stripes to the ground, so they do not slide
    // along when a zone moves. With size 1 and umin = 5 the first band covers u from 4.4 to 5.3
    // and the next starts at 6.6. These are u units; the true width is 0.9 / √2, about 0.64 m.
    for (double u = std::floor(umin / pitch) * pitch; u < umax && count < maxStripes; u += pitch, ++count)
        bands.push_back({back(u, vmin), back(u + w, vmin), back(u + w, vmax), back(u, vmax)});
    return bands;
}

void shadeArea(gfx::Context& ctx, const Scene& scene, const Polyline& outline, const Drawing& drawing,
               std::string_view fallback, bool edgedArea)
{
    if (outline.size() < 3) return;
    const auto path = projected(scene, densify(outline, true, areaStep), true);
    if (!path) return;
    // NaN is handled first because clamp would pass it through. A factor of 2 doubles the fill, so
    // a solid area goes from alpha 0.3 to 0.6.
    const double o = std::isnan(drawing.fillOpacity) ? 0 : std::clamp(drawing.fillOpacity, 0.0, 2.0);
    const std::string_view fill = drawing.fill.empty() ? fallback : std::string_view(drawing.fill);
    const Pt c = centroid(outline);
    // One scale, taken at the centroid, sets the edge width all round, so the line does not thin
    // with distance.
    const double k = scene.scale(c);

    ctx.save();
    if (fill == "glow") {
        glow(ctx, scene, *path, outline, c, drawing, o);
    } else if (fill == "stripes") {
        // Any fill name other than "glow", "stripes" and "none" is painted as a plain solid.
        stripes(ctx, scene, *path, outline, drawing, o);
    } else if (fill != "none") {
        ctx.setFillColor(withAlpha(drawing, 0.3 * o));
        ctx.fillPath(*path);
    }
    if (edgedArea && drawing.edge != "none") {
        // At 20 pixels a metre and size 1 the edge is 4.4 px wide; the minimum keeps it visible on
        // small or distant areas.
        const double w = std::max(0.22 * drawing.safeSize() * k, 1.5);
        const std::string& edgeColour = drawing.color2.empty() ? drawing.color : drawing.color2;
        // The broadcast glow (σ = 1.5 w) would fill a dashed edge's gaps, only
        // 1.2 w between the round caps, and hide the dashes: they stay crisp.
        const bool dashed = drawing.edge == "dashed";
        if (scene.broadcast && !dashed) ctx.setShadow({0, 0}, 3 * w, color(edgeColour, 1));
        if (dashed) {
            ctx.setLineDash(0, {3 * w, 2.2 * w});
            ctx.setLineCap(Qt::RoundCap);
        }
        // The edge has its own fixed alpha, so lowering fillOpacity to zero still leaves the
        // outline.
        ctx.setStrokeColor(color(edgeColour, 0.95));
        ctx.setLineWidth(w);
        ctx.setLineJoin(Qt::RoundJoin);
        ctx.strokePath(*path);
    }
    ctx.restore();
}

} // namespace Renderer
