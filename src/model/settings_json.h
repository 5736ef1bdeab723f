#pragma once

#include "model/settings.h"

#include <nlohmann/json.hpp>

namespace ModelJson {

nlohmann::json write(const Settings& settings);
// Every key that is missing or holds what can't be read falls back to its
// own default, a pause length outside the range the settings window offers
// too; only a value that is not an object fails.
Settings readSettings(const nlohmann::json& value);

} // namespace ModelJson
