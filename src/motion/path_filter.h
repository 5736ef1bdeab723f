#pragma once

#include <QPointF>

#include <memory>

namespace Tracker {

// Where one player is heading: a steady-velocity Kalman filter over his foot
// points (pixels), one prediction a frame. While he cannot be seen it goes on
// predicting and grows less sure; each point he is seen at pulls it back.
class PathFilter {
public:
    // Starts at `foot`, standing, with `size` the player's height in pixels:
    // the noise of a found foot and how fast a player may change pace are
    // fractions of it.
    PathFilter(QPointF foot, double size);
    ~PathFilter();
    PathFilter(const PathFilter&);
    PathFilter& operator=(const PathFilter&);
    PathFilter(PathFilter&&) noexcept;
    PathFilter& operator=(PathFilter&&) noexcept;

    // Moves on by one frame and returns where he should stand in it.
    QPointF predict();
    // He was seen at `foot` in the frame of the last prediction.
    void correct(QPointF foot);

    // The last prediction, and how far (pixels) from it he may be found:
    // a few standard deviations of the prediction, never less than a floor.
    QPointF predicted() const;
    double reach() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Tracker
