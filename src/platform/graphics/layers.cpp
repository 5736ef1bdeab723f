#include "platform/graphics/layers.h"

#include "platform/graphics/paint_thread.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gfx::layers {

// The mask as one byte a texel, shared rather than copied when it already is.
QImage greyOf(const QImage& mask)
{
    if (mask.format() == QImage::Format_Grayscale8 || mask.format() == QImage::Format_Alpha8) return mask;
    return mask.convertToFormat(QImage::Format_Grayscale8);
}

// The grey mask as an alpha-only image over the same bytes layout.
QImage alphaOf(const QImage& mask)
{
    QImage alpha = greyOf(mask).copy();
    alpha.reinterpretAsFormat(QImage::Format_Alpha8);
    return alpha;
}

// Transparent scratch pictures, one buffer a slot and painting thread, reused: shadows
// and mask clips need a few a paint, and fresh memory for each costs more than
// the painting. A picture from a slot is valid until that slot is asked again;
// it is transparent unless the caller is going to write every pixel.
QImage scratch(int slot, QSize size, bool clear)
{
    auto& buffers = callerLocal<std::array<std::vector<quint32>, 3>, struct ScratchBuffers>();
    auto& buffer = buffers[std::size_t(slot)];
    const std::size_t n = std::size_t(size.width()) * std::size_t(size.height());
    if (buffer.size() < n) buffer.resize(n);
    if (clear) std::fill_n(buffer.data(), n, 0u);
    return QImage(reinterpret_cast<uchar*>(buffer.data()), size.width(), size.height(), qsizetype(size.width()) * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QRect outward(const QRectF& r)
{
    if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) return {};
    // Held well inside int, so the width stays representable whatever
    // transform carried the shape here.
    constexpr double reach = 1 << 28;
    const auto whole = [&](double v) { return int(std::clamp(v, -reach, reach)); };
    const int x0 = whole(std::floor(r.left()));
    const int y0 = whole(std::floor(r.top()));
    const int x1 = whole(std::ceil(r.right()));
    const int y1 = whole(std::ceil(r.bottom()));
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace gfx::layers
