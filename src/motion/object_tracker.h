#pragma once

#include "motion/tracker_frame.h"

#include <QRectF>

#include <memory>
#include <optional>

namespace Tracker {

// Follows the picture inside a box from frame to frame: the box's colour
// pattern in the frame it was seeded on is searched for, by normalised
// cross-correlation, in a window around where the box was last found. The
// confidence is the correlation peak (clamped to 0 to 1): about 1 on the
// same player, about 0.1 once he is gone. A box with too little contrast
// (plain grass matches everywhere) gives no result rather than a false
// certainty. Seeding again starts afresh.
class ObjectTracker {
public:
    struct Observation {
        QRectF box; // pixels of the frame, origin top left
        double confidence = 0;
    };

    // How far the search reaches around the last box, in box sizes. Players
    // run across the picture far more than up or down it between two frames;
    // a taller search lets a player running past just below take the box.
    static constexpr double reachAcross = 0.4;
    static constexpr double reachDown = 0.1;
    static constexpr double fewestPixelsReach = 6;
    // Below this spread of values (0 to 255 per channel) a template is flat.
    static constexpr double flatSpread = 6;

    // Takes the box's picture from `frame` as the pattern to look for.
    ObjectTracker(const Frame& frame, const QRectF& box);
    ~ObjectTracker();
    ObjectTracker(ObjectTracker&&) noexcept;
    ObjectTracker& operator=(ObjectTracker&&) noexcept;

    // The box in the next frame, or nothing when the pattern is flat, the box
    // has left the frame or its size has shrunk below a few pixels.
    std::optional<Observation> track(const Frame& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Tracker
