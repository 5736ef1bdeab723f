#pragma once

#include <QImage>

#include <cstdint>
#include <functional>

// A picture as a compressed clip leaves it, at a fraction of the cost of
// encoding and decoding one: its 8 by 8 blocks, its colour at half the
// resolution and its lost detail.
namespace JpegRoundTrip {

// What the picture (opaque, any format) comes to through JPEG at
// `quality` (1 to 100): opaque, in Format_ARGB32_Premultiplied. `touch`,
// when given, changes a copy of each row (four bytes a pixel, its width and
// y) just before it is encoded, while the copy is in the processor's cache;
// it must not throw. Throws UserFailure when libjpeg refuses the picture.
using RowTouch = std::function<void(std::uint8_t* row, int width, int y)>;
QImage compressed(const QImage& picture, int quality, const RowTouch& touch = {});

// The same, written over `out` when it is of the picture's size and format
// and shares its pixels with no other picture, so that pictures compressed
// one after another need no new one each; replaced otherwise.
void compress(const QImage& picture, int quality, QImage& out, const RowTouch& touch = {});

} // namespace JpegRoundTrip
