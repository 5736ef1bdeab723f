#include "model/label_text.h"

#include <cstdint>
#include <utility>

namespace LabelText {

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;

// The code point that starts at `at` and its length in bytes; a byte that
// starts none counts as one code point of its own.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(at);
    const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (at + length > text.size()) return {first, 1};
    char32_t value = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {first, 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    return {value, length};
}

// Marks and selectors that never stand alone: they build on what precedes them.
bool extends(char32_t c)
{
    const auto in = [c](char32_t from, char32_t to) { return c >= from && c <= to; };
    // The combining blocks, the joiners, the variation selectors, the skin
    // tones and the tags of emoji flags.
    return in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF) || in(0x1DC0, 0x1DFF) || c == 0x200C || c == zeroWidthJoiner
        || in(0x20D0, 0x20FF) || in(0xFE00, 0xFE0F) || in(0xFE20, 0xFE2F) || in(0x1F3FB, 0x1F3FF)
        || in(0xE0020, 0xE007F) || in(0xE0100, 0xE01EF);
}

bool regionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Walks the text's characters, calling `each` with the byte where each one
// starts and the code points before it, until `each` says stop.
template <typename Each> void walk(std::string_view text, Each each)
{
    std::size_t codePoints = 0;
    char32_t previous = 0;
    bool pairOpen = false; // a flag's first regional indicator, waiting for its second
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = codePointAt(text, at);
        const bool joined = previous == zeroWidthJoiner;
        const bool flag = regionalIndicator(c) && pairOpen;
        const bool starts = codePoints == 0 || (!extends(c) && !joined && !flag);
        if (!each(at, codePoints, starts)) return;
        pairOpen = regionalIndicator(c) && !flag;
        previous = c;
        at += length;
        ++codePoints;
    }
}

} // namespace

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    walk(text, [&](std::size_t, std::size_t, bool starts) {
        count += starts ? 1 : 0;
        return true;
    });
    return count;
}

std::string kept(std::string_view text)
{
    std::size_t end = text.size();
    std::size_t count = 0;
    walk(text, [&](std::size_t at, std::size_t codePoints, bool starts) {
        count += starts ? 1 : 0;
        if (count <= mostCharacters && codePoints < mostCodePoints) return true;
        end = at;
        return false;
    });
    return std::string(text.substr(0, end));
}

} // namespace LabelText
