/*
 * Arithmetic on 3 by 3 projective maps: chaining and inverting them, scaling one to a row, and
 * moving a point through a row. Where a divisor is unusable, inverse returns nothing, flat keeps
 * the entries as they are and apply hands back the point unmoved.
 */
#include "motion/camera_path.h"

#include <cmath>

namespace CameraPath {

Matrix Matrix::operator*(const Matrix& rhs) const
{
    Matrix product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            product(r, c) = (*this)(r, 0) * rhs(0, c) + (*this)(r, 1) * rhs(1, c) + (*this)(r, 2) * rhs(2, c);
        }
    }
    return product;
}

std::optional<Matrix> Matrix::inverse() const
{
    const Matrix& a = *this;
    // Cofactors, transposed into the adjugate.
    Matrix adj;
    adj(0, 0) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    adj(0, 1) = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    adj(0, 2) = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    adj(1, 0) = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    adj(1, 1) = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    adj(1, 2) = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    adj(2, 0) = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    adj(2, 1) = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    adj(2, 2) = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    // Expands along the first row of a, whose cofactors already stand in the first column of adj.
    const double det = a(0, 0) * adj(0, 0) + a(0, 1) * adj(1, 0) + a(0, 2) * adj(2, 0);
    if (det == 0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    for (double& v : adj.m) {
        v /= det;
    }
    return adj;
}

CameraRow flat(const Matrix& matrix)
{
    CameraRow row = matrix.m;
    const double last = row[8];
    // Dividing all nine entries by one number leaves the map unchanged, since it cancels in X / Z
    // and Y / Z.
    if (std::abs(last) > flatEpsilon) {
        for (double& v : row) {
            v /= last;
        }
    }
    return row;
}

Matrix matrix(const Homography& homography) { return Matrix{homography.m}; }

Pt apply(std::span<const double> row, Pt p)
{
    if (row.size() != 9) {
        return p;
    }
    const double w = row[6] * p.x + row[7] * p.y + row[8];
    // With a bottom row of -1, 0, 1, a point at x = 1 gives w = 0.
    if (std::abs(w) <= applyEpsilon) {
        return p;
    }
    return Pt{(row[0] * p.x + row[1] * p.y + row[2]) / w, (row[3] * p.x + row[4] * p.y + row[5]) / w};
}

} // namespace CameraPath
