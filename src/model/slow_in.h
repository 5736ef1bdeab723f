#pragma once

#include "model/project.h"

#include <optional>

namespace SlowIn {

// Seconds of slowing down before a freeze.
inline constexpr double window = Project::slowWindow;
// Speed right at the pause; the ramp runs linearly from 1 to this.
inline constexpr double slowest = 0.3;

// The playback rate at clip time t when slowing into an upcoming pause of the
// project, or nothing for normal speed. A time within half a frame of a pause
// counts as being at it. Pauses stored out of time order still slow into the
// nearest upcoming one.
std::optional<double> speed(const Project& project, double t, double fps);

} // namespace SlowIn
