/*
 * Works on rectangles of 32-bit pictures, either replacing pixels row by row or blending them with
 * a painter. The row functions do no bounds checks or clipping, so callers must cut the rectangles
 * to both pictures first, for instance with `piecesWithin`.
 */
#include "render/layer_pixels.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

namespace LayerPixels {

void copyPieces(const QImage& from, QImage& to, const std::vector<QRect>& pieces)
{
    for (const QRect& piece : pieces) {
        // `bottom()` is the last row inside a QRect, hence `<=`.
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::memcpy(reinterpret_cast<quint32*>(to.scanLine(y)) + piece.left(),
                        reinterpret_cast<const quint32*>(from.constScanLine(y)) + piece.left(),
                        std::size_t(piece.width()) * 4);
    }
}

void copyArea(const QImage& from, QPoint fromAt, QImage& to, const QRect& area)
{
    const std::size_t bytes = std::size_t(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(reinterpret_cast<quint32*>(to.scanLine(area.top() + y)) + area.left(),
                    reinterpret_cast<const quint32*>(from.constScanLine(fromAt.y() + y)) + fromAt.x(), bytes);
}

void clearPieces(QImage& image, const std::vector<QRect>& pieces)
{
    for (const QRect& piece : pieces) {
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + piece.left(), piece.width(), 0u);
    }
}

std::vector<QRect> piecesWithin(const std::vector<QRect>& pieces, const std::optional<QRect>& within)
{
    if (!within) return pieces;
    std::vector<QRect> out;
    for (const QRect& piece : pieces) {
        const QRect part = piece & *within;
        if (!part.isEmpty()) out.push_back(part);
    }
    return out;
}

QRegion regionOf(const std::vector<QRect>& pieces)
{
    QRegion region;
    for (const QRect& piece : pieces) region += piece;
    return region;
}

// Blends with the painter's default source-over mode, so a pixel covered by two pieces would be
// blended twice. With `origin` (10, 20), a piece at (15, 25) is read from (5, 5) of `from`.
void putOver(const QImage& from, QPoint origin, QImage& onto, const std::vector<QRect>& pieces)
{
    QPainter over(&onto);
    for (const QRect& piece : pieces) over.drawImage(piece.topLeft(), from, piece.translated(-origin));
}

bool sameBytes(const QImage& a, const QImage& b)
{
    // Copies of a QImage that still share their data have the same key, which spares the
    // comparison.
    if (a.cacheKey() == b.cacheKey()) return true;
    if (a.size() != b.size() || a.format() != b.format()) return false;
    // Leaves out the padding at the end of a scan line: five 8-bit pixels compare 5 bytes of an
    // 8-byte line.
    const auto rowBytes = (std::size_t(a.width()) * std::size_t(a.depth()) + 7) / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0) return false;
    }
    return true;
}

} // namespace LayerPixels
