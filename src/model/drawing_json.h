#pragma once

#include "model/drawing.h"
#include "model/pt.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// JSON forms of the document's records. Readers are tolerant: a key that is
// missing or of the wrong type takes its default, and a list is taken whole or
// not at all; only the few required keys make a read fail, with an
// UserFailure. Writers write every key and refuse numbers that are not
// finite with an UserFailure.
namespace ModelJson {

nlohmann::json write(const Pt& p);
// An object with numeric "x" and "y".
Pt readPt(const nlohmann::json& value);

nlohmann::json write(const Drawing& drawing);
// Needs "kind" (a stored kind name) and "points"; understands the legacy
// "track". Refuses more than Drawing::maximumPoints points in a list; cuts a
// text or badge longer than any the panel writes (LabelText::kept).
Drawing readDrawing(const nlohmann::json& value);

// The largest clipboard text read as a drawing: a drawing followed for 15 s
// with a board inset is a few megabytes.
constexpr std::size_t maxDrawingBytes = 16 << 20;

// A drawing as compact JSON text, as put on the clipboard.
std::string encodeDrawing(const Drawing& drawing);
// Reads clipboard text back; throws UserFailure for text that isn't a drawing.
Drawing decodeDrawing(std::string_view text);

} // namespace ModelJson
