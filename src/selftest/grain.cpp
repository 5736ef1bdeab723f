#include "selftest/grain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Grain {

namespace {

// Drawing a step for every pixel of every frame cost more than painting the
// frame. The steps are drawn once, into a pool far longer than a row and
// small enough to stay in the processor's cache, and each row of a frame
// takes its steps from a place in the pool picked for that frame and row:
// rows of one frame, and a row in two frames, share no pattern a follower
// could lock on to.
constexpr std::size_t poolPixels = std::size_t(1) << 16;
// A row longer than this takes its steps in pieces, each from its own place.
constexpr int piecePixels = 4096;
constexpr int steps = 16; // from -8 to 7
// Each byte of the pool holds its step plus `rest`, the byte that changes
// nothing: the alpha's, and what lets one unsigned byte hold both signs.
constexpr std::uint8_t rest = steps / 2;

std::uint32_t xorshift(std::uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Spreads every bit of its input over the whole result: neighbouring frames,
// rows and pieces get unrelated places in the pool.
std::uint32_t mixed(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int alphaByte = 3;
#else
constexpr int alphaByte = 0;
#endif

// Four bytes a pixel, in the picture's own order.
const std::vector<std::uint8_t>& pool()
{
    static const std::vector<std::uint8_t> made = [] {
        std::vector<std::uint8_t> p(4 * poolPixels, rest);
        std::uint32_t s = 0x9e3779b9u;
        for (std::size_t i = 0; i < poolPixels; ++i) {
            s = xorshift(s);
            for (int c = 0; c < 4; ++c) {
                if (c != alphaByte) {
                    p[4 * i + std::size_t(c)] = std::uint8_t(s % steps);
                }
            }
        }
        return p;
    }();
    return made;
}

// Adds each step, holding the result to 0..255: first what lifts, then what
// sinks, each stopping at its end; one of the two is 0 for every byte.
void addSteps(std::uint8_t* px, const std::uint8_t* grain, std::size_t bytes)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i middle = _mm_set1_epi8(char(rest));
    for (; i + 16 <= bytes; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain + i));
        const __m128i lift = _mm_subs_epu8(g, middle);
        const __m128i sink = _mm_subs_epu8(middle, g);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_subs_epu8(_mm_adds_epu8(p, lift), sink));
    }
#endif
    for (; i < bytes; ++i) {
        px[i] = std::uint8_t(std::clamp(int(px[i]) + int(grain[i]) - rest, 0, 255));
    }
}

} // namespace

void addToRow(std::uint8_t* row, int width, int k, int y)
{
    const std::vector<std::uint8_t>& grain = pool();
    for (int x = 0; x < width; x += piecePixels) {
        const std::uint32_t place = mixed(mixed(mixed(std::uint32_t(k)) ^ std::uint32_t(y)) ^ std::uint32_t(x));
        const std::size_t from = 4 * (place % (poolPixels - piecePixels));
        const std::size_t bytes = 4 * std::size_t(std::min(piecePixels, width - x));
        addSteps(row + 4 * std::size_t(x), grain.data() + from, bytes);
    }
}

void add(QImage& picture, int k)
{
    for (int y = 0; y < picture.height(); ++y) {
        addToRow(picture.scanLine(y), picture.width(), k, y);
    }
}

} // namespace Grain
