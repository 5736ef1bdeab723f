#include "render/under_cache.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPainter>
#include <QPainterPath>

#include "platform/graphics/paint_thread.h"
#include "render/finish/finish.h"
#include "render/layer_pixels.h"
#include "render/players/highlights.h"
#include "render/renderer.h"

namespace Renderer {

namespace {

// Where the picture lands in the target, when it covers whole target pixels
// exactly, and the part of it the clip lets through, when that is one
// rectangle: then what is painted there depends on nothing the target held
// before, and on nothing outside it.
struct Placed {
    QRect area;
    QRect shown;
};

std::optional<Placed> placed(QPainter& painter, QSizeF size)
{
    constexpr double onPixel = 1e-6;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !painter.hasClipping()) return std::nullopt;
    const QRectF exact = device.mapRect(QRectF(QPointF(0, 0), size));
    const QRect area = exact.toAlignedRect();
    const bool aligned = std::abs(exact.left() - area.left()) < onPixel && std::abs(exact.top() - area.top()) < onPixel
        && std::abs(exact.right() - (area.right() + 1)) < onPixel
        && std::abs(exact.bottom() - (area.bottom() + 1)) < onPixel;
    if (!aligned || area.isEmpty()) return std::nullopt;
    const auto* target = dynamic_cast<const QImage*>(painter.device());
    if (!target || !target->rect().contains(area)) return std::nullopt;
    const QRegion clip = device.map(painter.clipRegion());
    if (clip.rectCount() != 1 || !area.contains(clip.boundingRect())) return std::nullopt;
    return Placed{area, clip.boundingRect()};
}

bool opaque(const QImage& image)
{
    if (!image.hasAlphaChannel()) return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) == 255; })) return false;
    }
    return true;
}

// The part `shown` of the kept pixels, which `toAside` maps the picture
// into, with the whole of each highlight that paints into it, as a clip in
// the picture's pixels; nothing when no highlight does.
std::optional<QPainterPath> withReachingHighlights(const QRect& shown, const QTransform& toAside, QSize pixels,
                                                   const Under::Inputs& in)
{
    if (!in.mask || !in.scene) return std::nullopt;
    const QTransform back = toAside.inverted();
    QPainterPath clip;
    clip.addRect(back.mapRect(QRectF(shown)));
    bool reaching = false;
    for (const Item& it : in.items) {
        if (it.drawing->kind != Kind::highlight) continue;
        gfx::Context measure(gfx::Context::Measuring{pixels});
        measure.concat(toAside);
        highlightUndarkened(measure, *in.frame, *in.scene, *it.drawing, it.p);
        const QRectF reach = measure.paintedBounds();
        if (!reach.intersects(QRectF(shown))) continue;
        clip.addRect(back.mapRect(reach));
        reaching = true;
    }
    if (!reaching) return std::nullopt;
    return clip;
}

} // namespace

Under paintUnder(gfx::Context& ctx, const Under::Inputs& in)
{
    Under under;
    if (!in.frame) return under;
    if (in.mask && in.scene) {
        for (const Item& it : in.items) {
            if (it.drawing->kind != Kind::moved) continue;
            if (auto l = lift(*in.frame, *in.scene, *it.drawing, it.p)) under.lifted.push_back(std::move(*l));
        }
    }
    // The frame with the moved players' holes filled is the picture, so that
    // the freeze background darkens and blurs their old places with the rest.
    const QImage picture = filledFrame(*in.frame, under.lifted, in.size);
    image(ctx, picture, in.size);
    if (in.frozen && in.project)
        Finish::background(ctx, picture, in.size, in.pause, in.project->freezeBackground, in.clock, in.scene);
    if (!in.mask || !in.scene) return under;
    if (!under.lifted.empty()) under.liftedGrass = liftedMask(*in.mask, under.lifted, in.size);
    for (const Item& it : in.items) {
        if (it.drawing->kind == Kind::highlight) highlight(ctx, *in.frame, *in.scene, *it.drawing, it.p);
    }
    return under;
}

UnderCache& UnderCache::ofThisThread() { return gfx::callerLocal<UnderCache, struct KeptUnders>(); }

UnderCache::Key UnderCache::keyOf(const Under::Inputs& in, const QRect& area)
{
    Key key{in.frame->cacheKey(),
            in.mask ? in.mask->cacheKey() : 0,
            in.size,
            area,
            *in.scene,
            in.frozen && in.project ? in.project->freezeBackground : std::string(),
            {},
            {},
            {}};
    // The focused players show only through a background that paints.
    if (Finish::paintsBackground(key.background)) key.focus = Finish::focusFeet(in.pause);
    for (const Item& it : in.items) {
        if (it.drawing->kind != Kind::moved && it.drawing->kind != Kind::highlight) continue;
        key.drawings.push_back(*it.drawing);
        key.progress.push_back(it.p);
    }
    return key;
}

// Only an opaque frame covers whatever the target held before.
bool UnderCache::frameOpaque(const QImage& frame)
{
    if (opaqueFrame_ != frame.cacheKey()) {
        frameOpaque_ = opaque(frame);
        opaqueFrame_ = frame.cacheKey();
    }
    return frameOpaque_;
}

// Whether the kept pixels are (made) of `size`.
bool UnderCache::fit(QSize size)
{
    if (pixels_.size() != size) pixels_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return !pixels_.isNull();
}

// A part of a picture that was not kept, as when a highlight over a freeze
// changes. A glow is blurred from as much of its highlight as the clip lets
// through, so the part is painted aside with every highlight that reaches
// into it whole, as a whole painting paints them, and copied from there;
// nothing when no highlight reaches into it.
std::optional<Under> UnderCache::paintPartAside(gfx::Context& ctx, const Under::Inputs& in, const QRect& area,
                                                const QRect& shown)
{
    const QTransform toAside = ctx.painter().deviceTransform() * QTransform::fromTranslate(-area.left(), -area.top());
    const QRect shownAside = shown.translated(-area.topLeft());
    const std::optional<QPainterPath> grown = withReachingHighlights(shownAside, toAside, area.size(), in);
    if (!grown) return std::nullopt;
    std::optional<Under> under;
    {
        gfx::Context aside(pixels_);
        aside.concat(toAside);
        aside.clipToRect(QRectF(QPointF(0, 0), in.size));
        aside.clip(*grown);
        under = paintUnder(aside, in);
    }
    LayerPixels::copyArea(pixels_, shownAside.topLeft(), ctx.target(), shown);
    return under;
}

Under UnderCache::paint(gfx::Context& ctx, const Under::Inputs& in)
{
    QImage& target = ctx.target();
    const bool still = in.frame && !in.clock && in.scene && target.format() == QImage::Format_ARGB32_Premultiplied;
    const std::optional<Placed> at = still ? placed(ctx.painter(), in.size) : std::nullopt;
    if (!at) return paintUnder(ctx, in);

    Key key = keyOf(in, at->area);
    const bool again = last_ && *last_ == key;
    const QRect& area = at->area;
    const bool whole = at->shown == area;
    const bool keepable = again && !stored_ && frameOpaque(*in.frame) && fit(area.size());
    if (keepable && !whole) {
        // A part of a picture painted before is asked for: the whole picture
        // is painted aside, in the same pixels, and kept for the next parts.
        gfx::Context aside(pixels_);
        aside.concat(ctx.painter().deviceTransform() * QTransform::fromTranslate(-area.left(), -area.top()));
        aside.clipToRect(QRectF(QPointF(0, 0), in.size));
        under_ = paintUnder(aside, in);
        stored_ = true;
    }
    if (again && stored_) {
        LayerPixels::copyArea(pixels_, at->shown.topLeft() - area.topLeft(), target, at->shown);
        return under_;
    }
    if (!whole && frameOpaque(*in.frame) && fit(area.size())) {
        if (std::optional<Under> under = paintPartAside(ctx, in, area, at->shown)) {
            stored_ = false;
            last_ = std::move(key);
            return std::move(*under);
        }
    }
    Under under = paintUnder(ctx, in);
    stored_ = false;
    if (keepable && whole) {
        LayerPixels::copyArea(target, area.topLeft(), pixels_, QRect(QPoint(0, 0), area.size()));
        under_ = under;
        stored_ = true;
    }
    last_ = std::move(key);
    return under;
}

} // namespace Renderer
