#pragma once
// Tells grass from everything else in one video frame.

#include <optional>
#include <vector>

#include <QImage>

namespace GrassMask {

// Frames larger than this on a side are refused rather than allocated.
inline constexpr int maxSide = 16384;

// The one colour test for grass-green, shared by every picture analysis.
// Channels are 0 to 255 in sRGB.
constexpr bool isGrass(int r, int g, int b)
{
    return g >= r && g >= b && r + 6 < g && b + 2 < g && g - (r < b ? r : b) >= 15 && g >= 29;
}

// A soft Grayscale8 mask of half the frame's size (at least 1 x 1), first
// row at the top of the picture: 255 on grass, 0 on players, markings and
// anything else, softened by one erosion and two 3x3 box blurs. Nothing for
// an empty frame or one larger than maxSide on a side.
std::optional<QImage> make(const QImage& frame);

// The frame reduced to half size as tightly packed RGB bytes (3 a pixel),
// each output pixel the average of the frame pixels it covers; the raster
// the grass test runs on. Empty for an empty or oversized frame.
struct HalfRaster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};
HalfRaster half(const QImage& frame);

} // namespace GrassMask
