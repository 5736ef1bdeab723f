/*
 * Checks a drawing's table of kinds, default fields, JSON form, frame counts and clamped sizes,
 * and the text form of its id. The JSON tests follow one path: text is parsed into a JSON value,
 * read into a Drawing, then compared or written back, and decodeDrawing and encodeDrawing cover
 * the same path from and to plain text. Reading is strict about the kind and the points, which
 * throw UserFailure when they are bad, and lenient about an ill-typed field beside them, which
 * falls back to its default. The tests share no state and need no order.
 */
#include "model/drawing.h"
#include "model/drawing_json.h"
#include "model/project.h"
#include "model/project_json.h"
#include "model/user_failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

// Callers here need a list of a given length, so the positions carry no meaning and may run past
// 1: the last of 100 points has x = 9.9.
std::vector<Pt> ptsOf(std::size_t n)
{
    std::vector<Pt> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({0.1 * static_cast<double>(i), 0.5});
    return out;
}

// A drawing with every field away from its default, so a round trip shows any
// field that is lost or mixed up with another.
Drawing everyFieldSet()
{
    // Two points with tracks of unequal length (2 and 1) let the round trip show tracks that were
    // swapped or positions moved between them. behind and showArrow are set to false because they
    // default to true. A new field needs a line here, or the round trip would not notice its loss.
    Drawing d(Kind::chain, "#3fa9ff", {{0.1, 0.2}, {0.3, 0.4}}, "Left back / cover");
    d.size = 1.5;
    d.behind = false;
    d.height = 2.25;
    d.together = true;
    d.straight = true;
    d.style = "area";
    d.tracks = {{{0.11, 0.21}, {0.12, 0.22}}, {{0.31, 0.41}}};
    d.followFor = 3.5;
    d.font = "Heavy-Condensed";
    d.color2 = "#111418";
    d.ringStyle = "double";
    d.labelOffset = {-0.02, 0.03};
    d.logo = "/home/coach/logo.png";
    d.textSize = 1.2;
    d.box = "#ff4d4d";
    d.textColor = "#ffffff";
    d.boxOpacity = 0.7;
    d.angle = -12.5;
    d.badge = "9";
    d.showArrow = false;
    // The board is itself JSON text held in a string, so its quotes have to survive being escaped
    // inside the drawing's own JSON.
    d.board = R"({"title":"4-4-2"})";
    d.boardStep = 3;
    d.boardPlay = true;
    d.stayBefore = -1;
    d.stayAfter = 2;
    d.fill = "stripes";
    d.fillOpacity = 1.8;
    d.edge = "dashed";
    return d;
}

} // namespace

// The rows stand in the order of Kind::allCases(), because the loop pairs the two by index; a new
// kind needs its row at the same position. sticks has a column of its own since it does not follow
// from ground: ring and spotlight are ground kinds that do not stick.
TEST(Kind, TableOfNamesTitlesAndFlags)
{
    struct Row {
        Kind kind;
        const char* raw;
        const char* title;
        bool ground, label, follow, arrow, sticks;
    };
    const Row rows[] = {
        {Kind::ring, "ring", "Ring", true, true, true, false, false},
        {Kind::spotlight, "spotlight", "Spotlight", true, true, true, false, false},
        {Kind::arrow, "arrow", "Arrow", true, false, false, true, true},
        {Kind::run, "run", "Run", true, false, false, true, true},
        {Kind::zone, "zone", "Zone", true, false, false, false, true},
        {Kind::link, "link", "Link", true, false, false, false, true},
        {Kind::line, "line", "Line", true, false, false, false, true},
        {Kind::text, "text", "Label", false, true, false, false, false},
        {Kind::pen, "pen", "Pen", false, false, false, false, false},
        {Kind::chain, "chain", "Linked players", true, false, true, false, true},
        {Kind::highlight, "highlight", "Player highlight", false, true, true, false, false},
        {Kind::pitchText, "pitchText", "Pitch text", true, false, false, false, true},
        {Kind::counter, "counter", "Board player", true, true, false, false, true},
        {Kind::moved, "moved", "Moved player", false, true, false, false, false},
        {Kind::inset, "inset", "Tactics board", false, false, false, false, false},
    };
    // ASSERT and not EXPECT: the loop indexes allCases() by row number, so a shorter list has to
    // stop the test before it is read out of range.
    ASSERT_EQ(Kind::allCases().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(Kind::allCases()[i], r.kind);
        EXPECT_EQ(r.kind.rawValue(), r.raw);
        EXPECT_EQ(r.kind.title(), r.title);
        EXPECT_EQ(r.kind.isGround(), r.ground);
        EXPECT_EQ(r.kind.hasLabel(), r.label);
        EXPECT_EQ(r.kind.canFollow(), r.follow);
        EXPECT_EQ(r.kind.isArrow(), r.arrow);
        EXPECT_EQ(Kind::fromRaw(r.raw), r.kind);
        // The drawing has no tracks, so sticksToPitch() answers for the kind alone; a tracked
        // arrow, for one, no longer sticks.
        Drawing d(r.kind, "#ffe14d", {{0.5, 0.5}});
        EXPECT_EQ(d.sticksToPitch(), r.sticks);
    }
    // Raw names match exactly: a different case, a leading space or an empty string gives no kind
    // at all.
    for (const char* notAKind : {"Ring", "pitchtext", "select", "", " ring"}) {
        EXPECT_FALSE(Kind::fromRaw(notAKind).has_value()) << notAKind;
    }
}

TEST(Drawing, NewDrawingHasTheFileDefaults)
{
    const Drawing a(Kind::ring, "#ff4d4d", {{0.5, 0.6}});
    const Drawing b(Kind::ring, "#ff4d4d", {{0.5, 0.6}});
    EXPECT_NE(a.id, b.id);
    // The same drawing read from the shortest readable JSON has the same fields.
    Drawing read =
        ModelJson::readDrawing(json::parse(R"({"kind":"ring","color":"#ff4d4d","points":[{"x":0.5,"y":0.6}]})"));
    // The JSON holds no id, so the read drawing was given one of its own. Copying a.id over it
    // makes the comparison turn on the other fields.
    read.id = a.id;
    EXPECT_EQ(read, a);
    EXPECT_EQ(a.size, 1);
    EXPECT_TRUE(a.behind);
    EXPECT_EQ(a.style, "wall");
    EXPECT_TRUE(a.showArrow);
    EXPECT_EQ(a.boardStep, -1);
    EXPECT_EQ(a.textSize, 1);
    EXPECT_EQ(a.boxOpacity, 1);
    EXPECT_EQ(a.fillOpacity, 1);
    EXPECT_EQ(a.labelOffset, (Pt{0, 0}));
    EXPECT_TRUE(a.text.empty() && a.font.empty() && a.box.empty() && a.edge.empty() && a.tracks.empty());
}

// The colour is left out here too, so it must come from the reader. An empty list of points is
// accepted, as the key has to be present but need not hold anything.
TEST(DrawingJson, OnlyKindAndPointsReadsEveryDefaultAndWritesEveryKey)
{
    const Drawing d = ModelJson::readDrawing(json::parse(R"({"kind":"ring","points":[]})"));
    EXPECT_EQ(d.kind, Kind::ring);
    EXPECT_TRUE(d.points.empty());
    EXPECT_EQ(d.color, "#ffe14d");
    EXPECT_EQ(d.size, 1);
    EXPECT_EQ(d.style, "wall");
    EXPECT_TRUE(d.behind);
    EXPECT_TRUE(d.showArrow);
    EXPECT_EQ(d.boardStep, -1);

    const json written = ModelJson::write(d);
    // The list names 33 different keys. The equal count and the contains checks together prove
    // that write puts out exactly these, defaults included, so a new key has to be added here as
    // well.
    const std::vector<std::string> keys{
        "id",         "kind",      "color",       "points",      "text",     "size",      "behind",
        "height",     "together",  "straight",    "style",       "tracks",   "followFor", "font",
        "color2",     "ringStyle", "labelOffset", "logo",        "textSize", "box",       "textColor",
        "boxOpacity", "angle",     "badge",       "showArrow",   "board",    "boardStep", "boardPlay",
        "stayBefore", "stayAfter", "fill",        "fillOpacity", "edge"};
    EXPECT_EQ(written.size(), keys.size());
    for (const auto& k : keys) EXPECT_TRUE(written.contains(k)) << k;
    EXPECT_FALSE(written.contains("track"));
    EXPECT_EQ(written["id"], d.id.string());
    // The id made up by the first read was written out, so the second read takes the same one and
    // the whole drawings can be equal.
    EXPECT_EQ(ModelJson::readDrawing(written), d);
}

TEST(DrawingJson, RoundTripKeepsEveryField)
{
    const Drawing d = everyFieldSet();
    EXPECT_EQ(ModelJson::readDrawing(ModelJson::write(d)), d);
    EXPECT_EQ(ModelJson::decodeDrawing(ModelJson::encodeDrawing(d)), d);
}

// Each text is valid JSON, so the failure has to come from readDrawing: json::parse would throw a
// type of its own, which does not satisfy the expectation. One bad point, such as the 3 after a
// good one, fails the whole read and is not skipped.
TEST(DrawingJson, RequiredKeysFailTheRead)
{
    const char* cases[] = {
        R"([])",
        R"("ring")",
        R"({"points":[]})",
        R"({"kind":"Ring","points":[]})",
        R"({"kind":"circle","points":[]})",
        R"({"kind":7,"points":[]})",
        R"({"kind":"ring"})",
        R"({"kind":"ring","points":{}})",
        R"({"kind":"ring","points":[{"x":0.5}]})",
        R"({"kind":"ring","points":[{"x":0.5,"y":"0.5"}]})",
        R"({"kind":"ring","points":[{"x":0.5,"y":0.5},3]})",
    };
    for (const char* text : cases) {
        EXPECT_THROW(ModelJson::readDrawing(json::parse(text)), UserFailure) << text;
    }
    // decodeDrawing parses the text itself, so broken JSON must also reach the caller as a
    // UserFailure and not as the JSON library's exception.
    EXPECT_THROW(ModelJson::decodeDrawing("{\"kind\":"), UserFailure);
}

// Values are not converted: "2" is not 2, 1 is not true, and 2.5 is not cut to 2 for boardStep. A
// field is taken whole or not at all: the labelOffset without y becomes (0, 0) and not (1, 0), and
// one bad position in the second track drops the good first track as well.
TEST(DrawingJson, IllTypedKeysFallBackOneByOne)
{
    const Drawing d = ModelJson::readDrawing(json::parse(R"({
        "kind": "zone", "points": [{"x": 0.1, "y": 0.2}],
        "id": "not-a-uuid", "color": 16777215, "size": "2", "behind": 1, "boardStep": 2.5,
        "text": 42, "labelOffset": {"x": 1}, "tracks": [[{"x": 0, "y": 0}], [{"x": 0}]],
        "showArrow": "false", "fillOpacity": null, "angle": [1],
        "style": "oval", "edge": "dashed", "unknownKey": true})"));
    EXPECT_EQ(d.color, "#ffe14d");
    EXPECT_EQ(d.size, 1);
    EXPECT_TRUE(d.behind);
    EXPECT_EQ(d.boardStep, -1);
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(d.labelOffset, (Pt{0, 0}));
    EXPECT_TRUE(d.tracks.empty());
    EXPECT_TRUE(d.showArrow);
    EXPECT_EQ(d.fillOpacity, 1);
    EXPECT_EQ(d.angle, 0);
    // The readable keys beside them are still taken.
    EXPECT_EQ(d.style, "oval");
    EXPECT_EQ(d.edge, "dashed");

    const json text = json::parse(R"({"kind":"ring","points":[],"id":"nope"})");
    EXPECT_NE(ModelJson::readDrawing(text).id, ModelJson::readDrawing(text).id);
}

TEST(DrawingJson, IdsAndIntegersInEveryForm)
{
    // A lower-case id is accepted and comes out in upper case. 2.0 counts as an integer because it
    // has no fraction.
    const Drawing lower = ModelJson::readDrawing(
        json::parse(R"({"kind":"ring","points":[],"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","boardStep":2.0})"));
    EXPECT_EQ(lower.id.string(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(lower.boardStep, 2);
    // 1e19 is a whole number but lies above the largest signed 64-bit value, about 9.22e18, so it
    // is not converted and the default of -1 stands.
    const Drawing huge = ModelJson::readDrawing(json::parse(R"({"kind":"ring","points":[],"boardStep":1e19})"));
    EXPECT_EQ(huge.boardStep, -1);
}

// The single "track" list is used when "tracks" is absent, ill-typed or empty, and then becomes
// the one entry of tracks. A "tracks" list with entries wins: in the fourth case the lengths are 1
// and 0, and the track of 3 is left aside. A bad position in "track" leaves no tracks at all.
TEST(DrawingJson, LegacyTrack)
{
    struct Case {
        const char* extra;
        std::vector<std::size_t> trackLengths;
    };
    const Case cases[] = {
        {R"("track":[{"x":0,"y":0},{"x":1,"y":1}])", {2}},
        {R"("tracks":[],"track":[])", {0}},
        {R"("tracks":"bad","track":[{"x":0,"y":0}])", {1}},
        {R"("tracks":[[{"x":0,"y":0}],[]],"track":[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":2}])", {1, 0}},
        {R"("track":[{"x":0}])", {}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"kind":"ring","points":[{"x":0,"y":0}],)") + c.extra + "}";
        SCOPED_TRACE(text);
        const Drawing d = ModelJson::readDrawing(json::parse(text));
        std::vector<std::size_t> lengths;
        for (const auto& t : d.tracks) lengths.push_back(t.size());
        EXPECT_EQ(lengths, c.trackLengths);
        const json written = ModelJson::write(d);
        EXPECT_FALSE(written.contains("track"));
        EXPECT_EQ(written["tracks"].size(), c.trackLengths.size());
    }
    // An empty "track" still yields one entry, but an entry without positions does not make the
    // drawing tracked.
    const Drawing emptyTrack =
        ModelJson::readDrawing(json::parse(R"({"kind":"ring","points":[],"tracks":[],"track":[]})"));
    EXPECT_FALSE(emptyTrack.isTracked());
}

// JSON has no form for NaN or infinity, and nlohmann::json would dump them as null, so a written
// size would silently read back as its default. The three drawings place the bad value in a plain
// number, in a point and in a track position.
TEST(DrawingJson, NumbersThatAreNotFiniteAreRefused)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        Drawing d(Kind::arrow, "#ffe14d", {{0, 0}, {1, 1}});
        d.size = v;
        EXPECT_THROW(ModelJson::write(d), UserFailure);
        Drawing e(Kind::arrow, "#ffe14d", {{0, v}});
        EXPECT_THROW(ModelJson::encodeDrawing(e), UserFailure);
        Drawing f(Kind::arrow, "#ffe14d", {});
        f.tracks = {{{v, 0}}};
        EXPECT_THROW(ModelJson::write(f), UserFailure);
    }
}

// shownFrames takes followFor times fps, rounds it and keeps it between 0 and the tracked count: 2
// s at 30 fps gives 60 of 100, and -30 fps gives 0. A product that is infinite or not a number, as
// from 1e300 * 1e300, shows all the tracked frames. In the first case the lengths 5 and 7 belong
// to points and give 5, while the third track has no point.
TEST(Drawing, TrackedAndShownFrames)
{
    struct Case {
        std::size_t points;
        std::vector<std::size_t> tracks;
        double followFor;
        double fps;
        int tracked;
        int shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2, {5, 7, 1}, 0, 30, 5, 5}, // a track beyond the points is ignored
        {1, {0, 9}, 0, 30, 0, 0},    // tracked, but its one point has no positions
        {0, {4}, 0, 30, 0, 0},       // tracks without points
        {1, {}, 2, 30, 0, 0},
        {1, {100}, 2, 30, 100, 60},
        {1, {100}, 0.5, 25, 100, 13},   // 12.5 rounds away from zero
        {1, {100}, 0.01, 30, 100, 100}, // 0.01 or less means all
        {1, {100}, 1e300, 1e300, 100, 100},
        {1, {100}, 2, inf, 100, 100},
        {1, {100}, 2, nan, 100, 100},
        {1, {100}, 2, -30, 100, 0},
    };
    for (const Case& c : cases) {
        Drawing d(Kind::ring, "#ffe14d", ptsOf(c.points));
        // tracks does not hand out its list for change directly: edit() gives the list that can be
        // appended to.
        for (std::size_t n : c.tracks) d.tracks.edit().push_back(ptsOf(n));
        d.followFor = c.followFor;
        SCOPED_TRACE(testing::Message() << c.points << " points, followFor " << c.followFor << ", fps " << c.fps);
        EXPECT_EQ(d.trackedFrames(), c.tracked);
        EXPECT_EQ(d.shownFrames(c.fps), c.shown);
    }
}

TEST(Drawing, TrackedDrawingsDoNotStickToThePitch)
{
    Drawing arrow(Kind::arrow, "#ffe14d", {{0, 0}, {1, 1}});
    EXPECT_TRUE(arrow.sticksToPitch());
    // One track with a position is enough to make the whole drawing tracked, even though the first
    // point's track is empty.
    arrow.tracks = {{}, {{0.5, 0.5}}};
    EXPECT_TRUE(arrow.isTracked());
    EXPECT_FALSE(arrow.sticksToPitch());
    // Two entries remain, but neither holds a position, so the arrow sticks again: the test is for
    // positions, not for the number of tracks.
    arrow.tracks = {{}, {}};
    EXPECT_FALSE(arrow.isTracked());
    EXPECT_TRUE(arrow.sticksToPitch());
}

// The safe getters guard the painters, while the stored fields keep what was read. Zero, negative
// and non-finite sizes become 1, and other sizes are held between the minimum and the maximum, so
// 1e-300 gives the minimum and not 1.
TEST(Drawing, SafeSizeKeepsPaintersFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {{1.5, 1.5},
                                               {0, 1},
                                               {-2, 1},
                                               {nan, 1},
                                               {inf, 1},
                                               {-inf, 1},
                                               {1e-300, Drawing::minimumSize},
                                               {8, 8},
                                               {40, Drawing::maximumSize},
                                               {1e308, Drawing::maximumSize}};
    for (auto [stored, safe] : cases) {
        Drawing d(Kind::zone, "#ffe14d", {});
        d.size = stored;
        d.textSize = stored;
        EXPECT_EQ(d.safeSize(), safe) << stored;
        // Text has an upper limit of its own, applied on top of the rule for size.
        EXPECT_EQ(d.safeTextSize(), std::min(safe, Drawing::maximumTextSize)) << stored;
        // Calling the getters must not change the stored value. NaN needs isnan because it never
        // equals itself.
        EXPECT_TRUE(std::isnan(stored) ? std::isnan(d.size) : d.size == stored);
    }
    // Heights: not a number is no height; the tallest is held.
    const std::pair<double, double> heights[] = {{0, 0}, {2.5, 2.5}, {-1, -1}, {nan, 0}, {1e5, Drawing::maximumHeight}};
    for (auto [stored, safe] : heights) {
        Drawing d(Kind::arrow, "#ffe14d", {});
        d.height = stored;
        EXPECT_EQ(d.safeHeight(), safe) << stored;
    }
    // A stored size of 0 is read and written unchanged.
    const Drawing zero = ModelJson::readDrawing(json::parse(R"({"kind":"zone","points":[],"size":0})"));
    EXPECT_EQ(zero.size, 0);
    EXPECT_EQ(ModelJson::write(zero)["size"], 0);
}

// Parsing takes either case and string() writes upper case, so the lower-cased copy must give the
// same id.
TEST(Uuid, TextForms)
{
    const Uuid a = Uuid::make();
    const std::string s = a.string();
    ASSERT_EQ(s.size(), 36u);
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters, where a
    // random (version 4) UUID carries its version.
    EXPECT_EQ(s[14], '4');
    EXPECT_EQ(Uuid::parse(s), a);
    std::string lower = s;
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Uuid::parse(lower), a);
    // The forms refused are: no hyphens, one digit short, one digit too many, a brace, a plus sign
    // in place of a hyphen, and a letter that is not hexadecimal. The last two have the right
    // length, so a length check alone would let them through.
    for (const char* bad : {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4",
                            "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4DD", "{A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}",
                            "0A1B2C3D-4E5F-4A6B-8C7D+9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3CG4"}) {
        EXPECT_FALSE(Uuid::parse(bad).has_value()) << bad;
    }
}

// What no coach can draw (a stroke of millions of points) is refused when a
// paste or a project file is read, with a sentence; what the canvas makes
// reads whole.
TEST(DrawingJson, WhatNoCoachCanMakeIsRefused)
{
    // Writing does not enforce the limit, which is why encodeDrawing can produce the oversized
    // inputs here; the refusal belongs to reading.
    const auto drawing = [](const std::string& text, std::size_t points, std::size_t trackPoints = 0) {
        Drawing d(Kind::text, "#ffffff", std::vector<Pt>(points, Pt{0.5, 0.5}), text);
        if (trackPoints > 0) d.tracks = {std::vector<Pt>(trackPoints, Pt{0.5, 0.5})};
        return ModelJson::encodeDrawing(d);
    };
    const std::string pointsRefused = "A drawing has more than 100000 points, more than any drawing holds.";
    const std::string tooLarge = "The copied text is too large to be a drawing (more than 16 MB).";
    struct Case {
        const char* name;
        std::string json;
        std::string sentence; // empty: read
    };
    // A point takes 18 characters, {"x":0.5,"y":0.5} and a comma, so a million make 18 MB and meet
    // the text limit first. One past the point limit is about 1.8 MB, which gets through to the
    // count. The fourth case has a single point, so the same limit must also hold for each track.
    const Case cases[] = {
        // 18 MB of text: refused before it is parsed.
        {"a stroke of a million points", drawing("", 1'000'000), tooLarge},
        {"a stroke one past the limit", drawing("", Drawing::maximumPoints + 1), pointsRefused},
        {"the longest stroke", drawing("", Drawing::maximumPoints), ""},
        {"a track one past the limit", drawing("", 1, Drawing::maximumPoints + 1), pointsRefused},
        {"a 20 MB paste", std::string(20 << 20, ' '),
         "The copied text is too large to be a drawing (more than 16 MB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sentence.empty()) {
            EXPECT_NO_THROW(ModelJson::decodeDrawing(c.json));
            continue;
        }
        // EXPECT_THROW would check the type alone; catching the failure lets the sentence shown to
        // the user be compared too. If nothing is thrown, ADD_FAILURE marks the case as failed.
        try {
            ModelJson::decodeDrawing(c.json);
            ADD_FAILURE() << "read";
        } catch (const UserFailure& f) {
            EXPECT_EQ(f.what(), c.sentence);
        }
    }
}

// The panel keeps 40 characters as the coach sees them, and one can be a
// letter under dozens of stacked marks: whatever it writes reads back whole
// from a project file. A text far past that (a hand edit, another program's
// paste) is cut, and the drawing kept.
TEST(DrawingJson, LabelsReadAsThePanelWritesThemAndFarTooLongOnesAreCut)
{
    const auto repeated = [](const std::string& piece, std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) s += piece;
        return s;
    };
    // A letter under 30 marks (U+0301 to U+031E): 40 of them are 1,240 code points.
    std::string stacked = "e";
    // Builds the two-byte UTF-8 form by hand, which is valid from U+0080 to U+07FF. For U+0301 the
    // bytes are 0xC0 | 0x0C = 0xCC and 0x80 | 0x01 = 0x81.
    for (char32_t mark = 0x301; mark < 0x301 + 30; ++mark) {
        stacked += char(0xC0 | (mark >> 6));
        stacked += char(0x80 | (mark & 0x3F));
    }
    // Six code points joined into one visible character; with the flag, made of two more, 20
    // repeats give 40 characters as seen.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3FD"; // with a skin tone
    const std::string flag = "\U0001F1F3\U0001F1F4";
    // The thousand is counted in visible characters: 1,240 code points in 40 letters stay whole,
    // as do 2,000 bytes in 1,000 letters, while 1,001 plain letters lose one. A single letter
    // under endless marks never reaches that count, so a second bound cuts it, here at 1 + 65,535
    // = 65,536 code points.
    const struct {
        const char* what;
        std::string text;
        std::string read;
    } cases[] = {
        {"40 letters under 30 marks each", repeated(stacked, 40), repeated(stacked, 40)},
        {"40 families and flags", repeated(family + flag, 20), repeated(family + flag, 20)},
        {"1000 two-byte letters", repeated("\u00E9", 1000), repeated("\u00E9", 1000)},
        {"a label one past a thousand characters", std::string(1001, 'w'), std::string(1000, 'w')},
        {"one letter under 70,000 marks", "e" + repeated("\u0301", 70'000), "e" + repeated("\u0301", 65'535)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing label(Kind::text, "#ffffff", {Pt{0.5, 0.5}}, c.text);
        // The badge gets the same text, because it must be cut by the same rule as the label.
        label.badge = c.text;
        Project project("/a.mp4");
        Pause pause(1);
        pause.drawings = {label};
        project.pauses = {pause};
        const ProjectFile::Contents read = ProjectFile::decode(ProjectFile::encode({project}, 0));
        EXPECT_EQ(read.omitted, 0);
        // The size is asserted first because the next line indexes the list without a check; at(0)
        // throws if a clip or a pause is lacking.
        ASSERT_EQ(read.clips.at(0).pauses.at(0).drawings.size(), 1u);
        const Drawing& back = read.clips[0].pauses[0].drawings[0];
        EXPECT_EQ(back.text, c.read);
        EXPECT_EQ(back.badge, c.read);
        // A paste goes through decodeDrawing and not through the project file, so the cut has to
        // be the same on that path.
        EXPECT_EQ(ModelJson::decodeDrawing(ModelJson::encodeDrawing(label)).text, c.read);
    }
}
