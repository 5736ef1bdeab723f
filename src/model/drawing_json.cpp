/*
 * Converts drawings to and from JSON, for values inside a document and for copied text. Writing
 * puts out every field in a fixed key order. Reading is strict about the kind, the points and the
 * point limits, and throws UserFailure there, while most other fields fall back to the drawing's
 * defaults. Copied text passes a size check and a bounded parse before it reaches the same
 * readDrawing.
 */
#include "model/drawing_json.h"

#include "model/document_text.h"
#include "model/json_fields.h"
#include "model/json_stream.h"
#include "model/json_tree.h"
#include "model/label_text.h"
#include "model/user_failure.h"

#include <algorithm>

namespace ModelJson {

using nlohmann::json;
using namespace Fields;

void write(Writer& w, const Pt& p)
{
    w.beginObject(true);
    w.key("x");
    w.number(p.x);
    w.key("y");
    w.number(p.y);
    w.endObject();
}

json write(const Pt& p) { return tree(p); }

Pt readPt(const json& value)
{
    const auto p = point(&value);
    // Strict, for callers that can't do without the point. An optional one such as labelOffset
    // goes through point directly and keeps its default instead.
    if (!p) throw UserFailure("A point needs the numbers \"x\" and \"y\".");
    return *p;
}

namespace {

void writePoints(Writer& w, const std::vector<Pt>& points)
{
    w.beginArray();
    for (const Pt& p : points) write(w, p);
    w.endArray();
}

// An array of point arrays, whole or not at all.
std::optional<std::vector<std::vector<Pt>>> readTracks(const json* value)
{
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<std::vector<Pt>> out;
    out.reserve(value->size());
    for (const json& element : *value) {
        auto track = points(&element);
        // Tracks belong to points by their index, so leaving out a single unreadable one would
        // shift the later ones onto the wrong points. The whole set is dropped instead.
        if (!track) return std::nullopt;
        out.push_back(std::move(*track));
    }
    return out;
}

} // namespace

// The order is kept by hand: a new field goes at its alphabetical place here and also needs a line
// in readDrawing, or it is lost when the drawing is read back.
void write(Writer& w, const Drawing& d)
{
    // Keys in ascending order, as the project file keeps them.
    w.beginObject();
    w.key("angle");
    w.number(d.angle);
    w.key("badge");
    w.string(d.badge);
    w.key("behind");
    w.boolean(d.behind);
    w.key("board");
    w.string(d.board.get());
    w.key("boardPlay");
    w.boolean(d.boardPlay);
    w.key("boardStep");
    w.integer(d.boardStep);
    w.key("box");
    w.string(d.box);
    w.key("boxOpacity");
    w.number(d.boxOpacity);
    w.key("color");
    w.string(d.color);
    w.key("color2");
    w.string(d.color2);
    w.key("edge");
    w.string(d.edge);
    w.key("fill");
    w.string(d.fill);
    w.key("fillOpacity");
    w.number(d.fillOpacity);
    w.key("followFor");
    w.number(d.followFor);
    w.key("font");
    w.string(d.font);
    w.key("height");
    w.number(d.height);
    w.key("id");
    w.string(d.id.string());
    w.key("kind");
    // The stored name, not the title, because readDrawing looks it up with Kind::fromRaw.
    w.string(d.kind.rawValue());
    w.key("labelOffset");
    write(w, d.labelOffset);
    w.key("logo");
    w.string(d.logo);
    w.key("points");
    writePoints(w, d.points);
    w.key("ringStyle");
    w.string(d.ringStyle);
    w.key("showArrow");
    w.boolean(d.showArrow);
    w.key("size");
    w.number(d.size);
    w.key("stayAfter");
    w.number(d.stayAfter);
    w.key("stayBefore");
    w.number(d.stayBefore);
    w.key("straight");
    w.boolean(d.straight);
    w.key("style");
    w.string(d.style);
    w.key("text");
    w.string(d.text);
    w.key("textColor");
    w.string(d.textColor);
    w.key("textSize");
    w.number(d.textSize);
    w.key("together");
    w.boolean(d.together);
    w.key("tracks");
    // Written even when nothing is followed, as an empty array.
    w.beginArray();
    for (const auto& track : d.tracks) writePoints(w, track);
    w.endArray();
    w.endObject();
}

json write(const Drawing& d) { return tree(d); }

// Checks come before copying: the kind first, then the lengths of all point lists, and only then
// are points and fields taken over. The drawing starts with its default values, so a missing
// optional key needs no handling of its own.
Drawing readDrawing(const json& value)
{
    if (!value.is_object()) throw UserFailure("A drawing isn't a JSON object.");

    const auto kindName = string(find(value, "kind"));
    if (!kindName) throw UserFailure("A drawing has no kind.");
    const auto kind = Kind::fromRaw(*kindName);
    if (!kind) throw UserFailure("A drawing has the kind \"" + *kindName + "\", which isn't a kind of drawing.");
    // What no coach can draw is refused before it is read: a stroke of
    // millions of points.
    const json* pointList = find(value, "points");
    const json* trackList = find(value, "tracks");
    const auto tooMany = [](const json* list) {
        // The limit itself is allowed: 100,000 entries pass and 100,001 are refused.
        return list != nullptr && JsonTree::count(*list) > Drawing::maximumPoints;
    };
    // Two limits apply, one to the number of tracks and one to the length of each, which the loop
    // tests.
    bool longTrack = tooMany(trackList);
    if (trackList != nullptr && trackList->is_array()) {
        for (const json& track : *trackList) longTrack = longTrack || tooMany(&track);
    }
    // The old "track" key is tested too, since its path may still be taken over at the end.
    if (tooMany(pointList) || tooMany(find(value, "track")) || longTrack) {
        throw UserFailure("A drawing has more than " + std::to_string(Drawing::maximumPoints)
                          + " points, more than any drawing holds.");
    }
    auto pts = points(pointList);
    if (!pts) throw UserFailure("A drawing's points can't be read.");

    // The constructor always sets the colour, which overrides the default in the struct, so that
    // default has to be repeated here and kept the same.
    Drawing d(*kind, string(find(value, "color")).value_or("#ffe14d"), std::move(*pts));
    if (const auto s = string(find(value, "id"))) {
        // With a missing or unreadable id the drawing keeps the fresh one it was made with.
        if (const auto id = Uuid::parse(*s)) d.id = *id;
    }

    // A text longer than any the panel writes is cut, not refused: the
    // drawing is the coach's work, and a label far too long loses only its end.
    if (const auto text = string(find(value, "text"))) d.text = LabelText::kept(*text);
    readInto(value, "size", d.size);
    readInto(value, "behind", d.behind);
    readInto(value, "height", d.height);
    readInto(value, "together", d.together);
    readInto(value, "straight", d.straight);
    readInto(value, "style", d.style);
    // Unreadable tracks don't refuse the drawing; they stay empty, which also lets the older key
    // below be tried.
    if (auto tracks = readTracks(trackList)) d.tracks = std::move(*tracks);
    readInto(value, "followFor", d.followFor);
    readInto(value, "font", d.font);
    readInto(value, "color2", d.color2);
    readInto(value, "ringStyle", d.ringStyle);
    if (const auto offset = point(find(value, "labelOffset"))) d.labelOffset = *offset;
    readInto(value, "logo", d.logo);
    readInto(value, "textSize", d.textSize);
    readInto(value, "box", d.box);
    readInto(value, "textColor", d.textColor);
    readInto(value, "boxOpacity", d.boxOpacity);
    readInto(value, "angle", d.angle);
    if (const auto badge = string(find(value, "badge"))) d.badge = LabelText::kept(*badge);
    readInto(value, "showArrow", d.showArrow);
    // Moved, not copied, since a board's document can run to megabytes.
    if (auto board = string(find(value, "board"))) d.board = std::move(*board);
    if (const auto step = integer(find(value, "boardStep"))) d.boardStep = *step;
    readInto(value, "boardPlay", d.boardPlay);
    readInto(value, "stayBefore", d.stayBefore);
    readInto(value, "stayAfter", d.stayAfter);
    readInto(value, "fill", d.fill);
    readInto(value, "fillOpacity", d.fillOpacity);
    readInto(value, "edge", d.edge);

    // Older files kept a single followed path under "track".
    if (d.tracks.empty()) {
        // The path becomes the track of the first point. With three points and an old path of 50
        // positions, trackedFrames compares one track only and gives 50. A file with readable,
        // non-empty "tracks" never gets here.
        if (auto track = points(find(value, "track"))) d.tracks = {std::move(*track)};
    }
    return d;
}

std::string encodeDrawing(const Drawing& drawing) { return text(drawing, Writer::Style::compact); }

Drawing decodeDrawing(std::string_view text)
{
    // Tested before parsing, so that a huge clipboard text is refused without a tree being built
    // for it.
    if (text.size() > maxDrawingBytes) {
        throw UserFailure("The copied text is too large to be a drawing (more than "
                          + std::to_string(maxDrawingBytes >> 20) + " MB).");
    }
    json value;
    try {
        value = DocumentText::parse(text, JsonTree::Packing::geometry);
    } catch (const DocumentText::Unreadable& e) {
        // Only the short detail is taken over, because the parser's own sentence speaks of a
        // document and the user pasted a drawing.
        throw UserFailure("The copied text isn't a drawing (" + e.detail + ").");
    }
    // Outside the try block, so the reader's own messages, such as an unknown kind, reach the
    // caller unchanged.
    return readDrawing(value);
}

} // namespace ModelJson
