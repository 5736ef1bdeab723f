/*
 * Works out the numbers of the output timeline and keeps no state between calls. checkPauses must
 * come first, since heldFrames casts to int and relies on its limit. The count from heldFrames
 * then goes into freezeRecord.
 */
#include "export/timeline.h"

#include "model/user_failure.h"
#include "render/finish/tactics.h"
#include "render/schedule.h"

#include <algorithm>
#include <cmath>

namespace Exporter {

namespace {

// A pause zooms only above this factor; the renderer uses the same threshold.
constexpr double zoomThreshold = 1.01;

} // namespace

void checkPauses(std::span<const Pause> pauses)
{
    for (const Pause& pause : pauses) {
        const bool usable =
            std::isfinite(pause.time) && std::isfinite(pause.duration) && pause.duration <= longestFreeze;
        if (!usable) {
            throw UserFailure("A freeze in this clip has a time or length that can't be exported.");
        }
    }
}

int heldFrames(const Pause& pause, double fps)
{
    const double frames = std::round(fps * pause.duration);
    // A zero or negative length passes checkPauses and still holds one frame.
    return frames < 1 ? 1 : static_cast<int>(frames);
}

double closingTime(const Pause& pause)
{
    double closing = 0;
    if (pause.zoom > zoomThreshold) {
        closing = std::max(closing, Renderer::zoomTime);
    }
    if (pause.tactics) {
        closing = std::max(closing, Tactics::flipTime);
    }
    return closing;
}

Freeze freezeRecord(const Pause& pause, double at, int frames, double fps)
{
    const double end = at + frames / fps;
    // 50 frames at 25 fps from 10 s, with no closing animation, give 10, 11.9 and 12; a single
    // frame would put the hold before its start, hence the max.
    return {at, std::max(at, end - closingTime(pause) - holdMargin), end};
}

double progressEstimate(const Project& project, double clipDuration)
{
    double estimate = clipDuration;
    for (const Pause& pause : project.pauses) {
        estimate += pause.duration + (project.slowIn ? slowInAllowance : 0);
    }
    return estimate;
}

SlowInStep slowInStep(double speed, double carry)
{
    // Speed must not be zero. At 0.4 a frame is due 2.5 times: it is shown twice and 0.5 carried,
    // so the next is shown 3 times.
    const double wanted = 1 / speed + carry;
    const int count = std::max(1, static_cast<int>(wanted));
    return {count, wanted - count};
}

} // namespace Exporter
