/*
 * Separates a player from the grass by colour, in a window round his foot. Each search cuts the
 * window with cropFrame, estimates the grass from its border, marks the pixels that differ and
 * floods out from the mark nearest the foot. playerShape repeats this with a larger window while
 * the region runs into an edge, then cuts the region to a band of columns; playerBounds measures
 * the mask that results. Nothing is kept between calls.
 */
#include "render/players/silhouette.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <vector>

#include "render/players/picture_crop.h"

namespace Renderer {
namespace {

constexpr double reachPerMetre = 0.7; // seed search reach
constexpr int minReach = 4;
// At 100 pixels per metre the first window is about 180 pixels wide and 345 high, with the foot 45
// above its lower edge.
constexpr double windowWidth = 1.8;  // metres across the foot
constexpr double windowAbove = 3.0;  // metres above the foot
constexpr double windowBelow = 0.45; // metres below the foot
constexpr double regrow = 1.5;
constexpr int maxRegrowths = 3;
// Marks are grown by one pixel, so a lone differing pixel makes at most 9 marks and two side by
// side at most 12; both fall short of this.
constexpr int minRegion = 13;
constexpr double bandPerMetre = 0.8; // columns kept either side of the seed
constexpr double figureDistance = 42;
constexpr double farDistance = 90;

struct Rgb {
    double r, g, b;
};

// The grass colour of the window's outer band two pixels wide, from the
// pixels that look green enough.
Rgb grassColour(const QImage& crop)
{
    const int w = crop.width(), h = crop.height();
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(crop.constScanLine(y));
        const bool bandRow = y < 2 || y >= h - 2;
        for (int x = 0; x < w; ++x) {
            if (!bandRow && x >= 2 && x < w - 2) {
                // The loop's own step then lands on w - 2, the first column of the right band.
                x = w - 3; // jump to the right band
                continue;
            }
            const int pr = qRed(row[x]), pg = qGreen(row[x]), pb = qBlue(row[x]);
            if (pg > pr + 4 && pg > pb) {
                r += pr;
                g += pg;
                b += pb;
                ++n;
            }
        }
    }
    // With no green pixel in the band there is no average to take, so a fixed green stands in.
    if (n == 0) return {60, 120, 60};
    return {r / n, g / n, b / n};
}

// What one search found. The region is stored row by row, w * h entries, and seedX counts columns
// from the window's left edge.
struct Pass {
    QRectF window;
    int w = 0, h = 0;
    std::vector<unsigned char> region; // 1 on the region's pixels
    int seedX = 0;
    long count = 0;
    bool touchesTop = false, touchesLeft = false, touchesRight = false;
};

std::optional<Pass> search(const QImage& frame, QPointF foot, double s, QSizeF size, double w0, double above, int reach)
{
    Pass pass;
    QRectF win(foot.x() - w0 / 2, foot.y() - above, w0, above + windowBelow * s);
    // Rounded outwards to whole pixels, so that cropFrame can copy without resampling when the
    // frame has the picture's size.
    win = QRectF(QPointF(std::floor(win.left()), std::floor(win.top())),
                 QPointF(std::ceil(win.right()), std::ceil(win.bottom())));
    win = win.intersected(QRectF(QPointF(0, 0), size));
    pass.window = win;
    const int w = static_cast<int>(win.width()), h = static_cast<int>(win.height());
    // A foot far outside the picture leaves an empty window, which ends here too.
    if (w < 5 || h < 5) return std::nullopt;
    pass.w = w;
    pass.h = h;
    const auto crop = cropFrame(frame, win, size, QImage::Format_RGB32);
    if (!crop) return std::nullopt;

    const Rgb grass = grassColour(*crop);
    std::vector<unsigned char> figure(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(crop->constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            const double d = std::hypot(r - grass.r, g - grass.g, b - grass.b);
            // A middling difference counts only if the pixel is not clearly green, which leaves
            // darker grass out. Against grass of 60, 120, 60 a pixel of 30, 80, 30 is about 58
            // away, but its green leads, so it is no figure. From 90 on, any colour counts.
            if (d > figureDistance && (d >= farDistance || b >= g || r + 4 >= g))
                figure[static_cast<size_t>(y) * w + x] = 1;
        }
    }
    std::vector<unsigned char> marked(figure.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!figure[static_cast<size_t>(y) * w + x]) continue;
            // Growing each figure pixel by one in every direction lets the flood below cross gaps
            // of up to two pixels, which would otherwise split a player into pieces.
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx)
                    marked[static_cast<size_t>(yy) * w + xx] = 1;
        }

    const int ox = static_cast<int>(foot.x() - win.left());
    const int oy = static_cast<int>(foot.y() - win.top());
    int seed = -1;
    long best = 0;
    // The search goes twice as far up as down, since the body is above the foot. On equal distance
    // the first mark in row order wins.
    for (int y = std::max(oy - 2 * reach, 0); y < std::min(oy + reach, h); ++y)
        for (int x = std::max(ox - reach, 0); x < std::min(ox + reach, w); ++x) {
            if (!marked[static_cast<size_t>(y) * w + x]) continue;
            const long d = long(x - ox) * (x - ox) + long(y - oy) * (y - oy);
            if (seed < 0 || d < best) {
                seed = y * w + x;
                best = d;
            }
        }
    if (seed < 0) return std::nullopt;

    pass.region.assign(marked.size(), 0);
    pass.seedX = seed % w;
    int top = h, left = w, right = -1;
    std::deque<int> queue{seed};
    // Pixels are flagged when queued, not when taken out, so each one is queued and counted once.
    pass.region[seed] = 1;
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        const int x = i % w, y = i / w;
        ++pass.count;
        top = std::min(top, y);
        left = std::min(left, x);
        right = std::max(right, x);
        for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
            for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx) {
                const int j = yy * w + xx;
                if (marked[j] && !pass.region[j]) {
                    pass.region[j] = 1;
                    queue.push_back(j);
                }
            }
    }
    // The lower edge is not tested, as the window grows only upwards and sideways.
    pass.touchesTop = top <= 1;
    pass.touchesLeft = left <= 1;
    pass.touchesRight = right >= w - 2;
    return pass;
}

} // namespace

std::optional<Silhouette> playerShape(const QImage& frame, QPointF foot, double scale, QSizeF size)
{
    if (frame.isNull() || !std::isfinite(scale) || !std::isfinite(foot.x()) || !std::isfinite(foot.y())
        || !(size.width() > 0) || !(size.height() > 0) || size.width() > maxPictureSide
        || size.height() > maxPictureSide)
        return std::nullopt;
    // Next to the horizon a metre can span more pixels than any picture has;
    // past that size the window is the whole picture anyway, and the reach
    // and band stay within whole-pixel range.
    const double s = std::min(scale, maxPictureSide);
    const int reach = std::max(minReach, static_cast<int>(reachPerMetre * s));
    double w0 = windowWidth * s;
    double above = windowAbove * s;
    std::optional<Pass> pass;
    // At most four searches: the last window can reach 1.5 cubed, or 3.375 times the first size,
    // about 10 metres above the foot. An edge that already lies on the picture's border asks for
    // no growth.
    for (int regrowths = 0;; ++regrowths) {
        pass = search(frame, foot, s, size, w0, above, reach);
        if (!pass) return std::nullopt;
        const QRectF& win = pass->window;
        bool changed = false;
        if (pass->touchesTop && win.top() > 0) {
            above *= regrow;
            changed = true;
        }
        // The window stays centred on the foot, so touching one side widens both.
        if ((pass->touchesLeft && win.left() > 0) || (pass->touchesRight && win.right() < size.width())) {
            w0 *= regrow;
            changed = true;
        }
        if (!changed || regrowths >= maxRegrowths) break;
    }
    if (pass->count < minRegion) return std::nullopt;

    // Cuts off whatever the flood reached through contact, such as a neighbour or a pitch line. At
    // 50 pixels per metre 40 columns stay on either side of the seed's, 81 in all.
    const int band = static_cast<int>(bandPerMetre * s);
    QImage mask(pass->w, pass->h, QImage::Format_Grayscale8);
    if (mask.isNull()) return std::nullopt;
    for (int y = 0; y < pass->h; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < pass->w; ++x)
            row[x] = pass->region[static_cast<size_t>(y) * pass->w + x] && std::abs(x - pass->seedX) <= band ? 255 : 0;
    }
    return Silhouette{pass->window, mask};
}

std::optional<QRectF> playerBounds(const QImage& frame, QPointF foot, double scale, QSizeF size)
{
    const auto shape = playerShape(frame, foot, scale, size);
    if (!shape) return std::nullopt;
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < shape->mask.height(); ++y) {
        const uchar* row = shape->mask.constScanLine(y);
        for (int x = 0; x < shape->mask.width(); ++x)
            if (row[x] > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    if (maxX < 0) return std::nullopt;
    // The extremes are both inside the shape, hence the added one: columns 3 to 7 are 5 wide. The
    // one-pixel growth of the marks is included.
    return QRectF(shape->rect.left() + minX, shape->rect.top() + minY, maxX - minX + 1, maxY - minY + 1);
}

} // namespace Renderer
