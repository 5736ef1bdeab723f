#include "motion/camera_path.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace CameraPath {

namespace {

// The points whose paths are steadied: a quarter of the picture in from each
// corner, where drawings are made and where the four of them pin the map.
constexpr double inset = 0.25;

} // namespace

std::vector<Matrix> steady(const std::vector<Matrix>& path, QSizeF size, int reach)
{
    const int n = int(path.size());
    if (reach < 1 || n < 2) {
        return path;
    }
    const double w = size.width(), h = size.height();
    const std::array<Pt, 4> corners{Pt{inset * w, inset * h}, Pt{(1 - inset) * w, inset * h},
                                    Pt{(1 - inset) * w, (1 - inset) * h}, Pt{inset * w, (1 - inset) * h}};
    // seen[i]: where the corners show in frame i, the start frame being 0.
    std::vector<std::array<Pt, 4>> seen(std::size_t(n) + 1);
    seen[0] = corners;
    for (int i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            const QPointF q = map(path[std::size_t(i)], QPointF(corners[j].x, corners[j].y));
            seen[std::size_t(i) + 1][j] = Pt{q.x(), q.y()};
        }
    }
    std::vector<Matrix> out;
    out.reserve(path.size());
    for (int k = 1; k <= n; ++k) {
        // A quadratic in time through each corner's path near frame k, the
        // nearer frames weighing more: a steady pan or zoom, even one that
        // speeds up, comes through unchanged, and the frame-to-frame jitter
        // of the matches is averaged away.
        const int lo = std::max(0, k - reach), hi = std::min(n, k + reach);
        cv::Matx33d normal = cv::Matx33d::zeros();
        std::array<cv::Vec3d, 8> sums{};
        for (int i = lo; i <= hi; ++i) {
            const double s = double(i - k) / (reach + 1);
            const double weight = std::pow(1 - std::pow(std::abs(s), 3), 3);
            const cv::Vec3d basis(1, s, s * s);
            normal += weight * basis * basis.t();
            for (std::size_t j = 0; j < 4; ++j) {
                sums[2 * j] += weight * seen[std::size_t(i)][j].x * basis;
                sums[2 * j + 1] += weight * seen[std::size_t(i)][j].y * basis;
            }
        }
        std::array<Pt, 4> smooth{};
        bool solved = true;
        for (std::size_t j = 0; j < 4 && solved; ++j) {
            cv::Vec3d cx, cy;
            solved = cv::solve(normal, sums[2 * j], cx, cv::DECOMP_CHOLESKY)
                && cv::solve(normal, sums[2 * j + 1], cy, cv::DECOMP_CHOLESKY);
            smooth[j] = Pt{cx[0], cy[0]};
        }
        const auto steadied = solved ? Homography::from(corners, smooth) : std::nullopt;
        out.push_back(steadied ? matrix(*steadied) : path[std::size_t(k) - 1]);
    }
    return out;
}

} // namespace CameraPath
