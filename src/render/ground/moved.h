#pragma once
// The ground marks of a moved player: the dashed trail towards where he
// arrives, and the pulse that bursts round the arrival spot after a replay.

#include <QColor>

#include "render/ground/polyline.h"

struct Drawing;
namespace gfx {
class Context;
}

namespace Renderer {

// Dash outlines then the head (ground metres) of a trail at progress p; empty
// when the visible length is 0.3 m or less.
std::vector<Polyline> trailPieces(const Polyline& path, double size, double p);

void trail(gfx::Context& ctx, const Scene& scene, const Polyline& path, double size, const QColor& colour, double p);

// Seconds since a replay's run ended at appear progress p (negative before).
double arrivalClock(const Scene& scene, const Drawing& drawing, double p);

void arrival(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p);

} // namespace Renderer
