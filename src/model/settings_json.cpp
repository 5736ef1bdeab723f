/*
 * Turns the user's defaults into a JSON object and back. Both directions spell out the same
 * thirteen keys, so a key changed on one side only would lose that setting on the next load.
 */
#include "model/settings_json.h"

#include "model/json_fields.h"
#include "model/user_failure.h"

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
    if (!value.is_object()) throw UserFailure("The stored settings aren't a JSON object.");
    // Starting from the defaults gives a key that can't be read something to fall back to.
    Settings s;
    readInto(value, "pauseLength", s.pauseLength);
    // Negated so that NaN, which fails both comparisons, is replaced too. The ends count as
    // inside: 1 and 15 are kept, while 0.5 or 20 becomes the default 3.
    if (!(s.pauseLength >= Settings::shortestPause && s.pauseLength <= Settings::longestPause)) {
        s.pauseLength = Settings().pauseLength;
    }
    readInto(value, "look", s.look);
    readInto(value, "keepSound", s.keepSound);
    readInto(value, "freezeBackground", s.freezeBackground);
    readInto(value, "freezeIn", s.freezeIn);
    readInto(value, "slowIn", s.slowIn);
    readInto(value, "logo", s.logo);
    readInto(value, "logoCorner", s.logoCorner);
    readInto(value, "colour", s.colour);
    readInto(value, "labelFont", s.labelFont);
    readInto(value, "zoneShape", s.zoneShape);
    readInto(value, "straightArrows", s.straightArrows);
    readInto(value, "playersInFront", s.playersInFront);
    return s;
}

} // namespace ModelJson
