#pragma once

// Field readers and writers shared by the model's JSON forms. A reader gives
// nothing when the key is missing or its value has another JSON type, which is
// how every tolerant field falls back to its default.

#include "model/pt.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ModelJson::Fields {

using nlohmann::json;

inline const json* find(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Any JSON number that is finite. A tree built in code can hold infinity or NaN,
// which could not be written back, so they count as unreadable.
std::optional<double> number(const json* value);
// An integral number within the 64-bit range; 2.0 counts, 2.5 does not.
std::optional<std::int64_t> integer(const json* value);
std::optional<bool> boolean(const json* value);
std::optional<std::string> string(const json* value);
// An object with numeric "x" and "y".
std::optional<Pt> point(const json* value);
// An array of points, whole or not at all; packed ones too (see JsonTree).
std::optional<std::vector<Pt>> points(const json* value);

// Assigns the value under `key` to `field` when it is readable as the field's
// type; otherwise the field keeps what it holds (its default).
inline void readInto(const json& object, const char* key, std::string& field)
{
    if (auto v = string(find(object, key))) field = std::move(*v);
}
inline void readInto(const json& object, const char* key, double& field)
{
    if (const auto v = number(find(object, key))) field = *v;
}
inline void readInto(const json& object, const char* key, bool& field)
{
    if (const auto v = boolean(find(object, key))) field = *v;
}

// The reader's own words for a parse error, without its internal code.
std::string describe(const json::exception& error);

// A double as a JSON number; throws UserFailure when it is not finite.
json finite(double value);

} // namespace ModelJson::Fields
