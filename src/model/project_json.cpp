#include "model/project_json.h"

#include "model/document_text.h"
#include "model/json_fields.h"
#include "model/json_stream.h"
#include "model/json_tree.h"
#include "model/plain_text.h"
#include "model/user_failure.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace ModelJson {

using nlohmann::json;
using namespace Fields;

void write(Writer& w, const Calibration& c)
{
    w.beginObject();
    w.key("marks");
    w.beginObject();
    for (const auto& [id, p] : c.marks) {
        w.key(id);
        write(w, p);
    }
    w.endObject();
    w.key("sport");
    w.string(c.sport.rawValue());
    w.endObject();
}

json write(const Calibration& c) { return tree(c); }

Calibration readCalibration(const json& value)
{
    if (!value.is_object()) throw UserFailure("A pause's line-up with the pitch isn't a JSON object.");
    Calibration c;
    if (const auto s = string(find(value, "sport"))) c.sport = Sport::fromRaw(*s).value_or(Sport::football);

    // The marks are taken whole: one unreadable point gives the standard marks.
    std::optional<std::map<std::string, Pt>> marks;
    if (const json* m = find(value, "marks"); m != nullptr && m->is_object()) {
        marks.emplace();
        for (const auto& [id, pointValue] : m->items()) {
            const auto p = point(&pointValue);
            if (!p) {
                marks.reset();
                break;
            }
            marks->emplace(id, *p);
        }
    }
    if (marks) {
        c.marks = std::move(*marks);
    } else {
        c.marks = Calibration::standard().marks;
    }
    return c;
}

void write(Writer& w, const Pause& p)
{
    w.beginObject();
    w.key("calibration");
    write(w, p.calibration);
    w.key("camera");
    w.beginArray();
    for (const CameraRow& row : p.camera) {
        w.beginArray(true);
        for (double v : row) w.number(v);
        w.endArray();
    }
    w.endArray();
    w.key("drawings");
    w.beginArray();
    for (const Drawing& d : p.drawings) write(w, d);
    w.endArray();
    w.key("duration");
    w.number(p.duration);
    w.key("id");
    w.string(p.id.string());
    w.key("stickFor");
    w.number(p.stickFor);
    w.key("tactics");
    w.boolean(p.tactics);
    w.key("time");
    w.number(p.time);
    w.key("zoom");
    w.number(p.zoom);
    w.key("zoomCentre");
    write(w, p.zoomCentre);
    w.endObject();
}

json write(const Pause& p) { return tree(p); }

namespace {

// Every entry of a list that reads. One that doesn't is left out alone and
// counted: dropping the whole list would lose the rest for good at the next
// save.
template <typename Read> auto readEach(const json& list, int* omitted, const Read& read)
{
    std::vector<decltype(read(list.front()))> entries;
    entries.reserve(list.size());
    for (const json& entry : list) {
        try {
            entries.push_back(read(entry));
        } catch (const UserFailure&) {
            if (omitted) ++*omitted;
        }
    }
    return entries;
}

} // namespace

Pause readPause(const json& value, int* omitted)
{
    if (!value.is_object()) throw UserFailure("A pause isn't a JSON object.");
    const auto time = number(find(value, "time"));
    if (!time) throw UserFailure("A pause has no time.");

    Pause p(*time);
    if (const auto s = string(find(value, "id"))) {
        if (const auto id = Uuid::parse(*s)) p.id = *id;
    }
    if (const auto v = number(find(value, "duration"))) p.duration = *v;
    if (const json* c = find(value, "calibration"); c != nullptr && c->is_object()) p.calibration = readCalibration(*c);

    if (const json* list = find(value, "drawings"); list != nullptr && list->is_array()) {
        p.drawings = readEach(*list, omitted, [](const json& d) { return readDrawing(d); });
    }
    if (const auto v = number(find(value, "zoom"))) p.zoom = *v;
    if (const auto v = point(find(value, "zoomCentre"))) p.zoomCentre = *v;
    if (const auto v = boolean(find(value, "tactics"))) p.tactics = *v;
    if (const auto v = number(find(value, "stickFor"))) p.stickFor = *v;

    // A row of any length but nine is no projective map: the rows are then
    // refused whole, like a row of text.
    if (const json* rows = find(value, "camera")) {
        if (auto camera = JsonTree::rows(*rows)) p.camera = std::move(*camera);
    }
    return p;
}

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string hex(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += hexDigits[b >> 4];
        text += hexDigits[b & 0x0F];
    }
    return text;
}

std::optional<unsigned> hexDigit(char c)
{
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return std::nullopt;
}

std::optional<std::string> fromHex(std::string_view text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto high = hexDigit(text[i]);
        const auto low = hexDigit(text[i + 1]);
        if (!high || !low) return std::nullopt;
        bytes += char((*high << 4) | *low);
    }
    return bytes;
}

// The clip's path as saved. "clipPathBytes" stands for "clipPath" only
// where it is the exact form of that text: a path edited by hand, or by a
// program that doesn't know the key, is the one the file names.
std::optional<std::string> clipPathOf(const json& value)
{
    auto shown = string(find(value, "clipPath"));
    if (!shown) return std::nullopt;
    if (const auto hexText = string(find(value, "clipPathBytes"))) {
        if (auto bytes = fromHex(*hexText); bytes && PlainText::validUtf8(*bytes) == *shown) return bytes;
    }
    return shown;
}

} // namespace

void write(Writer& w, const Project& p)
{
    w.beginObject();
    // A file name need not be UTF-8 (older cameras, memory cards and
    // network shares write Latin-1), and a JSON string must be. Such a path
    // is written readable, each stray byte as U+FFFD, so that a reader
    // without the exact bytes finds the clip missing and says so, and its
    // bytes follow in hex. A path in UTF-8 is written alone.
    const bool exact = PlainText::isUtf8(p.clipPath);
    w.key("clipPath");
    w.string(exact ? p.clipPath : PlainText::validUtf8(p.clipPath));
    if (!exact) {
        w.key("clipPathBytes");
        w.string(hex(p.clipPath));
    }
    w.key("freezeBackground");
    w.string(p.freezeBackground);
    w.key("freezeIn");
    w.string(p.freezeIn);
    w.key("keepSound");
    w.boolean(p.keepSound);
    w.key("logo");
    w.string(p.logo);
    w.key("logoCorner");
    w.string(p.logoCorner);
    w.key("look");
    w.string(p.look);
    w.key("pauses");
    w.beginArray();
    for (const Pause& pause : p.pauses) write(w, pause);
    w.endArray();
    w.key("slowIn");
    w.boolean(p.slowIn);
    w.key("version");
    w.integer(p.version);
    w.endObject();
}

json write(const Project& p) { return tree(p); }

Project readProject(const json& value, int* omitted)
{
    if (!value.is_object()) throw UserFailure("This file doesn't hold a Brenvik Vell project.");
    const auto clipPath = clipPathOf(value);
    // An empty path, or one cut short by a NUL that no file name holds,
    // names no file either: opening what comes before the NUL would open
    // another file than the one saved.
    if (!clipPath || clipPath->empty() || clipPath->find('\0') != std::string::npos)
        throw UserFailure("This project doesn't name its clip.");

    Project p(*clipPath);
    if (const auto v = integer(find(value, "version"))) p.version = *v;
    if (const json* list = find(value, "pauses"); list != nullptr && list->is_array()) {
        p.pauses = readEach(*list, omitted, [&](const json& pause) { return readPause(pause, omitted); });
    }
    readInto(value, "look", p.look);
    readInto(value, "keepSound", p.keepSound);
    readInto(value, "logo", p.logo);
    readInto(value, "logoCorner", p.logoCorner);
    readInto(value, "freezeBackground", p.freezeBackground);
    readInto(value, "freezeIn", p.freezeIn);
    readInto(value, "slowIn", p.slowIn);
    return p;
}

namespace {

// The several-clip form, written from the clip list where it lies: a long
// match's clips hold many followed positions, too many to copy for a save.
void writeSession(Writer& w, std::int64_t version, const std::vector<Project>& clips, std::int64_t current)
{
    w.beginObject();
    w.key("clips");
    w.beginArray();
    for (const Project& p : clips) write(w, p);
    w.endArray();
    w.key("current");
    w.integer(current);
    w.key("version");
    w.integer(version);
    w.endObject();
}

} // namespace

void write(Writer& w, const EditorSession& s) { writeSession(w, s.version, s.clips, s.current); }

json write(const EditorSession& s) { return tree(s); }

EditorSession readSession(const json& value, int* omitted)
{
    const auto notSession = [] { return UserFailure("This file doesn't hold a list of clips."); };
    if (!value.is_object()) throw notSession();
    const auto version = integer(find(value, "version"));
    const json* clips = find(value, "clips");
    if (!version || clips == nullptr || !clips->is_array()) throw notSession();
    const auto current = integer(find(value, "current"));
    if (!current) throw UserFailure("This project's current clip number is out of range.");

    EditorSession s;
    s.version = *version;
    s.current = *current;
    s.clips.reserve(clips->size());
    for (const json& clip : *clips) s.clips.push_back(readProject(clip, omitted));
    return s;
}

} // namespace ModelJson

namespace ProjectFile {

using nlohmann::json;

namespace {

std::string encodeAs(const std::vector<Project>& clips, std::int64_t current, ModelJson::Writer::Style style)
{
    using ModelJson::Writer;
    std::string out;
    if (clips.size() == 1) {
        out = ModelJson::text(clips.front(), style);
    } else {
        Writer w(style);
        ModelJson::writeSession(w, 2, clips, current);
        out = w.take();
    }
    out.push_back('\n');
    return out;
}

// Counts the clips, freezes and drawings the file lists, in either form,
// and refuses the file before any of them is made when a count passes what a
// coach's project holds.
void refuseWhatNoProjectHolds(const json& value)
{
    using ModelJson::Fields::find;
    std::size_t clips = 0, pauses = 0, drawings = 0;
    const auto count = [&](const json& clip) {
        const json* list = clip.is_object() ? find(clip, "pauses") : nullptr;
        if (list == nullptr || !list->is_array()) return;
        pauses += list->size();
        for (const json& pause : *list) {
            const json* d = pause.is_object() ? find(pause, "drawings") : nullptr;
            if (d != nullptr && d->is_array()) drawings += d->size();
        }
    };
    count(value);
    if (const json* list = value.is_object() ? find(value, "clips") : nullptr; list != nullptr && list->is_array()) {
        clips = list->size();
        for (const json& clip : *list) count(clip);
    }
    const auto refuse = [](std::size_t limit, const char* what) {
        throw UserFailure("This file lists more than " + std::to_string(limit) + " " + what
                          + ", more than any coach's project holds, so it wasn't opened.");
    };
    if (clips > maxClips) refuse(maxClips, "clips");
    if (pauses > maxPauses) refuse(maxPauses, "freezes");
    if (drawings > maxDrawings) refuse(maxDrawings, "drawings");
}

// Refuses a document the reader would refuse, before any of its text is made.
void refuseWhatCouldNotBeOpened(const std::vector<Project>& clips)
{
    std::size_t pauses = 0, drawings = 0;
    for (const Project& clip : clips) {
        pauses += clip.pauses.size();
        for (const Pause& pause : clip.pauses) drawings += pause.drawings.size();
    }
    const auto refuse = [](std::size_t limit, const char* what) {
        throw UserFailure("This project has more than " + std::to_string(limit) + " " + what
                          + ", more than a project file can be opened with, so it wasn't saved.");
    };
    if (clips.size() > maxClips) refuse(maxClips, "clips");
    if (pauses > maxPauses) refuse(maxPauses, "freezes");
    if (drawings > maxDrawings) refuse(maxDrawings, "drawings");
    if (values(clips) > maxValues) {
        throw UserFailure("This project holds more freezes, drawings, landmarks and followed players than a project "
                          "file can be opened with, so it wasn't saved.");
    }
}

} // namespace

std::size_t values(const std::vector<Project>& clips)
{
    std::size_t n = clips.size() == 1 ? 0 : sessionValues;
    for (const Project& clip : clips) {
        n += clipValues + (PlainText::isUtf8(clip.clipPath) ? 0 : clipBytesValues);
        for (const Pause& pause : clip.pauses) {
            n += pauseValues + markValues * pause.calibration.marks.size();
            for (const Drawing& drawing : pause.drawings) n += drawingValues + trackValues * drawing.tracks.size();
        }
    }
    return n;
}

std::string encode(const std::vector<Project>& clips, std::int64_t current, std::int64_t limit)
{
    using Style = ModelJson::Writer::Style;
    refuseWhatCouldNotBeOpened(clips);
    std::string out = encodeAs(clips, current, Style::pretty);
    if (std::int64_t(out.size()) <= limit) return out;
    out.clear();
    out.shrink_to_fit();
    out = encodeAs(clips, current, Style::compact);
    if (std::int64_t(out.size()) <= limit) return out;
    throw UserFailure("This project is too large to save, since a project file can be opened only up to "
                      + std::to_string(limit >> 20) + " MB.");
}

Contents decode(std::string_view text)
{
    json value;
    try {
        value = DocumentText::parse(text, JsonTree::Packing::geometry, maxValues + packingValues);
    } catch (const DocumentText::Unreadable& e) {
        throw UserFailure("This file isn't a readable project (" + e.detail + ").");
    }
    refuseWhatNoProjectHolds(value);
    try {
        int omitted = 0;
        EditorSession s = ModelJson::readSession(value, &omitted);
        return Contents{std::move(s.clips), s.current, omitted};
    } catch (const UserFailure& sessionError) {
        // Not the several-clip form: fall through to a single clip, whose error is
        // the one worth showing, unless the file plainly holds a list of clips.
        try {
            int omitted = 0;
            Project single = ModelJson::readProject(value, &omitted);
            return Contents{{std::move(single)}, 0, omitted};
        } catch (const UserFailure&) {
            if (value.is_object() && value.contains("clips")) throw sessionError;
            throw;
        }
    }
}

} // namespace ProjectFile
