/*
 * Places and paints the boxes that name drawings on the picture. An anchor is resolved to the
 * ground, projected to a pixel and lifted by metres times the scale there; a box is then measured
 * around that centre, pushed inside the picture and painted with a leader line from the point the
 * caller gives. Measuring and painting take their look from the same drawing fields, so a reported
 * rectangle matches the painted box.
 */
#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/scene.h"
#include "render/standing/label_box.h"
#include "render/standing/labels.h"

namespace Renderer {
namespace {

constexpr double tagFont = 0.026;   // of the picture height, times textSize
constexpr double labelFont = 0.03;  // a text drawing's label
constexpr double edgeMargin = 0.01; // of the picture height
constexpr double leaderSlack = 4;   // pixels

// Highlights and counters grow with their size, so their lift grows too: a counter of size 2 gets
// 6.6 metres, while a ring stays at 2.7.
double liftMetres(const Drawing& d)
{
    switch (d.kind) {
    case Kind::highlight:
        return 2.75 * d.safeSize();
    case Kind::counter:
        return 3.3 * d.safeSize();
    default:
        return 2.7;
    }
}

bool carriesTag(Kind k)
{
    return k == Kind::ring || k == Kind::spotlight || k == Kind::highlight || k == Kind::counter || k == Kind::moved;
}

BoxLook lookOf(const Scene& scene, const Drawing& d)
{
    return boxLook(d.color, d.color2, d.box, scene.broadcast, d.textColor, d.boxOpacity);
}

} // namespace

void label(gfx::Context& ctx, const Scene& scene, const std::string& text, QPointF center, double font,
           const std::string& color, const std::string& face, const std::string& color2, const std::string& logo,
           const std::string& box, const std::string& ink, double opacity)
{
    const BoxLook look = boxLook(color, color2, box, scene.broadcast, ink, opacity);
    if (scene.broadcast)
        tag(ctx, text, center, font, look, face, logo);
    else
        pill(ctx, text, center, font, look, face, logo);
}

std::optional<TagPlace> tagPlace(const Scene& scene, const Drawing& d)
{
    if ((d.text.empty() && d.logo.empty()) || !carriesTag(d.kind) || d.points.empty()) return std::nullopt;
    // A moved drawing is tagged at its last point, the others at their first.
    const Pt anchor = d.kind == Kind::moved ? d.points.back() : d.points.front();
    const auto g = scene.ground(anchor);
    if (!g) return std::nullopt;
    const auto foot = scene.pixel(*g);
    if (!foot) return std::nullopt;
    const double s = scene.scale(*g);
    const double W = scene.size.width(), H = scene.size.height();
    // Picture y grows downwards, so the lift is subtracted. With the foot at y 600, a scale of 20
    // and a lift of 2.7, the centre is at 546; an offset of -0.05 in a picture 1000 high takes it
    // to 496.
    const QPointF center(foot->x() + d.labelOffset.x * W, foot->y() - s * liftMetres(d) + d.labelOffset.y * H);
    return TagPlace{center, H * tagFont * d.safeTextSize()};
}

std::optional<QRectF> tagRect(const Scene& scene, const Drawing& d)
{
    const double W = scene.size.width(), H = scene.size.height();
    const BoxLook look = lookOf(scene, d);
    if (d.kind == Kind::text) {
        if (d.points.empty()) return std::nullopt;
        // The same placeholder as textLabel paints, so an empty text drawing still has a
        // rectangle.
        const std::string text = d.text.empty() ? "Text" : d.text;
        const double f = labelFont * H * d.safeTextSize();
        const BoxMetrics m = boxMetrics(text, f, look, d.font, d.logo, scene.broadcast);
        return boxRect(m, QPointF(d.points.front().x * W, d.points.front().y * H));
    }
    const auto place = tagPlace(scene, d);
    if (!place) return std::nullopt;
    const BoxMetrics m = boxMetrics(d.text, place->font, look, d.font, d.logo, scene.broadcast);
    QRectF r = boxRect(m, place->center);
    const double margin = edgeMargin * H;
    // Returns the shift that brings one axis inside the margin. With extent 1000 and margin 10, a
    // low edge at -5 gives 15 and a high edge at 1003 gives -13.
    const auto push = [margin](double lo, double hi, double extent) {
        if (lo < margin) return margin - lo;
        if (hi > extent - margin) return (extent - margin) - hi;
        return 0.0;
    };
    r.translate(push(r.left(), r.right(), W), push(r.top(), r.bottom(), H));
    return r;
}

void nameTag(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p, QPointF from)
{
    const auto place = tagPlace(scene, d);
    if (!place) return;
    const auto rect = tagRect(scene, d);
    if (!rect) return;
    const QRectF r = *rect;
    ctx.save();
    // Fades in between progress 0.4 and 0.8, so 0.6 gives half opacity.
    ctx.setAlpha(std::clamp((p - 0.4) / 0.4, 0.0, 1.0));

    // The leader ends on the box edge facing `from`, or at mid-height when `from` is level with
    // the box. Its x stays 4 pixels inside the sides; min and max still give a defined result for
    // a box narrower than 8 pixels, which std::clamp would not.
    const QPointF end(std::min(r.right() - leaderSlack, std::max(from.x(), r.left() + leaderSlack)),
                      from.y() > r.bottom() ? r.bottom() : (r.top() > from.y() ? r.top() : r.center().y()));
    if (std::hypot(end.x() - from.x(), end.y() - from.y()) > leaderSlack) {
        QPainterPath leader(from);
        leader.lineTo(end);
        ctx.setStrokeColor(color(d.color, 0.9));
        ctx.setLineWidth(std::max(scene.size.height() / 540, 1.5));
        ctx.strokePath(leader);
    }

    // The box is painted at the centre of the pushed rectangle, because place->center may lie too
    // near the edge.
    const BoxLook look = lookOf(scene, d);
    if (scene.broadcast)
        tag(ctx, d.text, r.center(), place->font, look, d.font, d.logo);
    else
        pill(ctx, d.text, r.center(), place->font, look, d.font, d.logo);
    ctx.restore();
}

} // namespace Renderer
