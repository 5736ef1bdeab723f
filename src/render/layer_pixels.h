#pragma once
// Copying, clearing and blending parts of the renderer's layers, given as
// lists of rectangles (pieces) in layer pixels. Layers are 32-bit
// premultiplied; pieces lie inside them.

#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

namespace LayerPixels {

// Copies the pieces of `from` into the same pixels of `to`.
void copyPieces(const QImage& from, QImage& to, const std::vector<QRect>& pieces);

// Copies the pixels of `area` (a rectangle of `to`) from `from`, where they
// start at `fromAt`.
void copyArea(const QImage& from, QPoint fromAt, QImage& to, const QRect& area);

// Makes the pieces transparent.
void clearPieces(QImage& image, const std::vector<QRect>& pieces);

// The parts of pieces inside `within`; all of them without one.
std::vector<QRect> piecesWithin(const std::vector<QRect>& pieces, const std::optional<QRect>& within);

// The pixels of the pieces, as one region.
QRegion regionOf(const std::vector<QRect>& pieces);

// Puts the pieces (layer pixels) of `from`, whose top left lies at `origin`
// of the layer, over the same pixels of `onto`.
void putOver(const QImage& from, QPoint origin, QImage& onto, const std::vector<QRect>& pieces);

// Whether two pictures hold the same pixels.
bool sameBytes(const QImage& a, const QImage& b);

} // namespace LayerPixels
