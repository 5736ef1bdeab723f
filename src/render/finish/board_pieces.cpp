/*
 * Draws a single board piece standing on the filmed pitch. boardPiece maps the drawing's first
 * point to the ground and on to a pixel, and takes its unit length from the scene's scale at that
 * spot, so the piece's dimensions follow the perspective. The style picks ball, cone or standing
 * figure, and any other style falls back to the flat disc. disc also serves as the standing
 * figure's head.
 */
#include "render/finish/board_pieces.h"

#include <algorithm>

#include <QTextBoundaryFinder>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/standing/labels.h"
#include "render/standing/text_line.h"

namespace Renderer {
namespace {

constexpr double discRadius = 0.58; // of the unit
constexpr double discLift = 0.25;   // flat disc centre above the spot
constexpr double bodyHeight = 1.85;
constexpr double bodyHalfWidth = 0.4;
constexpr double headAbove = 0.9; // head centre above the body's top, in disc radii
constexpr const char* badgeFace = "AvenirNextCondensed-Heavy";

QColor grey(double level, double alpha = 1)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// Characters as the user sees them, not bytes or code units.
int graphemes(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

void disc(gfx::Context& ctx, const Drawing& d, QPointF c, double B, const QColor& fill)
{
    const QRectF box(c.x() - B, c.y() - B, 2 * B, 2 * B);
    ctx.setShadow(QPointF(0, 0.15 * B), 0.5 * B, QColor::fromRgbF(0, 0, 0, 0.5f));
    ctx.setFillColor(fill);
    ctx.fillEllipse(box);
    // Cleared before the outline and badge so that only the filled circle casts a shadow.
    ctx.clearShadow();
    ctx.setStrokeColor(grey(1, 0.9));
    ctx.setLineWidth(std::max(0.12 * B, 1.0));
    ctx.strokeEllipse(box);
    if (d.badge.empty()) return;
    // An explicit color2 wins; otherwise fills with a luminance above 0.45 get dark ink and the
    // rest get white.
    const QColor ink = !d.color2.empty() ? color(d.color2) : (luminance(d.color) > 0.45 ? grey(0.06) : grey(1));
    const QString badge = QString::fromStdString(d.badge);
    const double fs = B * (graphemes(badge) <= 2 ? 1.15 : 0.85);
    const TextLine line = textLine(badge, badgeFace, fs);
    ctx.setFillColor(ink);
    ctx.fillPath(line.path.translated(c.x() - line.width / 2, c.y() + 0.36 * fs));
}

} // namespace

void boardPiece(gfx::Context& ctx, const Scene& scene, const Drawing& d, double p)
{
    if (d.points.empty()) return;
    const auto g = scene.ground(d.points.front());
    if (!g) return;
    const auto spot = scene.pixel(*g);
    if (!spot) return;
    const QPointF f = *spot;
    const double u = scene.scale(*g) * d.safeSize();
    const double e = ease(p);
    const QColor C = color(d.color);
    const double B = discRadius * u;

    ctx.save();
    ctx.setAlpha(e);
    if (d.style == "ball") {
        const double R = 0.42 * u;
        // The box ends at f.y, so the ball rests on the spot instead of being centred on it.
        const QRectF box(f.x() - R, f.y() - 2 * R, 2 * R, 2 * R);
        ctx.setFillColor(grey(1));
        ctx.fillEllipse(box);
        ctx.setStrokeColor(grey(0.15));
        ctx.setLineWidth(std::max(0.12 * R, 1.0));
        ctx.strokeEllipse(box);
        ctx.setFillColor(grey(0.12));
        ctx.fillEllipse(box.adjusted(0.62 * R, 0.62 * R, -0.62 * R, -0.62 * R));
    } else if (d.style == "cone") {
        const double D = 0.5 * u, K = 0.75 * u;
        QPainterPath cone(QPointF(f.x() - D, f.y()));
        cone.lineTo(f.x(), f.y() - K);
        cone.lineTo(f.x() + D, f.y());
        cone.closeSubpath();
        ctx.setFillColor(C);
        ctx.fillPath(cone);
        // At 0.45 of its height the cone reaches 0.55 D to each side, so this stripe stops just
        // short of the edges.
        QPainterPath band(QPointF(f.x() - 0.45 * D, f.y() - 0.45 * K));
        band.lineTo(f.x() + 0.45 * D, f.y() - 0.45 * K);
        ctx.setStrokeColor(grey(1, 0.9));
        ctx.setLineWidth(std::max(0.12 * K, 1.0));
        ctx.strokePath(band);
    } else if (d.style == "stand") {
        // The body grows out of the ground as it fades in: at e = 0.5 it is 0.925 u tall, and the
        // head rides on the moving top.
        const double top = f.y() - bodyHeight * u * e;
        QPainterPath body;
        body.addRoundedRect(QRectF(f.x() - bodyHalfWidth * u, top, 2 * bodyHalfWidth * u, bodyHeight * u * e),
                            bodyHalfWidth * u, bodyHalfWidth * u);
        // The inner save confines the clip to the gradient; left on, it would cut off the
        // outline's outer half and most of the head.
        ctx.save();
        ctx.clip(body);
        QColor bottom = C, upper = C;
        bottom.setAlphaF(0.85f);
        upper.setAlphaF(0.35f);
        ctx.drawLinearGradient({{0, bottom}, {1, upper}}, QPointF(0, f.y()), QPointF(0, top));
        ctx.restore();
        ctx.setStrokeColor(grey(1, 0.55));
        ctx.setLineWidth(std::max(0.04 * u, 1.0));
        ctx.strokePath(body);
        disc(ctx, d, QPointF(f.x(), top - headAbove * B), B, C);
    } else {
        // The centre is lifted 0.25 u with a radius of 0.58 u, so the disc still covers the spot.
        disc(ctx, d, QPointF(f.x(), f.y() - discLift * u), B, C);
    }
    ctx.restore();
}

} // namespace Renderer
