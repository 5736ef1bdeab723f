/*
 * Turns drawing points into ground paths and cuts, measures and widens them. arrowPath() and
 * movePath() map control points to metres and resample them; callers then use length(), trim() and
 * point() with distances along the result, ribbon() to give it width, and projected() as the last
 * step to the picture. Duplicate points and zero-length segments are tolerated by the measuring
 * and widening steps.
 */
#include "render/ground/polyline.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

namespace {

// Spacing of the samples of a straight run, and of the few points too short to smooth.
constexpr double straightRunStep = 0.4;
constexpr double shortLineStep = 0.25;
// Smoothed samples per metre of segment.
constexpr double samplesPerMetre = 4;

double distance(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

Pt lerp(Pt a, Pt b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Pieces a segment of length l is cut into, at least one and at most the cap.
int pieces(double l, double step)
{
    // Non-finite values are turned away before the cast to int, and the clamp below keeps huge
    // quotients within its range.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(l)) return 1;
    const double k = std::ceil(l / step);
    return int(std::clamp(k, 1.0, double(maxPiecesPerSegment)));
}

} // namespace

Polyline densify(const Polyline& points, bool closed, double step)
{
    Polyline out;
    const std::size_t n = points.size();
    if (n == 0) return out;
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Pt a = points[i];
        const Pt b = points[(i + 1) % n];
        // A 1.2 m segment with step 0.5 gives ceil(2.4) = 3 pieces of 0.4 m. Each segment emits
        // its start but not its end, which the next one supplies, so corners are not doubled.
        const int k = pieces(distance(a, b), step);
        for (int j = 0; j < k; ++j) out.push_back(lerp(a, b, double(j) / k));
    }
    if (!closed) out.push_back(points.back());
    return out;
}

Polyline smooth(const Polyline& points)
{
    const std::size_t n = points.size();
    if (n < 3) return densify(points, false, shortLineStep);
    Polyline out;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The first and last segments lack an outer neighbour, so the end point stands in for it.
        const Pt p0 = points[i == 0 ? 0 : i - 1];
        const Pt p1 = points[i];
        const Pt p2 = points[i + 1];
        const Pt p3 = points[std::min(i + 2, n - 1)];
        const double samples = samplesPerMetre * distance(p1, p2);
        // A 2.5 m segment gets 10 samples; one shorter than 0.75 m gets 2, its start and its
        // middle.
        int k = std::isfinite(samples) ? int(std::min(std::floor(samples), double(maxPiecesPerSegment))) : 2;
        if (k < 3) k = 2;
        for (int j = 0; j < k; ++j) {
            const double t = double(j) / k;
            const double t2 = t * t;
            const double t3 = t2 * t;
            auto axis = [&](double a, double b, double c, double d) {
                // At t = 0 this reduces to b, so the curve passes exactly through the control
                // points.
                return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(points.back());
    return out;
}

double length(const Polyline& points)
{
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += distance(points[i - 1], points[i]);
    return total;
}

std::optional<Pt> point(const Polyline& points, double d)
{
    if (points.empty()) return std::nullopt;
    double walked = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double l = distance(points[i - 1], points[i]);
        // Zero-length segments are skipped, which keeps repeated points from causing a division by
        // zero.
        if (l > 0 && d <= walked + l) return lerp(points[i - 1], points[i], (d - walked) / l);
        walked += l;
    }
    return points.back();
}

Polyline trim(const Polyline& points, double a, double b)
{
    // The negated test also rejects a NaN bound, and the empty check is what allows point() to be
    // dereferenced below.
    if (!(b > a) || points.empty()) return {};
    Polyline out;
    out.push_back(*point(points, a));
    double walked = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        walked += distance(points[i - 1], points[i]);
        // Strict comparisons leave out a vertex lying exactly on a cut, since point() already adds
        // it. Cutting vertices at 0, 10 and 20 m from 5 to 15 gives 5, 10, 15.
        if (walked > a && walked < b) out.push_back(points[i]);
    }
    out.push_back(*point(points, b));
    return out;
}

std::optional<QPainterPath> projected(const Scene& scene, const Polyline& points, bool closed)
{
    if (points.size() < 2) return std::nullopt;
    QPainterPath path;
    // Winding fill keeps a band solid where it overlaps itself in a tight bend.
    path.setFillRule(Qt::WindingFill);
    bool first = true;
    for (Pt g : points) {
        const auto p = scene.pixel(g);
        // One failing point discards the whole path; skipping it would join its neighbours with a
        // false edge.
        if (!p) return std::nullopt;
        if (first)
            path.moveTo(*p);
        else
            path.lineTo(*p);
        first = false;
    }
    if (closed) path.closeSubpath();
    return path;
}

std::optional<Polyline> arrowPath(const Scene& scene, const Drawing& drawing)
{
    const auto& pts = drawing.points;
    Polyline control;
    if (drawing.straight && pts.size() >= 3)
        control = {pts.front(), pts.back()};
    else
        control = pts;
    Polyline ground;
    ground.reserve(control.size());
    for (Pt q : control) {
        if (const auto g = scene.ground(q)) ground.push_back(*g);
    }
    if (ground.size() < 2) return std::nullopt;
    return smooth(ground);
}

std::optional<Polyline> movePath(const Scene& scene, const Drawing& drawing)
{
    const auto& pts = drawing.points;
    if (pts.empty()) return std::nullopt;
    Polyline control;
    // A single point is used as both ends, giving a path of zero length rather than none, so
    // arrival() still has an end to mark.
    if (drawing.straight || pts.size() <= 2)
        control = {pts.front(), pts.back()};
    else
        control = pts;
    Polyline ground;
    ground.reserve(control.size());
    for (Pt p : control) {
        const auto g = scene.ground(p);
        // Unlike arrowPath(), a missing control point cancels the path, because dropping it would
        // change where the player runs.
        if (!g) return std::nullopt;
        ground.push_back(*g);
    }
    if (ground.size() == 2) return densify(ground, false, straightRunStep);
    return smooth(ground);
}

double runShare(const Scene& scene, const Drawing& drawing, double p)
{
    const double t = replayTime(&scene, drawing);
    // The run finishes at p = t / (t + replayPulse) and u then stays at 1 for the pulse. If t were
    // 3 and replayPulse 1, that would be p = 0.75, just where arrivalClock() reads zero.
    const double u = std::min(1.0, p * (t + replayPulse) / t);
    return u * u * (3 - 2 * u);
}

Polyline ribbon(const Polyline& points, double w)
{
    const std::size_t n = points.size();
    Polyline left, right;
    left.reserve(n);
    right.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The direction at a point comes from its two neighbours, so the sides turn gradually at a
        // bend; the ends use their one segment.
        const Pt a = points[k == 0 ? 0 : k - 1];
        const Pt b = points[std::min(k + 1, n - 1)];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        // When both neighbours coincide the offset becomes zero instead of NaN, and the band
        // pinches to the point.
        const double len = std::max(std::hypot(dx, dy), 0.000001);
        const Pt u{-dy / len, dx / len};
        left.push_back({points[k].x + w * u.x, points[k].y + w * u.y});
        right.push_back({points[k].x - w * u.x, points[k].y - w * u.y});
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

} // namespace Renderer
