#pragma once

#include "model/homography.h"
#include "model/pause.h"
#include "model/pt.h"

#include <array>
#include <optional>
#include <span>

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

} // namespace CameraPath
