#pragma once
// What lies flat on the grass, for one drawing at one moment of its appear
// animation.

struct Drawing;
struct Pause;
namespace gfx {
class Context;
}

namespace Renderer {

struct Scene;

// Paints the ground part of a drawing at appear progress p; the pause gives
// the sport for lines across the pitch, and nothing else is read of it (the
// renderer keeps painted layers by the drawings and the sport). Kinds with
// nothing on the grass leave the context untouched.
void ground(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p, const Pause& pause);

} // namespace Renderer
