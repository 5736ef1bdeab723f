#pragma once
// Linked players: the band joining players on the grass (with an optional
// shaded area and a ring at each player), and the wall standing along it.

struct Drawing;
namespace gfx {
class Context;
}

namespace Renderer {

struct Scene;

void chainGround(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p);
void chainWall(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p);

} // namespace Renderer
