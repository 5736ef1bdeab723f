#include "platform/graphics/layers.h"

#include "platform/graphics/paint_thread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace gfx::layers {

namespace {

// One box blur of radius r along each row, zero beyond the ends.
void boxRows(std::vector<int>& data, int w, int h, int r, std::vector<int>& line)
{
    const int width = 2 * r + 1;
    line.resize(std::size_t(w));
    for (int y = 0; y < h; ++y) {
        int* row = data.data() + std::ptrdiff_t(y) * w;
        int sum = 0;
        for (int i = 0; i <= r && i < w; ++i) sum += row[i];
        for (int x = 0; x < w; ++x) {
            line[std::size_t(x)] = sum;
            if (x + r + 1 < w) sum += row[x + r + 1];
            if (x - r >= 0) sum -= row[x - r];
        }
        for (int x = 0; x < w; ++x) row[x] = (line[std::size_t(x)] + width / 2) / width;
    }
}

// The same down every column, sweeping whole rows so memory is read in order.
void boxColumns(std::vector<int>& data, int w, int h, int r, std::vector<int>& sums)
{
    const int width = 2 * r + 1;
    // Every element of out is written below, so its buffer is kept between
    // calls rather than allocated and zeroed for each blur.
    thread_local std::vector<int> out;
    out.resize(data.size());
    sums.assign(std::size_t(w), 0);
    for (int y = 0; y <= r && y < h; ++y)
        for (int x = 0; x < w; ++x) sums[std::size_t(x)] += data[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    for (int y = 0; y < h; ++y) {
        int* o = out.data() + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x) o[x] = (sums[std::size_t(x)] + width / 2) / width;
        if (y + r + 1 < h) {
            const int* in = data.data() + std::ptrdiff_t(y + r + 1) * w;
            for (int x = 0; x < w; ++x) sums[std::size_t(x)] += in[x];
        }
        if (y - r >= 0) {
            const int* gone = data.data() + std::ptrdiff_t(y - r) * w;
            for (int x = 0; x < w; ++x) sums[std::size_t(x)] -= gone[x];
        }
    }
    data.swap(out);
}

// Three box blurs in each direction, close to a Gaussian of this σ; single
// threaded, as shadows are many and small.
void boxGaussian(std::vector<int>& alpha, int w, int h, double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        std::round((12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4));
    thread_local std::vector<int> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        const int r = ((pass < m ? lower : upper) - 1) / 2;
        if (r <= 0) continue;
        boxRows(alpha, w, h, r, scratch);
        boxColumns(alpha, w, h, r, scratch);
    }
}

// Wide shadows are blurred on a copy reduced by a whole factor, so that the
// cost stays that of a small blur; the result is stretched back bilinearly.
constexpr double reduceAbove = 2.0;
constexpr double reducedSigma = 1.5; // σ left on the reduced copy, about

// The factor a shadow of this σ is reduced by; 1 for none.
int reductionOf(double sigma) { return sigma <= reduceAbove ? 1 : std::max(2, int(sigma / reducedSigma)); }

// x mod f, from 0 to f − 1 whatever the sign of x.
int phaseOf(int x, int f) { return ((x % f) + f) % f; }

// Colour × its alpha × coverage, each step rounded once, for every coverage.
std::array<QRgb, 256> tints(const QColor& colour)
{
    const QRgb tint = colour.rgba();
    const int ca = qAlpha(tint);
    const int cr = qRed(tint) * ca;
    const int cg = qGreen(tint) * ca;
    const int cb = qBlue(tint) * ca;
    std::array<QRgb, 256> table;
    for (int a = 0; a < 256; ++a)
        table[std::size_t(a)] =
            qRgba((cr * a + 32512) / 65025, (cg * a + 32512) / 65025, (cb * a + 32512) / 65025, (ca * a + 127) / 255);
    return table;
}

// The blurred, tinted alpha of shape, grown by pad pixels on every side,
// written into out (of that size); `phase` places the reduced grid as it
// lies for the whole shape a clip cut this one from. Every pass reads and writes only what it must:
// the shape's alpha goes straight into the reduced copy for wide shadows,
// and the stretch back writes tinted pixels.
void shadowOf(const QImage& shape, double sigma, const QColor& colour, int pad, QPoint phase, QImage& out)
{
    const int sw0 = shape.width(), sh0 = shape.height();
    const int w = sw0 + 2 * pad;
    const int h = sh0 + 2 * pad;
    const std::array<QRgb, 256> table = tints(colour);

    if (sigma <= reduceAbove) {
        thread_local std::vector<int> alpha;
        alpha.assign(std::size_t(w) * std::size_t(h), 0);
        for (int y = 0; y < sh0; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
            int* a = alpha.data() + std::ptrdiff_t(y + pad) * w + pad;
            for (int x = 0; x < sw0; ++x) a[x] = qAlpha(row[x]);
        }
        if (sigma >= minimumSigma) boxGaussian(alpha, w, h, sigma);
        for (int y = 0; y < h; ++y) {
            const int* in = alpha.data() + std::ptrdiff_t(y) * w;
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) row[x] = table[std::size_t(std::clamp(in[x], 0, 255))];
        }
        return;
    }

    // Reduce: each texel is the mean of f × f pixels of the padded alpha.
    // The texels lie where they would for the whole shape, so that a shape
    // cut by a clip gets, inside the clip, the shadow it gets whole.
    const int f = reductionOf(sigma);
    const int fx = phase.x(), fy = phase.y();
    const int sw = (w + fx + f - 1) / f;
    const int sh = (h + fy + f - 1) / f;
    thread_local std::vector<int> small;
    small.assign(std::size_t(sw) * std::size_t(sh), 0);
    for (int y = 0; y < sh0; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        int* s = small.data() + std::ptrdiff_t((y + pad + fy) / f) * sw;
        for (int x = 0, px = pad + fx; x < sw0; ++x, ++px) s[px / f] += int(qAlpha(row[x]));
    }
    for (int& v : small) v /= f * f;
    boxGaussian(small, sw, sh, sigma / f);

    // Bilinear stretch back, weights in 1/256ths: the two texel rows are
    // blended once per row, then each pixel blends two of those.
    struct Tap {
        int x0, x1, w1;
    };
    thread_local std::vector<Tap> taps;
    taps.resize(std::size_t(w));
    for (int x = 0; x < w; ++x) {
        const double u = (x + fx + 0.5) / f - 0.5;
        const int x0 = int(std::floor(u));
        taps[std::size_t(x)] = {std::clamp(x0, 0, sw - 1), std::clamp(x0 + 1, 0, sw - 1), int((u - x0) * 256)};
    }
    thread_local std::vector<int> blended;
    blended.resize(std::size_t(sw));
    for (int y = 0; y < h; ++y) {
        const double v = (y + fy + 0.5) / f - 0.5;
        const int y0 = int(std::floor(v));
        const int w1 = int((v - y0) * 256);
        const int* top = small.data() + std::ptrdiff_t(std::clamp(y0, 0, sh - 1)) * sw;
        const int* bottom = small.data() + std::ptrdiff_t(std::clamp(y0 + 1, 0, sh - 1)) * sw;
        int first = sw, last = -1;
        for (int x = 0; x < sw; ++x) {
            const int b = top[x] * (256 - w1) + bottom[x] * w1;
            blended[std::size_t(x)] = b;
            if (b != 0) {
                first = std::min(first, x);
                last = x;
            }
        }
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // A long slanted shape leaves most of each row of its box clear:
        // pixels whose two texels are both clear are clear, and the taps
        // only move right along the row.
        int from = 0, to = w;
        while (from < to && taps[std::size_t(from)].x1 < first) ++from;
        while (to > from && taps[std::size_t(to - 1)].x0 > last) --to;
        std::fill(row, row + from, table[0]);
        std::fill(row + to, row + w, table[0]);
        for (int x = from; x < to; ++x) {
            const Tap& t = taps[std::size_t(x)];
            const int a = (blended[std::size_t(t.x0)] * (256 - t.w1) + blended[std::size_t(t.x1)] * t.w1 + 32768) >> 16;
            row[x] = table[std::size_t(std::clamp(a, 0, 255))];
        }
    }
}

// Shadows of shapes painted again unchanged (every repaint of a still
// picture, every frame of a drawing already fully shown) are kept per painting
// thread and reused; a shape is recognised by its exact pixels, so a kept shadow is
// always the one that would be computed.
constexpr std::size_t keptShadows = 64;
constexpr std::size_t keptShadowBytes = std::size_t(32) << 20;
// A buffer that must grow takes this share more, so that a shape growing a
// little at every step of a drag does not make it grow again each time.
constexpr std::size_t growthShare = 4; // 1/4

// Bytes kept for reuse: a dragged shape is new at every step, and fresh
// memory for its bytes and its shadow (zeroed, then faulted in page by page)
// cost more than the blur.
struct Buffer {
    std::unique_ptr<uchar[]> bytes;
    std::size_t capacity = 0;

    // At least n bytes, their contents undefined.
    uchar* atLeast(std::size_t n)
    {
        if (n > capacity) {
            bytes.reset(); // before the new allocation, so the two are never held at once
            capacity = n + n / growthShare;
            bytes = std::make_unique_for_overwrite<uchar[]>(capacity);
        }
        return bytes.get();
    }
};

} // namespace

QImage cachedShadowOf(const QImage& shape, double sigma, const QColor& colour, int pad, QPoint cut)
{
    struct Kept {
        QSize size;
        double sigma = 0;
        QRgb colour = 0;
        int pad = 0;
        QPoint phase;  // of the reduced grid
        Buffer pixels; // the shape's rows, packed
        Buffer shadow;
        std::size_t bytes() const { return pixels.capacity + shadow.capacity; }
    };
    struct Shadows {
        std::vector<Kept> kept; // most recently used last
        std::size_t bytes = 0;
    };
    auto& shadows = callerLocal<Shadows, struct KeptShadows>();
    auto& kept = shadows.kept;
    auto& keptBytes = shadows.bytes;
    const QRgb rgba = colour.rgba();
    const int f = reductionOf(sigma);
    const QPoint phase(phaseOf(cut.x(), f), phaseOf(cut.y(), f));
    const std::size_t rowBytes = std::size_t(shape.width()) * 4;
    const std::size_t n = rowBytes * std::size_t(shape.height());
    const QSize grown = shape.size() + QSize(2 * pad, 2 * pad);
    const std::size_t shadowBytes = std::size_t(grown.width()) * std::size_t(grown.height()) * 4;
    // Read only: a caller that wrote to it would get a copy of its own.
    const auto shadowOfKept = [&](const Kept& k) {
        return QImage(static_cast<const uchar*>(k.shadow.bytes.get()), grown.width(), grown.height(),
                      qsizetype(grown.width()) * 4, QImage::Format_ARGB32_Premultiplied);
    };
    auto same = [&](const Kept& k) {
        if (k.size != shape.size() || k.sigma != sigma || k.colour != rgba || k.pad != pad || k.phase != phase)
            return false;
        for (int y = 0; y < shape.height(); ++y) {
            if (std::memcmp(k.pixels.bytes.get() + std::size_t(y) * rowBytes, shape.constScanLine(y), rowBytes) != 0)
                return false;
        }
        return true;
    };
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (same(*it)) {
            std::rotate(std::prev(it.base()), it.base(), kept.end());
            return shadowOfKept(kept.back());
        }
    }
    if (n + shadowBytes > keptShadowBytes / 4) {
        QImage out = scratch(1, grown, false);
        shadowOf(shape, sigma, colour, pad, phase, out);
        return out;
    }
    // Once the kept shadows are at their limit, the least recently used one
    // lends its buffers to the new one.
    Kept k;
    if (!kept.empty() && (kept.size() >= keptShadows || keptBytes + n + shadowBytes > keptShadowBytes)) {
        keptBytes -= kept.front().bytes();
        k = std::move(kept.front());
        kept.erase(kept.begin());
    }
    k.size = shape.size();
    k.sigma = sigma;
    k.colour = rgba;
    k.pad = pad;
    k.phase = phase;
    uchar* pixels = k.pixels.atLeast(n);
    for (int y = 0; y < shape.height(); ++y)
        std::memcpy(pixels + std::size_t(y) * rowBytes, shape.constScanLine(y), rowBytes);
    QImage out(k.shadow.atLeast(shadowBytes), grown.width(), grown.height(), qsizetype(grown.width()) * 4,
               QImage::Format_ARGB32_Premultiplied);
    shadowOf(shape, sigma, colour, pad, phase, out);
    keptBytes += k.bytes();
    kept.push_back(std::move(k));
    while (kept.size() > keptShadows || keptBytes > keptShadowBytes) {
        keptBytes -= kept.front().bytes();
        kept.erase(kept.begin());
    }
    return shadowOfKept(kept.back());
}

} // namespace gfx::layers
