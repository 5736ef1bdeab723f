#pragma once
// What stands up from the grass, and in a second pass the labels and name
// tags, for one drawing at one moment of its appear animation.

struct Drawing;
namespace gfx {
class Context;
}

namespace Renderer {

struct Scene;

// With labels off: the standing part (light column, raised arc, board piece,
// pen stroke, wall, standing letters). With labels on: the text label or the
// name tag.
void upright(gfx::Context& ctx, const Scene& scene, const Drawing& drawing, double p, bool labels);

// Whether the drawing can paint anything with labels on.
bool hasLabel(const Drawing& drawing);

} // namespace Renderer
