#include "platform/graphics/context.h"

#include "platform/graphics/layers.h"
#include "platform/graphics/paint_thread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

using layers::alphaOf;
using layers::applyMask;
using layers::cachedShadowOf;
using layers::greyOf;
using layers::minimumSigma;
using layers::multiplyResampled;
using layers::outward;
using layers::Resampled;
using layers::scratch;
using layers::texelsToLayer;

namespace {

// The one place that decides where a shadow falls: a positive y offset moves
// it down the picture, so drop shadows given as (0, +d) fall below the shape.
constexpr double shadowYDirection = 1.0;

// Blur radius → Gaussian σ of the shadow.
constexpr double sigmaPerBlur = 0.5;

// A shadow's scratch pictures grow with its blur, which absurd stored sizes
// can make far wider than the picture. No drawing's look comes near this
// share of the target's diagonal (the widest, a thick zone edge by the
// camera, is about 1/40), so σ is held there: a wider shadow is only a
// fainter wash over the picture.
constexpr double maxSigmaPerDiagonal = 1.0 / 16;

// Pixels of antialiasing fringe around any painted shape.
constexpr double fringe = 2.0;

// Dashes and gaps cut from one stroke at most.
constexpr int maxDashPieces = 100000;

// Largest side of a bitmap layer.
constexpr double maxSide = 32767.0;

// Large user-space extent standing in for "everywhere" when a transform has
// no inverse worth trusting.
constexpr double farAway = 1.0e5;

bool finite(double v) { return std::isfinite(v); }

QRectF mapBounds(const QTransform& t, const QRectF& r)
{
    if (!r.isValid() && r.isNull()) return {};
    if (t.isAffine()) return t.mapRect(r);
    // A projective map: QTransform clips paths at the camera plane, which
    // mapRect does not.
    QPainterPath path;
    path.addRect(r);
    return t.map(path).boundingRect();
}

} // namespace

std::optional<QImage> bitmap(QSizeF size, Pixels pixels)
{
    if (!finite(size.width()) || !finite(size.height())) return std::nullopt;
    const double w = std::floor(size.width());
    const double h = std::floor(size.height());
    if (w < 1 || h < 1 || w > maxSide || h > maxSide) return std::nullopt;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (pixels == Pixels::rgb)
        format = QImage::Format_RGBX8888;
    else if (pixels == Pixels::grey)
        format = QImage::Format_Grayscale8;
    QImage image(int(w), int(h), format);
    if (image.isNull()) return std::nullopt;
    if (pixels == Pixels::rgb)
        image.fill(QColor(0, 0, 0));
    else
        image.fill(0);
    return image;
}

Context::Context(QImage& target) : target_(&target)
{
    painter_.begin(target_);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    state_.clipBounds = QRectF(target_->rect());
}

Context::Context(Measuring measuring)
    : target_(&idle_), idle_(1, 1, QImage::Format_ARGB32_Premultiplied), measured_(QRect(QPoint(0, 0), measuring.area))
{
    painter_.begin(target_);
    state_.clipBounds = QRectF(*measured_);
}

Context::~Context()
{
    if (painter_.isActive()) painter_.end();
}

void Context::save()
{
    stack_.push_back(state_);
    painter_.save();
}

void Context::restore()
{
    // An unmatched restore does nothing, as it leaves no state to return to.
    if (stack_.empty()) return;
    state_ = std::move(stack_.back());
    stack_.pop_back();
    painter_.restore();
}

void Context::translate(double dx, double dy) { painter_.translate(dx, dy); }

void Context::scale(double sx, double sy) { painter_.scale(sx, sy); }

void Context::rotate(double radians) { painter_.rotate(radians * 180.0 / M_PI); }

void Context::concat(const QTransform& t) { painter_.setTransform(t, true); }

void Context::resetTransform() { painter_.resetTransform(); }

void Context::setAlpha(double alpha)
{
    state_.alpha = finite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    painter_.setOpacity(state_.alpha);
}

void Context::setCompositionMode(QPainter::CompositionMode mode)
{
    state_.mode = mode;
    painter_.setCompositionMode(mode);
}

void Context::setInterpolation(Interpolation quality)
{
    state_.interpolation = quality;
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, quality > Interpolation::low);
}

void Context::setFillColor(const QColor& colour) { state_.fill = colour; }

void Context::setStrokeColor(const QColor& colour) { state_.stroke = colour; }

void Context::setLineWidth(double width) { state_.lineWidth = finite(width) ? std::max(width, 0.0) : 0.0; }

void Context::setLineCap(Qt::PenCapStyle cap) { state_.cap = cap; }

void Context::setLineJoin(Qt::PenJoinStyle join) { state_.join = join; }

void Context::setMiterLimit(double limit) { state_.miterLimit = finite(limit) ? limit : 10.0; }

void Context::setLineDash(double phase, std::vector<double> lengths)
{
    const bool usable =
        !lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](double v) { return finite(v) && v > 0; });
    state_.dashes = usable ? std::move(lengths) : std::vector<double>{};
    state_.dashPhase = finite(phase) ? phase : 0.0;
}

void Context::setShadow(QPointF offset, double blur, const QColor& colour)
{
    const bool usable =
        finite(offset.x()) && finite(offset.y()) && finite(blur) && colour.isValid() && colour.alpha() > 0;
    state_.shadowOn = usable;
    state_.shadowOffset = QPointF(offset.x(), shadowYDirection * offset.y());
    state_.shadowBlur = usable ? std::max(blur, 0.0) : 0.0;
    state_.shadowColour = colour;
}

void Context::clearShadow() { state_.shadowOn = false; }

void Context::clip(const QPainterPath& path, Qt::FillRule rule)
{
    QPainterPath p = path;
    if (p.fillRule() != rule) p.setFillRule(rule);
    state_.clipBounds &= mapBounds(device(), p.controlPointRect()).adjusted(-fringe, -fringe, fringe, fringe);
    painter_.setClipPath(p, Qt::IntersectClip);
}

void Context::clipToRect(const QRectF& rect)
{
    state_.clipBounds &= mapBounds(device(), rect).adjusted(-fringe, -fringe, fringe, fringe);
    painter_.setClipRect(rect, Qt::IntersectClip);
}

void Context::clipToMask(const QImage& mask, const QRectF& rect)
{
    clipToRect(rect);
    if (mask.isNull()) return;
    state_.masks.push_back({greyOf(mask), rect, device()});
}

QPen Context::pen() const
{
    QPen pen(state_.stroke);
    pen.setWidthF(state_.lineWidth);
    pen.setCapStyle(state_.cap);
    pen.setJoinStyle(state_.join);
    pen.setMiterLimit(state_.miterLimit);
    return pen;
}

QPainterPath Context::dashed(const QPainterPath& path) const
{
    // QPen counts dashes in line widths and switches to device pixels for thin
    // lines, so dashes are cut here in user units and stroked as open pieces.
    std::vector<double> pattern = state_.dashes;
    if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), state_.dashes.begin(), state_.dashes.end());
    double period = 0;
    for (double v : pattern) period += v;
    // Where in the pattern the phase starts.
    double into = std::fmod(state_.dashPhase, period);
    if (into < 0) into += period;
    std::size_t first = 0;
    while (into >= pattern[first]) {
        into -= pattern[first];
        first = (first + 1) % pattern.size();
    }

    QPainterPath out;
    int pieces = 0;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        std::size_t index = first;
        double left = pattern[index] - into; // of the current dash or gap
        bool on = index % 2 == 0;
        bool open = false;
        for (int i = 1; i < poly.size() && pieces < maxDashPieces; ++i) {
            QPointF a = poly[i - 1];
            const QPointF b = poly[i];
            double segment = std::hypot(b.x() - a.x(), b.y() - a.y());
            while (segment > 0 && pieces < maxDashPieces) {
                const double step = std::min(left, segment);
                const QPointF c = a + (b - a) * (step / segment);
                if (on) {
                    if (!open) out.moveTo(a);
                    out.lineTo(c);
                    open = true;
                }
                segment -= step;
                left -= step;
                a = c;
                if (left <= 0) {
                    index = (index + 1) % pattern.size();
                    left = pattern[index];
                    on = index % 2 == 0;
                    open = false;
                    ++pieces;
                }
            }
        }
    }
    return out;
}

QRectF Context::deviceBoundsOf(const QPainterPath& path, double strokeMargin) const
{
    const QRectF user = path.controlPointRect().adjusted(-strokeMargin, -strokeMargin, strokeMargin, strokeMargin);
    return mapBounds(device(), user).adjusted(-fringe, -fringe, fringe, fringe);
}

void Context::perform(QRectF deviceBounds, const std::function<void(QPainter&)>& body,
                      std::optional<std::pair<int, int>> rows)
{
    if (state_.alpha <= 0) return;
    // Rows a clip would cut are painted whole on a scratch layer, so that a
    // repaint of part of a picture shades them as a whole painting does.
    const bool rowsCut = rows && (state_.clipBounds.left() > rows->first || state_.clipBounds.right() < rows->second);
    if (!layered() && !rowsCut) {
        const QRectF touched = deviceBounds & state_.clipBounds;
        if (!touched.isEmpty()) {
            if (!measured_) body(painter_);
            touch(touched);
        }
        return;
    }

    const QRectF clipBounds = state_.clipBounds;
    // A measure stands for targets of any size: it takes the shadow as the
    // widest any of them would paint it.
    const double diagonal = std::hypot(target_->width(), target_->height());
    const double most = measured_ ? state_.shadowBlur * sigmaPerBlur : maxSigmaPerDiagonal * diagonal;
    const double sigma = state_.shadowOn ? std::min(state_.shadowBlur * sigmaPerBlur, most) : 0.0;
    const int pad = state_.shadowOn ? int(std::ceil(3 * sigma)) + 1 : 0;
    // An offset carrying the shadow of everything near the clip past the clip
    // shows nothing more when longer; held there, a huge shape's scratch stays
    // within a few clips' size.
    const double offX = clipBounds.width() + 2 * (pad + fringe);
    const double offY = clipBounds.height() + 2 * (pad + fringe);
    const QPointF offset = state_.shadowOn
        ? QPointF(std::clamp(state_.shadowOffset.x(), -offX, offX), std::clamp(state_.shadowOffset.y(), -offY, offY))
        : QPointF();

    // The shape matters where it shows through the clip or where its shadow does.
    QRectF reach = clipBounds;
    if (state_.shadowOn) reach |= clipBounds.translated(-offset).adjusted(-pad, -pad, pad, pad);
    QRect shapeRect = outward(deviceBounds & reach);
    if (shapeRect.isEmpty()) return;
    if (rows) {
        shapeRect.setLeft(std::min(shapeRect.left(), rows->first));
        shapeRect.setRight(std::max(shapeRect.right(), rows->second - 1));
    }

    QRectF compose = QRectF(shapeRect);
    if (state_.shadowOn) compose |= QRectF(shapeRect).translated(offset).adjusted(-pad, -pad, pad, pad);
    const QRect composeRect = outward(compose & clipBounds);
    if (composeRect.isEmpty()) return;
    if (measured_) return touch(QRectF(composeRect) & state_.clipBounds);

    // With nothing but the cut to go through the layer, the context alpha is
    // applied as body paints, as it is straight onto the target.
    const bool onlyCut = !layered();
    layeredPixels_ += long(composeRect.width()) * composeRect.height();
    QImage shape = scratch(0, shapeRect.size());
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, state_.interpolation > Interpolation::low);
        p.setTransform(device() * QTransform::fromTranslate(-shapeRect.x(), -shapeRect.y()));
        if (onlyCut) p.setOpacity(state_.alpha);
        body(p);
    }

    // Without a shadow the shape is the composed picture; the context alpha,
    // unless painted with, is applied when it goes onto the target.
    QImage composed;
    double finalOpacity = 1;
    if (state_.shadowOn) {
        composed = scratch(2, composeRect.size());
        QPainter p(&composed);
        p.setOpacity(state_.alpha);
        // A repaint of part of a picture must cast the shadow a whole painting casts.
        const QRect uncut = outward(deviceBounds);
        const QPoint cut = uncut.isEmpty() ? QPoint() : shapeRect.topLeft() - uncut.topLeft();
        const QImage shadow = cachedShadowOf(shape, sigma, state_.shadowColour, pad, cut);
        p.drawImage(QPointF(shapeRect.topLeft()) - QPointF(pad, pad) + offset - QPointF(composeRect.topLeft()), shadow);
        p.drawImage(shapeRect.topLeft() - composeRect.topLeft(), shape);
    } else {
        if (!onlyCut) finalOpacity = state_.alpha;
        if (composeRect == shapeRect)
            composed.swap(shape);
        else
            composed = shape.copy(QRect(composeRect.topLeft() - shapeRect.topLeft(), composeRect.size()));
    }
    for (const MaskClip& m : state_.masks)
        applyMask(composed, m.alpha, m.rect,
                  m.transform * QTransform::fromTranslate(-composeRect.x(), -composeRect.y()));

    painter_.save();
    // The composed pixels are the target's own, whatever its pixel ratio.
    painter_.setTransform(device().inverted() * painter_.transform());
    painter_.setOpacity(finalOpacity);
    painter_.drawImage(composeRect.topLeft(), composed);
    painter_.restore();
    touch(QRectF(composeRect) & state_.clipBounds);
}

void Context::touch(const QRectF& r)
{
    painted_ |= r;
    const QRect whole = r.toAlignedRect() & area();
    if (whole.isEmpty()) return;
    // A drawing's pieces often fall inside the one before (a fill and its edge).
    if (!pieces_.empty() && pieces_.back().contains(whole)) return;
    pieces_.push_back(whole);
}

void Context::fillPath(const QPainterPath& path, Qt::FillRule rule)
{
    QPainterPath p = path;
    if (p.fillRule() != rule) p.setFillRule(rule);
    const QColor colour = state_.fill;
    perform(deviceBoundsOf(p, 0), [&](QPainter& painter) { painter.fillPath(p, colour); });
}

void Context::strokePath(const QPainterPath& input)
{
    const QPainterPath path = state_.dashes.empty() ? input : dashed(input);
    const QPen stroke = pen();
    // A measure takes the stroke's own outline, where miter joins reach only
    // at sharp corners; painting takes a bound that is quicker to find.
    if (measured_ && state_.lineWidth > 0) {
        QPainterPathStroker outline(stroke);
        const QRectF user = outline.createStroke(path).controlPointRect();
        return perform(mapBounds(device(), user).adjusted(-fringe, -fringe, fringe, fringe), {});
    }
    const double w = std::max(state_.lineWidth, 1.0);
    const double margin = state_.join == Qt::MiterJoin ? w * std::max(state_.miterLimit, 1.0) : w;
    // Qt draws a wide straight piece of a stroke cut to the clip first, which
    // shades its edges otherwise than the whole line: a repaint of part of a
    // picture must show what a whole painting shows there. Its outline,
    // filled, is shaded the same whatever the clip.
    const QTransform& m = device();
    const double deviceWidth = state_.lineWidth
        * std::sqrt(std::max(m.m11() * m.m11() + m.m21() * m.m21(), m.m12() * m.m12() + m.m22() * m.m22()));
    if (deviceWidth > 1) {
        const QPainterPath outline = QPainterPathStroker(stroke).createStroke(path);
        perform(deviceBoundsOf(path, margin), [&](QPainter& painter) { painter.fillPath(outline, stroke.brush()); });
        return;
    }
    perform(deviceBoundsOf(path, margin), [&](QPainter& painter) { painter.strokePath(path, stroke); });
}

void Context::fillRect(const QRectF& rect)
{
    QPainterPath p;
    p.addRect(rect);
    fillPath(p);
}

void Context::strokeRect(const QRectF& rect)
{
    QPainterPath p;
    p.addRect(rect);
    strokePath(p);
}

void Context::fillEllipse(const QRectF& rect)
{
    QPainterPath p;
    p.addEllipse(rect);
    fillPath(p);
}

void Context::strokeEllipse(const QRectF& rect)
{
    QPainterPath p;
    p.addEllipse(rect);
    strokePath(p);
}

void Context::drawImage(const QImage& image, const QRectF& rect) { drawImage(image, rect, QRectF(image.rect())); }

void Context::drawImage(const QImage& image, const QRectF& rect, const QRectF& source)
{
    if (image.isNull() || rect.isEmpty() || source.isEmpty()) return;
    const QRectF placed = mapBounds(device(), rect);
    const QRectF bounds = placed.adjusted(-fringe, -fringe, fringe, fringe);
    // A stretched picture is resampled along each row by steps, from its
    // start to its end, which a clip would move; the target's edges are
    // where any painting cuts them.
    const bool stretched = device().type() > QTransform::TxTranslate || rect.size() != source.size();
    std::optional<std::pair<int, int>> rows;
    if (stretched && finite(placed.left()) && finite(placed.right())) {
        const double width = area().width();
        rows = std::pair{int(std::clamp(std::floor(placed.left()), 0.0, width)),
                         int(std::clamp(std::ceil(placed.right()), 0.0, width))};
    }
    perform(
        bounds, [&](QPainter& painter) { painter.drawImage(rect, image, source); }, rows);
}

namespace {

// Where in user space the current clip can show anything.
QRectF userReach(const QTransform& t, const QRectF& deviceClip)
{
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!invertible) return {};
    const QRectF r = mapBounds(inverse, deviceClip);
    if (!finite(r.left()) || !finite(r.top()) || !finite(r.width()) || !finite(r.height()))
        return QRectF(-farAway, -farAway, 2 * farAway, 2 * farAway);
    return r;
}

} // namespace

void Context::drawLinearGradient(const QGradientStops& stops, QPointF start, QPointF end, Extend extend)
{
    const QPointF axis = end - start;
    const double length = std::hypot(axis.x(), axis.y());
    if (!(length > 0) || !finite(length) || stops.isEmpty()) return;
    const QRectF reach = userReach(device(), state_.clipBounds);
    if (reach.isEmpty()) return;
    const QPointF d = axis / length;
    const QPointF n(-d.y(), d.x());
    double a0 = std::numeric_limits<double>::max(), a1 = -a0, b0 = a0, b1 = -a0;
    for (QPointF c : {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()}) {
        const QPointF v = c - start;
        const double a = v.x() * d.x() + v.y() * d.y();
        const double b = v.x() * n.x() + v.y() * n.y();
        a0 = std::min(a0, a);
        a1 = std::max(a1, a);
        b0 = std::min(b0, b);
        b1 = std::max(b1, b);
    }
    const double lo = (extend & extendBeforeStart) ? a0 : std::max(a0, 0.0);
    const double hi = (extend & extendAfterEnd) ? a1 : std::min(a1, length);
    if (!(lo < hi)) return;
    QPainterPath band;
    band.moveTo(start + d * lo + n * b0);
    band.lineTo(start + d * hi + n * b0);
    band.lineTo(start + d * hi + n * b1);
    band.lineTo(start + d * lo + n * b1);
    band.closeSubpath();
    QLinearGradient gradient(start, end);
    gradient.setStops(stops);
    perform(deviceBoundsOf(band, 0), [&](QPainter& painter) { painter.fillPath(band, gradient); });
}

void Context::drawRadialGradient(const QGradientStops& stops, QPointF c0, double r0, QPointF c1, double r1,
                                 Extend extend)
{
    if (stops.isEmpty() || !finite(r0) || !finite(r1) || r0 < 0 || r1 < 0 || !(std::max(r0, r1) > 0)) return;
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    if (extend & extendAfterEnd) {
        const QRectF reach = userReach(device(), state_.clipBounds);
        if (reach.isEmpty()) return;
        region.addRect(reach | QRectF(c1.x() - r1, c1.y() - r1, 2 * r1, 2 * r1));
    } else {
        region.addEllipse(c1, r1, r1);
    }
    if (!(extend & extendBeforeStart) && r0 > 0) {
        QPainterPath inner;
        inner.addEllipse(c0, r0, r0);
        region = region.subtracted(inner);
    }
    QRadialGradient gradient(c1, r1, c0, r0);
    gradient.setStops(stops);
    perform(deviceBoundsOf(region, 0), [&](QPainter& painter) { painter.fillPath(region, gradient); });
}

void Context::paint(const QRectF& userBounds, const std::function<void(QPainter&)>& body)
{
    const QPen stroke = pen();
    const QBrush brush(state_.fill);
    const QRectF bounds = mapBounds(device(), userBounds).adjusted(-fringe, -fringe, fringe, fringe);
    perform(bounds, [&](QPainter& painter) {
        painter.save();
        painter.setPen(stroke);
        painter.setBrush(brush);
        body(painter);
        painter.restore();
    });
}

} // namespace gfx
