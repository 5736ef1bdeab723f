/*
 * Cuts a window out of the frame, given in the coordinates of a picture that may differ in size
 * from the frame. Pixels are copied one to one when the sizes match and the window starts on a
 * whole pixel, and resampled otherwise.
 */
#include "render/players/picture_crop.h"

#include <cmath>

#include <QPainter>

namespace Renderer {

std::optional<QImage> cropFrame(const QImage& frame, QRectF rect, QSizeF size, QImage::Format format)
{
    const int w = static_cast<int>(rect.width());
    const int h = static_cast<int>(rect.height());
    if (frame.isNull() || w <= 0 || h <= 0 || !(size.width() > 0) || !(size.height() > 0)
        || size.width() > maxPictureSide || size.height() > maxPictureSide || w > maxPictureSide || h > maxPictureSide)
        return std::nullopt;
    QImage out(w, h, format);
    if (out.isNull()) return std::nullopt;
    out.fill(format == QImage::Format_RGB32 ? QColor(Qt::black) : QColor(Qt::transparent));
    const bool sameSize = frame.width() == size.width() && frame.height() == size.height();
    QPainter p(&out);
    if (sameSize && rect.x() == std::floor(rect.x()) && rect.y() == std::floor(rect.y())) {
        // The usual case: the frame is the picture; copy without resampling.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPointF(0, 0), frame, QRectF(rect.x(), rect.y(), w, h));
    } else {
        // The whole frame is stretched to the picture and shifted so that the window's corner
        // lands on 0, 0; the edges of the image do the cutting.
        p.drawImage(QRectF(-rect.x(), -rect.y(), size.width(), size.height()), frame);
    }
    return out;
}

} // namespace Renderer
