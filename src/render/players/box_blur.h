#pragma once
// The 3x3 box blur the picture analyses soften their masks with.

#include <vector>

namespace Renderer {

// One 3x3 box blur with the sum truncated by 9, from the unchanged input;
// border rows and columns keep their values. Smaller than 3x3 comes back as it is.
std::vector<unsigned char> boxBlur(const std::vector<unsigned char>& in, int w, int h);

} // namespace Renderer
