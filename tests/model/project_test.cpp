#include "model/json_stream.h"
#include "model/pitch_model.h"
#include "model/project.h"
#include "model/project_json.h"
#include "model/settings.h"
#include "model/user_failure.h"
#include "platform/files/project_file.h"
#include "support/full_disk.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) { return support::freshFolder("model", name); }

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A project with every field away from its default, two pauses out of time order.
Project fullProject()
{
    Project p("/media/matches/u16 v Hollin.mp4");
    p.version = 3;
    p.look = "classic";
    p.keepSound = false;
    p.logo = "/home/coach/.local/share/Brenvik Vell/Logos/club.png";
    p.logoCorner = "tr";
    p.freezeBackground = "both";
    p.freezeIn = "wipe";
    p.slowIn = true;

    Pause late(12.5, 4, Calibration::standard(Sport::rugby));
    late.zoom = 1.8;
    late.zoomCentre = {0.3, 0.7};
    late.tactics = true;
    late.stickFor = -1;
    late.camera = {{1, 0, 0.01, 0, 1, -0.02, 0, 0, 1}, {1.01, 0, 0.02, 0, 1.01, -0.03, 0.0001, 0, 1}};
    Drawing ring(Kind::ring, "#ff4d4d", {{0.4, 0.6}}, "No. 7");
    ring.tracks = {{{0.41, 0.6}, {0.42, 0.61}}};
    late.drawings = {ring, Drawing(Kind::zone, "#3fa9ff", {{0.1, 0.1}, {0.3, 0.4}})};

    Pause early(3.25);
    early.calibration.marks["centre"] = {0.5, 0.5};
    p.pauses = {late, early};
    return p;
}

} // namespace

TEST(ProjectJson, OnlyClipPathReadsTheDefaults)
{
    const Project p = ModelJson::readProject(json::parse(R"({"clipPath":"/x.mp4"})"));
    EXPECT_EQ(p, Project("/x.mp4"));
    EXPECT_EQ(p.version, 1);
    EXPECT_TRUE(p.pauses.empty());
    EXPECT_EQ(p.look, "broadcast");
    EXPECT_TRUE(p.keepSound);
    EXPECT_EQ(p.logo, "");
    EXPECT_EQ(p.logoCorner, "off");
    EXPECT_EQ(p.freezeBackground, "none");
    EXPECT_EQ(p.freezeIn, "none");
    EXPECT_FALSE(p.slowIn);
}

TEST(ProjectJson, UnreadableProjects)
{
    for (const char* text : {R"([])", R"({})", R"({"clipPath":7})", R"({"clipPath":null,"pauses":[]})"}) {
        EXPECT_THROW(ModelJson::readProject(json::parse(text)), UserFailure) << text;
    }
}

TEST(ProjectJson, BadEntriesAreLeftOutAloneAndCounted)
{
    // A pause without time is left out; the pauses around it stay.
    int omitted = 0;
    const Project noTime = ModelJson::readProject(
        json::parse(R"({"clipPath":"/x.mp4","pauses":[{"time":1},{"duration":3},{"time":5}]})"), &omitted);
    ASSERT_EQ(noTime.pauses.size(), 2u);
    EXPECT_EQ(noTime.pauses[0].time, 1);
    EXPECT_EQ(noTime.pauses[1].time, 5);
    EXPECT_EQ(omitted, 1);

    // A bad drawing is left out of its pause only.
    omitted = 0;
    const Project badDrawing = ModelJson::readProject(json::parse(R"({"clipPath":"/x.mp4","pauses":[
        {"time":1,"drawings":[{"kind":"ring","points":[]},{"kind":"circle","points":[]},{"kind":"zone","points":[]}]},
        {"time":2,"drawings":[{"kind":"arrow","points":[{"x":0,"y":0},{"x":1,"y":1}]}]}]})"),
                                                      &omitted);
    ASSERT_EQ(badDrawing.pauses.size(), 2u);
    ASSERT_EQ(badDrawing.pauses[0].drawings.size(), 2u);
    EXPECT_EQ(badDrawing.pauses[0].drawings[0].kind, Kind::ring);
    EXPECT_EQ(badDrawing.pauses[0].drawings[1].kind, Kind::zone);
    ASSERT_EQ(badDrawing.pauses[1].drawings.size(), 1u);
    EXPECT_EQ(omitted, 1);

    // The file reader counts what it left out in every clip.
    const ProjectFile::Contents session = ProjectFile::decode(R"({"version":2,"current":0,"clips":[
        {"clipPath":"/a","pauses":[{"time":"late"},{"time":1,"drawings":[7]}]},{"clipPath":"/b","pauses":[{}]}]})");
    EXPECT_EQ(session.omitted, 3);
    EXPECT_EQ(ProjectFile::decode(R"({"clipPath":"/a","pauses":[{"time":1}]})").omitted, 0);
}

TEST(ProjectJson, CameraRowsMustBeNineFiniteNumbers)
{
    struct Case {
        const char* camera;
        std::size_t rows;
    };
    const Case cases[] = {
        {R"([[1,0,0,0,1,0,0,0,1],[2,0,0,0,2,0,0,0,1]])", 2},
        {R"([])", 0},
        {R"([[1,0,0,0,1,0,0,0,1],[1,0,0,0,1,0,0,0]])", 0},
        {R"([[1,0,0,0,1,0,0,0,1,0]])", 0},
        {R"([[1,0,0,0,1,0,0,0,"1"]])", 0},
        {R"([[1,0,0,0,1,0,0,0,null]])", 0},
        {R"([[]])", 0},
        {R"("rows")", 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"time":1,"camera":)") + c.camera + "}";
        EXPECT_EQ(ModelJson::readPause(json::parse(text)).camera.size(), c.rows) << c.camera;
    }
}

TEST(PauseJson, OnlyTimeReadsTheDefaults)
{
    const Pause p = ModelJson::readPause(json::parse(R"({"time":4.5})"));
    Pause expected(4.5);
    expected.id = p.id;
    EXPECT_EQ(p, expected);
    EXPECT_EQ(p.duration, 6);
    EXPECT_EQ(p.calibration, Calibration::standard());
    EXPECT_EQ(p.zoom, 1);
    EXPECT_EQ(p.zoomCentre, (Pt{0.5, 0.5}));
    EXPECT_FALSE(p.tactics);
    EXPECT_EQ(p.stickFor, 0);
    EXPECT_TRUE(p.camera.empty());
    EXPECT_THROW(ModelJson::readPause(json::parse(R"({"time":"4.5"})")), UserFailure);
}

TEST(CalibrationJson, FallBacks)
{
    struct Case {
        const char* pause;
        Sport sport;
        bool standardMarks;
    };
    const Case cases[] = {
        {R"({"time":1,"calibration":{"sport":"rugby"}})", Sport::rugby, true},
        {R"({"time":1,"calibration":{"sport":"hockey","marks":{"centre":{"x":0.5,"y":0.5}}}})", Sport::football, false},
        {R"({"time":1,"calibration":{"sport":"Rugby","marks":{}}})", Sport::football, false},
        {R"({"time":1,"calibration":"rugby"})", Sport::football, true},
        {R"({"time":1,"calibration":{"sport":"rugby","marks":{"a":{"x":0,"y":0},"b":{"x":0}}}})", Sport::rugby, true},
    };
    for (const Case& c : cases) {
        const Pause p = ModelJson::readPause(json::parse(c.pause));
        EXPECT_EQ(p.calibration.sport, c.sport) << c.pause;
        EXPECT_EQ(p.calibration.marks == Calibration::standard().marks, c.standardMarks) << c.pause;
    }
}

TEST(ProjectFile, RoundTripKeepsIdsOrderAndEveryField)
{
    const Project p = fullProject();
    const ProjectFile::Contents one = ProjectFile::decode(ProjectFile::encode({p}, 0));
    ASSERT_EQ(one.clips.size(), 1u);
    EXPECT_EQ(one.clips[0], p);
    EXPECT_EQ(one.current, 0);

    const Project second("/media/b.mov");
    const ProjectFile::Contents two = ProjectFile::decode(ProjectFile::encode({p, second}, 1));
    EXPECT_EQ(two, (ProjectFile::Contents{{p, second}, 1}));
}

TEST(ProjectFile, LayoutSortsKeysAndEscapesSlashes)
{
    const std::string one = ProjectFile::encode({Project("/clips/a.mp4")}, 0);
    EXPECT_NE(one.find(R"("clipPath": "\/clips\/a.mp4")"), std::string::npos) << one;
    const json parsed = json::parse(one);
    std::vector<std::string> keys;
    for (const auto& item : parsed.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"clipPath", "freezeBackground", "freezeIn", "keepSound", "logo", "logoCorner",
                                        "look", "pauses", "slowIn", "version"}));
    // The text order of keys is sorted too, also inside the marks of a calibration.
    Project withPause("/a.mp4");
    withPause.pauses.push_back(Pause(1));
    const std::string text = ProjectFile::encode({withPause}, 0);
    EXPECT_LT(text.find("\"box-r-ef\""), text.find("\"box-r-en\""));
    EXPECT_LT(text.find("\"box-r-en\""), text.find("\"box-r-gf\""));
    EXPECT_LT(text.find("\"calibration\""), text.find("\"camera\""));

    const json two = json::parse(ProjectFile::encode({Project("/a.mp4"), Project("/b.mp4")}, 1));
    keys.clear();
    for (const auto& item : two.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"clips", "current", "version"}));
    EXPECT_EQ(two["version"], 2);
}

TEST(ProjectFile, ReadingForms)
{
    struct Case {
        const char* text;
        std::size_t clips;
        std::int64_t current;
    };
    const Case cases[] = {
        {R"({"clipPath":"/a.mp4"})", 1, 0},
        {R"({"version":2,"clips":[{"clipPath":"/a"},{"clipPath":"/b"},{"clipPath":"/c"}],"current":7})", 3, 7},
        {R"({"version":2.0,"clips":[{"clipPath":"/a"}],"current":-2})", 1, -2},
        {R"({"version":2,"clips":[],"current":0})", 0, 0},
        // A session key missing: read as one clip when it is one.
        {R"({"version":2,"clips":[],"clipPath":"/solo.mp4"})", 1, 0},
    };
    for (const Case& c : cases) {
        const ProjectFile::Contents got = ProjectFile::decode(c.text);
        EXPECT_EQ(got.clips.size(), c.clips) << c.text;
        EXPECT_EQ(got.current, c.current) << c.text;
    }
}

TEST(ProjectFile, UnreadableFilesSayWhatIsWrong)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        // A list of clips is read as one, whose errors are the ones worth showing.
        {R"({"version":2,"clips":[{"clipPath":"/a"}]})", "This project's current clip number is out of range."},
        {R"({"version":2,"clips":[{"clipPath":"/a"}],"current":1.5})",
         "This project's current clip number is out of range."},
        {R"({"version":2,"clips":[{"clipPath":"/a"}],"current":1e30})",
         "This project's current clip number is out of range."},
        {R"({"version":2,"clips":[{"clipPath":"/a"},{"clipPath":3}],"current":0})",
         "This project doesn't name its clip."},
        {R"({"clipPath":5})", "This project doesn't name its clip."},
        {R"([1,2])", "This file doesn't hold a Brenvik Vell project."},
    };
    for (const Case& c : cases) {
        try {
            ProjectFile::decode(c.text);
            ADD_FAILURE() << "read " << c.text;
        } catch (const UserFailure& f) {
            EXPECT_STREQ(f.what(), c.message) << c.text;
        }
    }
    for (const char* notJson : {"", "{", "\xff\xfe", "{\"clipPath\":\"/a\"} trailing",
                                "{\"clipPath\":\"/a\",\"pauses\":[{\"time\":1e400}]}"}) {
        EXPECT_THROW(ProjectFile::decode(notJson), UserFailure);
    }
}

TEST(ProjectFile, WritingRefusesNumbersThatAreNotFinite)
{
    Project p = fullProject();
    p.pauses[1].camera = {{1, 0, 0, 0, 1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_THROW(ProjectFile::encode({p}, 0), UserFailure);
    Project q("/a.mp4");
    q.pauses.push_back(Pause(std::numeric_limits<double>::infinity()));
    EXPECT_THROW(ProjectFile::encode({q}, 0), UserFailure);
}

TEST(ProjectFile, SaveReplacesWholeAndAFailedSaveKeepsTheOldFile)
{
    const fs::path dir = scratch("project-file");
    const fs::path file = dir / "match.bvell";
    const Project p = fullProject();
    ProjectFile::save(file, {p}, 0);
    EXPECT_EQ(ProjectFile::load(file).clips.at(0), p);
    const std::string before = slurp(file);

    Project broken = p;
    broken.pauses[0].zoom = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ProjectFile::save(file, {broken}, 0), UserFailure);
    EXPECT_EQ(slurp(file), before);

    ProjectFile::save(file, {p, Project("/b.mp4")}, 1);
    EXPECT_EQ(ProjectFile::load(file).clips.size(), 2u);
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(ProjectFile::save(dir / "missing" / "x.bvell", {p}, 0), UserFailure);
    EXPECT_THROW(ProjectFile::load(dir / "absent.bvell"), UserFailure);
}

TEST(ProjectFile, ASaveOntoAFullDiskKeepsTheOldBytesAndLeavesNothingBeside)
{
    const fs::path dir = scratch("full-disk");
    const fs::path file = dir / "match.bvell";
    const Project p = fullProject();
    ProjectFile::save(file, {p}, 0);
    const std::string before = slurp(file);

    EXPECT_EQ(FullDisk::write([&] { ProjectFile::save(file, {p, Project("/b.mp4")}, 1); }), FullDisk::Outcome::refused);
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Project, DerivedValues)
{
    const std::pair<const char*, bool> looks[] = {
        {"broadcast", true}, {"classic", false}, {"Classic", true}, {"", true}, {"classic ", true}};
    for (auto [look, broadcast] : looks) {
        Project p("/a.mp4");
        p.look = look;
        EXPECT_EQ(p.broadcast(), broadcast) << look;
    }
    EXPECT_EQ(Project("/media/a b.mp4").clipURL().filename(), "a b.mp4");
}

// A file that can't be opened says where it went wrong in words a coach can
// act on, never with the file's own bytes; a clip path that names no file
// (empty, or cut by a NUL) is said to be no clip at all.
TEST(ProjectFile, UnreadableFilesSayWhereWithoutShowingTheirBytes)
{
    const std::string noClip = "This project doesn't name its clip.";
    const struct {
        const char* what;
        std::string text;
        std::string sentence;
    } cases[] = {
        {"cut off", "{\"clipPath\":", "This file isn't a readable project (it isn't valid JSON at line 1, column 13)."},
        {"a broken letter on line 3", "{\n\"clipPath\": \"/a.mp4\",\n\"logo\": \"Lind\xff\x1b[2J\"\n}",
         "This file isn't a readable project (it isn't valid UTF-8 text at line 3)."},
        {"NaN", "{\"clipPath\": \"/a.mp4\",\n \"pauses\": [{\"time\": NaN}]}",
         "This file isn't a readable project (it isn't valid JSON at line 2, column 22)."},
        {"an empty clip path", R"({"clipPath": ""})", noClip},
        {"a NUL in the clip path", R"({"clipPath": "/clips/match.mp4\u0000.txt"})", noClip},
        {"an empty clip path among others",
         R"({"version": 2, "current": 0, "clips": [{"clipPath": "/a.mp4"}, {"clipPath": ""}]})", noClip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ProjectFile::decode(c.text);
            ADD_FAILURE() << "read";
        } catch (const UserFailure& f) {
            EXPECT_EQ(f.what(), c.sentence);
        }
    }
}

TEST(ProjectFile, TextSurvivesEscapingAndBadTextIsRefused)
{
    Project p("/clips/Ünïcode – “quotes” \\ back\\slash\t tab.mp4");
    p.logo = "ctrl\x01\x1f and \"quote\" and emoji \xF0\x9F\x8F\x89";
    Pause pause(2);
    pause.calibration.marks["odd/id \"x\""] = {0.25, 0.75};
    pause.drawings.push_back(Drawing(Kind::text, "#ffffff", {{0.5, 0.5}}, "line one\nline two\r\n\b\f"));
    p.pauses.push_back(pause);
    EXPECT_EQ(ProjectFile::decode(ProjectFile::encode({p}, 0)).clips.at(0), p);
    EXPECT_EQ(ModelJson::decodeDrawing(ModelJson::encodeDrawing(pause.drawings[0])), pause.drawings[0]);

    for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        // A clip's path is a file name, which may hold any bytes; the
        // document's other text is the coach's and must be UTF-8.
        Project q("/clips/" + std::string(bad) + ".mp4");
        EXPECT_EQ(ProjectFile::decode(ProjectFile::encode({q}, 0)).clips.at(0), q) << "bytes of " << bad;
        q.logo = bad;
        EXPECT_THROW(ProjectFile::encode({q}, 0), UserFailure) << "bytes of " << bad;
        Drawing d(Kind::text, "#ffffff", {}, bad);
        EXPECT_THROW(ModelJson::encodeDrawing(d), UserFailure);
    }
}

TEST(ProjectFile, OnlyPlainFilesOfSensibleSizeAreRead)
{
    const fs::path dir = scratch("odd-files");
    ASSERT_EQ(::mkfifo((dir / "pipe.bvell").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.bvell");
    {
        std::ofstream(dir / "huge.bvell") << "{";
    }
    fs::resize_file(dir / "huge.bvell", std::uintmax_t(ProjectFile::maxFileBytes) + 1); // sparse: nothing is written

    struct Case {
        fs::path file;
        std::string sentence;
    };
    const Case cases[] = {
        {dir / "folder.bvell", "That is a folder, not a project file."},
        // A pipe blocks a plain read until something writes; /dev/zero never ends.
        {dir / "pipe.bvell", "That is a device or a pipe, not a project file."},
        {"/dev/zero", "That is a device or a pipe, not a project file."},
        {dir / "huge.bvell", "That file is too large to be a project (more than 256 MB)."},
        {dir / "missing.bvell",
         "Couldn't open \"" + (dir / "missing.bvell").string() + "\" (No such file or directory)."},
    };
    for (const Case& c : cases) {
        try {
            ProjectFile::load(c.file);
            ADD_FAILURE() << "read " << c.file;
        } catch (const UserFailure& failure) {
            EXPECT_EQ(failure.what(), c.sentence);
        }
    }
}

namespace {

// `inner` wrapped in `levels` arrays.
std::string nested(int levels, const std::string& inner = "1")
{
    return std::string(std::size_t(levels), '[') + inner + std::string(std::size_t(levels), ']');
}

} // namespace

// The JSON library builds and copies trees by recursion: a few hundred
// kilobytes of "[" would take the stack. Every document is refused past the
// depth ours can reach, wherever the nesting is, and read up to it.
TEST(ProjectFile, DeeplyNestedDocumentsAreRefusedWithoutCrashing)
{
    const std::string deep = nested(400'000);
    const std::string tooDeep = "This file isn't a readable project (it nests more than 64 levels deep).";
    for (const std::string& text : {deep, R"({"clipPath":"/a.mp4","pauses":)" + deep + "}",
                                    R"({"clipPath":"/a.mp4","pauses":[{"time":1,"drawings":[)" + nested(70) + "]}]}"}) {
        try {
            ProjectFile::decode(text);
            ADD_FAILURE() << "read " << text.substr(0, 80);
        } catch (const UserFailure& f) {
            EXPECT_EQ(f.what(), tooDeep);
        }
    }
    EXPECT_THROW(ModelJson::decodeDrawing(nested(100'000)), UserFailure);

    const fs::path file = scratch("deep") / "deep.bvell";
    std::ofstream(file, std::ios::binary) << deep;
    try {
        ProjectFile::load(file);
        ADD_FAILURE() << "read " << file;
    } catch (const UserFailure& f) {
        EXPECT_EQ(f.what(), tooDeep);
    }

    // Nesting up to the limit reads, and brackets inside text don't count.
    const std::string path = "/clips/" + std::string(500, '[') + "\\\"{" + ".mp4";
    const ProjectFile::Contents read =
        ProjectFile::decode(R"({"clipPath":")" + path + R"(","extra":)" + nested(DocumentText::maxDepth - 1) + "}");
    EXPECT_EQ(read.clips.at(0).clipPath, "/clips/" + std::string(500, '[') + "\"{.mp4");
}

// Indenting makes a project of many drawings several times larger: one that
// would pass what opening reads is written without it, and one too large
// even so is not written at all, since it could never be opened again.
TEST(ProjectFile, SavingKeepsWithinWhatOpeningReads)
{
    Project p = fullProject();
    for (int k = 0; k < 200; ++k) {
        p.pauses[0].drawings.push_back(Drawing(Kind::run, "#ffffff", {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}));
    }
    const std::string pretty = ProjectFile::encode({p}, 0);
    const std::string compact = ModelJson::text(p, ModelJson::Writer::Style::compact) + "\n";
    ASSERT_GT(pretty.size(), compact.size() + compact.size() / 2);

    EXPECT_EQ(ProjectFile::encode({p}, 0, std::int64_t(pretty.size())), pretty);
    const std::string small = ProjectFile::encode({p}, 0, std::int64_t(pretty.size()) - 1);
    EXPECT_EQ(small, compact);
    EXPECT_EQ(ProjectFile::decode(small).clips.at(0), p);
    try {
        ProjectFile::encode({p}, 0, std::int64_t(compact.size()) - 1);
        ADD_FAILURE() << "wrote a project larger than the limit";
    } catch (const UserFailure& f) {
        EXPECT_TRUE(std::string(f.what()).starts_with("This project is too large to save")) << f.what();
    }
}

// A project file's points and camera rows are read through packed blocks:
// whatever the arrays hold, in whatever order, the reading is the one a plain
// JSON tree gives.
TEST(ProjectFile, PackedPointsAndRowsReadAsThePlainTree)
{
    const char* pauses[] = {
        // Points that pack, with whole numbers among them.
        R"({"time":1,"drawings":[{"kind":"pen","points":[{"x":0.25,"y":1},{"y":-2,"x":3e-5}]}]})",
        // A point with a third key still reads; a list with a non-point does not.
        R"({"time":1,"drawings":[{"kind":"pen","points":[{"x":1,"y":2},{"x":3,"y":4,"z":5}]}]})",
        R"({"time":1,"drawings":[{"kind":"pen","points":[{"x":1,"y":2},{"x":3,"y":4},7]}]})",
        R"({"time":1,"drawings":[{"kind":"pen","points":["a",{"x":1,"y":2}]}]})",
        R"({"time":1,"drawings":[{"kind":"pen","points":[{"x":1,"y":2},{"x":"3","y":4}]}]})",
        // A key given twice keeps its last value.
        R"({"time":1,"drawings":[{"kind":"pen","points":[{"x":1,"x":9,"y":2}]}]})",
        // Tracks: packed lists inside a plain one, empty ones, one bad one.
        R"({"time":1,"drawings":[{"kind":"ring","points":[{"x":0,"y":0}],"tracks":[[{"x":1,"y":2}],[]]}]})",
        R"({"time":1,"drawings":[{"kind":"ring","points":[{"x":0,"y":0}],"tracks":[[{"x":1,"y":2}],[3]]}]})",
        R"({"time":1,"drawings":[{"kind":"ring","points":[{"x":0,"y":0}],"track":[{"x":1,"y":2},{"x":2,"y":3}]}]})",
        // Rows: whole, then one short or of text after good ones.
        R"({"time":1,"camera":[[1,0,0,0,1,0,0,0,1],[2,0,0,0,2,0,0,0.5,1]]})",
        R"({"time":1,"camera":[[1,0,0,0,1,0,0,0,1],[2,0,0,0,2,0,0,0.5]]})",
        R"({"time":1,"camera":[[1,0,0,0,1,0,0,0,1],{"x":1,"y":2}]})",
        // Nine numbers or a point where a list of other things is read.
        R"({"time":1,"zoomCentre":{"x":0.2,"y":0.3},"calibration":{"marks":{"centre":{"x":0.5,"y":0.5}}}})",
        R"({"time":1,"drawings":[[1,0,0,0,1,0,0,0,1],{"x":1,"y":2},{"kind":"ring","points":[]}]})",
    };
    for (const char* pause : pauses) {
        SCOPED_TRACE(pause);
        const std::string text = std::string(R"({"clipPath":"/a.mp4","pauses":[)") + pause + "]}";
        int omitted = 0;
        const Project plain = ModelJson::readProject(json::parse(text), &omitted);
        const ProjectFile::Contents packed = ProjectFile::decode(text);
        ASSERT_EQ(packed.clips.size(), 1u);
        ASSERT_EQ(packed.clips[0].pauses.size(), plain.pauses.size());
        for (std::size_t i = 0; i < plain.pauses.size(); ++i) {
            const Pause &a = packed.clips[0].pauses[i], &b = plain.pauses[i];
            EXPECT_EQ(a.camera, b.camera);
            EXPECT_EQ(a.calibration, b.calibration);
            EXPECT_EQ(a.zoomCentre, b.zoomCentre);
            ASSERT_EQ(a.drawings.size(), b.drawings.size());
            for (std::size_t k = 0; k < a.drawings.size(); ++k) {
                EXPECT_EQ(a.drawings[k].points, b.drawings[k].points);
                EXPECT_EQ(a.drawings[k].tracks, b.drawings[k].tracks);
            }
        }
        EXPECT_EQ(packed.omitted, omitted);
    }
}

// A file that lists what no coach's project holds is refused with a sentence
// as soon as it is read, before any of it is made: its reading stops at the
// tree of the largest project the editor can make, however large the file.
TEST(ProjectFile, WhatNoCoachsProjectHoldsIsRefused)
{
    const auto repeated = [](const std::string& piece, std::size_t times) {
        std::string out;
        out.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) out += (i ? "," : "") + piece;
        return out;
    };
    const auto withPauses = [](const std::string& pauses) {
        return R"({"clipPath":"/a.mp4","pauses":[)" + pauses + "]}";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string sentence;
    };
    const std::string refused = ", more than any coach's project holds, so it wasn't opened.";
    const Case cases[] = {
        // 25 MB of 2.5 million empty pauses.
        {"empty pauses", withPauses(repeated(R"({"time":1})", 2'500'000)),
         "This file isn't a readable project (it holds more than "
             + std::to_string(ProjectFile::maxValues + ProjectFile::packingValues) + " values)."},
        {"pauses", withPauses(repeated(R"({"time":1})", ProjectFile::maxPauses + 1)),
         "This file lists more than 10000 freezes" + refused},
        {"drawings",
         withPauses(R"({"time":1,"drawings":[)"
                    + repeated(R"({"kind":"ring","points":[]})", ProjectFile::maxDrawings + 1) + "]}"),
         "This file lists more than 50000 drawings" + refused},
        {"clips",
         R"({"version":2,"current":0,"clips":[)" + repeated(R"({"clipPath":"/a.mp4"})", ProjectFile::maxClips + 1)
             + "]}",
         "This file lists more than 1000 clips" + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ProjectFile::decode(c.text);
            ADD_FAILURE() << "read";
        } catch (const UserFailure& f) {
            EXPECT_EQ(f.what(), c.sentence);
        }
    }
    // Up to the limits a file reads.
    EXPECT_EQ(ProjectFile::decode(withPauses(repeated(R"({"time":1})", ProjectFile::maxPauses))).clips[0].pauses.size(),
              ProjectFile::maxPauses);
}

namespace {

// A freeze lined up on every landmark either pitch has, and more, up to the
// most a freeze is counted with.
Calibration everyMark()
{
    Calibration c(Sport::football);
    for (const Sport sport : {Sport::football, Sport::rugby}) {
        for (const Landmark& l : PitchModel::landmarks(sport)) {
            if (c.marks.size() < ProjectFile::mostMarks) c.marks[l.id] = {0.1 + 0.001 * double(c.marks.size()), 0.7};
        }
    }
    return c;
}

// A drawing of `kind` with every field away from its default and one
// followed player.
Drawing everyField(Kind kind, int n)
{
    Drawing d(kind, "#ff4d4d", {{0.4, 0.6}, {0.45, 0.62}}, "No. " + std::to_string(n));
    d.size = 1.5;
    d.behind = false;
    d.height = 2;
    d.together = true;
    d.straight = true;
    d.style = "area";
    d.tracks = {{{0.41, 0.6}, {0.42, 0.61}, {0.43, 0.62}}};
    d.followFor = 3;
    d.font = "marker";
    d.color2 = "#000000";
    d.ringStyle = "double";
    d.labelOffset = {0.01, -0.02};
    d.logo = "/home/coach/club.png";
    d.textSize = 1.2;
    d.box = "dark";
    d.textColor = "#ffffff";
    d.boxOpacity = 0.8;
    d.angle = 12;
    d.badge = "9";
    d.showArrow = false;
    d.board = R"({"players":[]})";
    d.boardStep = 2;
    d.boardPlay = true;
    d.stayBefore = 0.5;
    d.stayAfter = 1;
    d.fill = "stripes";
    d.fillOpacity = 0.4;
    d.edge = "dashed";
    return d;
}

} // namespace

// The editor's limits all reached at once, each record at its largest: a
// thousand clips, ten thousand freezes lined up on every landmark, fifty
// thousand drawings of every kind with every field and a followed player.
// It saves and opens again as it was; one followed player more is refused
// by the save, which keeps the file it would have replaced.
TEST(ProjectFile, AProjectAtTheEditorsLimitsOpensAgain)
{
    for (const Sport sport : {Sport::football, Sport::rugby}) {
        ASSERT_LE(PitchModel::landmarks(sport).size(), ProjectFile::mostMarks);
    }
    const std::size_t pausesPerClip = ProjectFile::maxPauses / ProjectFile::maxClips;
    const std::size_t drawingsPerPause = ProjectFile::maxDrawings / ProjectFile::maxPauses;
    Pause pause(1, 4, everyMark());
    pause.zoom = 1.5;
    pause.zoomCentre = {0.4, 0.6};
    pause.tactics = true;
    pause.stickFor = -1;
    pause.camera = {{1, 0, 0.01, 0, 1, -0.02, 0, 0, 1}};
    std::vector<Project> clips;
    int n = 0;
    for (std::size_t c = 0; c < ProjectFile::maxClips; ++c) {
        // Named in Latin-1, so each path is written in bytes as well.
        Project clip("/media/matches/M\xfcnchen " + std::to_string(c) + ".mp4");
        clip.look = "classic";
        clip.logo = "/home/coach/club.png";
        for (std::size_t k = 0; k < pausesPerClip; ++k) {
            pause.id = Uuid::make();
            pause.time = double(k) * 10;
            pause.drawings.clear();
            for (std::size_t d = 0; d < drawingsPerPause; ++d, ++n) {
                pause.drawings.push_back(everyField(Kind::allCases()[std::size_t(n) % Kind::allCases().size()], n));
            }
            clip.pauses.push_back(pause);
        }
        clips.push_back(std::move(clip));
    }
    ASSERT_EQ(ProjectFile::values(clips), ProjectFile::maxValues);

    const fs::path file = scratch("at-the-limits") / "season.bvell";
    ProjectFile::save(file, clips, 7);
    const ProjectFile::Contents read = ProjectFile::load(file);
    EXPECT_EQ(read.omitted, 0);
    EXPECT_EQ(read.current, 7);
    EXPECT_TRUE(read.clips == clips);

    const auto saved = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    clips.back().pauses.back().drawings.back().tracks.edit().push_back({{0.5, 0.5}});
    try {
        ProjectFile::save(file, clips, 7);
        ADD_FAILURE() << "saved a project that can't be opened";
    } catch (const UserFailure& f) {
        EXPECT_STREQ(f.what(),
                     "This project holds more freezes, drawings, landmarks and followed players than a "
                     "project file can be opened with, so it wasn't saved.");
    }
    EXPECT_EQ(fs::last_write_time(file), saved);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// More clips, freezes or drawings than a file is opened with are refused by
// the save, before anything is written: the old file stays.
TEST(ProjectFile, ASaveOfMoreThanAFileOpensWithKeepsTheOldFile)
{
    const fs::path file = scratch("past-the-limits") / "match.bvell";
    ProjectFile::save(file, {fullProject()}, 0);
    const std::string before = slurp(file);

    std::vector<Project> clips(ProjectFile::maxClips + 1, Project("/a.mp4"));
    Project freezes("/a.mp4");
    freezes.pauses.assign(ProjectFile::maxPauses + 1, Pause(1));
    Project drawings("/a.mp4");
    drawings.pauses = {Pause(1)};
    drawings.pauses[0].drawings.assign(ProjectFile::maxDrawings + 1, Drawing(Kind::ring, "#ffffff", {{0.5, 0.5}}));
    const struct {
        std::vector<Project> clips;
        std::string sentence;
    } cases[] = {
        {clips, "This project has more than 1000 clips"},
        {{freezes}, "This project has more than 10000 freezes"},
        {{Project("/b.mp4"), drawings}, "This project has more than 50000 drawings"},
    };
    for (const auto& c : cases) {
        try {
            ProjectFile::save(file, c.clips, 0);
            ADD_FAILURE() << c.sentence << ": saved";
        } catch (const UserFailure& f) {
            EXPECT_EQ(f.what(), c.sentence + ", more than a project file can be opened with, so it wasn't saved.");
        }
        EXPECT_EQ(slurp(file), before) << c.sentence;
    }
}

// A project holding one label of 5,000,000 characters (a 5 MB file) opens at
// once with the label cut to a thousand; the drawing and the rest of the
// freeze are kept.
TEST(ProjectFile, ALabelNoCoachCanTypeIsCutWhenTheProjectOpens)
{
    Project p("/media/match.mp4");
    Pause pause(2);
    pause.drawings = {Drawing(Kind::text, "#ffffff", {{0.5, 0.5}}, std::string(5'000'000, 'w')),
                      Drawing(Kind::ring, "#ffe14d", {{0.4, 0.6}}, "No. 7")};
    p.pauses = {pause};
    const fs::path file = scratch("long-label") / "label.bvell";
    ProjectFile::save(file, {p}, 0);
    ASSERT_GT(fs::file_size(file), 5'000'000u);

    const ProjectFile::Contents read = ProjectFile::load(file);
    ASSERT_EQ(read.clips.at(0).pauses.at(0).drawings.size(), 2u);
    EXPECT_EQ(read.clips[0].pauses[0].drawings[0].text, std::string(1000, 'w'));
    EXPECT_EQ(read.clips[0].pauses[0].drawings[1].text, "No. 7");
    EXPECT_EQ(read.omitted, 0);
}

// Copies share their followed points, camera rows and board texts until one
// is changed: a change made through a copy never shows in the original, and
// equality still compares what they hold.
TEST(ProjectCopy, AChangeToACopyNeverShowsInTheOriginal)
{
    Project original = fullProject();
    Drawing inset(Kind::inset, "#c8f03a", {{0.7, 0.1}});
    inset.board = R"({"pitch":"full","players":[]})";
    original.pauses[0].drawings.push_back(inset);
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
    };
    const std::vector<Case> cases = {
        {"a followed point moved", [](Project& p) { p.pauses[0].drawings[0].tracks.edit()[0][1].x = 0.9; }},
        {"a track added",
         [](Project& p) {
             p.pauses[0].drawings[0].tracks.edit().push_back({{0.2, 0.2}});
         }},
        {"the tracks replaced",
         [](Project& p) {
             p.pauses[0].drawings[0].tracks = {{{0.5, 0.5}}};
         }},
        {"the tracks cleared", [](Project& p) { p.pauses[0].drawings[0].tracks.clear(); }},
        {"a camera row changed", [](Project& p) { p.pauses[0].camera.edit()[1][2] = 0.5; }},
        {"the camera rows cleared", [](Project& p) { p.pauses[0].camera.clear(); }},
        {"the board text edited", [](Project& p) { p.pauses[0].drawings[2].board.edit() += " "; }},
        {"the board replaced", [](Project& p) { p.pauses[0].drawings[2].board = "{}"; }},
    };
    const Project kept = original;
    const std::string keptText = ProjectFile::encode({original}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project copy = original;
        Project snapshot = copy;
        ASSERT_EQ(copy, original);
        c.edit(copy);
        EXPECT_NE(copy, original);
        EXPECT_EQ(snapshot, kept);
        EXPECT_EQ(original, kept);
        EXPECT_EQ(ProjectFile::encode({original}, 0), keptText);
        // The same values held in storage of their own still compare equal.
        c.edit(snapshot);
        EXPECT_EQ(copy, snapshot);
    }
}

TEST(ProjectFromSettings, CopiesTheLookAndDropsACornerWithoutALogo)
{
    Settings s;
    s.look = "classic";
    s.keepSound = false;
    s.freezeBackground = "darken";
    s.freezeIn = "wipe";
    s.slowIn = true;
    s.logoCorner = "tr";
    s.pauseLength = 9;
    const Project noLogo("/a.mp4", s);
    EXPECT_EQ(noLogo.logoCorner, "off");
    EXPECT_EQ(noLogo.look, "classic");
    EXPECT_FALSE(noLogo.keepSound);
    EXPECT_EQ(noLogo.freezeBackground, "darken");
    EXPECT_EQ(noLogo.freezeIn, "wipe");
    EXPECT_TRUE(noLogo.slowIn);
    EXPECT_EQ(noLogo.version, 1);
    EXPECT_TRUE(noLogo.pauses.empty());

    s.logo = "/logos/club.png";
    const Project withLogo("/a.mp4", s);
    EXPECT_EQ(withLogo.logoCorner, "tr");
    EXPECT_EQ(withLogo.logo, "/logos/club.png");
}
