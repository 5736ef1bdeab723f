/*
 * Follows the camera through a stretch of a clip and returns rows that map its first frame to the
 * later ones. Frames are matched against a key frame rather than their neighbour, which slows the
 * build-up of error, and startToKey chains the result back to the first frame. Once the view has
 * moved too far from the key, the current frame takes its place. The collected path is steadied
 * only after the loop ends, then converted from pixels to 0 to 1 positions.
 */
#include "motion/camera_path.h"

#include "model/user_failure.h"
#include "motion/clip_frames.h"
#include "motion/cut_test.h"
#include "platform/media/error.h"
#include "platform/media/info.h"

#include <algorithm>
#include <cmath>

namespace CameraPath {

namespace {

// A new key frame is taken once the picture centre has moved by this share
// of the picture, or the scale has changed by this share.
constexpr double keyShift = 0.15, keyScale = 0.1;
// The row across the picture whose length measures the scale.
constexpr double scaleRowY = 100;
constexpr int smallestSide = 8;

Matrix diagonal(double a, double b)
{
    Matrix m;
    m(0, 0) = a;
    m(1, 1) = b;
    return m;
}

} // namespace

std::vector<CameraRow> analyse(const std::filesystem::path& clip, double start, double until,
                               const Motion::Progress& progress, std::stop_token stop, std::uint32_t seed)
{
    std::optional<Motion::GridFrames> frames;
    try {
        frames.emplace(clip, start, until, int(width));
    } catch (const media::Error&) {
        // A clip that can be probed but has no video gives an empty path; a failed probe ends in
        // the same error as an unreadable clip.
        try {
            if (!media::probe(clip).hasVideo) {
                return {};
            }
        } catch (const media::Error&) {
        }
        throw UserFailure("Couldn't read the clip to follow the camera.");
    }
    const QSize display = frames->info().size;
    if (display.width() <= smallestSide || display.height() <= smallestSide) {
        return {};
    }
    const double W = frames->size().width(), H = frames->size().height();
    const Matrix N = diagonal(1 / W, 1 / H);
    const Matrix Ni = diagonal(W, H);
    std::mt19937 random(seed);

    std::vector<Matrix> path;
    std::optional<Gray> key;
    std::vector<Spot> spots;
    Matrix startToKey, p1, p2;
    Tracker::Frame::Thumbnail previous{};
    Motion::CutTest cuts;
    while (true) {
        Motion::checkStop(stop);
        const std::optional<Motion::GridFrames::Frame> picture = frames->nextReadable();
        if (!picture) {
            break;
        }
        const auto frame = Tracker::Frame::make(picture->image);
        if (!frame) {
            break;
        }
        const Tracker::Frame::Thumbnail thumbnail = frame->thumbnail();
        Gray gray(*frame);
        // The first picture only becomes the key and adds no row.
        if (!key) {
            spots = gray.spots();
            key = std::move(gray);
            previous = thumbnail;
            continue;
        }
        if (cuts.cut(Tracker::Frame::difference(previous, thumbnail))) {
            break;
        }

        // p1 * p2i is the last frame's step, applied once more to p1: shifts of 4 then 6 pixels
        // predict 8.
        const auto p2i = p2.inverse();
        const Matrix guess = p2i ? p1 * *p2i * p1 : p1;
        const auto M = follow(*key, spots, gray, guess, random);
        if (!M) {
            break;
        }
        // The right-hand map acts first: start to key, then key to current.
        const Matrix T = *M * startToKey;
        path.push_back(T);

        const QPointF centre = map(*M, QPointF(W / 2, H / 2));
        const QPointF a = map(*M, QPointF(0.25 * W, scaleRowY)), b = map(*M, QPointF(0.75 * W, scaleRowY));
        const double L = std::hypot(a.x() - b.x(), a.y() - b.y());
        // At a width of 640, the key changes after a sideways move of over 96 pixels, or when the
        // 320 pixel span leaves 288 to 352.
        if (std::abs(centre.x() - W / 2) > keyShift * W || std::abs(centre.y() - H / 2) > keyShift * H
            || std::abs(L / (0.5 * W) - 1) > keyScale) {
            spots = gray.spots();
            key = std::move(gray);
            startToKey = T;
            // Both maps were measured from the old key, so the prediction restarts from no motion.
            p1 = p2 = Matrix::identity();
        } else {
            p2 = p1;
            p1 = *M;
        }
        if (progress) {
            progress(std::min((picture->time - start) / std::max(until - start, 0.01), 1.0));
        }
        previous = thumbnail;
    }
    // The whole path is known before any of it is shown, so each frame's map
    // can lean on the frames after it as well as those before.
    std::vector<CameraRow> rows;
    // The reach is in frames: 0.2 seconds at 30 fps gives 6.
    for (const Matrix& T : steady(path, QSizeF(W, H), int(std::lround(steadySeconds * frames->info().fps)))) {
        rows.push_back(flat(N * T * Ni));
    }
    return rows;
}

} // namespace CameraPath
