/*
 * Marks a drawing by collecting picture points that span it, taking their bounding box and
 * stroking that box dashed. Where the points come from depends on the kind: a parsed board inset
 * leaves early with its own rectangle, while the others fall through to the shared box. A turn
 * handle is painted last, over the outline, when the drawing has one. The painting state is saved
 * and restored around each route.
 */
#include "render/selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/finish/board_inset.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/standing/pitch_text.h"

namespace Renderer {
namespace {

constexpr const char* accent = "#c8f03a";
constexpr double insetGrowth = 6;
constexpr double drawingGrowth = 12;
constexpr double cornerRadius = 8;
constexpr double extentPerMetre = 1.6;       // of pixels per metre times size
constexpr double arcFrom = 0.3, arcTo = 5.2; // radians of the turn symbol

// Leaves stroke colour, line width and dash set on the context, so callers wrap it in save and
// restore. The width follows the picture height: 1080 gives 2.7 pixels, and below 800 it stays at
// 2.
void strokeOutline(gfx::Context& ctx, QRectF rect, double height)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    ctx.setStrokeColor(color(accent));
    ctx.setLineWidth(std::max(height / 400, 2.0));
    ctx.setLineDash(0, {8, 6});
    ctx.strokePath(path);
}

bool widened(Kind k) { return (k.isGround() && k != Kind::zone && k != Kind::pitchText) || k == Kind::highlight; }

} // namespace

void outline(gfx::Context& ctx, QRectF rect, QSizeF size)
{
    ctx.save();
    strokeOutline(ctx, rect.adjusted(-insetGrowth, -insetGrowth, insetGrowth, insetGrowth), size.height());
    ctx.restore();
}

void selection(gfx::Context& ctx, const Scene& scene, const Drawing& d)
{
    const QSizeF size = scene.size;
    // An inset whose board does not parse carries on below and is outlined from its stored points.
    if (d.kind == Kind::inset)
        if (const auto board = BoardInset::parsed(d.board)) {
            outline(ctx, BoardInset::rect(d, *board, size), size);
            return;
        }

    std::vector<QPointF> points;
    for (const Pt& p : d.points) points.push_back(scene.framePixel(p));
    if (d.kind == Kind::pitchText) {
        // Two opposite corners are enough, as just the extremes count later. Without bounds the
        // stored points stay in use.
        if (const auto b = pitchTextBounds(scene, d)) points = {b->topLeft(), b->bottomRight()};
    } else if (d.kind == Kind::zone) {
        if (const auto z = zoneOutline(scene, d)) {
            // Outline points that cannot be mapped are skipped. If none is left, nothing is drawn,
            // the handle included.
            points.clear();
            for (const Pt& g : z->outline)
                if (const auto p = scene.pixel(g)) points.push_back(*p);
        }
    } else if (widened(d.kind) && !d.points.empty()) {
        if (const auto g = scene.ground(d.points.front())) {
            // The scale is measured at the first point and used for each point: at 20 pixels per
            // metre and size 1 the box grows by 32 pixels on each side, before drawingGrowth is
            // added.
            const double m = extentPerMetre * scene.scale(*g) * d.safeSize();
            std::vector<QPointF> grown;
            for (const QPointF& p : points) {
                grown.push_back(p - QPointF(m, m));
                grown.push_back(p + QPointF(m, m));
            }
            points = std::move(grown);
        }
    }
    if (points.empty()) return;
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QRectF rect = QRectF(QPointF(minX, minY), QPointF(maxX, maxY))
                            .adjusted(-drawingGrowth, -drawingGrowth, drawingGrowth, drawingGrowth);

    const double H = size.height();
    ctx.save();
    strokeOutline(ctx, rect, H);
    if (const auto turn = turnHandle(scene, d)) {
        const auto handle = scene.pixel(turn->handle);
        const auto mid = scene.pixel(turn->mid);
        if (handle && mid) {
            const double r = std::max(H / 110, 7.0);
            // Clears the dash left by strokeOutline; otherwise the line to the handle and the arc
            // would be dashed too.
            ctx.setLineDash(0, {});
            QPainterPath line(*mid);
            line.lineTo(*handle);
            ctx.setStrokeColor(color(accent, 0.8));
            ctx.setLineWidth(std::max(H / 600, 1.5));
            ctx.strokePath(line);
            ctx.setFillColor(color(accent));
            ctx.fillEllipse(QRectF(handle->x() - r, handle->y() - r, 2 * r, 2 * r));
            // The turn symbol: an open arc, angles growing down the picture.
            QPainterPath arc;
            constexpr int steps = 48;
            for (int i = 0; i <= steps; ++i) {
                // Runs from 0.3 to 5.2 radians in 48 equal steps, leaving about 1.4 radians of the
                // circle open.
                const double a = arcFrom + (arcTo - arcFrom) * i / steps;
                const QPointF q(handle->x() + 0.5 * r * std::cos(a), handle->y() + 0.5 * r * std::sin(a));
                if (i == 0)
                    arc.moveTo(q);
                else
                    arc.lineTo(q);
            }
            ctx.setStrokeColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
            ctx.setLineWidth(std::max(0.25 * r, 1.5));
            ctx.strokePath(arc);
        }
    }
    ctx.restore();
}

} // namespace Renderer
