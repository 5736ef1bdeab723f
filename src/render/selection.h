#pragma once
// The dashed outline round the selected drawing, and a zone's turn handle.

#include <QRectF>
#include <QSizeF>

struct Drawing;
namespace Renderer {
struct Scene;
}
namespace gfx {
class Context;
}

namespace Renderer {

// Strokes `rect` grown by 6 pixels, rounded, dashed, in the accent colour.
void outline(gfx::Context& ctx, QRectF rect, QSizeF size);

// Marks the selected drawing: its outline (a board inset's own rectangle,
// pitch text's bounds, a zone's turned outline, the painted extent of ground
// kinds) and, for a zone, its turn handle.
void selection(gfx::Context& ctx, const Scene& scene, const Drawing& drawing);

} // namespace Renderer
