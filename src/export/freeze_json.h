#pragma once

#include "export/freeze.h"

#include <nlohmann/json.hpp>

namespace ExportJson {

// {"at", "hold", "end"} as numbers; throws UserFailure for a time that
// is not finite.
nlohmann::json write(const Exporter::Freeze& freeze);
// Needs all three keys as numbers, with no defaults; other keys are ignored.
// Throws UserFailure otherwise.
Exporter::Freeze readFreeze(const nlohmann::json& value);

} // namespace ExportJson
