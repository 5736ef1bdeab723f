#pragma once

#include "model/pt.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

// A JSON text read into a tree without letting the text ask for more than it
// brings: nesting and the number of values are bounded while reading, before
// any of it is kept. A document's bulk is its followed positions and camera
// rows; a general tree spends about 100 bytes on each of their numbers, so
// with `Packing::geometry` an array of points ({"x": n, "y": n}, nothing
// else) or of nine-number rows is kept as one block of doubles instead. Only
// readers that know the blocks (`points`, `rows`) may be handed such a tree,
// and it must never be written back as JSON.
namespace JsonTree {

enum class Packing { none, geometry };

// Subtypes of the packed blocks.
inline constexpr std::uint64_t pointsBlock = 1;
inline constexpr std::uint64_t rowsBlock = 2;

struct Limits {
    int depth = 64;
    // Values kept in the tree; numbers packed into blocks do not count.
    std::size_t values = 1'000'000;
};

// Why a text was not read: a few words for inside parentheses.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws Refused when the text isn't JSON or passes a limit.
nlohmann::json parse(std::string_view text, Packing packing, const Limits& limits = {});

// The points of an array of point objects or of a packed block; nothing for
// anything else or when a point isn't one.
std::optional<std::vector<Pt>> points(const nlohmann::json& value);

// The rows of an array of nine-number arrays or of a packed block; nothing
// for anything else or when a row isn't one.
std::optional<std::vector<std::array<double, 9>>> rows(const nlohmann::json& value);

// How many entries `value` lists: an array's elements, a block's points or
// rows; 0 for anything else.
std::size_t count(const nlohmann::json& value);

} // namespace JsonTree
