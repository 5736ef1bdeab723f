#pragma once
// Player highlights: dims the picture, lights each chosen player with a glow
// and a rim in the drawing's colour, and puts the player's own pixels back on
// top.

#include <QImage>

struct Drawing;
namespace Renderer {
struct Scene;
}
namespace gfx {
class Context;
}

namespace Renderer {

// Paints one highlight drawing at appear progress p over the picture of the
// scene's size. Nothing when its first point does not map or no player is
// found at any of its points.
void highlight(gfx::Context& ctx, const QImage& frame, const Scene& scene, const Drawing& drawing, double p);

// Paints all `highlight` paints but the darkening of the whole picture, and
// returns that darkening's alpha (0 for none): a highlight that changes
// only elsewhere repaints only there.
double highlightUndarkened(gfx::Context& ctx, const QImage& frame, const Scene& scene, const Drawing& drawing,
                           double p);

} // namespace Renderer
