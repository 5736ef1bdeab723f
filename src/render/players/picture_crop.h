#pragma once
// Pieces of a frame as the picture analyses see them: the frame drawn scaled
// to a picture size, cut to a rectangle of that picture.

#include <optional>

#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace Renderer {

// Picture sizes above this on a side are refused, not allocated.
inline constexpr double maxPictureSide = 16384;

// A ⌊rect.width⌋ × ⌊rect.height⌋ image in `format` (RGB32 or ARGB32
// premultiplied) holding the part of `frame`, drawn scaled to `size`, that
// lies under `rect`; uncovered pixels are black (RGB32) or transparent.
// Nothing for an empty result or an oversized picture.
std::optional<QImage> cropFrame(const QImage& frame, QRectF rect, QSizeF size, QImage::Format format);

} // namespace Renderer
