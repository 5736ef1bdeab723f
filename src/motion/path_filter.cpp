#include "motion/path_filter.h"

#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

namespace Tracker {

namespace {

// Fractions of the player's height in pixels: how far a found foot strays
// from his true one (stride, grain), how much his velocity may change in a
// frame, and how fast he may be moving when first seen (pixels a frame).
constexpr double footNoise = 0.04, paceChange = 0.0015, firstPace = 0.06;
// He may be found this many standard deviations from the prediction, and
// never less than this fraction of his height.
constexpr double reachDeviations = 3, leastReach = 0.08;

} // namespace

struct PathFilter::Impl {
    cv::KalmanFilter filter{4, 2, 0, CV_64F};
    double size = 0;
};

PathFilter::PathFilter(QPointF foot, double size) : d(std::make_unique<Impl>())
{
    cv::KalmanFilter& k = d->filter;
    d->size = size;
    // State (x, y, vx, vy); one frame a step.
    k.transitionMatrix = (cv::Mat_<double>(4, 4) << 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
    k.measurementMatrix = (cv::Mat_<double>(2, 4) << 1, 0, 0, 0, 0, 1, 0, 0);
    // A change of pace a frame, acting on the position half as much.
    const double a = paceChange * size;
    const double q = a * a;
    k.processNoiseCov =
        (cv::Mat_<double>(4, 4) << q / 4, 0, q / 2, 0, 0, q / 4, 0, q / 2, q / 2, 0, q, 0, 0, q / 2, 0, q);
    const double r = footNoise * size;
    k.measurementNoiseCov = cv::Mat::eye(2, 2, CV_64F) * (r * r);
    const double v = firstPace * size;
    k.errorCovPost = (cv::Mat_<double>(4, 4) << r * r, 0, 0, 0, 0, r * r, 0, 0, 0, 0, v * v, 0, 0, 0, 0, v * v);
    k.statePost = (cv::Mat_<double>(4, 1) << foot.x(), foot.y(), 0, 0);
    k.statePost.copyTo(k.statePre);
    k.errorCovPost.copyTo(k.errorCovPre);
}

PathFilter::~PathFilter() = default;
PathFilter::PathFilter(PathFilter&&) noexcept = default;
PathFilter& PathFilter::operator=(PathFilter&&) noexcept = default;

PathFilter::PathFilter(const PathFilter& other) : d(std::make_unique<Impl>())
{
    // The filter's matrices are shared by plain copies: each is cloned.
    const cv::KalmanFilter& from = other.d->filter;
    cv::KalmanFilter& to = d->filter;
    to.statePre = from.statePre.clone();
    to.statePost = from.statePost.clone();
    to.transitionMatrix = from.transitionMatrix.clone();
    to.measurementMatrix = from.measurementMatrix.clone();
    to.processNoiseCov = from.processNoiseCov.clone();
    to.measurementNoiseCov = from.measurementNoiseCov.clone();
    to.errorCovPre = from.errorCovPre.clone();
    to.errorCovPost = from.errorCovPost.clone();
    d->size = other.d->size;
}

PathFilter& PathFilter::operator=(const PathFilter& other)
{
    if (this != &other) {
        *this = PathFilter(other);
    }
    return *this;
}

QPointF PathFilter::predict()
{
    // Without a measurement the next prediction starts from this one: the
    // filter's predict leaves its state so.
    const cv::Mat& s = d->filter.predict();
    return {s.at<double>(0), s.at<double>(1)};
}

void PathFilter::correct(QPointF foot) { d->filter.correct((cv::Mat_<double>(2, 1) << foot.x(), foot.y())); }

QPointF PathFilter::predicted() const
{
    const cv::Mat& s = d->filter.statePre;
    return {s.at<double>(0), s.at<double>(1)};
}

double PathFilter::reach() const
{
    // The larger axis of the spread of a found foot about the prediction.
    const cv::Mat& p = d->filter.errorCovPre;
    const cv::Mat& r = d->filter.measurementNoiseCov;
    const double xx = p.at<double>(0, 0) + r.at<double>(0, 0), yy = p.at<double>(1, 1) + r.at<double>(1, 1);
    const double xy = p.at<double>(0, 1);
    const double larger = 0.5 * (xx + yy) + std::sqrt(0.25 * (xx - yy) * (xx - yy) + xy * xy);
    return std::max(reachDeviations * std::sqrt(larger), leastReach * d->size);
}

} // namespace Tracker
