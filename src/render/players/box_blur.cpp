/*
 * Averages each inner pixel with its eight neighbours, reading only the input so that no blurred
 * value feeds the next.
 */
#include "render/players/box_blur.h"

#include <cstddef>

namespace Renderer {

std::vector<unsigned char> boxBlur(const std::vector<unsigned char>& in, int w, int h)
{
    if (w < 3 || h < 3) return in;
    std::vector<unsigned char> out = in;
    // Vertical three-row sums first, then three of those across.
    std::vector<int> col(static_cast<size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        const unsigned char* a = in.data() + static_cast<size_t>(y - 1) * w;
        const unsigned char* b = a + w;
        const unsigned char* c = b + w;
        for (int x = 0; x < w; ++x) col[x] = a[x] + b[x] + c[x];
        unsigned char* o = out.data() + static_cast<size_t>(y) * w;
        // The sum is at most 9 * 255 = 2295, so the result fits a byte; a lone 255 among zeros
        // gives 28.
        for (int x = 1; x < w - 1; ++x) o[x] = static_cast<unsigned char>((col[x - 1] + col[x] + col[x + 1]) / 9);
    }
    return out;
}

} // namespace Renderer
