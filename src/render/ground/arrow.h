#pragma once
// Flat arrows and runs lying on the grass along a ground path.

#include <QColor>

#include "render/ground/polyline.h"

namespace gfx {
class Context;
}

namespace Renderer {

// Shaft and head outlines (ground metres) of an arrow at progress p, in
// painting order: the shaft (or a run's dashes), then the head. Empty when the
// visible length is 0.3 m or less.
std::vector<Polyline> arrowPieces(const Polyline& path, double size, bool dashed, bool broadcast, double p);

// A flat arrow (a run when dashed) along a smoothed ground path, growing from
// its start with p; a raised slab in the broadcast look, flat and edged in the
// classic look.
void arrow(gfx::Context& ctx, const Scene& scene, const Polyline& path, double size, bool dashed, const QColor& colour,
           double p);

} // namespace Renderer
