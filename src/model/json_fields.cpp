/*
 * Turns single JSON values into C++ ones, or into nothing when they don't fit. Readers take a
 * pointer that may be null, so the result of a key lookup can be passed in unchecked and a missing
 * key ends like a wrong type. Numbers are range-checked before any narrowing, and in the writing
 * direction a number that isn't finite throws.
 */
#include "model/json_fields.h"

#include "model/json_tree.h"
#include "model/user_failure.h"

#include <cmath>
#include <limits>

namespace ModelJson::Fields {

std::optional<double> number(const json* value)
{
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double v = value->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> integer(const json* value)
{
    if (value == nullptr) return std::nullopt;
    // The library's integer test is true for unsigned values too, so these are set apart for the
    // range check below: 2^63 would otherwise turn negative.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const std::uint64_t u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // -2^63 is exact in a double; 2^63 is the first value past the range.
        constexpr double low = -9223372036854775808.0;
        constexpr double high = 9223372036854775808.0;
        // Has to come before the cast, which is undefined for a double outside the 64-bit range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < low || d >= high) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<bool> boolean(const json* value)
{
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> string(const json* value)
{
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<Pt> point(const json* value)
{
    if (value == nullptr || !value->is_object()) return std::nullopt;
    // Keys other than these two are ignored.
    const auto x = number(find(*value, "x"));
    const auto y = number(find(*value, "y"));
    if (!x || !y) return std::nullopt;
    return Pt{*x, *y};
}

std::optional<std::vector<Pt>> points(const json* value)
{
    if (value == nullptr) return std::nullopt;
    return JsonTree::points(*value);
}

std::string describe(const json::exception& error)
{
    std::string_view text = error.what();
    // Cuts only through the first "] ", so "[a.1] b] c" gives "b] c".
    if (text.starts_with('[')) {
        if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

json finite(double value)
{
    // The library would write such a number as null, which number() then reads as missing.
    if (!std::isfinite(value)) {
        throw UserFailure("The document holds a number that isn't finite, so it can't be written.");
    }
    return value;
}

} // namespace ModelJson::Fields
