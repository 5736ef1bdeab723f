/*
 * Paints the part of a drawing that lies on the grass. A switch on the kind in ground picks the
 * painter, which maps the drawing's picture points to ground metres, shapes them there by progress
 * p and projects the result back through the scene. Most of the strips share fillBand. When the
 * points needed do not map to the ground, the painters here draw nothing.
 */
#include "render/ground/ground.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "model/pause.h"
#include "model/pitch_model.h"
#include "platform/graphics/context.h"
#include "render/ground/arrow.h"
#include "render/ground/ground_pieces.h"
#include "render/ground/link.h"
#include "render/ground/moved.h"
#include "render/ground/ring.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/standing/pitch_text.h"

namespace Renderer {

namespace {

constexpr double raisedAbove = 0.05;
constexpr double raisedShadowHalf = 0.28;
constexpr double raisedShadowAlpha = 0.28;
constexpr double linkStep = 0.5;
constexpr double linkHalf = 0.13;
constexpr double lineStep = 1;
constexpr double lineHalf = 0.12;
constexpr double lineHaloAlpha = 0.16;
constexpr double trailGap = 0.9;      // metres short of the arrival
constexpr double shortestTrail = 1.5; // metres
constexpr double trailLead = 0.08;
constexpr double trailAlpha = 0.55;

// Gives the ground position of the first point, or nothing when there are no points or it does not
// map.
std::optional<Pt> anchor(const Scene& scene, const Drawing& d)
{
    if (d.points.empty()) return std::nullopt;
    return scene.ground(d.points.front());
}

// Here half is the reach in metres to each side of the points, so the strip is twice as wide.
void fillBand(gfx::Context& ctx, const Scene& scene, const Polyline& points, double half, const QColor& colour,
              bool withEdge)
{
    const auto path = projected(scene, ribbon(points, half), true);
    if (!path) return;
    if (withEdge) {
        edged(ctx, *path, colour);
        return;
    }
    ctx.save();
    ctx.setFillColor(colour);
    ctx.fillPath(*path);
    ctx.restore();
}

void arrowOrRun(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    const auto arrowGround = arrowPath(scene, d);
    if (!arrowGround) return;
    const Polyline& path = *arrowGround;
    const double size = d.safeSize();
    // A lifted arrow leaves only its shadow here, a plain strip without a head, 0.56 m wide at
    // size 1, growing with p like the arrow.
    if (!(d.height > raisedAbove)) {
        arrow(ctx, scene, path, size, d.kind == Kind::run, color(d.color, 1), p);
        return;
    }
    const Polyline shown = trim(path, 0, ease(p) * length(path));
    if (shown.size() >= 2)
        fillBand(ctx, scene, shown, raisedShadowHalf * size, QColor::fromRgbF(0, 0, 0, raisedShadowAlpha), false);
}

void link(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    if (d.points.size() < 2) return;
    const auto a = scene.ground(d.points[0]);
    const auto b = scene.ground(d.points[1]);
    if (!a || !b) return;
    const double e = ease(p);
    // The far end travels from a to b in ground metres, so the link grows evenly on the pitch
    // rather than in the picture.
    const Pt end{a->x + (b->x - a->x) * e, a->y + (b->y - a->y) * e};
    const Polyline points = densify({*a, end}, false, linkStep);
    if (points.size() < 2) return;
    fillBand(ctx, scene, points, linkHalf * d.safeSize(), color(d.color, 1), true);
}

void line(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, const Pause& pause)
{
    const auto a = anchor(scene, d);
    if (!a) return;
    const double width = PitchModel::width(pause.calibration.sport);
    const double e = ease(p);
    // Grows from the anchor towards both touchlines at once, at constant x. With a width of 68, y
    // = 20 and e = 0.5 it spans 10 to 44; at e = 1 it spans 0 to 68.
    const Polyline points = densify({{a->x, a->y * (1 - e)}, {a->x, a->y + (width - a->y) * e}}, false, lineStep);
    if (points.size() < 2) return;
    const double size = d.safeSize();
    // The faint halo, a metre to each side at size 1, goes first so that the solid core lies on
    // top of it.
    fillBand(ctx, scene, points, size, color(d.color, lineHaloAlpha), false);
    fillBand(ctx, scene, points, lineHalf * size, color(d.color, 1), true);
}

void counter(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    const auto a = anchor(scene, d);
    if (!a) return;
    const double size = d.safeSize();
    // These styles are a disc on the grass whose fill fades in under a ring; any other style gets
    // just a shadow here.
    if (d.style == "stand" || d.style == "flat") {
        const double r = 0.85 * size;
        fillGround(ctx, scene, circle(*a, r, 48), color(d.color, 0.55 * ease(p)));
        ringBand(ctx, scene, *a, r, 0.16 * size, color(d.color, 1), p);
        return;
    }
    const double r = (d.style == "ball" ? 0.45 : 0.55) * size;
    // The shadow sits 0.2 m off in both directions whatever the size, and does not depend on p.
    fillGround(ctx, scene, circle({a->x + 0.2, a->y + 0.2}, r, 32), QColor::fromRgbF(0, 0, 0, 0.3));
}

void movedTrail(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    if (d.points.size() < 2) return;
    const auto path = movePath(scene, d);
    if (!path) return;
    const double l = length(*path);
    // Must stay above trailGap: a path just over 1.5 m still leaves 0.6 m of trail after the cut.
    if (!(l > shortestTrail)) return;
    // In a replay the trail runs 0.08 ahead of the share from runShare, so 0.5 shows 0.58, and it
    // is complete from 0.92 on.
    const double q = d.style == "replay" ? std::min(1.0, runShare(scene, d, p) + trailLead) : p;
    trail(ctx, scene, trim(*path, 0, l - trailGap), d.safeSize(), color(d.color, trailAlpha), q);
}

void zone(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    auto zone = zoneOutline(scene, d);
    if (!zone) return;
    const double e = ease(p);
    // Scales the outline about its centre: with the centre at x = 50, a corner at 60 stands at 55
    // when e = 0.5.
    for (Pt& o : zone->outline)
        o = {zone->centre.x + (o.x - zone->centre.x) * e, zone->centre.y + (o.y - zone->centre.y) * e};
    shadeArea(ctx, scene, zone->outline, d, scene.broadcast ? "glow" : "solid", true);
}

} // namespace

void ground(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, const Pause& pause)
{
    switch (d.kind) {
    case Kind::ring:
    case Kind::spotlight:
        if (const auto a = anchor(scene, d)) styledRing(ctx, scene, *a, d, p);
        break;
    case Kind::arrow:
    case Kind::run:
        arrowOrRun(ctx, scene, d, p);
        break;
    case Kind::zone:
        zone(ctx, scene, d, p);
        break;
    case Kind::link:
        link(ctx, scene, d, p);
        break;
    case Kind::line:
        line(ctx, scene, d, p, pause);
        break;
    case Kind::chain:
        chainGround(ctx, scene, d, p);
        break;
    case Kind::pitchText:
        if (d.style == "standing")
            standingText(ctx, scene, d, p, true);
        else
            paintedText(ctx, scene, d, p);
        break;
    case Kind::counter:
        counter(ctx, scene, d, p);
        break;
    case Kind::moved:
        movedTrail(ctx, scene, d, p);
        break;
    // These kinds have nothing on the grass, so calling ground with them is harmless.
    case Kind::text:
    case Kind::pen:
    case Kind::highlight:
    case Kind::inset:
        break;
    }
}

} // namespace Renderer
