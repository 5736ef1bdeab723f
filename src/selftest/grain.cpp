#include "selftest/grain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Grain {

namespace {

// Each step takes four bits of a 64-bit draw, so one draw serves sixteen
// pixels: drawing for every pixel on its own cost more than painting the
// frame. Every row draws from its own sequence, picked by frame and row, so
// no stretch of grain comes back elsewhere in the frame or in another one, as
// it would if the steps were taken from a stock drawn once.
constexpr int pixelsADraw = 16;
constexpr int steps = 16; // from -8 to 7
// A step is kept with `rest` added, the value that changes nothing (the
// alpha's), so that one unsigned byte holds both signs.
constexpr std::uint8_t rest = steps / 2;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int alphaByte = 3;
#else
constexpr int alphaByte = 0;
#endif

// splitmix64: every draw of a sequence, and the first draws of sequences
// started at neighbouring states, unrelated.
std::uint64_t draw(std::uint64_t& state)
{
    state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Pixel i of the draw's sixteen takes bits 4i to 4i + 3.
void addSteps(std::uint8_t* px, std::uint64_t bits, int pixels)
{
    for (int i = 0; i < pixels; ++i, px += 4) {
        const int step = int((bits >> (4 * i)) & 15u) - rest;
        for (int c = 0; c < 4; ++c) {
            if (c != alphaByte) {
                px[c] = std::uint8_t(std::clamp(int(px[c]) + step, 0, 255));
            }
        }
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The same for all sixteen pixels, four at a time: each step spread over its
// pixel's colour bytes, `rest` in its alpha byte; then added as what lifts
// and what sinks, each stopping at its end, one of the two 0 for every byte.
void addSixteenSteps(std::uint8_t* px, std::uint64_t bits)
{
    const __m128i nibble = _mm_set1_epi8(0x0f);
    const __m128i b = _mm_cvtsi64_si128(std::int64_t(bits));
    const __m128i low = _mm_and_si128(b, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
    const __m128i each = _mm_unpacklo_epi8(low, high); // step i in byte i
    const __m128i pairs[2] = {_mm_unpacklo_epi8(each, each), _mm_unpackhi_epi8(each, each)};
    const __m128i colours = _mm_set1_epi32(std::int32_t(~(0xffu << (8 * alphaByte))));
    const __m128i alphas = _mm_set1_epi32(std::int32_t(std::uint32_t(rest) << (8 * alphaByte)));
    const __m128i middle = _mm_set1_epi8(char(rest));
    for (int q = 0; q < 4; ++q) {
        const __m128i pair = pairs[q / 2];
        __m128i g = q % 2 == 0 ? _mm_unpacklo_epi16(pair, pair) : _mm_unpackhi_epi16(pair, pair);
        g = _mm_or_si128(_mm_and_si128(g, colours), alphas);
        __m128i* at = reinterpret_cast<__m128i*>(px + std::ptrdiff_t{16} * q);
        const __m128i p = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_adds_epu8(p, _mm_subs_epu8(g, middle)), _mm_subs_epu8(middle, g)));
    }
}
#else
void addSixteenSteps(std::uint8_t* px, std::uint64_t bits) { addSteps(px, bits, pixelsADraw); }
#endif

} // namespace

void addToRow(std::uint8_t* row, int width, int k, int y)
{
    // Distinct for every frame and row: the multiplier is odd.
    std::uint64_t state = ((std::uint64_t(std::uint32_t(k)) << 32) | std::uint32_t(y)) * 0xd1b54a32d192ed03u;
    int x = 0;
    for (; x + pixelsADraw <= width; x += pixelsADraw) {
        addSixteenSteps(row + 4 * std::size_t(x), draw(state));
    }
    if (x < width) {
        addSteps(row + 4 * std::size_t(x), draw(state), width - x);
    }
}

void add(QImage& picture, int k)
{
    for (int y = 0; y < picture.height(); ++y) {
        addToRow(picture.scanLine(y), picture.width(), k, y);
    }
}

} // namespace Grain
