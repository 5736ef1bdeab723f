#include "platform/graphics/context.h"
#include "platform/graphics/layers.h"
#include "platform/graphics/paint_thread.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace layers {

namespace {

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
    if (t.type() > QTransform::TxScale || t.m11() == 0 || t.m22() == 0) return false;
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
        if ((a | b | c | d) != 0) break;
    }
    while (x < width && row[x] == 0) ++x;
    return x;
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
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a, b), zero)) == 0xffff) continue;
        std::uint32_t ka, kb;
        std::memcpy(&ka, k + x, 4);
        std::memcpy(&kb, k + x + 4, 4);
        if ((ka & kb) == 0xffffffffu) continue;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four(a, ka));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four(b, kb));
    }
#endif
    for (; x < n; ++x) {
        if (row[x] != 0 && k[x] < 255) row[x] = scaled(row[x], k[x]);
    }
}

} // namespace

bool multiplyResampled(QImage& layer, const QImage& mask, const QTransform& t, const QRect& area)
{
    thread_local std::vector<Tap> columns, rows;
    if (!tapsFor(mask, t, area, columns, rows)) return false;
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
            if (k < 255) row[x] = scaled(row[x], k);
        }
    }
    return true;
}

bool Resampled::matches(const QImage& m, const QRectF& r, QSize size) const
{
    if (rect != r || layerSize != size || mask.size() != m.size() || mask.format() != m.format()) return false;
    if (mask.cacheKey() == m.cacheKey()) return true;
    // Masks made afresh for every frame of a freeze (players lifted out)
    // are the same bytes in a new image.
    const auto rowBytes = std::size_t(m.width()) * std::size_t(m.depth() / 8);
    for (int y = 0; y < m.height(); ++y) {
        if (std::memcmp(mask.constScanLine(y), m.constScanLine(y), rowBytes) != 0) return false;
    }
    return true;
}

void Resampled::fill(const QTransform& t)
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

void Resampled::multiply(QImage& layer, const QRect& within) const
{
    const int width = within.width();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        auto* row = reinterpret_cast<quint32*>(layer.scanLine(y)) + within.left();
        const uchar* k = cover.data() + std::size_t(y - area.top()) * std::size_t(area.width())
            + std::size_t(within.left() - area.left());
        multiplyRow(row, k, width);
    }
}

QTransform texelsToLayer(const QImage& alpha, const QRectF& rect, const QTransform& toLayer)
{
    return QTransform(rect.width() / alpha.width(), 0, 0, rect.height() / alpha.height(), rect.x(), rect.y()) * toLayer;
}

// Multiplies layer by the mask stretched over its rectangle under transform
// (mask space → layer pixels). Axis-aligned placements, the usual case, are
// resampled directly; anything else goes through the painter.
void applyMask(QImage& layer, const QImage& alpha, const QRectF& rect, const QTransform& toLayer)
{
    if (multiplyResampled(layer, alpha, texelsToLayer(alpha, rect, toLayer), layer.rect())) return;
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setTransform(toLayer);
    p.drawImage(rect, alphaOf(alpha));
}

} // namespace layers

using layers::greyOf;
using layers::multiplyResampled;
using layers::outward;
using layers::Resampled;
using layers::texelsToLayer;

void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const QRect& within)
{
    multiplyByMask(image, mask, rect, std::vector<QRect>{within});
}

void multiplyByMask(QImage& image, const QImage& mask, const QRectF& rect, const std::vector<QRect>& within)
{
    if (mask.isNull()) return;
    // Outside the rectangle the mask is empty: those pixels are cleared.
    const QRect whole = outward(rect) & image.rect();
    std::vector<QRect> inside;
    for (const QRect& w : within) {
        const QRect area = w & image.rect();
        if (area.isEmpty()) continue;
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
        if (!in.isEmpty()) inside.push_back(in);
    }
    if (inside.empty()) return;
    const QImage grey = greyOf(mask);
    const QTransform t = texelsToLayer(grey, rect, QTransform());
    // A mask met for the first time is resampled where it is used; met again
    // (the next frame of a freeze), it is resampled once over the picture.
    constexpr std::size_t keptMasks = 2; // the grass and the not-players mask
    auto& kept = callerLocal<std::vector<Resampled>, struct KeptMasks>();
    bool firstMet = false;
    Resampled& r = recentlyUsed(
        kept, keptMasks, [&](const Resampled& k) { return k.matches(grey, rect, image.size()); },
        [&] {
            firstMet = true;
            return Resampled{grey, rect, image.size(), whole, {}};
        });
    if (firstMet) {
        for (const QRect& in : inside) multiplyResampled(image, grey, t, in);
        return;
    }
    if (r.cover.empty()) r.fill(t);
    for (const QRect& in : inside) r.multiply(image, in);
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

} // namespace gfx
