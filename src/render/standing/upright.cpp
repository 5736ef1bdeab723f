/*
 * Paints what rises above the ground or lies over the picture: beams, raised arcs, walls, standing
 * text, board pieces, pen strokes and labels. upright() picks the painter by kind and serves two
 * passes, one for the bodies and one for text drawings and name tags; its `labels` argument tells
 * which. Ground points are projected first, and heights in metres turn into pixels through the
 * scale at the point, subtracted from y. The name tags themselves are placed and painted by
 * nameTag.
 */
#include "render/standing/upright.h"

#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/finish/board_pieces.h"
#include "render/ground/link.h"
#include "render/ground/polyline.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/standing/labels.h"
#include "render/standing/pitch_text.h"

namespace Renderer {

namespace {

constexpr double raisedAbove = 0.05;
constexpr double tagFrom = 0.4;        // appear progress before a name tag shows
constexpr double tagHeight = 2;        // metres above the feet
constexpr double pieceTagHeight = 2.9; // × size, above a board piece
constexpr int beamSamples = 64;
constexpr int fewestBeamPoints = 8;
constexpr double beamRadius = 1.3;
constexpr double beamHeight = 2.3;
constexpr double shortestArc = 0.5;
constexpr double headFrom = 0.85;
// Has to equal the labelFont in name_tags.cpp, which tagRect uses to measure the same label.
constexpr double labelFont = 0.03;
constexpr double penWidth = 0.0055;

// These kinds take part in the label pass as well as the body pass. The list matches carriesTag in
// name_tags.cpp; a kind added only here would reach nameTag and get no tag.
bool bothPasses(Kind k)
{
    return k == Kind::spotlight || k == Kind::ring || k == Kind::highlight || k == Kind::counter || k == Kind::moved;
}

void beam(gfx::Context& ctx, const Scene& scene, Pt foot, double radius, double height, const QColor& c)
{
    // The height grows with the progress, so nothing shows at the start. Written this way, the
    // test also turns away NaN.
    if (!(height > 0.05)) return;
    std::vector<QPointF> ring;
    for (int i = 0; i < beamSamples; ++i) {
        const double t = i * 2 * M_PI / beamSamples;
        if (const auto q = scene.pixel({foot.x + radius * std::cos(t), foot.y + radius * std::sin(t)}))
            ring.push_back(*q);
    }
    // Samples that do not project are missing from the ring; with eight or fewer left there is too
    // little to shape a beam.
    if (int(ring.size()) <= fewestBeamPoints) return;
    QPointF l = ring.front(), r = ring.front();
    for (const QPointF& q : ring) {
        if (q.x() < l.x()) l = q;
        if (q.x() > r.x()) r = q;
    }
    std::vector<QPointF> front;
    // Picture y grows downwards, so the points at or below the higher of the two side points form
    // the near edge of the ring.
    const double cut = std::min(l.y(), r.y());
    for (const QPointF& q : ring) {
        if (q.y() >= cut) front.push_back(q);
    }
    // The samples come in order of angle; sorting by x turns them into one chain from the left
    // side to the right.
    std::stable_sort(front.begin(), front.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    const double hp = height * scene.scale(foot);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.moveTo(l.x(), l.y() - hp);
    outline.lineTo(l);
    for (const QPointF& q : front) outline.lineTo(q);
    outline.lineTo(r);
    outline.lineTo(r.x(), r.y() - hp);
    outline.closeSubpath();
    const double yb = std::max(l.y(), r.y());
    QColor c0 = c, c1 = c, c2 = c;
    c0.setAlphaF(0.62f);
    c1.setAlphaF(0.24f);
    c2.setAlphaF(0.f);
    ctx.save();
    ctx.clip(outline);
    // The gradient runs from the ground up: for a beam 100 pixels high, the opacity is 0.62 at the
    // bottom, 0.24 at 55 pixels and 0 at the top. The clip keeps it inside the outline.
    ctx.drawLinearGradient({{0.0, c0}, {0.55, c1}, {1.0, c2}}, {0, yb}, {0, yb - hp});
    ctx.restore();
}

void raisedArc(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    const auto arrowGround = arrowPath(scene, d);
    if (!arrowGround) return;
    const Polyline& s = *arrowGround;
    const double total = length(s);
    if (!(total > shortestArc)) return;
    const double shown = ease(p) * total;
    struct Mark {
        QPointF at;
        double scale;
    };
    std::vector<Mark> marks;
    double along = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0) along += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
        // The arc grows by whole path points, so its end is the last point within the shown
        // length.
        if (along > shown) break;
        const auto q = scene.pixel(s[i]);
        // A point that does not project is skipped, but its distance is already counted, so the
        // later points keep their height.
        if (!q) continue;
        // Taken from the full length, not the shown part, so the curve keeps its shape while it
        // grows.
        const double t = along / total;
        const double k = scene.scale(s[i]);
        // A parabola that is zero at both ends and reaches the drawing's height in the middle: for
        // height 3, t = 0.25 gives 2.25 metres and t = 0.5 gives 3.
        marks.push_back({{q->x(), q->y() - 4 * d.safeHeight() * t * (1 - t) * k}, k});
    }
    if (marks.size() < 2) return;
    double mean = 0;
    for (const Mark& m : marks) mean += m.scale;
    mean /= double(marks.size());
    // One width for the whole arc, from the mean scale: at size 1 and mean 20 it is 15 pixels in
    // broadcast look and 10 otherwise.
    const double w = d.safeSize() * mean * (scene.broadcast ? 0.75 : 0.5);
    const QColor c = color(d.color, 1);

    QPainterPath path;
    path.moveTo(marks.front().at);
    for (std::size_t i = 1; i < marks.size(); ++i) path.lineTo(marks[i].at);
    ctx.save();
    ctx.setLineCap(Qt::RoundCap);
    ctx.setLineJoin(Qt::RoundJoin);
    if (d.kind == Kind::run) ctx.setLineDash(0, {2.4 * w, 1.8 * w});
    ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, 0.35));
    ctx.setLineWidth(3 + w);
    ctx.strokePath(path);
    ctx.setShadow({0, 0}, w, color(d.color, 0.6));
    ctx.setStrokeColor(c);
    ctx.setLineWidth(w);
    ctx.strokePath(path);
    ctx.restore();

    if (!(p > headFrom)) return;
    const QPointF tip = marks.back().at;
    // The direction is taken from three marks back, or from the first mark when there are fewer
    // than four, so that one short last segment does not turn the head.
    const QPointF base = marks[marks.size() >= 4 ? marks.size() - 4 : 0].at;
    const QPointF dv = tip - base;
    // The lower limit avoids dividing by zero when both marks fall on the same pixel.
    const double len = std::max(std::hypot(dv.x(), dv.y()), 0.000001);
    const QPointF u = dv / len;
    const QPointF n(-u.y(), u.x());
    // For a width of 10, the head reaches 16 pixels beyond the arc's end and 16 behind it, and its
    // back corners lie 21 pixels to either side.
    const QPointF back = tip - 1.6 * w * u;
    QPainterPath head;
    head.setFillRule(Qt::WindingFill);
    head.moveTo(tip + 1.6 * w * u);
    head.lineTo(back + 2.1 * w * n);
    head.lineTo(back - 2.1 * w * n);
    head.closeSubpath();
    // The restore above has ended the dash and the glow, so the head gets a solid edge.
    ctx.save();
    ctx.setStrokeColor(QColor::fromRgbF(0, 0, 0, 0.35));
    ctx.setLineWidth(1.6);
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.strokePath(head);
    ctx.setFillColor(c);
    ctx.fillPath(head);
    ctx.restore();
}

void pen(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    const std::size_t count = d.points.size();
    if (count < 2) return;
    // At least two points, so that a line shows from the start, and no more than there are: 10
    // points at an eased progress of 0.55 give 5.
    const std::size_t m = std::min(count, std::max<std::size_t>(std::size_t(std::floor(double(count) * ease(p))), 2));
    QPainterPath path;
    path.moveTo(scene.framePixel(d.points[0]));
    for (std::size_t i = 1; i < m; ++i) path.lineTo(scene.framePixel(d.points[i]));
    ctx.save();
    ctx.setLineCap(Qt::RoundCap);
    ctx.setLineJoin(Qt::RoundJoin);
    ctx.setShadow({0, 1}, 3, QColor::fromRgbF(0, 0, 0, 0.6));
    ctx.setStrokeColor(color(d.color, 1));
    // The stroke lies on the picture rather than the ground, so its width follows the picture
    // height: 5.5 pixels at height 1000 and size 1.
    ctx.setLineWidth(penWidth * scene.size.height() * d.safeSize());
    ctx.strokePath(path);
    ctx.restore();
}

void textLabel(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    if (d.points.empty()) return;
    ctx.save();
    ctx.setAlpha(p);
    label(ctx, scene, d.text.empty() ? std::string("Text") : d.text, scene.framePixel(d.points.front()),
          labelFont * scene.size.height() * d.safeTextSize(), d.color, d.font, d.color2, d.logo, d.box, d.textColor,
          d.boxOpacity);
    ctx.restore();
}

// The name tag with its leader line from `rise` metres above the ground point g.
void tagAbove(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, Pt g, double rise)
{
    // nameTag's own fade is still at zero opacity at this progress, so nothing visible is lost.
    if (!(p > tagFrom)) return;
    const auto f = scene.pixel(g);
    if (!f) return;
    // `rise` sets only where the leader starts. The box gets its height from liftMetres, so a
    // ring's leader starts at 2 metres and its tag is centred at 2.7 before any offset or push.
    nameTag(ctx, scene, d, p, {f->x(), f->y() - rise * scene.scale(g)});
}

} // namespace

bool hasLabel(const Drawing& d) { return d.kind == Kind::text || bothPasses(d.kind); }

void upright(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, bool labels)
{
    // Text drawings belong to the label pass alone, and kinds without a label to the body pass
    // alone, so running both passes paints nothing twice.
    const bool handled = labels ? hasLabel(d) : d.kind != Kind::text;
    if (!handled) return;
    // Stays empty when the drawing has no points or its first point does not meet the ground; the
    // cases that use it check first.
    std::optional<Pt> foot;
    if (!d.points.empty()) foot = scene.ground(d.points.front());

    switch (d.kind) {
    case Kind::ring:
    case Kind::highlight:
        if (labels && foot) tagAbove(ctx, scene, d, p, *foot, tagHeight);
        break;
    case Kind::spotlight:
        if (!foot || !scene.pixel(*foot)) break;
        if (labels)
            tagAbove(ctx, scene, d, p, *foot, tagHeight);
        else
            beam(ctx, scene, *foot, beamRadius * d.safeSize(), beamHeight * ease(p), color(d.color, 1));
        break;
    case Kind::arrow:
    case Kind::run:
        // An arrow or run at or below this height has no arc to paint here.
        if (d.height > raisedAbove) raisedArc(ctx, scene, d, p);
        break;
    case Kind::text:
        textLabel(ctx, scene, d, p);
        break;
    case Kind::pen:
        pen(ctx, scene, d, p);
        break;
    case Kind::chain:
        if (d.style == "wall") chainWall(ctx, scene, d, p);
        break;
    case Kind::pitchText:
        if (d.style == "standing") standingText(ctx, scene, d, p, false);
        break;
    case Kind::counter:
        if (labels) {
            if (foot) tagAbove(ctx, scene, d, p, *foot, pieceTagHeight * d.safeSize());
        } else {
            boardPiece(ctx, scene, d, p);
        }
        break;
    case Kind::moved:
        if (labels && !d.points.empty()) {
            // The last point, as in tagPlace, so that the leader starts under the tag.
            if (const auto last = scene.ground(d.points.back())) tagAbove(ctx, scene, d, p, *last, tagHeight);
        }
        break;
    // Nothing of these kinds is painted here. Naming them instead of using a default lets a
    // compiler warn when a new kind is not handled.
    case Kind::zone:
    case Kind::link:
    case Kind::line:
    case Kind::inset:
        break;
    }
}

} // namespace Renderer
