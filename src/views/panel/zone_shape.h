#pragma once

#include "model/drawing.h"
#include "model/pt.h"

#include <string>
#include <string_view>
#include <vector>

namespace Renderer {
struct Scene;
}

// Turning a zone into a box, an oval or a free shape so that it keeps its
// place on the pitch. Boxes and ovals hold two opposite corners of a
// pitch-aligned rectangle (turned by the angle); free zones hold their corners.
namespace ZoneShape {

struct Change {
    std::string style;
    std::vector<Pt> points;
    double angle = 0;
    bool operator==(const Change&) const = default;
};

// Of an oval's outline points, every this many become a free zone's corners.
inline constexpr std::size_t ovalStride = 6;

// What the zone becomes as `shape` ("box", "oval" or "free"). Without a scene
// (the pause is not lined up) only the style changes; points that do not map
// into the picture are kept as they were.
Change convert(const Renderer::Scene* scene, const Drawing& zone, std::string_view shape);

} // namespace ZoneShape
