#pragma once
// Small painting steps the ground painters share: a ground polygon filled in
// one colour, and a band with a thin dark edge.

#include <QColor>
#include <QPainterPath>

#include "render/ground/polyline.h"

namespace gfx {
class Context;
}

namespace Renderer {

// A ground circle of count points at angles 360° × i / count, starting at +x.
Polyline circle(Pt centre, double radius, int count);
// count + 1 points of an arc of radius r from angle start over sweep (radians).
Polyline arc(Pt centre, double radius, double start, double sweep, int count);
// The outline between two arcs: outer out, inner back.
Polyline annulus(Pt centre, double inner, double outer, double start, double sweep, int count);

// Fills the projected closed polygon with colour in its own saved state;
// nothing when it cannot be projected.
void fillGround(gfx::Context& ctx, const Scene& scene, const Polyline& polygon, const QColor& colour);

// A band's picture path stroked in black at alpha 0.35 (1.6 px, round joins),
// then filled with colour, which covers the inner half of the stroke.
void edged(gfx::Context& ctx, const QPainterPath& path, const QColor& colour);

} // namespace Renderer
