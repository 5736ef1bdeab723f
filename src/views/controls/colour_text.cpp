/*
 * Writes a colour as "#rrggbb", dropping its alpha, and reads such text back with alpha 1.
 */
#include "views/controls/colour_text.h"

#include "model/colour.h"

#include <cmath>
#include <cstdio>

namespace ColourText {

std::string hex(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    auto byte = [](float c) { return static_cast<int>(std::round(static_cast<double>(c) * 255.0)); };
    // Holds "#", six digits and the terminating zero; a component of 0.5 becomes 128, written 80.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(rgb.redF()), byte(rgb.greenF()), byte(rgb.blueF()));
    return text;
}

QColor colour(std::string_view text)
{
    const Rgba c = Colour::hex(text, 1.0);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), 1.0f);
}

} // namespace ColourText
