/*
 * Turns a frame into a half-size grass mask. make takes the packed RGB raster from half, marks
 * each pixel 255 or 0 by isGrass, shaves the edges of the grass, blurs twice and copies the rows
 * into an image. An empty raster is how half reports a refused frame, and make passes that on as
 * nullopt.
 */
#include "render/players/grass_mask.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "render/players/box_blur.h"

namespace GrassMask {

HalfRaster half(const QImage& frame)
{
    HalfRaster r;
    if (frame.isNull() || frame.width() > maxSide || frame.height() > maxSide) return r;
    QImage bgra = frame;
    if (bgra.format() != QImage::Format_ARGB32_Premultiplied && bgra.format() != QImage::Format_RGB32)
        bgra = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bgra.isNull()) return r;
    r.width = std::max(frame.width() / 2, 1);
    r.height = std::max(frame.height() / 2, 1);
    // Borrows the pixels of bgra without a copy, so bgra must outlive src.
    const cv::Mat src(bgra.height(), bgra.width(), CV_8UC4, const_cast<uchar*>(bgra.constBits()),
                      static_cast<size_t>(bgra.bytesPerLine()));
    cv::Mat small;
    cv::resize(src, small, cv::Size(r.width, r.height), 0, 0, cv::INTER_AREA);
    r.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
    // Wraps r.rgb at the very size and type cvtColor produces, so OpenCV writes straight into the
    // vector instead of allocating.
    cv::Mat rgb(r.height, r.width, CV_8UC3, r.rgb.data());
    cv::cvtColor(small, rgb, cv::COLOR_BGRA2RGB);
    return r;
}

std::optional<QImage> make(const QImage& frame)
{
    const HalfRaster r = half(frame);
    if (r.rgb.empty()) return std::nullopt;
    const int w = r.width, h = r.height;
    const size_t n = static_cast<size_t>(w) * h;

    std::vector<unsigned char> test(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* p = r.rgb.data() + 3 * i;
        test[i] = isGrass(p[0], p[1], p[2]) ? 255 : 0;
    }

    // Erode once from the unchanged test values, so one gap does not spread
    // along the row.
    std::vector<unsigned char> eroded = test;
    if (w >= 3 && h >= 3) {
        for (int y = 1; y < h - 1; ++y) {
            const unsigned char* t = test.data() + static_cast<size_t>(y) * w;
            unsigned char* e = eroded.data() + static_cast<size_t>(y) * w;
            for (int x = 1; x < w - 1; ++x) {
                if (t[x] && (!t[x - 1] || !t[x + 1] || !t[x - w] || !t[x + w])) e[x] = 0;
            }
        }
    }

    const std::vector<unsigned char> soft = Renderer::boxBlur(Renderer::boxBlur(eroded, w, h), w, h);

    QImage mask(w, h, QImage::Format_Grayscale8);
    if (mask.isNull()) return std::nullopt;
    // Copied row by row because QImage pads its scan lines to four bytes while soft is tightly
    // packed.
    for (int y = 0; y < h; ++y)
        std::memcpy(mask.scanLine(y), soft.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    return mask;
}

} // namespace GrassMask
