#pragma once

#include <QColor>

#include <string>
#include <string_view>

// Colours as the document stores them: "#" and six lower-case hexadecimal digits.
namespace ColourText {

// The colour in sRGB, each component times 255 rounded halves away from zero.
std::string hex(const QColor& colour);
// The stored text as an opaque colour (the first ink when it cannot be read).
QColor colour(std::string_view text);

} // namespace ColourText
