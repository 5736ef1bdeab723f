#pragma once
// Zones: outlines on the ground, the turn handle, and shading an area of the
// ground with a fill and an edge.

#include <optional>
#include <string_view>
#include <vector>

#include "render/ground/polyline.h"
#include "render/ground/ring.h"

struct Drawing;
namespace gfx {
class Context;
}

namespace Renderer {

struct ZoneOutline {
    Polyline outline; // ground metres
    Pt centre;
    bool operator==(const ZoneOutline&) const = default;
};

struct TurnHandle {
    Pt handle;
    Pt mid;
    bool operator==(const TurnHandle&) const = default;
};

// Zone fills and edges offered to the user, in menu order.
const std::vector<Option>& fills();
const std::vector<Option>& edges();

// The zone's outline turned by its angle about its centre, or nothing when it
// cannot be laid on the ground.
std::optional<ZoneOutline> zoneOutline(const Scene& scene, const Drawing& drawing);
// The handle the user drags to turn a zone, 2.5 m beyond its far side.
std::optional<TurnHandle> turnHandle(const Scene& scene, const Drawing& drawing);

// Fills an area of the ground (any outline of three or more points) with the
// drawing's fill (fallback when it has none) and, when edged, its edge.
void shadeArea(gfx::Context& ctx, const Scene& scene, const Polyline& outline, const Drawing& drawing,
               std::string_view fallback, bool edged);

// The 45° stripe bands (ground quadrilaterals) covering an outline.
std::vector<Polyline> stripeBands(const Polyline& outline, double size);

} // namespace Renderer
