#pragma once
// Tactics-board pieces standing on the real pitch: a numbered disc, a
// standing figure with a numbered head, a ball or a cone.

struct Drawing;
namespace Renderer {
struct Scene;
}
namespace gfx {
class Context;
}

namespace Renderer {

// Paints the piece of a board-piece drawing at appear progress p, scaled by
// the perspective at its spot. Nothing when the spot does not map.
void boardPiece(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p);

} // namespace Renderer
