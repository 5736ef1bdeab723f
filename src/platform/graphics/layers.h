#pragma once

// Scratch layers shared by the graphics context's painting steps: the
// shadows and mask clips it paints through. Only platform/graphics includes
// this header.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include <vector>

namespace gfx::layers {

// The mask as one byte a texel, shared rather than copied when it already is.
QImage greyOf(const QImage& mask);
// The grey mask as an alpha-only image over the same bytes layout.
QImage alphaOf(const QImage& mask);
// Transparent scratch pictures, one buffer a slot and painting thread, reused: shadows
// and mask clips need a few a paint, and fresh memory for each costs more than
// the painting. A picture from a slot is valid until that slot is asked again;
// it is transparent unless the caller is going to write every pixel.
QImage scratch(int slot, QSize size, bool clear = true);
// The whole pixels that cover r; empty for an empty or unbounded r.
QRect outward(const QRectF& r);

// Below this σ a shadow is only offset, not blurred.
inline constexpr double minimumSigma = 0.3;

// The blurred, tinted alpha of shape, grown by pad pixels on every side;
// `cut` is where the shape lies in the whole one a clip cut it from (0, 0
// when uncut). Kept per painting thread for shapes painted again unchanged.
// The picture is valid until the next call on the same painting thread.
QImage cachedShadowOf(const QImage& shape, double sigma, const QColor& colour, int pad, QPoint cut);

// A bilinear sample position: two texels and the weight of the second, in
// 1/256ths, with clamped edges.
struct Tap {
    int i0, i1, w1;
};

// Multiplies every pixel of `area` of layer by the grey mask (one byte a
// texel) resampled bilinearly with clamped edges, where mask texels map onto
// layer pixels by t; false when t rotates, shears or is projective. Only
// pixels that hold something are sampled.
bool multiplyResampled(QImage& layer, const QImage& mask, const QTransform& t, const QRect& area);

// A mask resampled once to the pixels of the layers it clips: one coverage
// byte a pixel over `area`. A held freeze paints its layers through the same
// mask every frame; resampling it again each time cost more than the rest of
// the multiply.
struct Resampled {
    QImage mask; // the grey mask as given, to know it again
    QRectF rect;
    QSize layerSize;
    QRect area;
    std::vector<uchar> cover; // empty until the mask is met a second time

    bool matches(const QImage& m, const QRectF& r, QSize size) const;
    void fill(const QTransform& t);
    // The same product multiplyResampled gives, over `within` (inside area).
    void multiply(QImage& layer, const QRect& within) const;
};

// Mask texels → layer pixels for a mask stretched over rect under toLayer.
QTransform texelsToLayer(const QImage& alpha, const QRectF& rect, const QTransform& toLayer);
// Multiplies layer by the mask stretched over its rectangle under transform
// (mask space → layer pixels). Axis-aligned placements, the usual case, are
// resampled directly; anything else goes through the painter.
void applyMask(QImage& layer, const QImage& alpha, const QRectF& rect, const QTransform& toLayer);

} // namespace gfx::layers
