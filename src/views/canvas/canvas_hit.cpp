// What lies under a point of the picture: drawings, name tags and lining-up
// marks. Tolerances are view points turned into frame pixels, so they stay
// the same size on screen whatever the window's size.
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"
#include "render/finish/board_inset.h"
#include "render/ground/arrow.h"
#include "render/ground/polyline.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/standing/labels.h"
#include "render/standing/pitch_text.h"

#include <QLineF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Grows the tag rectangle that a press may land on, in frame pixels.
constexpr double tagSlack = 4;
// Half the length of a line across the pitch used to find it, metres.
constexpr double lineReach = 40;

// Distance from p to the nearest point of the segment, not of the endless line through it. For a
// segment from (0, 0) to (10, 0), p at (5, 3) gives 3, while (13, 4) is held to the end and gives
// 5. The tiny lower limit avoids dividing by zero when a and b are the same.
double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double t =
        std::clamp(QPointF::dotProduct(p - a, d) / std::max(QPointF::dotProduct(d, d), 0.000001), 0.0, 1.0);
    const QPointF q = p - a - t * d;
    return std::hypot(q.x(), q.y());
}

bool nearPolyline(QPointF p, const std::vector<QPointF>& points, double tol, bool closed)
{
    // Writing i + 1 < size keeps an empty list from wrapping round, as size() - 1 would.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (segmentDistance(p, points[i], points[i + 1]) < tol) return true;
    return closed && points.size() >= 2 && segmentDistance(p, points.back(), points.front()) < tol;
}

bool insidePolygon(QPointF p, const std::vector<QPointF>& points)
{
    // With winding fill, a part that a self-crossing outline goes round twice still counts as
    // inside; odd-even filling would leave a hole there.
    return QPolygonF(QList<QPointF>(points.begin(), points.end())).containsPoint(p, Qt::WindingFill);
}

// Whether p lies on a painted shape or within tol of its outline.
bool onPainted(const QPainterPath& shape, QPointF p, double tol)
{
    if (shape.contains(p)) return true;
    QPainterPathStroker widen;
    // A stroke lies half on each side of the outline, so twice tol reaches tol outwards.
    widen.setWidth(2 * tol);
    widen.setJoinStyle(Qt::RoundJoin);
    widen.setCapStyle(Qt::RoundCap);
    return widen.createStroke(shape).contains(p);
}

// The arrow's shaft and head as the renderer paints them, in frame pixels.
bool onArrow(const Renderer::Scene& scene, const Drawing& d, QPointF p, double tol)
{
    const auto path = Renderer::arrowPath(scene, d);
    if (!path) return false;
    // Each piece is tested on its own, and one that cannot be projected is passed over.
    for (const auto& piece : Renderer::arrowPieces(*path, d.safeSize(), d.kind == Kind::run, scene.broadcast, 1.0))
        if (auto shape = Renderer::projected(scene, piece, true); shape && onPainted(*shape, p, tol)) return true;
    return false;
}

} // namespace

// Finds the topmost drawing under a view point. The point is turned into frame pixels first, and
// each kind has its own test in the lambda. Without an active pause or a scene nothing is hit.
std::optional<Uuid> CanvasView::hit(QPointF point) const
{
    const Pause* pause = editor_.activePause();
    if (!pause) return std::nullopt;
    const QSizeF size = editor_.frameSize();
    const auto scene = Renderer::scene(*pause, size, true);
    if (!scene) return std::nullopt;
    const Pt n = normalised(point);
    const QPointF P(n.x * size.width(), n.y * size.height());
    const double tol = hitTolerance * pixelFactor();

    auto hits = [&](const Drawing& d) {
        std::vector<QPointF> pts;
        for (const Pt& q : d.points) pts.emplace_back(q.x * size.width(), q.y * size.height());
        // Safe only because the loop at the end skips drawings without points.
        const QPointF p0 = pts.front();
        const double toP0 = QLineF(P, p0).length();
        switch (d.kind) {
        case Kind::ring:
        case Kind::spotlight:
        case Kind::highlight:
        case Kind::counter: {
            const auto g = scene->ground(d.points.front());
            const double s = g ? scene->scale(*g) : 0;
            // The reach grows with the scale at the player's feet, so near players are easier to
            // hit than far ones: with s = 20, size 1 and tol = 5 it is 28 pixels. Without a place
            // on the ground it is at least 20.
            const double R = g ? std::max(1.5 * tol, s * 1.4 * d.size) : std::max(20.0, 1.5 * tol);
            if (toP0 < R) return true;
            // The beam or the name tag standing above the player.
            return (d.kind == Kind::spotlight || !d.text.empty()) && g && std::abs(P.x() - p0.x()) < 3 * tol
                && p0.y() - 2.7 * s - 2 * tol < P.y() && P.y() < p0.y();
        }
        case Kind::arrow:
        case Kind::run:
            // The painted shaft and head can lie away from the stored points, so both are tested.
            return nearPolyline(P, pts, tol, false) || onArrow(*scene, d, P, tol);
        case Kind::link:
        case Kind::pen:
            return nearPolyline(P, pts, tol, false);
        case Kind::zone: {
            const auto outline = Renderer::zoneOutline(*scene, d);
            if (!outline) return false;
            std::vector<QPointF> polygon;
            // The outline comes in ground coordinates; corners that cannot be projected are left
            // out of the polygon.
            for (const Pt& g : outline->outline)
                if (auto px = scene->pixel(g)) polygon.push_back(*px);
            return insidePolygon(P, polygon) || nearPolyline(P, polygon, tol, true);
        }
        case Kind::line: {
            const auto g = scene->ground(d.points.front());
            if (!g) return false;
            // The line runs along x through its one stored point, so an anchor at x = 52 is tested
            // from 12 to 92. An end that cannot be projected falls back to the anchor, which
            // leaves the other half to hit.
            const QPointF a = scene->pixel(Pt{g->x - lineReach, g->y}).value_or(p0);
            const QPointF b = scene->pixel(Pt{g->x + lineReach, g->y}).value_or(p0);
            return segmentDistance(P, a, b) < tol;
        }
        case Kind::text: {
            const double h = size.height() * 0.03 * d.size;
            // Counted in whole code points, so a character that takes two UTF-16 units is not
            // counted twice.
            const auto count = double(QString::fromStdString(d.text).toUcs4().size());
            // Short texts are treated as four characters wide to stay easy to hit. In a frame 1080
            // high at size 1, h is 32.4 and "GK" reaches 40 pixels to each side, plus tol.
            const double c = count < 5 ? 4.0 : count;
            return std::abs(P.x() - p0.x()) < c * h * 0.62 * 0.5 + tol && std::abs(P.y() - p0.y()) < h;
        }
        case Kind::chain: {
            const bool area = d.style == "area";
            // Only a chain closed into an area can be hit in its middle; the others need a press
            // near a segment or a point.
            if (area && pts.size() >= 3 && insidePolygon(P, pts)) return true;
            if (nearPolyline(P, pts, tol, area)) return true;
            // The points get a wider reach than the segments between them.
            return std::any_of(pts.begin(), pts.end(), [&](QPointF q) { return QLineF(P, q).length() < 1.5 * tol; });
        }
        case Kind::pitchText: {
            const auto bounds = Renderer::pitchTextBounds(*scene, d);
            return bounds && bounds->adjusted(-tol, -tol, tol, tol).contains(P);
        }
        case Kind::moved: {
            // Tested at the path's last point, where the player is moved to. The box stands on
            // that point: with s = 20 it goes 42 pixels up and 14 to each side, while the path
            // itself is no target.
            const QPointF q = pts.back();
            const auto g = scene->ground(d.points.back());
            if (!g) return false;
            const double s = scene->scale(*g);
            return std::abs(P.x() - q.x()) < std::max(tol, 0.7 * s) && q.y() - 2.1 * s < P.y() && P.y() < q.y() + tol;
        }
        case Kind::inset: {
            const auto board = BoardInset::parsed(d.board);
            // A board that cannot be parsed has no rectangle and is never hit.
            return board && BoardInset::rect(d, *board, size).contains(P);
        }
        }
        return false;
    };

    // Goes from last to first, so of two overlapping drawings the later one in the list wins.
    for (auto it = pause->drawings.rbegin(); it != pause->drawings.rend(); ++it)
        if (!it->points.empty() && hits(*it)) return it->id;
    return std::nullopt;
}

std::optional<Uuid> CanvasView::labelHit(QPointF point) const
{
    const Pause* pause = editor_.activePause();
    if (!pause) return std::nullopt;
    const QSizeF size = editor_.frameSize();
    // The tags are looked up with the project's own broadcast setting, or true without a project,
    // whereas hit passes true each time.
    const bool broadcast = editor_.project() ? editor_.project()->broadcast() : true;
    const auto scene = Renderer::scene(*pause, size, broadcast);
    if (!scene) return std::nullopt;
    const Pt n = normalised(point);
    const QPointF P(n.x * size.width(), n.y * size.height());

    // The selected drawing is put in front, so its tag wins where tags overlap. It comes up again
    // in the full list, which does no harm as its tag has been refused by then.
    std::vector<const Drawing*> candidates;
    for (const Drawing& d : pause->drawings)
        if (editor_.selected() && d.id == *editor_.selected()) candidates.push_back(&d);
    for (const Drawing& d : pause->drawings) candidates.push_back(&d);
    for (const Drawing* d : candidates) {
        // Text drawings are left to hit, so a press on one moves the whole drawing and not a label
        // offset.
        if (d->kind == Kind::text) continue;
        const auto tag = Renderer::tagRect(*scene, *d);
        if (tag && tag->adjusted(-tagSlack, -tagSlack, tagSlack, tagSlack).contains(P)) return d->id;
    }
    return std::nullopt;
}

// Works in view points throughout, unlike hit, so handleReach needs no scaling. Marks may lie
// outside the picture, and their place is worked out the same way there.
std::optional<std::string> CanvasView::handle(QPointF point) const
{
    const Pause* pause = editor_.activePause();
    if (!pause) return std::nullopt;
    const QRectF r = frameRect();
    for (const auto& [id, mark] : pause->calibration.marks) {
        const QPointF at(r.left() + mark.x * r.width(), r.top() + mark.y * r.height());
        // The first mark within reach is taken, in the order of the marks, even if another is
        // nearer.
        if (QLineF(at, point).length() < handleReach) return id;
    }
    return std::nullopt;
}
