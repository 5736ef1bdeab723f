#include "export/freeze_json.h"

#include "model/failure.h"
#include "model/json_fields.h"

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
        throw Exporter::Failure("A freeze record must be a JSON object.");
    }
    const auto at = number(find(value, "at"));
    const auto hold = number(find(value, "hold"));
    const auto end = number(find(value, "end"));
    if (!at || !hold || !end) {
        throw Exporter::Failure("A freeze record needs the numbers \"at\", \"hold\" and \"end\".");
    }
    return {*at, *hold, *end};
}

} // namespace ExportJson
