#pragma once
// Polylines in ground metres: resampling, smoothing, measuring, cutting, and
// turning them into picture paths. Every ground painter builds its shapes with
// these, and hit testing strokes the same paths.

#include <optional>
#include <vector>

#include <QPainterPath>

#include "model/pt.h"

struct Drawing;

namespace Renderer {

struct Scene;

using Polyline = std::vector<Pt>;

// No segment is split into more pieces than this, however long it is.
inline constexpr int maxPiecesPerSegment = 4096;

// Resamples so that no piece is longer than step; a closed polyline's closing
// segment is implied and its first point not repeated. A step that is not a
// positive finite number leaves every segment whole.
Polyline densify(const Polyline& points, bool closed, double step);
// A uniform Catmull-Rom curve through every point, about four samples a metre.
Polyline smooth(const Polyline& points);
// Summed segment lengths; 0 for fewer than two points.
double length(const Polyline& points);
// The point at distance d along the polyline (the last point beyond its end).
std::optional<Pt> point(const Polyline& points, double d);
// The stretch between distances a and b; empty when b ≤ a.
Polyline trim(const Polyline& points, double a, double b);
// The picture path of a ground polyline: nothing when a point lies at or
// behind the horizon or fewer than two points remain.
std::optional<QPainterPath> projected(const Scene& scene, const Polyline& points, bool closed);
// The smoothed ground path of an arrow or run: its first and last points when
// drawn straight with three or more points, else all of them; points that do
// not reach the ground are left out. Nothing when fewer than two remain.
std::optional<Polyline> arrowPath(const Scene& scene, const Drawing& drawing);

// The ground path a moved player runs along, or nothing when a control point
// does not reach the ground.
std::optional<Polyline> movePath(const Scene& scene, const Drawing& drawing);
// Share of a "replay" run done at appear progress p (smoothstep).
double runShare(const Scene& scene, const Drawing& drawing, double p);
// The closed outline of a band of half-width w along a polyline of at least
// two points: the left side out, the right side back.
Polyline ribbon(const Polyline& points, double halfWidth);

} // namespace Renderer
