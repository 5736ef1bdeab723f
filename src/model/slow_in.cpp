#include "model/slow_in.h"

#include <algorithm>

std::optional<double> SlowIn::speed(const Project& project, double t, double fps)
{
    if (!project.slowIn) return std::nullopt;
    const double atPause = t + 0.5 / fps;
    std::optional<double> ahead;
    for (const Pause& pause : project.pauses) {
        const double d = pause.time - t;
        if (pause.time > atPause && d < window) {
            // Take the nearest pause ahead, whatever order the pauses are stored in.
            if (!ahead || d < *ahead) ahead = d;
        }
    }
    if (!ahead) return std::nullopt;
    return std::max(slowest, 1.0 - (1.0 - slowest) * (1.0 - *ahead / window));
}
