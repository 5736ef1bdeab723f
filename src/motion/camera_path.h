#pragma once

#include "model/homography.h"
#include "motion/job.h"
#include "motion/tracker_frame.h"
#include "model/pause.h"
#include "model/pt.h"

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
};

// A map from pixel positions (x, y) to (X / Z, Y / Z).
QPointF map(const Matrix& m, QPointF p);

// The map from key-frame pixels to current-frame pixels, found from the key
// spots matched around where `guess` puts them and a robust fit; nothing when
// too little of the picture matches. `random` draws the samples of the fit.
std::optional<Matrix> follow(const Gray& key, const std::vector<Spot>& spots, const Gray& current,
                             const Matrix& guess, std::mt19937& random);

// Whether a largest agreeing set is big enough to trust: a quarter of the
// pairs when there are many, else at least ten.
bool enoughAgreement(std::size_t pairs, std::size_t agreeing);

// The robust fit alone: random samples of four pairs, the largest set of
// pairs that agree with one of them, and a least-squares map over that set.
std::optional<Matrix> robustFit(const std::vector<Pt>& from, const std::vector<Pt>& to, std::mt19937& random);

// ---- The camera path job

// Largest width of the pictures analysed.
inline constexpr double width = 640;

// One camera row for each frame after the pause frame at `start`, up to
// `until`, a camera cut, or the frame where the camera can no longer be
// followed. Empty when there is nothing to follow. Progress from 0 to 1 is
// called on the calling thread. Throws Exporter::Failure when the clip cannot
// be read, Motion::Cancelled once `stop` is requested. `seed` fixes the random
// samples, so that a run can be repeated.
std::vector<CameraRow> analyse(const std::filesystem::path& clip, double start, double until,
                               const Motion::Progress& progress, std::stop_token stop = {},
                               std::uint32_t seed = 1);

} // namespace CameraPath
