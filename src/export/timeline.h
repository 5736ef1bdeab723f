#pragma once

#include "export/freeze.h"
#include "model/pause.h"
#include "model/project.h"

#include <span>

// The arithmetic of an export's output timeline: how many frames a freeze
// holds, where its record lies, how slow-in stretches the frames before a
// pause, and the length the progress fraction is measured against.
namespace Exporter {

// Seconds before the end of a freeze's closing animation at which a player
// who stops there should stand still.
inline constexpr double holdMargin = 0.1;
// Seconds of output a slow-in is taken to add before each pause, for progress only.
inline constexpr double slowInAllowance = 0.45;
// Freezes longer than this are refused: they come only from damaged or
// hand-edited projects and would keep an export busy for days.
inline constexpr double longestFreeze = 3600;

// Output time inserted at one pause: `at` is the pause's own time on the
// source clip, `length` the held frames plus the slow-in stretch before it.
struct Hold {
    double at = 0;
    double length = 0;
    bool operator==(const Hold&) const = default;
};

// Throws UserFailure when a pause's time is not a finite number or its
// duration is not a finite number of at most longestFreeze seconds.
void checkPauses(std::span<const Pause> pauses);

// Held frames of a checked pause: fps × duration to the nearest whole number,
// at least 1.
int heldFrames(const Pause& pause, double fps);

// Seconds at the end of a freeze in which the picture returns to the plain
// frame: the zoom-out of a zoomed pause, the flip back from the tactics view,
// the longer of the two.
double closingTime(const Pause& pause);

// The record of a freeze whose first held frame is at output time `at`.
Freeze freezeRecord(const Pause& pause, double at, int frames, double fps);

// The denominator of the progress fraction, in output seconds: the clip plus
// every pause's duration, with an allowance per pause for slow-in.
double progressEstimate(const Project& project, double clipDuration);

// One source frame slowed to `speed`: it is shown `count` times, and the part
// of a frame left over is carried to the next slowed frame.
struct SlowInStep {
    int count = 1;
    double carry = 0;
    bool operator==(const SlowInStep&) const = default;
};
SlowInStep slowInStep(double speed, double carry);

} // namespace Exporter
