#include "model/drawing_json.h"

#include "model/failure.h"
#include "model/json_fields.h"

namespace ModelJson {

using nlohmann::json;
using namespace Fields;

json write(const Pt& p)
{
    return json{{"x", finite(p.x)}, {"y", finite(p.y)}};
}

Pt readPt(const json& value)
{
    const auto p = point(&value);
    if (!p) throw Exporter::Failure("A point needs the numbers \"x\" and \"y\".");
    return *p;
}

namespace {

json writePoints(const std::vector<Pt>& points)
{
    json out = json::array();
    for (const Pt& p : points) out.push_back(write(p));
    return out;
}

// An array of point arrays, whole or not at all.
std::optional<std::vector<std::vector<Pt>>> readTracks(const json* value)
{
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<std::vector<Pt>> out;
    out.reserve(value->size());
    for (const json& element : *value) {
        auto track = points(&element);
        if (!track) return std::nullopt;
        out.push_back(std::move(*track));
    }
    return out;
}

} // namespace

json write(const Drawing& d)
{
    json tracks = json::array();
    for (const auto& track : d.tracks) tracks.push_back(writePoints(track));
    return json{
        {"id", d.id.string()},
        {"kind", d.kind.rawValue()},
        {"color", d.color},
        {"points", writePoints(d.points)},
        {"text", d.text},
        {"size", finite(d.size)},
        {"behind", d.behind},
        {"height", finite(d.height)},
        {"together", d.together},
        {"straight", d.straight},
        {"style", d.style},
        {"tracks", std::move(tracks)},
        {"font", d.font},
        {"followFor", finite(d.followFor)},
        {"color2", d.color2},
        {"ringStyle", d.ringStyle},
        {"labelOffset", write(d.labelOffset)},
        {"logo", d.logo},
        {"textSize", finite(d.textSize)},
        {"box", d.box},
        {"textColor", d.textColor},
        {"boxOpacity", finite(d.boxOpacity)},
        {"angle", finite(d.angle)},
        {"badge", d.badge},
        {"showArrow", d.showArrow},
        {"board", d.board},
        {"boardStep", d.boardStep},
        {"boardPlay", d.boardPlay},
        {"stayBefore", finite(d.stayBefore)},
        {"stayAfter", finite(d.stayAfter)},
        {"fill", d.fill},
        {"fillOpacity", finite(d.fillOpacity)},
        {"edge", d.edge},
    };
}

Drawing readDrawing(const json& value)
{
    if (!value.is_object()) throw Exporter::Failure("A drawing isn't a JSON object.");

    const auto kindName = string(find(value, "kind"));
    if (!kindName) throw Exporter::Failure("A drawing has no kind.");
    const auto kind = Kind::fromRaw(*kindName);
    if (!kind) throw Exporter::Failure("A drawing has the kind \"" + *kindName + "\", which isn't a kind of drawing.");
    auto pts = points(find(value, "points"));
    if (!pts) throw Exporter::Failure("A drawing's points can't be read.");

    Drawing d(*kind, string(find(value, "color")).value_or("#ffe14d"), std::move(*pts));
    if (const auto s = string(find(value, "id"))) {
        if (const auto id = Uuid::parse(*s)) d.id = *id;
    }

    const auto readString = [&](const char* key, std::string& field) {
        if (auto v = string(find(value, key))) field = std::move(*v);
    };
    const auto readNumber = [&](const char* key, double& field) {
        if (const auto v = number(find(value, key))) field = *v;
    };
    const auto readBool = [&](const char* key, bool& field) {
        if (const auto v = boolean(find(value, key))) field = *v;
    };

    readString("text", d.text);
    readNumber("size", d.size);
    readBool("behind", d.behind);
    readNumber("height", d.height);
    readBool("together", d.together);
    readBool("straight", d.straight);
    readString("style", d.style);
    if (auto tracks = readTracks(find(value, "tracks"))) d.tracks = std::move(*tracks);
    readNumber("followFor", d.followFor);
    readString("font", d.font);
    readString("color2", d.color2);
    readString("ringStyle", d.ringStyle);
    if (const auto offset = point(find(value, "labelOffset"))) d.labelOffset = *offset;
    readString("logo", d.logo);
    readNumber("textSize", d.textSize);
    readString("box", d.box);
    readString("textColor", d.textColor);
    readNumber("boxOpacity", d.boxOpacity);
    readNumber("angle", d.angle);
    readString("badge", d.badge);
    readBool("showArrow", d.showArrow);
    readString("board", d.board);
    if (const auto step = integer(find(value, "boardStep"))) d.boardStep = *step;
    readBool("boardPlay", d.boardPlay);
    readNumber("stayBefore", d.stayBefore);
    readNumber("stayAfter", d.stayAfter);
    readString("fill", d.fill);
    readNumber("fillOpacity", d.fillOpacity);
    readString("edge", d.edge);

    // Older files kept a single followed path under "track".
    if (d.tracks.empty()) {
        if (auto track = points(find(value, "track"))) d.tracks.push_back(std::move(*track));
    }
    return d;
}

std::string encodeDrawing(const Drawing& drawing)
{
    try {
        return write(drawing).dump();
    } catch (const json::type_error&) {
        throw Exporter::Failure("The drawing holds text that isn't valid UTF-8, so it can't be copied.");
    }
}

Drawing decodeDrawing(std::string_view text)
{
    json value;
    try {
        value = json::parse(text);
    } catch (const json::exception& e) {
        throw Exporter::Failure(std::string("The copied text isn't a drawing (") + describe(e) + ").");
    }
    return readDrawing(value);
}

} // namespace ModelJson
