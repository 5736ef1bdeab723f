#include "motion/tracker_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tracker {

namespace {

constexpr int thumbColumns = 32;
constexpr int thumbRows = 18;
constexpr double blueWeight = 0.11, greenWeight = 0.59, redWeight = 0.3;
constexpr double samplePoints[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

} // namespace

std::optional<Frame> Frame::make(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: break;
    default: return std::nullopt;
    }
    if (picture.isNull() || !picture.constBits())
        return std::nullopt;
    return Frame{picture.constBits(), picture.width(), picture.height(), int(picture.bytesPerLine())};
}

Frame::Rgb Frame::rgb(int x, int y) const
{
    const std::uint8_t* p = base + std::ptrdiff_t(y) * row + 4 * std::ptrdiff_t(x);
    return {double(p[2]), double(p[1]), double(p[0])};
}

Frame::Thumbnail Frame::thumbnail() const
{
    Thumbnail cells{};
    for (int i = 0; i < thumbRows; ++i)
        for (int j = 0; j < thumbColumns; ++j) {
            double sum = 0;
            for (const auto& [dx, dy] : samplePoints) {
                const int x = std::min(int((j + dx) * width * (1.0 / thumbColumns)), width - 1);
                const int y = std::min(int((i + dy) * height / double(thumbRows)), height - 1);
                const std::uint8_t* p = base + std::ptrdiff_t(y) * row + 4 * std::ptrdiff_t(x);
                sum += blueWeight * p[0] + greenWeight * p[1] + redWeight * p[2];
            }
            cells[std::size_t(i * thumbColumns + j)] = std::uint8_t(std::min(255.0, sum * 0.25));
        }
    return cells;
}

double Frame::difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    const std::size_t common = std::min(a.size(), b.size());
    double sum = 0;
    for (std::size_t k = 0; k < common; ++k)
        sum += std::abs(int(a[k]) - int(b[k]));
    return sum / double(std::max<std::size_t>(a.size(), 1));
}

} // namespace Tracker
