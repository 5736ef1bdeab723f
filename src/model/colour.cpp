#include "model/colour.h"

#include <cstdint>
#include <optional>

namespace {

// Length in bytes of the UTF-8 character that starts the text.
std::size_t firstCharacterLength(std::string_view text)
{
    if (text.empty()) return 0;
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// An unsigned 32-bit number in base 16 with an optional sign; a minus sign only
// before a value of zero.
std::optional<std::uint32_t> readHex32(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFULL) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

Rgba Colour::hex(std::string_view text, double alpha)
{
    text.remove_prefix(firstCharacterLength(text));
    const std::uint32_t value = text.empty() ? fallback : readHex32(text).value_or(fallback);
    return Rgba{
        static_cast<double>((value >> 16) & 0xFF) / 255.0,
        static_cast<double>((value >> 8) & 0xFF) / 255.0,
        static_cast<double>(value & 0xFF) / 255.0,
        alpha,
    };
}
