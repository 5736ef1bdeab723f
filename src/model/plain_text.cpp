#include "model/plain_text.h"

namespace PlainText {

namespace {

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
        if (byteAt(text, i) == 0xE2 && (byteAt(text, i + 1) == 0x80 || byteAt(text, i + 1) == 0x81)) {
            const unsigned last = byteAt(text, i + 2);
            const bool marks = byteAt(text, i + 1) == 0x80
                ? last == 0x8E || last == 0x8F || (last >= 0xAA && last <= 0xAE)
                : last >= 0xA6 && last <= 0xA9;
            const bool separator = byteAt(text, i + 1) == 0x80 && (last == 0xA8 || last == 0xA9);
            if (marks || separator) {
                if (separator) kept += ' ';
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
        if (c1) ++i;
        line += c < 0x20 || c == 0x7F || c1 ? ' ' : text[i];
    }
    return line;
}

std::string shownName(const std::filesystem::path& file) { return oneLine(withoutHiddenControls(file.native())); }

std::string cut(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes) return std::string(text);
    std::size_t end = bytes;
    // Back over the continuation bytes of the character the cut would split.
    while (end > 0 && (byteAt(text, end) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

} // namespace PlainText
