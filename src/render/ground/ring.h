#pragma once
// The ring that marks a player's feet on the grass, in five styles.

#include <string_view>
#include <utility>
#include <vector>

#include <QColor>

#include "model/pt.h"

struct Drawing;
namespace gfx {
class Context;
}

namespace Renderer {

struct Scene;

using Option = std::pair<std::string_view, std::string_view>; // (id, title)

// The ring styles offered to the user, in menu order.
const std::vector<Option>& ringStyles();

// A faint disc of radius r and a glowing band from r to r + width growing
// round from the far side with p.
void ringBand(gfx::Context& ctx, const Scene& scene, Pt centre, double radius, double width, const QColor& colour,
              double p);

// The drawing's ring about a ground centre at appear progress p.
void styledRing(gfx::Context& ctx, const Scene& scene, Pt centre, const Drawing& drawing, double p);

// How many dashes the "dashed" style shows at p.
int ringDashCount(double p);

} // namespace Renderer
