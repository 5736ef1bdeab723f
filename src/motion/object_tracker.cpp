/*
 * Finds a stored colour pattern again in each new frame by template matching near its last place.
 * The constructor cuts the pattern from the seed frame, and track() moves the stored box to the
 * best match, so each search starts where the last one ended. The pattern itself is not relearnt
 * between frames.
 */
#include "motion/object_tracker.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Tracker {

namespace {

constexpr int smallestSide = 3;

// The frame's pixels as a 4-channel matrix, without copying.
cv::Mat view(const Frame& frame)
{
    // The matrix shares the frame's memory, so it must only be read, and only while the frame's
    // pixels exist.
    return cv::Mat(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.base), std::size_t(frame.row));
}

// Whole pixels of `box` inside the frame.
cv::Rect inside(const Frame& frame, const QRectF& box)
{
    const int left = std::max(0, int(std::lround(box.left())));
    const int top = std::max(0, int(std::lround(box.top())));
    const int right = std::min(frame.width, int(std::lround(box.right())));
    const int bottom = std::min(frame.height, int(std::lround(box.bottom())));
    // A box wholly outside the frame gives a zero width or height, not a negative one.
    return cv::Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

cv::Mat bgr(const cv::Mat& bgra)
{
    cv::Mat out;
    cv::cvtColor(bgra, out, cv::COLOR_BGRA2BGR);
    return out;
}

} // namespace

struct ObjectTracker::Impl {
    cv::Mat pattern; // BGR
    QRectF box;      // the last box, full size even where it leaves the frame
    QPointF offset;  // where the pattern lies inside the box (it is cut to the frame)
    bool flat = true;
};

ObjectTracker::ObjectTracker(const Frame& frame, const QRectF& box) : d(std::make_unique<Impl>())
{
    d->box = box;
    const cv::Rect r = inside(frame, box);
    if (r.width < smallestSide || r.height < smallestSide) {
        return;
    }
    // The colour conversion writes to a matrix of its own, so the pattern outlives the seed frame.
    d->pattern = bgr(view(frame)(r));
    d->offset = QPointF(r.x - box.left(), r.y - box.top());
    cv::Scalar mean, spread;
    cv::meanStdDev(d->pattern, mean, spread);
    // One channel with enough spread is sufficient. A box too small to cut returned earlier and
    // stays flat, so track() gives nothing for it.
    d->flat = std::max({spread[0], spread[1], spread[2]}) < flatSpread;
}

ObjectTracker::~ObjectTracker() = default;
ObjectTracker::ObjectTracker(ObjectTracker&&) noexcept = default;
ObjectTracker& ObjectTracker::operator=(ObjectTracker&&) noexcept = default;

std::optional<ObjectTracker::Observation> ObjectTracker::track(const Frame& frame)
{
    if (d->flat) {
        return std::nullopt;
    }
    const QRectF& box = d->box;
    // A box 40 wide and 100 high is searched 16 pixels to either side and 10 up and down.
    const double across = std::max(reachAcross * box.width(), fewestPixelsReach);
    const double down = std::max(reachDown * box.height(), fewestPixelsReach);
    const QRectF pattern(box.topLeft() + d->offset, QSizeF(d->pattern.cols, d->pattern.rows));
    const cv::Rect window = inside(frame, pattern.adjusted(-across, -down, across, down));
    // The pattern must fit inside the window for matchTemplate to have a place to score.
    if (window.width < d->pattern.cols || window.height < d->pattern.rows) {
        return std::nullopt;
    }
    cv::Mat scores;
    cv::matchTemplate(bgr(view(frame)(window)), d->pattern, scores, cv::TM_CCOEFF_NORMED);
    double peak = 0;
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &peak, nullptr, &at);
    if (!std::isfinite(peak)) {
        return std::nullopt;
    }
    // The match is the pattern's corner, not the box's: with the box cut 10 pixels at the left
    // edge, a match at x = 3 puts the box at -7. The box moves however low the peak is; judging
    // the confidence is left to the caller.
    d->box.moveTopLeft(QPointF(window.x + at.x, window.y + at.y) - d->offset);
    return Observation{d->box, std::clamp(peak, 0.0, 1.0)};
}

} // namespace Tracker
