#pragma once
// The camera model of one pause at one picture size, and the small helpers
// every painter of the renderer shares.

#include <optional>
#include <string_view>

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "model/homography.h"
#include "model/pt.h"

struct Pause;

namespace Renderer {

// Ground metres ↔ picture pixels of one lined-up pause.
struct Scene {
    QSizeF size;   // picture size in pixels
    Homography H;  // ground metres → picture pixels
    Homography Hi; // picture pixels → ground metres
    bool broadcast = true;

    bool operator==(const Scene&) const = default;

    // Ground point of a normalised picture point, or nothing above the horizon.
    std::optional<Pt> ground(Pt normalised) const;
    // Picture pixel of a ground point, or nothing at or behind the horizon.
    std::optional<QPointF> pixel(Pt ground) const;
    // Picture pixel of a normalised picture point.
    QPointF framePixel(Pt normalised) const;
    // Pixels per metre near a ground point (10 where that cannot be measured).
    double scale(Pt ground) const;
};

// The scene of a pause, or nothing when the pause is not lined up.
std::optional<Scene> scene(const Pause& pause, QSizeF size, bool broadcast);

// A stored colour string with its alpha replaced.
QColor color(std::string_view hex, double alpha = 1.0);

} // namespace Renderer
