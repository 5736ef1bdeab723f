/*
 * Cleans, cuts and checks text as UTF-8 bytes, returning new strings and leaving the input as it
 * is. withoutHiddenControls, oneLine and cut only match byte patterns and don't ask whether the
 * text is valid. isUtf8 and validUtf8 walk it with characterLength, which makes the full check.
 */
#include "model/plain_text.h"

#include <cstdint>

namespace PlainText {

namespace {

// Past the end this gives 0, which is no lead or continuation byte, so callers can look ahead
// without checking the length first.
unsigned byteAt(std::string_view text, std::size_t i)
{
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
}

} // namespace

std::string withoutHiddenControls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (byteAt(text, i) == 0xD8 && byteAt(text, i + 1) == 0x9C) {
            ++i;
            continue;
        }
        // E2 80 and E2 81 begin U+2000 to U+207F. After 80, 8E is U+200E and AA to AE are U+202A
        // to U+202E; after 81, A6 to A9 are U+2066 to U+2069.
        if (byteAt(text, i) == 0xE2 && (byteAt(text, i + 1) == 0x80 || byteAt(text, i + 1) == 0x81)) {
            const unsigned last = byteAt(text, i + 2);
            const bool marks = byteAt(text, i + 1) == 0x80
                ? last == 0x8E || last == 0x8F || (last >= 0xAA && last <= 0xAE)
                : last >= 0xA6 && last <= 0xA9;
            const bool separator = byteAt(text, i + 1) == 0x80 && (last == 0xA8 || last == 0xA9);
            if (marks || separator) {
                if (separator) kept += ' ';
                // Together with the loop's own step this passes all three bytes.
                i += 2;
                continue;
            }
        }
        kept += text[i];
    }
    return kept;
}

std::string oneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned c = byteAt(text, i);
        // The C1 controls are two bytes in UTF-8.
        const bool c1 = c == 0xC2 && byteAt(text, i + 1) >= 0x80 && byteAt(text, i + 1) <= 0x9F;
        // Skips the second byte, so the pair becomes one space.
        if (c1) ++i;
        line += c < 0x20 || c == 0x7F || c1 ? ' ' : text[i];
    }
    return line;
}

std::string shownName(const std::filesystem::path& file) { return oneLine(withoutHiddenControls(file.native())); }

std::string cut(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) return std::string(text);
    // The first byte to be dropped. If it continues a character, that character goes entirely: "é"
    // is C3 A9, so a cut to one byte leaves nothing.
    std::size_t end = bytes;
    // Back over the continuation bytes of the character the cut would split.
    while (end > 0 && (byteAt(text, end) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::size_t characterLength(std::string_view text)
{
    if (text.empty()) return 0;
    const unsigned c = byteAt(text, 0);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byteAt(text, i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byteAt(text, i) & 0x3F);
    }
    // An overlong form spends more bytes than its value needs: C0 AF decodes to 0x2F, which fits
    // in one.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    return n;
}

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t n = characterLength(text);
        if (n == 0) return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string validUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const std::size_t n = characterLength(text);
        if (n == 0) {
            valid += "\xEF\xBF\xBD";
            // Only one byte goes, so what follows gets its own chance: E2 41 becomes U+FFFD and
            // "A".
            text.remove_prefix(1);
        } else {
            valid += text.substr(0, n);
            text.remove_prefix(n);
        }
    }
    return valid;
}

} // namespace PlainText
