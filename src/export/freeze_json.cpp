/*
 * Turns a freeze record into a JSON object of three times and back, refusing a time that is not
 * finite on the way out and a missing one on the way in.
 */
#include "export/freeze_json.h"

#include "model/json_fields.h"
#include "model/user_failure.h"

namespace ExportJson {

using nlohmann::json;

json write(const Exporter::Freeze& freeze)
{
    using ModelJson::Fields::finite;
    json out = json::object();
    out["at"] = finite(freeze.at);
    out["hold"] = finite(freeze.hold);
    out["end"] = finite(freeze.end);
    return out;
}

Exporter::Freeze readFreeze(const json& value)
{
    using ModelJson::Fields::find;
    using ModelJson::Fields::number;
    if (!value.is_object()) {
        throw UserFailure("A freeze record must be a JSON object.");
    }
    const auto at = number(find(value, "at"));
    const auto hold = number(find(value, "hold"));
    const auto end = number(find(value, "end"));
    // This tests whether a number was found, not its value, so a freeze at 0 passes.
    if (!at || !hold || !end) {
        throw UserFailure("A freeze record needs the numbers \"at\", \"hold\" and \"end\".");
    }
    return {*at, *hold, *end};
}

} // namespace ExportJson
