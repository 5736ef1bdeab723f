/*
 * Paints player rings as filled annuli in ground metres, projected to the picture. styledRing()
 * picks colours and proportions from the drawing and hands the work to ringBand() for continuous
 * rings, or to glowingPiece() through dashes() and ticks() for broken ones. Radii are multiples of
 * the drawing's size, while glow sizes are metres multiplied by the scale at the ring's centre.
 * Growth with progress starts at the far side.
 */
#include "render/ground/ring.h"

#include <cmath>
#include <optional>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/ground/ground_pieces.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

namespace {

constexpr int discPoints = 72;
constexpr int bandSegments = 72;
constexpr double discAlpha = 0.22;
constexpr double glowPerMetre = 0.5;
constexpr double glowAlpha = 0.85;
constexpr double dashGlowPerMetre = 0.4;
constexpr double dashGlowAlpha = 0.8;
constexpr int maxDashes = 10;
constexpr double dashPitch = 2 * M_PI / maxDashes; // 36°
constexpr double shortDash = 0.3895574890451344;   // 62 % of the pitch
constexpr double dashStep = 0.08;                  // radians a dash segment
constexpr double tickHalf = 0.12;
// Angle zero points along +x, so this start lies towards -y, the side on which turnHandle() places
// the handle of an unturned zone.
constexpr double farSide = -M_PI / 2;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// One glowing piece of a dashed ring or a target tick.
void glowingPiece(gfx::Context& ctx, const Scene& scene, const Polyline& outline, const QColor& colour, double ppm)
{
    const auto path = projected(scene, outline, true);
    if (!path) return;
    ctx.save();
    ctx.setShadow({0, 0}, dashGlowPerMetre * ppm, withAlpha(colour, dashGlowAlpha));
    ctx.setFillColor(colour);
    ctx.fillPath(*path);
    ctx.restore();
}

void dashes(gfx::Context& ctx, const Scene& scene, Pt c, double r, const QColor& colour,
            const std::optional<QColor>& second, double p, double ppm)
{
    const int n = ringDashCount(p);
    // With a second colour each dash fills its whole pitch, so the colours alternate without gaps;
    // the even number of dashes keeps the alternation intact where the ring closes.
    const double sweep = second ? dashPitch : shortDash;
    // A short dash gives floor(4.87) = 4 segments and a full-pitch one floor(7.85) = 7.
    int k = int(std::floor(sweep / dashStep));
    if (k < 5) k = 4;
    for (int u = 0; u < n; ++u) {
        const QColor& c2 = (second && u % 2 == 1) ? *second : colour;
        glowingPiece(ctx, scene, annulus(c, r, 1.4 * r, farSide + u * dashPitch, sweep, k), c2, ppm);
    }
}

void ticks(gfx::Context& ctx, const Scene& scene, Pt c, double r, const QColor& colour, double ppm)
{
    for (int k = 0; k < 4; ++k) {
        const double a = M_PI / 4 + k * M_PI / 2;
        // Ticks sit on the diagonals and start at 1.35 r, leaving a gap of 0.1 r outside the
        // target's band, which ends at 1.25 r.
        glowingPiece(ctx, scene, annulus(c, 1.35 * r, 2 * r, a - tickHalf, 2 * tickHalf, 4), colour, ppm);
    }
}

} // namespace

const std::vector<Option>& ringStyles()
{
    static const std::vector<Option> table{
        {"solid", "Solid"}, {"double", "Double"}, {"dashed", "Dashed"}, {"disc", "Disc"}, {"target", "Target"}};
    return table;
}

int ringDashCount(double p)
{
    if (p >= 1) return maxDashes;
    // Rounding up shows a dash as soon as the eased progress leaves zero; an eased value of 0.25
    // gives 3 dashes.
    return std::min(maxDashes, int(std::ceil(maxDashes * ease(p))));
}

void ringBand(gfx::Context& ctx, const Scene& scene, Pt c, double radius, double width, const QColor& colour, double p)
{
    const double ppm = scene.scale(c);
    ctx.save();
    // The disc must come before the shadow is set, so that only the band glows. Each is projected
    // on its own, and one failing does not stop the other.
    if (const auto disc = projected(scene, circle(c, radius, discPoints), true)) {
        ctx.setFillColor(withAlpha(colour, std::clamp(discAlpha * p, 0.0, 1.0)));
        ctx.fillPath(*disc);
    }
    // The band's sweep follows the eased progress, while the disc fades in linearly with p.
    const double sweep = p >= 1 ? 2 * M_PI : ease(p) * 2 * M_PI;
    if (const auto band = projected(scene, annulus(c, radius, radius + width, farSide, sweep, bandSegments), true)) {
        ctx.setShadow({0, 0}, glowPerMetre * ppm, withAlpha(colour, glowAlpha));
        ctx.setFillColor(colour);
        ctx.fillPath(*band);
    }
    ctx.restore();
}

void styledRing(gfx::Context& ctx, const Scene& scene, Pt c, const Drawing& drawing, double p)
{
    const QColor colour = color(drawing.color, 1);
    const std::optional<QColor> second =
        drawing.color2.empty() ? std::nullopt : std::optional<QColor>(color(drawing.color2, 1));
    const double r = drawing.safeSize();
    const bool broadcast = scene.broadcast;
    std::string_view style = drawing.ringStyle;
    // An unset style depends on the scene; the names compared below are the ids from ringStyles().
    if (style.empty()) style = broadcast ? "double" : "solid";

    if (style == "double") {
        ringBand(ctx, scene, c, r, 0.38 * r, colour, p);
        // The main band ends at 1.38 r, so the thin outer one, from 1.6 r to 1.7 r, stays
        // separate.
        ringBand(ctx, scene, c, 1.6 * r, 0.1 * r, second.value_or(withAlpha(colour, 0.75)), p);
    } else if (style == "dashed") {
        dashes(ctx, scene, c, r, colour, second, p, scene.scale(c));
    } else if (style == "disc") {
        // This fill adds to the faint disc that ringBand() paints over the same radius.
        fillGround(ctx, scene, circle(c, 1.25 * r, discPoints), withAlpha(colour, 0.5 * ease(p)));
        ringBand(ctx, scene, c, 1.25 * r, 0.14 * r, second.value_or(colour), p);
    } else if (style == "target") {
        ringBand(ctx, scene, c, r, 0.25 * r, colour, p);
        if (p > 0.5) ticks(ctx, scene, c, r, second.value_or(colour), scene.scale(c));
    } else {
        // Both "solid" and unknown styles land here. The second band starts exactly where the
        // first ends, at 1.4 r for broadcast and 1.3 r otherwise, so they touch.
        ringBand(ctx, scene, c, r, (broadcast ? 0.4 : 0.3) * r, colour, p);
        if (second) ringBand(ctx, scene, c, (broadcast ? 1.4 : 1.3) * r, 0.1 * r, *second, p);
    }
}

} // namespace Renderer
