#pragma once

#include "model/homography.h"
#include "model/pause.h"
#include "model/pt.h"
#include "motion/job.h"
#include "motion/tracker_frame.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <stop_token>
#include <vector>

// Camera rows: how a point of a paused picture moves to where the same spot of
// the ground is seen in a later frame. Coordinates are frame positions (0 to 1
// across the picture, origin top left).
namespace CameraPath {

// A 3 by 3 projective map held by rows: mapping (x, y) computes
// (X, Y, Z) = M · (x, y, 1) and takes (X / Z, Y / Z).
struct Matrix {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    double operator()(int row, int column) const { return m[3 * row + column]; }
    double& operator()(int row, int column) { return m[3 * row + column]; }

    bool operator==(const Matrix&) const = default;

    static Matrix identity() { return {}; }
    // The map through `rhs` first, then through this one.
    Matrix operator*(const Matrix& rhs) const;
    // Nothing when the determinant is zero or not finite.
    std::optional<Matrix> inverse() const;
};

// Below this the last entry is taken as zero and the row is left unscaled.
inline constexpr double flatEpsilon = 1e-12;
// A divisor this close to zero leaves the point where it was.
inline constexpr double applyEpsilon = 1e-9;

// The matrix as a camera row, scaled so that its last entry is 1 when it can be.
CameraRow flat(const Matrix& matrix);
// The homography's nine entries (row order) as a matrix; its sign is not used.
Matrix matrix(const Homography& homography);
// `p` moved through the row; `p` unchanged when the row does not hold nine
// numbers or its divisor at `p` is too close to zero. Unlike a homography
// there is no test that the point lies in front of the camera.
Pt apply(std::span<const double> row, Pt p);

// ---- Camera motion between two frames (pixels of the analysis pictures)

// A pixel position as a pair of doubles.
using Spot = QPointF;

// How firmly a patch is pinned in each direction: the structure matrix of its
// gradients, scaled so that its firmest direction weighs 1. A patch on a line
// (a pitch line, the edge of a board) can slide along it and be matched
// anywhere there; its weight along the line is (close to) nothing, so a match
// of it only tells where it lies across the line.
struct Grip {
    double xx = 1, xy = 0, yy = 1;

    bool operator==(const Grip&) const = default;

    // The squared length of an offset measured with these weights.
    double weigh(double dx, double dy) const { return xx * dx * dx + 2 * xy * dx * dy + yy * dy * dy; }
    // The weight of the weakest direction (0 on a perfect line, 1 on an even corner).
    double weakest() const;
};

// A smoothed grey picture of a frame: luminance on the 0 to 255 scale.
struct Gray {
    // Half size of a matching patch (15 by 15) and how far the search reaches
    // around a prediction in each direction.
    static constexpr int half = 7;
    static constexpr int reach = 6;

    int w = 0;
    int h = 0;
    std::vector<float> v;

    Gray() = default;
    explicit Gray(const Tracker::Frame& frame);

    float at(int x, int y) const { return v[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }

    // Well-textured corners, at most one per 20 by 20 cell, none within 15
    // pixels of an edge; in cell order.
    std::vector<Spot> spots() const;

    // Where the 15 by 15 patch of `source` around `at` lies in this picture,
    // searched within `reach` pixels of `near`, to a fraction of a pixel; nothing
    // when the prediction lacks room, the patch is flat or matches nothing well.
    std::optional<QPointF> find(const Gray& source, Spot at, QPointF near) const;

    // How firmly the 15 by 15 patch around `at` is pinned; `at` lies at least
    // 8 pixels inside the picture.
    Grip grip(Spot at) const;
};

// A map from pixel positions (x, y) to (X / Z, Y / Z).
QPointF map(const Matrix& m, QPointF p);

// The map from key-frame pixels to current-frame pixels, found from the key
// spots matched around where `guess` puts them and a robust fit, in which the
// guess (the motion so far) is weighed beside the random samples; nothing when
// too little of the picture matches, or when the fit moves a corner of the
// matched part of the picture further from the guess than the search reaches:
// no match can tell so much. `random` draws the samples of the fit.
std::optional<Matrix> follow(const Gray& key, const std::vector<Spot>& spots, const Gray& current, const Matrix& guess,
                             std::mt19937& random);

// Whether a largest agreeing set is big enough to trust: a quarter of the
// pairs when there are many, else at least ten.
bool enoughAgreement(std::size_t pairs, std::size_t agreeing);

// The robust fit alone: random samples of four well-pinned pairs spread over
// the points, the largest set of pairs that agree with one of them or with
// `prior` (of equal sets, the one they agree with most closely), and a map
// fitted over that set, weighing each pair by its grip; the map is then
// fitted again over every pair that agrees with it. `grips` holds one grip
// for each pair, or none for even weights. A `prior` also holds the fit's
// perspective lightly, which pairs in one part of the picture leave loose.
std::optional<Matrix> robustFit(const std::vector<Pt>& from, const std::vector<Pt>& to, std::mt19937& random,
                                const std::vector<Grip>& grips = {}, const std::optional<Matrix>& prior = {});

// ---- The camera path job

// The path steadied in time. `path` holds the maps from the start frame to
// each later frame (pixels of pictures of `size`). Each becomes the map that
// puts four points of the picture where a quadratic in time, fitted to their
// paths over `reach` frames either side, puts them; the start frame, where
// the map is the identity, takes part as the frame before the first. A pan
// or zoom, steady or speeding up, is kept; the jitter of the matches from
// frame to frame is averaged away.
std::vector<Matrix> steady(const std::vector<Matrix>& path, QSizeF size, int reach);

// Seconds of the path either side of a frame that steady() fits over.
inline constexpr double steadySeconds = 0.2;

// Largest width of the pictures analysed.
inline constexpr double width = 640;

// One camera row for each frame after the pause frame at `start`, up to
// `until`, a camera cut, or the frame where the camera can no longer be
// followed. Empty when there is nothing to follow. Progress from 0 to 1 is
// called on the calling thread. Throws UserFailure when the clip cannot
// be read, Motion::Cancelled once `stop` is requested. `seed` fixes the random
// samples, so that a run can be repeated.
std::vector<CameraRow> analyse(const std::filesystem::path& clip, double start, double until,
                               const Motion::Progress& progress, std::stop_token stop = {}, std::uint32_t seed = 1);

} // namespace CameraPath
