#pragma once

#include "model/pt.h"

#include <array>
#include <optional>
#include <span>

// A projective map of the plane, matrix in row order, with the sign the divisor w
// has for points in front of the camera: a point on or beyond the horizon maps
// to nothing rather than to a mirrored place.
struct Homography {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    double sign = 1;

    bool operator==(const Homography&) const = default;

    // The projective divisor m6·x + m7·y + m8 (independent of the sign).
    double w(double x, double y) const;
    // The mapped point, or nothing when sign·w is not above 1e-6.
    std::optional<Pt> apply(Pt p) const;
    // The inverse (not rescaled, sign 1), or nothing when the determinant vanishes.
    std::optional<Homography> inverse() const;

    // Exact map from exactly four pairs, scaled so that m[8] is 1.
    static std::optional<Homography> from(std::span<const Pt> src, std::span<const Pt> dst);
    // Least-squares map from four or more pairs (four give `from`), m[8] = 1.
    static std::optional<Homography> fit(std::span<const Pt> src, std::span<const Pt> dst);
};
