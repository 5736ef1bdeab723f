/*
 * Builds the dashed trail of a moved player and times the pulse at its end. trailPieces() measures
 * along the path in metres and returns closed outlines, which trail() fills one by one. arrival()
 * depends on arrivalClock(), which splits appear progress into a run followed by a pulse in the
 * same proportions as runShare().
 */
#include "render/ground/moved.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/ground/ground_pieces.h"
#include "render/ground/ring.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

namespace {

constexpr double shortest = 0.3;
constexpr double headShare = 0.5;
constexpr double headFactor = 1.1;
constexpr double headHalf = 0.5;
constexpr double dashOn = 0.7;
constexpr double dashPitch = 1.9;
constexpr double dashHalf = 0.09;
constexpr int maxDashes = 4096;

constexpr double pulseAlpha = 0.9;
constexpr double pulseStart = 0.5;
constexpr double pulseGrowth = 1.6;
constexpr double pulseBand = 0.12;

} // namespace

std::vector<Polyline> trailPieces(const Polyline& path, double size, double p)
{
    std::vector<Polyline> pieces;
    const double total = length(path);
    const double g = p >= 1 ? total : total * ease(p);
    if (!(g > shortest)) return pieces;
    // The head takes at most half the visible length, so a short trail keeps room for dashes. With
    // size 1 and 10 m visible, the head is 1.1 m and dashes start at 0, 1.9, 3.8, 5.7 and 7.6 m,
    // before the head's base at 8.9 m.
    const double hl = std::min(headShare * g, headFactor * size);
    const double b = g - hl;
    // A pitch that is not positive would never advance the loop; the dash cap bounds it for very
    // small sizes.
    if (b > 0 && dashPitch * size > 0) {
        int count = 0;
        for (double s = 0; s < b && count < maxDashes; s += dashPitch * size, ++count) {
            const Polyline dash = trim(path, s, std::min(b, s + dashOn * size));
            if (dash.size() >= 2) pieces.push_back(ribbon(dash, dashHalf * size));
        }
    }
    const auto tip = point(path, g);
    const auto base = point(path, b);
    if (tip && base) {
        const double dx = tip->x - base->x;
        const double dy = tip->y - base->y;
        // The floor avoids dividing by zero when tip and base coincide.
        const double len = std::max(std::hypot(dx, dy), 0.000001);
        const Pt u{-dy / len, dx / len};
        const double w = headHalf * size;
        pieces.push_back({{base->x + w * u.x, base->y + w * u.y}, *tip, {base->x - w * u.x, base->y - w * u.y}});
    }
    return pieces;
}

void trail(gfx::Context& ctx, const Scene& scene, const Polyline& path, double size, const QColor& colour, double p)
{
    for (const Polyline& piece : trailPieces(path, size, p)) fillGround(ctx, scene, piece, colour);
}

double arrivalClock(const Scene& scene, const Drawing& drawing, double p)
{
    const double t = replayTime(&scene, drawing);
    // Progress covers the run plus the pulse, so the clock reads -t at p = 0, zero when the run
    // ends and replayPulse at p = 1.
    return (t + replayPulse) * p - t;
}

void arrival(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p)
{
    const double c = arrivalClock(scene, drawing, p);
    if (!(c > 0) || (p >= 1 && !(c < replayPulse))) return;
    const auto path = movePath(scene, drawing);
    if (!path || path->empty()) return;
    const Pt end = path->back();
    const double f = std::min(c / replayPulse, 1.0);
    QColor pulse = color(drawing.color, pulseAlpha * (1 - f));
    if (!pulse.isValid()) pulse = color(drawing.color, 1);
    // The radius grows quickly and then settles: halfway through the pulse it is 0.5 + 1.6 × 0.875
    // = 1.9 m, while the band's alpha has dropped to 0.45.
    const double r = f >= 1 ? pulseStart + pulseGrowth : pulseStart + pulseGrowth * (1 - std::pow(1 - f, 3));
    ringBand(ctx, scene, end, r, pulseBand, pulse, 1);
}

} // namespace Renderer
