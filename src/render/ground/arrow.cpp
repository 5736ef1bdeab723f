/*
 * Builds an arrow or dashed run as outlines in ground metres, then projects and paints them. The
 * shape comes from arrowPieces, which cuts the path at the length reached at progress p and
 * returns the shaft or dashes before the head. For each piece, arrow chooses between a raised slab
 * and a flat edged shape, and the head, painted last, covers the shaft's end.
 */
#include "render/ground/arrow.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "render/ground/ground_pieces.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

namespace {

struct Look {
    double head;      // head length factor
    double headHalf;  // head half-width factor
    double shaftHalf; // shaft half-width factor
};
constexpr Look classic{2.3, 1.05, 0.33};
constexpr Look broadcastLook{2.9, 1.45, 0.52};

constexpr double shortest = 0.3;  // metres shown before anything is painted
constexpr double headShare = 0.6; // of the visible length, at most
constexpr double overlap = 0.85;  // the shaft ends under the head
constexpr double dashOn = 1.5;
constexpr double dashPitch = 2.4;
constexpr double liftPerMetre = 0.2;
constexpr double flatLift = 0.5; // picture pixels
constexpr int maxDashes = 4096;

// The base corners lie halfWidth to either side along the unit normal: base (0, 0), tip (2, 0) and
// half width 1 give (0, 1), (2, 0), (0, -1). The floor on len avoids dividing by zero when both
// points coincide.
Polyline triangle(Pt base, Pt tip, double halfWidth)
{
    const double dx = tip.x - base.x;
    const double dy = tip.y - base.y;
    const double len = std::max(std::hypot(dx, dy), 0.000001);
    const Pt u{-dy / len, dx / len};
    return {{base.x + halfWidth * u.x, base.y + halfWidth * u.y},
            tip,
            {base.x - halfWidth * u.x, base.y - halfWidth * u.y}};
}

// An invalid colour counts as white and so gives mid grey; the result is opaque whatever the
// input's alpha.
QColor darker(const QColor& c)
{
    const QColor rgb = c.isValid() ? c.toRgb() : QColor(Qt::white);
    return QColor::fromRgbF(rgb.redF() / 2, rgb.greenF() / 2, rgb.blueF() / 2, 1);
}

// The darker copy, shifted down by lift, forms the side of the slab and must come first so that
// the top face covers it.
void raised(gfx::Context& ctx, const QPainterPath& path, const QColor& colour, double lift)
{
    ctx.save();
    ctx.translate(0, lift);
    ctx.setShadow({0, 0.6 * lift}, 1.5 * lift, QColor::fromRgbF(0, 0, 0, 0.45));
    ctx.setFillColor(darker(colour));
    ctx.fillPath(path);
    ctx.restore();

    ctx.save();
    ctx.setFillColor(colour);
    ctx.fillPath(path);
    ctx.setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.55));
    ctx.setLineWidth(std::max(0.35 * lift, 1.0));
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.strokePath(path);
    ctx.restore();
}

} // namespace

std::vector<Polyline> arrowPieces(const Polyline& path, double size, bool dashed, bool broadcast, double p)
{
    const Look look = broadcast ? broadcastLook : classic;
    const double total = length(path);
    const double g = p >= 1 ? total : total * ease(p);
    std::vector<Polyline> pieces;
    if (!(g > shortest)) return pieces;
    // The cap keeps a short arrow from being all head. At size 1 in the classic look, 10 m shown
    // gives a 2.3 m head and a shaft of 8.045 m; 2 m shown gives a head of 1.2 m.
    const double hl = std::min(headShare * g, look.head * size);
    const double b = g - overlap * hl;
    const auto tip = point(path, g);
    const auto base = point(path, g - hl);
    if (!tip || !base) return pieces;
    const double half = look.shaftHalf * size;
    if (!dashed) {
        const Polyline shaft = trim(path, 0, b);
        if (shaft.size() >= 2) pieces.push_back(ribbon(shaft, half));
    } else if (b > 0 && dashPitch * size > 0) {
        int count = 0;
        // The last dash is cut at the shaft's end: with b = 8.045 and size 1, dashes start at 0,
        // 2.4, 4.8 and 7.2, the last only 0.845 m long.
        for (double s = 0; s < b && count < maxDashes; s += dashPitch * size, ++count) {
            const Polyline dash = trim(path, s, std::min(b, s + dashOn * size));
            if (dash.size() >= 2) pieces.push_back(ribbon(dash, half));
        }
    }
    pieces.push_back(triangle(*base, *tip, look.headHalf * size));
    return pieces;
}

void arrow(gfx::Context& ctx, const Scene& scene, const Polyline& path, double size, bool dashed, const QColor& colour,
           double p)
{
    const auto pieces = arrowPieces(path, size, dashed, scene.broadcast, p);
    if (pieces.empty()) return;
    double lift = 0;
    // Measured at the middle vertex of the whole path, not the visible part, so the slab keeps its
    // thickness while the arrow grows. Size 1 at 20 pixels per metre gives 4 pixels.
    if (scene.broadcast) lift = liftPerMetre * size * scene.scale(path[path.size() / 2]);
    for (const Polyline& piece : pieces) {
        const auto picture = projected(scene, piece, true);
        if (!picture) continue;
        if (lift > flatLift)
            raised(ctx, *picture, colour, lift);
        else
            edged(ctx, *picture, colour);
    }
}

} // namespace Renderer
