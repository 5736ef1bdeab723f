#include "render/schedule.h"

#include <algorithm>
#include <cmath>

#include "model/pause.h"
#include "render/finish/tactics.h"
#include "render/ground/polyline.h"
#include "render/scene.h"

namespace Renderer {

namespace {

constexpr double firstDelay = 0.35;
constexpr double drawTime = 0.6;
constexpr double minGap = 0.25;
constexpr double maxGap = 0.8;
constexpr double reservedTime = 1.4;
constexpr double zoomThreshold = 1.01;
constexpr double maximumZoom = 20;
constexpr double replayPace = 4.5; // metres a second
constexpr double minRun = 1.2;
constexpr double maxRun = 5;
constexpr double fallbackRun = 1.5;
// Appear time of a replay whose path cannot be built: fallback run + pulse.
constexpr double fallbackReplayLength = 2.3;
// A last drawing that comes in this close to a pause's end counts as shown.
constexpr double fitSlack = 1e-9;

double gapFor(int steps, double duration)
{
    if (steps < 2) return maxGap;
    const double g = (duration - reservedTime) / steps;
    if (std::isnan(g)) return minGap;
    return std::min(std::max(g, minGap), maxGap);
}

bool zooms(const Pause& pause) { return pause.zoom > zoomThreshold; }

// Step of each drawing in stored order: a drawing that comes in together
// with the one before shares its step.
std::vector<int> stepsOf(const Pause& pause)
{
    std::vector<int> steps;
    steps.reserve(pause.drawings.size());
    for (std::size_t i = 0; i < pause.drawings.size(); ++i) {
        if (i == 0)
            steps.push_back(0);
        else
            steps.push_back(pause.drawings[i].together ? steps.back() : steps.back() + 1);
    }
    return steps;
}

double firstOf(const Pause& pause)
{
    double first = zooms(pause) ? firstDelay + zoomTime : firstDelay;
    if (pause.tactics) first += Tactics::flipTime;
    return first;
}

// Seconds a drawing takes to come in fully.
double spanOf(const Drawing& d, const Scene* scene)
{
    if (d.kind != Kind::moved || d.style != "replay") return drawTime;
    const auto path = scene ? movePath(*scene, d) : std::nullopt;
    return path ? std::min(std::max(length(*path) / replayPace, minRun), maxRun) + replayPulse : fallbackReplayLength;
}

// The pause clock at which its last drawing is fully shown (0 without drawings).
double shownBy(const Pause& pause, const Scene* scene)
{
    const std::vector<int> steps = stepsOf(pause);
    if (steps.empty()) return 0;
    const double gap = gapFor(steps.back() + 1, pause.duration);
    const double first = firstOf(pause);
    double end = 0;
    for (std::size_t i = 0; i < pause.drawings.size(); ++i)
        end = std::max(end, first + steps[i] * gap + spanOf(pause.drawings[i], scene));
    return end;
}

} // namespace

double ease(double x)
{
    if (x >= 1) return 1;
    if (!(x > 0)) return 0;
    const double r = 1 - x;
    return 1 - r * r * r;
}

Timing timing(int count, double duration) { return {firstDelay, gapFor(count, duration), drawTime}; }

QTransform zoomTransform(const Pause& pause, double clock, QSizeF size)
{
    if (!zooms(pause)) return {};
    // The inspector offers up to 3; a stored 1e308 would carry every
    // coordinate past what the painter can hold.
    const double z = std::min(pause.zoom, maximumZoom);
    const double w = size.width();
    const double h = size.height();
    const double l = ease(clock / zoomTime) * ease((pause.duration - clock) / zoomTime);
    const double s = 1 + (z - 1) * l;
    const double cx = w / 2 + l * (pause.zoomCentre.x * w - w / 2);
    const double cy = h / 2 + l * (pause.zoomCentre.y * h - h / 2);
    const double clampedX = std::min(std::max(cx, w / (2 * s)), w - w / (2 * s));
    const double clampedY = std::min(std::max(cy, h / (2 * s)), h - h / (2 * s));
    QTransform t;
    t.translate(w / 2, h / 2);
    t.scale(s, s);
    t.translate(-clampedX, -clampedY);
    return t;
}

double replayTime(const Scene* scene, const Drawing& drawing)
{
    if (!scene) return fallbackRun;
    const auto path = movePath(*scene, drawing);
    if (!path) return fallbackRun;
    return std::min(std::max(length(*path) / replayPace, minRun), maxRun);
}

std::vector<Item> schedule(const Pause& pause, const Scene* scene, std::optional<double> clock)
{
    std::vector<Item> items;
    items.reserve(pause.drawings.size());
    if (!clock) {
        for (const Drawing& d : pause.drawings) items.push_back({&d, 1.0});
        return items;
    }
    const std::vector<int> steps = stepsOf(pause);
    const int count = steps.empty() ? 0 : steps.back() + 1;
    const double gap = gapFor(count, pause.duration);
    const double first = firstOf(pause);
    for (std::size_t i = 0; i < pause.drawings.size(); ++i) {
        const Drawing& d = pause.drawings[i];
        double p = (*clock - first - steps[i] * gap) / spanOf(d, scene);
        p = std::isnan(p) ? 0 : std::min(std::max(p, 0.0), 1.0);
        if (p > 0) items.push_back({&d, p});
    }
    return items;
}

double lengthToShow(const Pause& pause, const Scene* scene)
{
    if (!std::isfinite(pause.duration) || pause.drawings.empty()) return pause.duration;
    // A longer pause spreads its steps further apart, up to the largest gap,
    // so each whole second is tried in turn; past that gap every step's
    // start stays put and the first whole second that fits is found.
    Pause longer = pause;
    for (double d = pause.duration;; d = std::floor(d) + 1) {
        longer.duration = d;
        if (shownBy(longer, scene) <= d + fitSlack) return d;
    }
}

} // namespace Renderer
