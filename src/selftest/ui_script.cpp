/*
 * Splits a script text into commands and turns command values into numbers, without touching the
 * editor or a window. parseUIScript leaves each value as text; scriptInteger and scriptNumber take
 * one such text and return nothing rather than a partly read number.
 */
#include "selftest/ui_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <locale.h>

namespace DevTools {

std::vector<UICommand> parseUIScript(std::string_view script)
{
    std::vector<UICommand> commands;
    std::size_t start = 0;
    // The "<=" lets an empty script or one ending in ";" take a last pass over an empty part,
    // which is dropped. After the last part start is size + 1, which ends the loop.
    while (start <= script.size()) {
        const std::size_t end = std::min(script.find(';', start), script.size());
        const std::string_view part = script.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;
        }
        // Empty pieces are dropped: leading "=" signs go, and the cut falls
        // at the first "=" after the name.
        const std::string_view rest = part.substr(std::min(part.find_first_not_of('='), part.size()));
        if (rest.empty()) {
            continue;
        }
        const std::size_t cut = rest.find('=');
        const std::string_view name = rest.substr(0, cut);
        const std::string_view value = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        UICommand command{std::string(name), std::nullopt};
        // "seek=" therefore gives the same command as "seek": no value, not an empty one.
        if (!value.empty()) {
            command.value = std::string(value);
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

std::optional<std::int64_t> scriptInteger(std::string_view text)
{
    std::size_t digits = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        digits = 1;
    }
    // Catches both the empty text and a sign alone, so front() below has a character to read.
    if (digits == text.size()) {
        return std::nullopt;
    }
    // This also refuses "+-5", which would read as -5 once the "+" is skipped.
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    // from_chars takes no "+".
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // A number beyond 64 bits, such as 9223372036854775808, ends here.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> scriptNumber(std::string_view text)
{
    // strtod skips leading blanks by itself, and would leave end at the start for an empty text,
    // which would then pass as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    // strtod_l with the C locale: a user's locale with a decimal comma must
    // not change how a script reads.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, c);
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace DevTools
