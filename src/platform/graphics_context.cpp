#include "platform/graphics_context.h"

#include "platform/paint_thread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace gfx {

namespace {

// The one place that decides where a shadow falls: a positive y offset moves
// it down the picture, so drop shadows given as (0, +d) fall below the shape.
constexpr double shadowYDirection = 1.0;

// Blur radius → Gaussian σ of the shadow.
constexpr double sigmaPerBlur = 0.5;

// Below this σ a shadow is only offset, not blurred.
constexpr double minimumSigma = 0.3;

// A shadow's scratch pictures grow with its blur, which absurd stored sizes
// can make far wider than the picture. No drawing's look comes near this
// share of the target's diagonal (the widest, a thick zone edge by the
// camera, is about 1/40), so σ is held there: a wider shadow is only a
// fainter wash over the picture.
constexpr double maxSigmaPerDiagonal = 1.0 / 16;

// Pixels of antialiasing fringe around any painted shape.
constexpr double fringe = 2.0;

// Dashes and gaps cut from one stroke at most.
constexpr int maxDashPieces = 100000;

// Largest side of a bitmap layer.
constexpr double maxSide = 32767.0;

// Large user-space extent standing in for "everywhere" when a transform has
// no inverse worth trusting.
constexpr double farAway = 1.0e5;

bool finite(double v) { return std::isfinite(v); }

QRectF mapBounds(const QTransform& t, const QRectF& r)
{
    if (!r.isValid() && r.isNull())
        return {};
    if (t.isAffine())
        return t.mapRect(r);
    // A projective map: QTransform clips paths at the camera plane, which
    // mapRect does not.
    QPainterPath path;
    path.addRect(r);
    return t.map(path).boundingRect();
}

// The mask as one byte a texel, shared rather than copied when it already is.
QImage greyOf(const QImage& mask)
{
    if (mask.format() == QImage::Format_Grayscale8 || mask.format() == QImage::Format_Alpha8)
        return mask;
    return mask.convertToFormat(QImage::Format_Grayscale8);
}

// The grey mask as an alpha-only image over the same bytes layout.
QImage alphaOf(const QImage& mask)
{
    QImage alpha = greyOf(mask).copy();
    alpha.reinterpretAsFormat(QImage::Format_Alpha8);
    return alpha;
}

// Transparent scratch pictures, one buffer a slot and painting thread, reused: shadows
// and mask clips need a few a paint, and fresh memory for each costs more than
// the painting. A picture from a slot is valid until that slot is asked again;
// it is transparent unless the caller is going to write every pixel.
QImage scratch(int slot, QSize size, bool clear = true)
{
    auto& buffers = callerLocal<std::array<std::vector<quint32>, 3>, struct ScratchBuffers>();
    auto& buffer = buffers[std::size_t(slot)];
    const std::size_t n = std::size_t(size.width()) * std::size_t(size.height());
    if (buffer.size() < n)
        buffer.resize(n);
    if (clear)
        std::fill_n(buffer.data(), n, 0u);
    return QImage(reinterpret_cast<uchar*>(buffer.data()), size.width(), size.height(), size.width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

// One box blur of radius r along each row, zero beyond the ends.
void boxRows(std::vector<int>& data, int w, int h, int r, std::vector<int>& line)
{
    const int width = 2 * r + 1;
    line.resize(std::size_t(w));
    for (int y = 0; y < h; ++y) {
        int* row = data.data() + std::ptrdiff_t(y) * w;
        int sum = 0;
        for (int i = 0; i <= r && i < w; ++i)
            sum += row[i];
        for (int x = 0; x < w; ++x) {
            line[std::size_t(x)] = sum;
            if (x + r + 1 < w)
                sum += row[x + r + 1];
            if (x - r >= 0)
                sum -= row[x - r];
        }
        for (int x = 0; x < w; ++x)
            row[x] = (line[std::size_t(x)] + width / 2) / width;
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
        for (int x = 0; x < w; ++x)
            sums[std::size_t(x)] += data[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    for (int y = 0; y < h; ++y) {
        int* o = out.data() + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x)
            o[x] = (sums[std::size_t(x)] + width / 2) / width;
        if (y + r + 1 < h) {
            const int* in = data.data() + std::ptrdiff_t(y + r + 1) * w;
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] += in[x];
        }
        if (y - r >= 0) {
            const int* gone = data.data() + std::ptrdiff_t(y - r) * w;
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] -= gone[x];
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
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes)
                                / (-4 * lower - 4));
    std::vector<int> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        const int r = ((pass < m ? lower : upper) - 1) / 2;
        if (r <= 0)
            continue;
        boxRows(alpha, w, h, r, scratch);
        boxColumns(alpha, w, h, r, scratch);
    }
}

// Wide shadows are blurred on a copy reduced by a whole factor, so that the
// cost stays that of a small blur; the result is stretched back bilinearly.
constexpr double reduceAbove = 2.0;
constexpr double reducedSigma = 1.5; // σ left on the reduced copy, about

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
        table[std::size_t(a)] = qRgba((cr * a + 32512) / 65025, (cg * a + 32512) / 65025, (cb * a + 32512) / 65025,
                                      (ca * a + 127) / 255);
    return table;
}

// The blurred, tinted alpha of shape, grown by pad pixels on every side.
// Every pass reads and writes only what it must: the shape's alpha goes
// straight into the reduced copy for wide shadows, and the stretch back writes
// tinted pixels.
QImage shadowOf(const QImage& shape, double sigma, const QColor& colour, int pad)
{
    const int sw0 = shape.width(), sh0 = shape.height();
    const int w = sw0 + 2 * pad;
    const int h = sh0 + 2 * pad;
    const std::array<QRgb, 256> table = tints(colour);
    QImage out = scratch(1, QSize(w, h), false); // every pixel is written below

    if (sigma <= reduceAbove) {
        thread_local std::vector<int> alpha;
        alpha.assign(std::size_t(w) * std::size_t(h), 0);
        for (int y = 0; y < sh0; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
            int* a = alpha.data() + std::ptrdiff_t(y + pad) * w + pad;
            for (int x = 0; x < sw0; ++x)
                a[x] = qAlpha(row[x]);
        }
        if (sigma >= minimumSigma)
            boxGaussian(alpha, w, h, sigma);
        for (int y = 0; y < h; ++y) {
            const int* in = alpha.data() + std::ptrdiff_t(y) * w;
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = table[std::size_t(std::clamp(in[x], 0, 255))];
        }
        return out;
    }

    // Reduce: each texel is the mean of f × f pixels of the padded alpha.
    const int f = std::max(2, int(sigma / reducedSigma));
    const int sw = (w + f - 1) / f;
    const int sh = (h + f - 1) / f;
    thread_local std::vector<int> small;
    small.assign(std::size_t(sw) * std::size_t(sh), 0);
    for (int y = 0; y < sh0; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        int* s = small.data() + std::ptrdiff_t((y + pad) / f) * sw;
        for (int x = 0, px = pad; x < sw0; ++x, ++px)
            s[px / f] += int(qAlpha(row[x]));
    }
    for (int& v : small)
        v /= f * f;
    boxGaussian(small, sw, sh, sigma / f);

    // Bilinear stretch back, weights in 1/256ths: the two texel rows are
    // blended once per row, then each pixel blends two of those.
    struct Tap {
        int x0, x1, w1;
    };
    thread_local std::vector<Tap> taps;
    taps.resize(std::size_t(w));
    for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / f - 0.5;
        const int x0 = int(std::floor(u));
        taps[std::size_t(x)] = {std::clamp(x0, 0, sw - 1), std::clamp(x0 + 1, 0, sw - 1), int((u - x0) * 256)};
    }
    thread_local std::vector<int> blended;
    blended.resize(std::size_t(sw));
    for (int y = 0; y < h; ++y) {
        const double v = (y + 0.5) / f - 0.5;
        const int y0 = int(std::floor(v));
        const int w1 = int((v - y0) * 256);
        const int* top = small.data() + std::ptrdiff_t(std::clamp(y0, 0, sh - 1)) * sw;
        const int* bottom = small.data() + std::ptrdiff_t(std::clamp(y0 + 1, 0, sh - 1)) * sw;
        for (int x = 0; x < sw; ++x)
            blended[std::size_t(x)] = top[x] * (256 - w1) + bottom[x] * w1;
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const Tap& t = taps[std::size_t(x)];
            const int a = (blended[std::size_t(t.x0)] * (256 - t.w1) + blended[std::size_t(t.x1)] * t.w1 + 32768) >> 16;
            row[x] = table[std::size_t(std::clamp(a, 0, 255))];
        }
    }
    return out;
}

// Shadows of shapes painted again unchanged (every repaint of a still
// picture, every frame of a drawing already fully shown) are kept per painting
// thread and reused; a shape is recognised by its exact pixels, so a kept shadow is
// always the one that would be computed.
constexpr std::size_t keptShadows = 64;
constexpr std::size_t keptShadowBytes = std::size_t(32) << 20;

QImage cachedShadowOf(const QImage& shape, double sigma, const QColor& colour, int pad)
{
    struct Kept {
        QSize size;
        double sigma;
        QRgb colour;
        int pad;
        std::vector<uchar> pixels;
        QImage shadow;
        std::size_t bytes() const { return pixels.size() + std::size_t(shadow.sizeInBytes()); }
    };
    struct Shadows {
        std::vector<Kept> kept; // most recently used last
        std::size_t bytes = 0;
    };
    auto& shadows = callerLocal<Shadows, struct KeptShadows>();
    auto& kept = shadows.kept;
    auto& keptBytes = shadows.bytes;
    const QRgb rgba = colour.rgba();
    const std::size_t rowBytes = std::size_t(shape.width()) * 4;
    const std::size_t n = rowBytes * std::size_t(shape.height());
    auto same = [&](const Kept& k) {
        if (k.size != shape.size() || k.sigma != sigma || k.colour != rgba || k.pad != pad)
            return false;
        for (int y = 0; y < shape.height(); ++y) {
            if (std::memcmp(k.pixels.data() + std::size_t(y) * rowBytes, shape.constScanLine(y), rowBytes) != 0)
                return false;
        }
        return true;
    };
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (same(*it)) {
            std::rotate(std::prev(it.base()), it.base(), kept.end());
            return kept.back().shadow;
        }
    }
    Kept k{shape.size(), sigma, rgba, pad, std::vector<uchar>(n), shadowOf(shape, sigma, colour, pad).copy()};
    for (int y = 0; y < shape.height(); ++y)
        std::memcpy(k.pixels.data() + std::size_t(y) * rowBytes, shape.constScanLine(y), rowBytes);
    if (k.bytes() > keptShadowBytes / 4)
        return k.shadow;
    keptBytes += k.bytes();
    kept.push_back(std::move(k));
    while (kept.size() > keptShadows || keptBytes > keptShadowBytes) {
        keptBytes -= kept.front().bytes();
        kept.erase(kept.begin());
    }
    return kept.back().shadow;
}

QRect outward(const QRectF& r)
{
    if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return {};
    // Held well inside int, so the width stays representable whatever
    // transform carried the shape here.
    constexpr double reach = 1 << 28;
    const auto whole = [&](double v) { return int(std::clamp(v, -reach, reach)); };
    const int x0 = whole(std::floor(r.left()));
    const int y0 = whole(std::floor(r.top()));
    const int x1 = whole(std::ceil(r.right()));
    const int y1 = whole(std::ceil(r.bottom()));
    return {x0, y0, x1 - x0, y1 - y0};
}

// A bilinear sample position: two texels and the weight of the second, in
// 1/256ths, with clamped edges.
struct Tap {
    int i0, i1, w1;
};

Tap tapAt(double u, int n)
{
    const double f = std::floor(u);
    const int i = int(std::clamp(f, -1.0, double(n)));
    return Tap{std::clamp(i, 0, n - 1), std::clamp(i + 1, 0, n - 1), int(std::lround((u - f) * 256))};
}

// Where each layer column and row samples the mask, for masks placed by an
// axis-aligned t (mask texels → layer pixels); false when t rotates, shears
// or is projective. Layer pixel centre (x + 0.5) sits at texel coordinate
// (x + 0.5 − dx) / sx − 0.5.
bool tapsFor(const QImage& mask, const QTransform& t, const QRect& area, std::vector<Tap>& columns,
             std::vector<Tap>& rows)
{
    if (t.type() > QTransform::TxScale || t.m11() == 0 || t.m22() == 0)
        return false;
    columns.resize(std::size_t(std::max(area.width(), 0)));
    for (int x = 0; x < area.width(); ++x)
        columns[std::size_t(x)] = tapAt((area.x() + x + 0.5 - t.dx()) / t.m11() - 0.5, mask.width());
    rows.resize(std::size_t(std::max(area.height(), 0)));
    for (int y = 0; y < area.height(); ++y)
        rows[std::size_t(y)] = tapAt((area.y() + y + 0.5 - t.dy()) / t.m22() - 0.5, mask.height());
    return true;
}

// The mask's coverage (0 to 255) at one layer pixel.
quint32 coverage(const uchar* top, const uchar* bottom, const Tap& c, const Tap& r)
{
    const int a = top[c.i0] * (256 - c.w1) + top[c.i1] * c.w1;
    const int b = bottom[c.i0] * (256 - c.w1) + bottom[c.i1] * c.w1;
    return quint32((a * (256 - r.w1) + b * r.w1 + 32768) >> 16);
}

// A premultiplied pixel times k / 255, both channel pairs at once, each
// rounded.
quint32 scaled(quint32 v, quint32 k)
{
    quint32 rb = (v & 0x00ff00ffu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    quint32 ag = ((v >> 8) & 0x00ff00ffu) * k + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// The first pixel from x on that holds anything, or width: layers are mostly
// transparent, and runs of transparent pixels are passed over eight at a time.
int nextPainted(const quint32* row, int x, int width)
{
    for (; x + 8 <= width; x += 8) {
        std::uint64_t a, b, c, d;
        std::memcpy(&a, row + x, 8);
        std::memcpy(&b, row + x + 2, 8);
        std::memcpy(&c, row + x + 4, 8);
        std::memcpy(&d, row + x + 6, 8);
        if ((a | b | c | d) != 0)
            break;
    }
    while (x < width && row[x] == 0)
        ++x;
    return x;
}

// Multiplies every pixel of `area` of layer by the grey mask (one byte a
// texel) resampled bilinearly with clamped edges, where mask texels map onto
// layer pixels by t; false when t rotates, shears or is projective. Only
// pixels that hold something are sampled.
bool multiplyResampled(QImage& layer, const QImage& mask, const QTransform& t, const QRect& area)
{
    thread_local std::vector<Tap> columns, rows;
    if (!tapsFor(mask, t, area, columns, rows))
        return false;
    const int width = area.width(), height = area.height();
    const int bytesPerLine = int(layer.bytesPerLine());
    uchar* const bits = layer.bits();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(bits + std::ptrdiff_t(area.y() + y) * bytesPerLine) + area.x();
        const Tap& r = rows[std::size_t(y)];
        const uchar* top = mask.constScanLine(r.i0);
        const uchar* bottom = mask.constScanLine(r.i1);
        for (int x = nextPainted(row, 0, width); x < width; x = nextPainted(row, x + 1, width)) {
            const quint32 k = coverage(top, bottom, columns[std::size_t(x)], r);
            if (k < 255)
                row[x] = scaled(row[x], k);
        }
    }
    return true;
}

// Multiplies n premultiplied pixels by coverages k[i] / 255, as scaled()
// does. The product leaves transparent pixels and full coverage unchanged, so
// every pixel can go through it: eight at a time, passing over runs of
// transparent ones, the rest one by one.
void multiplyRow(quint32* row, const uchar* k, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    auto four = [&](__m128i px, std::uint32_t cover) {
        // Each coverage byte spread over its pixel's four channels.
        __m128i c = _mm_cvtsi32_si128(int(cover));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi8(c, c);
        auto product = [&](__m128i p, __m128i f) {
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(p, f), half);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        return _mm_packus_epi16(product(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(c, zero)),
                                product(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(c, zero)));
    };
    for (; x + 8 <= n; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a, b), zero)) == 0xffff)
            continue;
        std::uint32_t ka, kb;
        std::memcpy(&ka, k + x, 4);
        std::memcpy(&kb, k + x + 4, 4);
        if ((ka & kb) == 0xffffffffu)
            continue;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four(a, ka));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four(b, kb));
    }
#endif
    for (; x < n; ++x) {
        if (row[x] != 0 && k[x] < 255)
            row[x] = scaled(row[x], k[x]);
    }
}

// A mask resampled once to the pixels of the layers it clips: one coverage
// byte a pixel over `area`. A held freeze paints its layers through the same
// mask every frame; resampling it again each time cost more than the rest of
// the multiply.
struct Resampled {
    QImage mask; // the grey mask as given, to know it again
    QRectF rect;
    QSize layerSize;
    QRect area;
    std::vector<uchar> cover; // empty until the mask is met a second time

    bool matches(const QImage& m, const QRectF& r, QSize size) const
    {
        if (rect != r || layerSize != size || mask.size() != m.size() || mask.format() != m.format())
            return false;
        if (mask.cacheKey() == m.cacheKey())
            return true;
        // Masks made afresh for every frame of a freeze (players lifted out)
        // are the same bytes in a new image.
        const auto rowBytes = std::size_t(m.width()) * std::size_t(m.depth() / 8);
        for (int y = 0; y < m.height(); ++y) {
            if (std::memcmp(mask.constScanLine(y), m.constScanLine(y), rowBytes) != 0)
                return false;
        }
        return true;
    }

    void fill(const QTransform& t)
    {
        std::vector<Tap> columns, rows;
        tapsFor(mask, t, area, columns, rows);
        cover.resize(std::size_t(area.width()) * std::size_t(area.height()));
        for (int y = 0; y < area.height(); ++y) {
            const Tap& r = rows[std::size_t(y)];
            const uchar* top = mask.constScanLine(r.i0);
            const uchar* bottom = mask.constScanLine(r.i1);
            uchar* out = cover.data() + std::size_t(y) * std::size_t(area.width());
            for (int x = 0; x < area.width(); ++x)
                out[x] = uchar(std::min(coverage(top, bottom, columns[std::size_t(x)], r), 255u));
        }
    }

    // The same product multiplyResampled gives, over `within` (inside area).
    void multiply(QImage& layer, const QRect& within) const
    {
        const int width = within.width();
        for (int y = within.top(); y <= within.bottom(); ++y) {
            auto* row = reinterpret_cast<quint32*>(layer.scanLine(y)) + within.left();
            const uchar* k = cover.data() + std::size_t(y - area.top()) * std::size_t(area.width())
                + std::size_t(within.left() - area.left());
            multiplyRow(row, k, width);
        }
    }
};

QTransform texelsToLayer(const QImage& alpha, const QRectF& rect, const QTransform& toLayer)
{
    return QTransform(rect.width() / alpha.width(), 0, 0, rect.height() / alpha.height(), rect.x(), rect.y()) * toLayer;
}

// Multiplies layer by the mask stretched over its rectangle under transform
// (mask space → layer pixels). Axis-aligned placements, the usual case, are
// resampled directly; anything else goes through the painter.
void applyMask(QImage& layer, const QImage& alpha, const QRectF& rect, const QTransform& toLayer)
{
    if (multiplyResampled(layer, alpha, texelsToLayer(alpha, rect, toLayer), layer.rect()))
        return;
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setTransform(toLayer);
    p.drawImage(rect, alphaOf(alpha));
}

} // namespace

std::optional<QImage> bitmap(QSizeF size, Pixels pixels)
{
    if (!finite(size.width()) || !finite(size.height()))
        return std::nullopt;
    const double w = std::floor(size.width());
    const double h = std::floor(size.height());
    if (w < 1 || h < 1 || w > maxSide || h > maxSide)
        return std::nullopt;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (pixels == Pixels::rgb)
        format = QImage::Format_RGBX8888;
    else if (pixels == Pixels::grey)
        format = QImage::Format_Grayscale8;
    QImage image(int(w), int(h), format);
    if (image.isNull())
        return std::nullopt;
    if (pixels == Pixels::rgb)
        image.fill(QColor(0, 0, 0));
    else
        image.fill(0);
    return image;
}

void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const QRect& within)
{
    multiplyByMask(image, mask, rect, std::vector<QRect>{within});
}

void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const std::vector<QRect>& within)
{
    if (mask.isNull())
        return;
    // Outside the rectangle the mask is empty: those pixels are cleared.
    const QRect whole = outward(rect) & image.rect();
    std::vector<QRect> inside;
    for (const QRect& w : within) {
        const QRect area = w & image.rect();
        if (area.isEmpty())
            continue;
        const QRect in = whole & area;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            if (in.isEmpty() || y < in.top() || y > in.bottom()) {
                std::fill_n(row + area.left(), area.width(), 0u);
                continue;
            }
            std::fill(row + area.left(), row + in.left(), 0u);
            std::fill(row + in.right() + 1, row + area.right() + 1, 0u);
        }
        if (!in.isEmpty())
            inside.push_back(in);
    }
    if (inside.empty())
        return;
    const QImage grey = greyOf(mask);
    const QTransform t = texelsToLayer(grey, rect, QTransform());
    // A mask met for the first time is resampled where it is used; met again
    // (the next frame of a freeze), it is resampled once over the picture.
    constexpr std::size_t keptMasks = 2; // the grass and the not-players mask
    auto& kept = callerLocal<std::vector<Resampled>, struct KeptMasks>(); // most recently used last
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const Resampled& r) { return r.matches(grey, rect, image.size()); });
    if (found == kept.end()) {
        if (kept.size() == keptMasks)
            kept.erase(kept.begin());
        kept.push_back({grey, rect, image.size(), whole, {}});
        for (const QRect& in : inside)
            multiplyResampled(image, grey, t, in);
        return;
    }
    std::rotate(found, found + 1, kept.end());
    Resampled& r = kept.back();
    if (r.cover.empty())
        r.fill(t);
    for (const QRect& in : inside)
        r.multiply(image, in);
}

std::vector<QRect> disjointCover(std::vector<QRect> rects)
{
    // Two boxes are one when the box around both is at most this much larger
    // than the two: fewer, slightly larger pieces cost less to go over.
    constexpr double mergeSlack = 1.25;
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const QRect& r) { return r.isEmpty(); }), rects.end());
    auto area = [](const QRect& r) { return double(r.width()) * double(r.height()); };
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const QRect both = rects[i] | rects[j];
                if (!rects[i].intersects(rects[j]) && area(both) > mergeSlack * (area(rects[i]) + area(rects[j])))
                    continue;
                rects[i] = both;
                rects[j] = rects.back();
                rects.pop_back();
                merged = true;
                j = i; // compare the grown box with every other again
            }
        }
    }
    return rects;
}

Context::Context(QImage& target)
    : target_(&target)
{
    painter_.begin(target_);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    state_.clipBounds = QRectF(target_->rect());
}

Context::~Context()
{
    if (painter_.isActive())
        painter_.end();
}

void Context::save()
{
    stack_.push_back(state_);
    painter_.save();
}

void Context::restore()
{
    // An unmatched restore does nothing, as it leaves no state to return to.
    if (stack_.empty())
        return;
    state_ = std::move(stack_.back());
    stack_.pop_back();
    painter_.restore();
}

void Context::translate(double dx, double dy) { painter_.translate(dx, dy); }

void Context::scale(double sx, double sy) { painter_.scale(sx, sy); }

void Context::rotate(double radians) { painter_.rotate(radians * 180.0 / M_PI); }

void Context::concat(const QTransform& t) { painter_.setTransform(t, true); }

void Context::resetTransform() { painter_.resetTransform(); }

void Context::setAlpha(double alpha)
{
    state_.alpha = finite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    painter_.setOpacity(state_.alpha);
}

void Context::setCompositionMode(QPainter::CompositionMode mode)
{
    state_.mode = mode;
    painter_.setCompositionMode(mode);
}

void Context::setInterpolation(Interpolation quality)
{
    state_.interpolation = quality;
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, quality > Interpolation::low);
}

void Context::setFillColor(const QColor& colour) { state_.fill = colour; }

void Context::setStrokeColor(const QColor& colour) { state_.stroke = colour; }

void Context::setLineWidth(double width) { state_.lineWidth = finite(width) ? std::max(width, 0.0) : 0.0; }

void Context::setLineCap(Qt::PenCapStyle cap) { state_.cap = cap; }

void Context::setLineJoin(Qt::PenJoinStyle join) { state_.join = join; }

void Context::setMiterLimit(double limit) { state_.miterLimit = finite(limit) ? limit : 10.0; }

void Context::setLineDash(double phase, std::vector<double> lengths)
{
    const bool usable = !lengths.empty()
        && std::all_of(lengths.begin(), lengths.end(), [](double v) { return finite(v) && v > 0; });
    state_.dashes = usable ? std::move(lengths) : std::vector<double>{};
    state_.dashPhase = finite(phase) ? phase : 0.0;
}

void Context::setShadow(QPointF offset, double blur, const QColor& colour)
{
    const bool usable = finite(offset.x()) && finite(offset.y()) && finite(blur) && colour.isValid()
        && colour.alpha() > 0;
    state_.shadowOn = usable;
    state_.shadowOffset = QPointF(offset.x(), shadowYDirection * offset.y());
    state_.shadowBlur = usable ? std::max(blur, 0.0) : 0.0;
    state_.shadowColour = colour;
}

void Context::clearShadow() { state_.shadowOn = false; }

void Context::clip(const QPainterPath& path, Qt::FillRule rule)
{
    QPainterPath p = path;
    if (p.fillRule() != rule)
        p.setFillRule(rule);
    state_.clipBounds &= mapBounds(painter_.transform(), p.controlPointRect()).adjusted(-fringe, -fringe, fringe, fringe);
    painter_.setClipPath(p, Qt::IntersectClip);
}

void Context::clipToRect(const QRectF& rect)
{
    state_.clipBounds &= mapBounds(painter_.transform(), rect).adjusted(-fringe, -fringe, fringe, fringe);
    painter_.setClipRect(rect, Qt::IntersectClip);
}

void Context::clipToMask(const QImage& mask, const QRectF& rect)
{
    clipToRect(rect);
    if (mask.isNull())
        return;
    state_.masks.push_back({greyOf(mask), rect, painter_.transform()});
}

QPen Context::pen() const
{
    QPen pen(state_.stroke);
    pen.setWidthF(state_.lineWidth);
    pen.setCapStyle(state_.cap);
    pen.setJoinStyle(state_.join);
    pen.setMiterLimit(state_.miterLimit);
    return pen;
}

QPainterPath Context::dashed(const QPainterPath& path) const
{
    // QPen counts dashes in line widths and switches to device pixels for thin
    // lines, so dashes are cut here in user units and stroked as open pieces.
    std::vector<double> pattern = state_.dashes;
    if (pattern.size() % 2 == 1)
        pattern.insert(pattern.end(), state_.dashes.begin(), state_.dashes.end());
    double period = 0;
    for (double v : pattern)
        period += v;
    // Where in the pattern the phase starts.
    double into = std::fmod(state_.dashPhase, period);
    if (into < 0)
        into += period;
    std::size_t first = 0;
    while (into >= pattern[first]) {
        into -= pattern[first];
        first = (first + 1) % pattern.size();
    }

    QPainterPath out;
    int pieces = 0;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        std::size_t index = first;
        double left = pattern[index] - into; // of the current dash or gap
        bool on = index % 2 == 0;
        bool open = false;
        for (int i = 1; i < poly.size() && pieces < maxDashPieces; ++i) {
            QPointF a = poly[i - 1];
            const QPointF b = poly[i];
            double segment = std::hypot(b.x() - a.x(), b.y() - a.y());
            while (segment > 0 && pieces < maxDashPieces) {
                const double step = std::min(left, segment);
                const QPointF c = a + (b - a) * (step / segment);
                if (on) {
                    if (!open)
                        out.moveTo(a);
                    out.lineTo(c);
                    open = true;
                }
                segment -= step;
                left -= step;
                a = c;
                if (left <= 0) {
                    index = (index + 1) % pattern.size();
                    left = pattern[index];
                    on = index % 2 == 0;
                    open = false;
                    ++pieces;
                }
            }
        }
    }
    return out;
}

QRectF Context::deviceBoundsOf(const QPainterPath& path, double strokeMargin) const
{
    const QRectF user = path.controlPointRect().adjusted(-strokeMargin, -strokeMargin, strokeMargin, strokeMargin);
    return mapBounds(painter_.transform(), user).adjusted(-fringe, -fringe, fringe, fringe);
}

void Context::perform(QRectF deviceBounds, const std::function<void(QPainter&)>& body)
{
    if (state_.alpha <= 0)
        return;
    if (!layered()) {
        const QRectF touched = deviceBounds & state_.clipBounds;
        if (!touched.isEmpty()) {
            body(painter_);
            touch(touched);
        }
        return;
    }

    const QRectF clipBounds = state_.clipBounds;
    const double diagonal = std::hypot(target_->width(), target_->height());
    const double sigma
        = state_.shadowOn ? std::min(state_.shadowBlur * sigmaPerBlur, maxSigmaPerDiagonal * diagonal) : 0.0;
    const int pad = state_.shadowOn ? int(std::ceil(3 * sigma)) + 1 : 0;
    // An offset carrying the shadow of everything near the clip past the clip
    // shows nothing more when longer; held there, a huge shape's scratch stays
    // within a few clips' size.
    const double offX = clipBounds.width() + 2 * (pad + fringe);
    const double offY = clipBounds.height() + 2 * (pad + fringe);
    const QPointF offset = state_.shadowOn ? QPointF(std::clamp(state_.shadowOffset.x(), -offX, offX),
                                                     std::clamp(state_.shadowOffset.y(), -offY, offY))
                                           : QPointF();

    // The shape matters where it shows through the clip or where its shadow does.
    QRectF reach = clipBounds;
    if (state_.shadowOn)
        reach |= clipBounds.translated(-offset).adjusted(-pad, -pad, pad, pad);
    const QRect shapeRect = outward(deviceBounds & reach);
    if (shapeRect.isEmpty())
        return;

    QRectF compose = QRectF(shapeRect);
    if (state_.shadowOn)
        compose |= QRectF(shapeRect).translated(offset).adjusted(-pad, -pad, pad, pad);
    const QRect composeRect = outward(compose & clipBounds);
    if (composeRect.isEmpty())
        return;

    QImage shape = scratch(0, shapeRect.size());
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, state_.interpolation > Interpolation::low);
        p.setTransform(painter_.transform() * QTransform::fromTranslate(-shapeRect.x(), -shapeRect.y()));
        body(p);
    }

    // Without a shadow the shape is the composed picture; the context alpha is
    // then applied when it goes onto the target.
    QImage composed;
    double finalOpacity = 1;
    if (state_.shadowOn) {
        composed = scratch(2, composeRect.size());
        QPainter p(&composed);
        p.setOpacity(state_.alpha);
        const QImage shadow = cachedShadowOf(shape, sigma, state_.shadowColour, pad);
        p.drawImage(QPointF(shapeRect.topLeft()) - QPointF(pad, pad) + offset - QPointF(composeRect.topLeft()), shadow);
        p.drawImage(shapeRect.topLeft() - composeRect.topLeft(), shape);
    } else {
        finalOpacity = state_.alpha;
        if (composeRect == shapeRect)
            composed.swap(shape);
        else
            composed = shape.copy(QRect(composeRect.topLeft() - shapeRect.topLeft(), composeRect.size()));
    }
    for (const MaskClip& m : state_.masks)
        applyMask(composed, m.alpha, m.rect, m.transform * QTransform::fromTranslate(-composeRect.x(), -composeRect.y()));

    painter_.save();
    painter_.resetTransform();
    painter_.setOpacity(finalOpacity);
    painter_.drawImage(composeRect.topLeft(), composed);
    painter_.restore();
    touch(QRectF(composeRect) & state_.clipBounds);
}

void Context::touch(const QRectF& r)
{
    painted_ |= r;
    const QRect whole = r.toAlignedRect() & target_->rect();
    if (whole.isEmpty())
        return;
    // A drawing's pieces often fall inside the one before (a fill and its edge).
    if (!pieces_.empty() && pieces_.back().contains(whole))
        return;
    pieces_.push_back(whole);
}

void Context::fillPath(const QPainterPath& path, Qt::FillRule rule)
{
    QPainterPath p = path;
    if (p.fillRule() != rule)
        p.setFillRule(rule);
    const QColor colour = state_.fill;
    perform(deviceBoundsOf(p, 0), [&](QPainter& painter) { painter.fillPath(p, colour); });
}

void Context::strokePath(const QPainterPath& input)
{
    const QPainterPath path = state_.dashes.empty() ? input : dashed(input);
    const QPen stroke = pen();
    const double w = std::max(state_.lineWidth, 1.0);
    const double margin = state_.join == Qt::MiterJoin ? w * std::max(state_.miterLimit, 1.0) : w;
    perform(deviceBoundsOf(path, margin), [&](QPainter& painter) { painter.strokePath(path, stroke); });
}

void Context::fillRect(const QRectF& rect)
{
    QPainterPath p;
    p.addRect(rect);
    fillPath(p);
}

void Context::strokeRect(const QRectF& rect)
{
    QPainterPath p;
    p.addRect(rect);
    strokePath(p);
}

void Context::fillEllipse(const QRectF& rect)
{
    QPainterPath p;
    p.addEllipse(rect);
    fillPath(p);
}

void Context::strokeEllipse(const QRectF& rect)
{
    QPainterPath p;
    p.addEllipse(rect);
    strokePath(p);
}

void Context::drawImage(const QImage& image, const QRectF& rect)
{
    drawImage(image, rect, QRectF(image.rect()));
}

void Context::drawImage(const QImage& image, const QRectF& rect, const QRectF& source)
{
    if (image.isNull() || rect.isEmpty() || source.isEmpty())
        return;
    const QRectF bounds = mapBounds(painter_.transform(), rect).adjusted(-fringe, -fringe, fringe, fringe);
    perform(bounds, [&](QPainter& painter) { painter.drawImage(rect, image, source); });
}

namespace {

// Where in user space the current clip can show anything.
QRectF userReach(const QTransform& t, const QRectF& deviceClip)
{
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!invertible)
        return {};
    const QRectF r = mapBounds(inverse, deviceClip);
    if (!finite(r.left()) || !finite(r.top()) || !finite(r.width()) || !finite(r.height()))
        return QRectF(-farAway, -farAway, 2 * farAway, 2 * farAway);
    return r;
}

} // namespace

void Context::drawLinearGradient(const QGradientStops& stops, QPointF start, QPointF end, Extend extend)
{
    const QPointF axis = end - start;
    const double length = std::hypot(axis.x(), axis.y());
    if (!(length > 0) || !finite(length) || stops.isEmpty())
        return;
    const QRectF reach = userReach(painter_.transform(), state_.clipBounds);
    if (reach.isEmpty())
        return;
    const QPointF d = axis / length;
    const QPointF n(-d.y(), d.x());
    double a0 = std::numeric_limits<double>::max(), a1 = -a0, b0 = a0, b1 = -a0;
    for (QPointF c : {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()}) {
        const QPointF v = c - start;
        const double a = v.x() * d.x() + v.y() * d.y();
        const double b = v.x() * n.x() + v.y() * n.y();
        a0 = std::min(a0, a);
        a1 = std::max(a1, a);
        b0 = std::min(b0, b);
        b1 = std::max(b1, b);
    }
    const double lo = (extend & extendBeforeStart) ? a0 : std::max(a0, 0.0);
    const double hi = (extend & extendAfterEnd) ? a1 : std::min(a1, length);
    if (!(lo < hi))
        return;
    QPainterPath band;
    band.moveTo(start + d * lo + n * b0);
    band.lineTo(start + d * hi + n * b0);
    band.lineTo(start + d * hi + n * b1);
    band.lineTo(start + d * lo + n * b1);
    band.closeSubpath();
    QLinearGradient gradient(start, end);
    gradient.setStops(stops);
    perform(deviceBoundsOf(band, 0), [&](QPainter& painter) { painter.fillPath(band, gradient); });
}

void Context::drawRadialGradient(const QGradientStops& stops, QPointF c0, double r0, QPointF c1, double r1,
                                 Extend extend)
{
    if (stops.isEmpty() || !finite(r0) || !finite(r1) || r0 < 0 || r1 < 0 || !(std::max(r0, r1) > 0))
        return;
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    if (extend & extendAfterEnd) {
        const QRectF reach = userReach(painter_.transform(), state_.clipBounds);
        if (reach.isEmpty())
            return;
        region.addRect(reach | QRectF(c1.x() - r1, c1.y() - r1, 2 * r1, 2 * r1));
    } else {
        region.addEllipse(c1, r1, r1);
    }
    if (!(extend & extendBeforeStart) && r0 > 0) {
        QPainterPath inner;
        inner.addEllipse(c0, r0, r0);
        region = region.subtracted(inner);
    }
    QRadialGradient gradient(c1, r1, c0, r0);
    gradient.setStops(stops);
    perform(deviceBoundsOf(region, 0), [&](QPainter& painter) { painter.fillPath(region, gradient); });
}

void Context::paint(const QRectF& userBounds, const std::function<void(QPainter&)>& body)
{
    const QPen stroke = pen();
    const QBrush brush(state_.fill);
    const QRectF bounds = mapBounds(painter_.transform(), userBounds).adjusted(-fringe, -fringe, fringe, fringe);
    perform(bounds, [&](QPainter& painter) {
        painter.save();
        painter.setPen(stroke);
        painter.setBrush(brush);
        body(painter);
        painter.restore();
    });
}

}
