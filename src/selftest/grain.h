#pragma once

#include <QImage>

#include <cstdint>

// A camera's grain over a painted picture: every pixel brightened or darkened
// alike in its three colours by a step from -8 to 7, the steps spread evenly
// and independent from pixel to pixel and from frame to frame, yet the same
// for the same frame on every run.
namespace Grain {

// Adds frame k's grain to a picture of Format_ARGB32(_Premultiplied), opaque,
// clamping at black and white; the alpha is left alone.
void add(QImage& picture, int k);

// Adds frame k's grain to row y alone, `width` pixels of four bytes in the
// order of Format_ARGB32: a row painted and taken on at once stays in the
// processor's cache.
void addToRow(std::uint8_t* row, int width, int k, int y);

} // namespace Grain
