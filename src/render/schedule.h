#pragma once
// When each drawing of a pause comes in, how the picture zooms, and how long
// a replayed moved player runs.

#include <optional>
#include <vector>

#include <QSizeF>
#include <QTransform>

struct Drawing;
struct Pause;

namespace Renderer {

struct Scene;

// Length of the zoom-in at a pause's start and of the zoom-out at its end.
inline constexpr double zoomTime = 0.8;
// Time a replayed moved player holds after its run.
inline constexpr double replayPulse = 0.8;

// The ease-out every appear animation uses: 1 − (1 − x)³ on 0…1; 0 below
// (and for not-a-number), 1 above.
double ease(double x);

struct Timing {
    double first = 0;
    double gap = 0;
    double draw = 0;
    bool operator==(const Timing&) const = default;
};
// The basic schedule of count steps in a pause of duration seconds.
Timing timing(int count, double duration);

// The picture's zoom at this clock: identity unless the pause zooms.
QTransform zoomTransform(const Pause& pause, double clock, QSizeF size);

// Run time of a "replay" moved player in seconds (1.5 without a scene or path).
double replayTime(const Scene* scene, const Drawing& drawing);

// One drawing with its appear progress.
struct Item {
    const Drawing* drawing = nullptr;
    double p = 0;
};
// The drawings that show at this clock (all at 1 without a clock), in stored
// order; those at progress 0 are left out.
std::vector<Item> schedule(const Pause& pause, const Scene* scene, std::optional<double> clock);

// How long the pause must last for its last drawing to be fully shown before
// the clip moves on: its own duration when that is enough, else the next
// whole second that is. scene places replayed moved players (may be null).
double lengthToShow(const Pause& pause, const Scene* scene);

} // namespace Renderer
