#include "model/settings_json.h"

#include "model/failure.h"
#include "model/json_fields.h"

namespace ModelJson {

using nlohmann::json;
using namespace Fields;

json write(const Settings& s)
{
    return json{
        {"pauseLength", finite(s.pauseLength)},
        {"look", s.look},
        {"keepSound", s.keepSound},
        {"freezeBackground", s.freezeBackground},
        {"freezeIn", s.freezeIn},
        {"slowIn", s.slowIn},
        {"logo", s.logo},
        {"logoCorner", s.logoCorner},
        {"colour", s.colour},
        {"labelFont", s.labelFont},
        {"zoneShape", s.zoneShape},
        {"straightArrows", s.straightArrows},
        {"playersInFront", s.playersInFront},
    };
}

Settings readSettings(const json& value)
{
    if (!value.is_object()) throw Exporter::Failure("The stored settings aren't a JSON object.");
    Settings s;
    const auto readString = [&](const char* key, std::string& field) {
        if (auto v = string(find(value, key))) field = std::move(*v);
    };
    const auto readBool = [&](const char* key, bool& field) {
        if (const auto v = boolean(find(value, key))) field = *v;
    };
    if (const auto v = number(find(value, "pauseLength"))) s.pauseLength = *v;
    readString("look", s.look);
    readBool("keepSound", s.keepSound);
    readString("freezeBackground", s.freezeBackground);
    readString("freezeIn", s.freezeIn);
    readBool("slowIn", s.slowIn);
    readString("logo", s.logo);
    readString("logoCorner", s.logoCorner);
    readString("colour", s.colour);
    readString("labelFont", s.labelFont);
    readString("zoneShape", s.zoneShape);
    readBool("straightArrows", s.straightArrows);
    readBool("playersInFront", s.playersInFront);
    return s;
}

} // namespace ModelJson
