/*
 * Finds, applies and inverts projective maps of the plane. Four pairs of points give eight linear
 * equations, solved exactly; more pairs are normalised, summed into normal equations of the same
 * size, solved, and the normalising undone. Both ways share one solver and then take the sign from
 * the divisor at the mean source point, which later decides the side of the horizon that can be
 * mapped. Singular input travels up as an empty optional.
 */
#include "model/homography.h"

#include <cmath>
#include <utility>

namespace {

// Below this, sign·w counts as on or behind the horizon.
constexpr double horizonEpsilon = 1e-6;
// Below this, a pivot, a determinant or a fitted h33 counts as zero.
constexpr double singularEpsilon = 1e-12;

using System = std::array<std::array<double, 9>, 8>;
using Matrix = std::array<double, 9>;

// Gauss–Jordan elimination with partial pivoting on an 8 by 8 system augmented
// with its right-hand side; nothing when a pivot vanishes.
std::optional<std::array<double, 8>> solve(System M)
{
    // Step i clears column i in the rows above as well as below, so no back substitution is
    // needed. The system is passed by value, so the row swaps stay in here.
    for (int i = 0; i < 8; ++i) {
        int pivot = i;
        for (int j = i; j < 8; ++j) {
            if (std::abs(M[j][i]) > std::abs(M[pivot][i])) pivot = j;
        }
        // Written as a negated "greater than" so that a NaN pivot is refused too.
        if (!(std::abs(M[pivot][i]) > singularEpsilon)) return std::nullopt;
        if (pivot != i) std::swap(M[pivot], M[i]);
        for (int k = 0; k < 8; ++k) {
            if (k == i) continue;
            const double c = M[k][i] / M[i][i];
            if (c == 0) continue;
            // Columns left of i are finished and not read again, so the update starts at i; column
            // 8 carries the right-hand side along.
            for (int l = i; l < 9; ++l) M[k][l] -= c * M[i][l];
        }
    }
    std::array<double, 8> x{};
    for (int j = 0; j < 8; ++j) x[j] = M[j][8] / M[j][j];
    return x;
}

Matrix mul(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[r * 3 + k] * b[k * 3 + c];
            out[r * 3 + c] = sum;
        }
    }
    return out;
}

Pt mean(std::span<const Pt> points)
{
    double sx = 0;
    double sy = 0;
    for (const Pt& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const double n = static_cast<double>(points.size());
    return {sx / n, sy / n};
}

// +1 when the divisor is not negative at the point, else -1 (also for NaN).
double signAt(const Homography& h, Pt p) { return h.w(p.x, p.y) >= 0 ? 1.0 : -1.0; }

// Moves a point set to mean 0 and mean distance √2 from it, which keeps the
// normal equations well conditioned.
struct Normaliser {
    double s;
    double mx;
    double my;

    explicit Normaliser(std::span<const Pt> points)
    {
        const double n = static_cast<double>(points.size());
        mx = 0;
        my = 0;
        for (const Pt& p : points) {
            mx += p.x;
            my += p.y;
        }
        mx /= n;
        my /= n;
        double d = 0;
        for (const Pt& p : points) d += std::hypot(p.x - mx, p.y - my);
        d /= n;
        // When the points coincide, d is 0 and the scale falls back to 1 instead of dividing by
        // zero. A mean distance of 100 gives a scale of about 0.0141.
        s = d > 1e-9 ? std::sqrt(2.0) / d : 1.0;
    }

    // Must describe the same map as apply(), because fit() normalises points with one and undoes
    // it with the other.
    Matrix matrix() const { return {s, 0, -mx * s, 0, s, -my * s, 0, 0, 1}; }
    Pt apply(Pt p) const { return {s * p.x - mx * s, s * p.y - my * s}; }
};

} // namespace

double Homography::w(double x, double y) const { return (m[6] * x + m[7] * y) + m[8]; }

std::optional<Pt> Homography::apply(Pt p) const
{
    const double d = w(p.x, p.y);
    // With sign -1 a divisor of -2 passes and 2 is refused. The negated test also refuses NaN.
    if (!(sign * d > horizonEpsilon)) return std::nullopt;
    return Pt{(m[0] * p.x + m[1] * p.y + m[2]) / d, (m[3] * p.x + m[4] * p.y + m[5]) / d};
}

std::optional<Homography> Homography::from(std::span<const Pt> src, std::span<const Pt> dst)
{
    if (src.size() != 4 || dst.size() != 4) return std::nullopt;
    System M{};
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = src[i].x;
        const double y = src[i].y;
        const double u = dst[i].x;
        const double v = dst[i].y;
        // u = (h0·x + h1·y + h2) / (h6·x + h7·y + 1), multiplied out to be linear in h. For x = 2,
        // y = 3, u = 5 the row is 2, 3, 1, 0, 0, 0, -10, -15 with 5 on the right.
        M[2 * i] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        M[2 * i + 1] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    }
    const auto h = solve(M);
    if (!h) return std::nullopt;
    Homography out;
    for (int i = 0; i < 8; ++i) out.m[i] = (*h)[i];
    out.m[8] = 1;
    out.sign = signAt(out, mean(src));
    return out;
}

std::optional<Homography> Homography::fit(std::span<const Pt> src, std::span<const Pt> dst)
{
    const std::size_t n = src.size();
    if (n < 4 || dst.size() != n) return std::nullopt;
    if (n == 4) return from(src, dst);

    const Normaliser ns(src);
    const Normaliser nd(dst);
    System M{};
    const auto accumulate = [&M](const std::array<double, 8>& r, double rhs) {
        for (int a = 0; a < 8; ++a) {
            // Adds one equation to the normal equations, so the system stays 8 by 9 however many
            // pairs there are.
            for (int b = 0; b < 8; ++b) M[a][b] += r[a] * r[b];
            M[a][8] += r[a] * rhs;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Pt s = ns.apply(src[i]);
        const Pt d = nd.apply(dst[i]);
        accumulate({s.x, s.y, 1, 0, 0, 0, -d.x * s.x, -d.x * s.y}, d.x);
        accumulate({0, 0, 0, s.x, s.y, 1, -d.y * s.x, -d.y * s.y}, d.y);
    }
    const auto h = solve(M);
    if (!h) return std::nullopt;
    Matrix hn{};
    for (int i = 0; i < 8; ++i) hn[i] = (*h)[i];
    hn[8] = 1;

    const Matrix t = ns.matrix();
    const Matrix td = nd.matrix();
    // Inverts a scale and shift directly: x' = 2x - 6 becomes x = x'/2 + 3.
    const Matrix tdInverse{1 / td[0], 0, -td[2] / td[0], 0, 1 / td[4], -td[5] / td[4], 0, 0, 1};
    // Read from the right: normalise the source, apply the fitted map, undo the target's
    // normalising.
    const Matrix H = mul(mul(tdInverse, hn), t);
    if (!(std::abs(H[8]) > singularEpsilon)) return std::nullopt;

    Homography out;
    for (int i = 0; i < 9; ++i) out.m[i] = H[i] / H[8];
    // Taken after the division, since a negative H[8] flips the sign of every divisor.
    out.sign = signAt(out, mean(src));
    return out;
}

std::optional<Homography> Homography::inverse() const
{
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::abs(det) > singularEpsilon)) return std::nullopt;
    Homography out;
    // The adjugate over the determinant. Left unscaled, its divisor at a mapped point is 1/w of
    // the original, so 4 comes back as 0.25.
    out.m = {
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
    };
    out.sign = 1;
    return out;
}
