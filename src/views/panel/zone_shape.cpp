/*
 * Recomputes a zone's stored points when its shape changes between free and box or oval. The
 * scene's outline arrives in ground coordinates, is thinned or reduced to two corners there, and
 * then goes back to picture fractions through inPicture(). Between box and oval both points and
 * angle stay, as the two store the same thing.
 */
#include "views/panel/zone_shape.h"

#include "render/ground/zone.h"
#include "render/scene.h"

#include <algorithm>

namespace ZoneShape {

namespace {

std::optional<Pt> normalised(const Renderer::Scene& scene, Pt ground)
{
    const auto pixel = scene.pixel(ground);
    if (!pixel || scene.size.width() <= 0 || scene.size.height() <= 0) {
        return std::nullopt;
    }
    // Stored points are fractions of the picture: pixel 960 of a width of 1920 becomes 0.5.
    return Pt{pixel->x() / scene.size.width(), pixel->y() / scene.size.height()};
}

// The picture points of ground points, or nothing unless every one maps.
std::optional<std::vector<Pt>> inPicture(const Renderer::Scene& scene, const std::vector<Pt>& ground)
{
    std::vector<Pt> points;
    for (const Pt& g : ground) {
        const auto p = normalised(scene, g);
        if (!p) {
            return std::nullopt;
        }
        points.push_back(*p);
    }
    return points;
}

} // namespace

Change convert(const Renderer::Scene* scene, const Drawing& zone, std::string_view shape)
{
    Change change{std::string(shape), zone.points, zone.angle};
    if (scene == nullptr) {
        return change;
    }
    const auto outline = Renderer::zoneOutline(*scene, zone);
    if (!outline) {
        return change;
    }
    const std::string& old = zone.style;
    const bool wasFree = old == "free";
    const bool toFree = shape == "free";
    if (toFree && !wasFree) {
        std::vector<Pt> source;
        // A box outline is taken point by point, an oval's thinned: 48 outline points would leave
        // 8 corners.
        const std::size_t stride = old == "oval" ? ovalStride : 1;
        for (std::size_t i = 0; i < outline->outline.size(); i += stride) {
            source.push_back(outline->outline[i]);
        }
        if (auto points = inPicture(*scene, source)) {
            change.points = std::move(*points);
        }
    } else if (!toFree && wasFree && !outline->outline.empty()) {
        // The smallest ground rectangle around the free shape, found before mapping so that its
        // sides follow the pitch and not the picture.
        Pt low = outline->outline.front();
        Pt high = low;
        for (const Pt& p : outline->outline) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        if (auto points = inPicture(*scene, {low, high})) {
            change.points = std::move(*points);
        }
    }
    if (toFree != wasFree) {
        // The turn is now built into the points.
        change.angle = 0;
    }
    return change;
}

} // namespace ZoneShape
