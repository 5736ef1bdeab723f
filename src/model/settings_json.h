#pragma once

#include "model/settings.h"

#include <nlohmann/json.hpp>

namespace ModelJson {

nlohmann::json write(const Settings& settings);
// Every key falls back to its own default; only a value that is not an object fails.
Settings readSettings(const nlohmann::json& value);

} // namespace ModelJson
