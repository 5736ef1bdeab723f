/*
 * Paints a highlight in layers, all through paint: a black wash if asked for, then a tinted rim
 * and glow for the players found, then their own pixels, clipped to the silhouettes, on top.
 * Silhouettes come from shapeAt, which keeps the last ones per calling lane. The two public
 * functions differ only in whether the wash is painted. The first point must map to the ground and
 * back to a pixel, or nothing is painted.
 */
#include "render/players/highlights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/players/picture_crop.h"
#include "render/players/silhouette.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {
namespace {

constexpr double dimming = 0.45;
// Factors of k, the scene's scale at the first player times the drawing's size, with a floor for
// small players: k = 20 gives a rim of max(1.4, 2) = 2 and a glow of max(9, 6) = 9.
constexpr double rimPerUnit = 0.07, minRim = 2;
constexpr double glowPerUnit = 0.45, minGlow = 6;
constexpr int rimDirections = 12;
// Finding a player is the costly part of a highlight, and editing a freeze
// asks for the same players over and over (measuring a change, painting it,
// painting the next one): the last few found are kept.
constexpr std::size_t keptShapes = 16;

struct KeptShape {
    qint64 frame;
    QPointF foot;
    double scale;
    QSizeF size;
    std::optional<Silhouette> shape;
};

// The frame is recognised by its cacheKey, which changes when the image's pixels are modified. A
// search that found nobody is kept as well, as an entry with an empty shape.
std::optional<Silhouette> shapeAt(const QImage& frame, QPointF foot, double scale, QSizeF size)
{
    auto& kept = gfx::callerLocal<std::vector<KeptShape>, struct KeptShapes>();
    const auto same = [&](const KeptShape& k) {
        // Exact, where Qt's own comparisons allow a little.
        return k.frame == frame.cacheKey() && k.foot.x() == foot.x() && k.foot.y() == foot.y() && k.scale == scale
            && k.size.width() == size.width() && k.size.height() == size.height();
    };
    const auto find = [&] {
        return KeptShape{frame.cacheKey(), foot, scale, size, playerShape(frame, foot, scale, size)};
    };
    return gfx::recentlyUsed(kept, keptShapes, same, find).shape;
}

// The silhouette filled with one colour, transparent elsewhere.
std::optional<QImage> tint(const QImage& mask, QSizeF rect, const QColor& ink)
{
    const int w = static_cast<int>(rect.width()), h = static_cast<int>(rect.height());
    if (w <= 0 || h <= 0 || mask.isNull()) return std::nullopt;
    const QImage m = mask.size() == QSize(w, h) ? mask : mask.scaled(w, h);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return std::nullopt;
    const QRgb full = QColor(ink).rgba();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* c = m.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The output is premultiplied, so each colour channel is scaled by the pixel's final
            // alpha: opaque ink with red 200 under a mask value of 128 gives alpha 128 and red
            // 100.
            const int a = qAlpha(full) * c[x] / 255;
            row[x] = qRgba(qRed(full) * a / 255, qGreen(full) * a / 255, qBlue(full) * a / 255, a);
        }
    }
    return out;
}

// Paints the highlight, the darkening of the whole picture only when `darken`;
// returns the alpha of that darkening, painted or not (0 when there is none).
double paint(gfx::Context& ctx, const QImage& frame, const Scene& scene, const Drawing& d, double p, bool darken)
{
    if (d.points.empty() || frame.isNull()) return 0;
    const auto g = scene.ground(d.points.front());
    if (!g) return 0;
    const auto foot = scene.pixel(*g);
    if (!foot) return 0;
    const double s = scene.scale(*g);
    const double k = s * d.safeSize();
    const double rim = std::max(rimPerUnit * k, minRim);
    const double glow = std::max(glowPerUnit * k, minGlow);
    const double e = ease(p);
    const QColor ink = color(d.color);

    // Every player is measured at the first player's scale.
    std::vector<Silhouette> shapes;
    for (size_t i = 0; i < d.points.size(); ++i) {
        // Only the first point has to map to the ground, as it sets the scale; the others are
        // taken straight to frame pixels.
        const QPointF at = i == 0 ? *foot : scene.framePixel(d.points[i]);
        if (auto shape = shapeAt(frame, at, s, scene.size)) shapes.push_back(std::move(*shape));
    }
    // Leaves before the wash, so a highlight that finds nobody does not dim the picture either.
    if (shapes.empty()) return 0;

    const double W = scene.size.width(), H = scene.size.height();
    // The "glow" style keeps the picture bright; other styles dim it up to 0.45 as e reaches 1.
    // The value is returned even when darken is false, so the caller can account for it.
    const double darkening = d.style != "glow" ? dimming * e : 0;
    ctx.save();
    if (darken && darkening > 0) {
        ctx.setFillColor(QColor::fromRgbF(0, 0, 0, float(darkening)));
        ctx.fillRect(QRectF(0, 0, W, H));
    }
    for (const Silhouette& shape : shapes) {
        const auto inkTint = tint(shape.mask, shape.rect.size(), ink);
        if (!inkTint) continue;
        const QRectF r(shape.rect.topLeft(), QSizeF(inkTint->width(), inkTint->height()));
        const auto drawRim = [&](const QImage& t) {
            for (int i = 0; i < rimDirections; ++i) {
                // Twelve copies, 30 degrees apart and shifted by rim, together form the silhouette
                // grown by about that width; i = 3 is the copy shifted straight down.
                const double a = i * 2 * M_PI / rimDirections;
                ctx.drawImage(t, r.translated(rim * std::cos(a), rim * std::sin(a)));
            }
        };
        const auto drawGlow = [&] {
            ctx.setShadow(QPointF(0, 0), glow, ink);
            // Drawn twice so that the two shadows add up to a denser glow than one pass gives.
            ctx.drawImage(*inkTint, r);
            ctx.drawImage(*inkTint, r);
            ctx.clearShadow();
        };
        ctx.save();
        ctx.setAlpha(e);
        std::optional<QImage> rimTint;
        if (!d.color2.empty()) rimTint = tint(shape.mask, shape.rect.size(), color(d.color2));
        // With a second colour the rim goes on last, so the glow pass, which also draws the
        // silhouette in the first colour, does not cover it.
        if (rimTint) {
            drawGlow();
            drawRim(*rimTint);
        } else {
            drawRim(*inkTint);
            drawGlow();
        }
        ctx.restore();
    }
    // The players' own pixels come back on top, undimmed.
    for (const Silhouette& shape : shapes) {
        // This loop starts only after all players are lit, so the glow of one cannot lie over the
        // pixels of another beside him.
        const auto own = cropFrame(frame, shape.rect, scene.size, QImage::Format_ARGB32_Premultiplied);
        if (!own) continue;
        const QRectF r(shape.rect.topLeft(), QSizeF(own->width(), own->height()));
        ctx.save();
        ctx.clipToMask(shape.mask, r);
        ctx.drawImage(*own, r);
        ctx.restore();
    }
    ctx.restore();
    return darkening;
}

} // namespace

void highlight(gfx::Context& ctx, const QImage& frame, const Scene& scene, const Drawing& d, double p)
{
    paint(ctx, frame, scene, d, p, true);
}

double highlightUndarkened(gfx::Context& ctx, const QImage& frame, const Scene& scene, const Drawing& d, double p)
{
    return paint(ctx, frame, scene, d, p, false);
}

} // namespace Renderer
