#pragma once

#include "model/calibration.h"
#include "model/drawing.h"
#include "model/homography.h"
#include "model/pause.h"
#include "model/pt.h"
#include "render/schedule.h"

#include <QImage>
#include <QSizeF>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {
class Context;
}
namespace Renderer {
struct Scene;
}

// The top-down tactics board a freeze can flip into: the flip's timing, the plan
// camera, the tilting camera on the way, the painter, and the player dots found
// in the frozen frame.
namespace Tactics {

// Seconds the flip into the plan and back out takes.
inline constexpr double flipTime = 0.9;

// Flip progress t (0 camera picture, 1 plan) at `clock`, or nothing when the board
// is not shown. Without a clock the board shows exactly when `showing` is set.
std::optional<double> amount(const Pause& pause, std::optional<double> clock, bool showing);

// Ground metres to picture pixels of the plan: the pitch with its in-goal areas
// centred, filling 86 % of the limiting side.
std::optional<Homography> topDown(QSizeF size, Sport sport);

// The camera tilting from the base camera (t = 0) to the plan (t = 1).
std::optional<Renderer::Scene> scene(const Renderer::Scene& base, Sport sport, double t);

// A point of the camera picture `base` moved onto the board shown through
// `board`, by way of the ground, in normalised picture coordinates; nothing
// for a point off the ground.
std::optional<Pt> onBoard(Pt point, const Renderer::Scene& base, const Renderer::Scene& board);

// Paints the board at flip progress t into a context set up in picture pixels;
// items are the pause's appearing drawings in the compositor's order. Without a
// frame the board has no player dots.
void draw(gfx::Context& ctx, const QImage* frame, const Renderer::Scene& base, const Pause& pause, double t,
          std::span<const Renderer::Item> items);

// One person found standing on the pitch: feet in pitch metres, shirt colour as
// "#rrggbb" in lower case.
struct Dot {
    Pt ground;
    std::string color;

    bool operator==(const Dot&) const = default;
};

// The people on the pitch in a frozen frame shown through `scene`. The last result
// is kept, keyed by the frame picture and the camera, so the repaints of one flip
// find the players once.
std::vector<Dot> players(const QImage& frame, const Renderer::Scene& scene, Sport sport);

} // namespace Tactics
