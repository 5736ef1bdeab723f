#pragma once

#include <array>
#include <string_view>

// A colour in sRGB, components 0 to 1, alpha not premultiplied.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Rgba&) const = default;
};

namespace Colour {

// Shown for every colour string that cannot be read: the first ink.
inline constexpr unsigned fallback = 0xFFE14D;

// Turns a stored colour string ("#" and six hexadecimal digits) into a colour with
// the given alpha. The first character is dropped unread; an empty or unreadable
// rest gives the first ink. The alpha replaces the colour's alpha.
Rgba hex(std::string_view text, double alpha = 1.0);

} // namespace Colour

namespace Style {

// The drawing colours offered to the user, in toolbar order; the first is the
// default drawing colour.
inline constexpr std::array<std::string_view, 6> inks{"#ffe14d", "#ffffff", "#ff4d4d", "#3fa9ff", "#c8f03a", "#111418"};

} // namespace Style
