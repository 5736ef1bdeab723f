// Project files, the clip list and clip loading.
#include "editor/editor.h"
#include "editor_fakes.h"
#include "model/user_failure.h"
#include "platform/media/audio.h"
#include "platform/media/reader.h"

#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

using fakes::Rig;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Copies of the test clip under their own names, so clips can go missing.
std::vector<fs::path> copies(const fs::path& dir, int n)
{
    std::vector<fs::path> files;
    for (int i = 0; i < n; ++i) {
        files.push_back(dir / ("clip" + std::to_string(i) + ".mp4"));
        fs::copy_file(fakes::tenSeconds(), files.back(), fs::copy_options::overwrite_existing);
    }
    return files;
}

std::string failure(const std::function<void()>& run)
{
    try {
        run();
    } catch (const UserFailure& f) {
        return f.what();
    }
    return "(nothing thrown)";
}

// A pause at t with one ring, made as the user would.
void freezeWithRing(Editor& e, double t)
{
    e.seek(t, true);
    e.ensurePause();
    e.add(Drawing(Kind::ring, "#ffffff", {{0.4, 0.6}}, "7"));
}

} // namespace

TEST(EditorFiles, OneClipRoundTrip)
{
    const fs::path dir = fakes::scratch();
    Rig rig;
    Editor& e = *rig.editor;
    e.openClip(copies(dir, 1)[0]);
    freezeWithRing(e, 2);
    const Project saved = *e.project();
    e.save(dir / "one.bvell");
    EXPECT_EQ(e.fileURL(), dir / "one.bvell");
    EXPECT_FALSE(e.dirty());

    const auto text = nlohmann::ordered_json::parse(read(dir / "one.bvell"));
    EXPECT_TRUE(text.contains("clipPath"));
    EXPECT_FALSE(text.contains("clips"));
    std::vector<std::string> keys;
    for (const auto& item : text.items()) {
        keys.push_back(item.key());
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    Rig other;
    other.editor->openProject(dir / "one.bvell");
    EXPECT_EQ(other.editor->project()->pauses, saved.pauses);
    EXPECT_EQ(other.editor->current(), 0);
    EXPECT_FALSE(other.editor->canUndo());
    EXPECT_FALSE(other.editor->dirty());
    EXPECT_DOUBLE_EQ(other.editor->time(), 2); // shown at its first pause
}

TEST(EditorFiles, SeveralClipsRoundTrip)
{
    const fs::path dir = fakes::scratch();
    Rig rig;
    Editor& e = *rig.editor;
    const auto files = copies(dir, 3);
    e.openClips(files);
    e.showClip(1);
    freezeWithRing(e, 3);
    e.save(dir / "three.bvell");

    const auto json = nlohmann::json::parse(read(dir / "three.bvell"));
    EXPECT_EQ(json["clips"].size(), 3u);
    EXPECT_EQ(json["current"], 1);
    EXPECT_EQ(json["version"], 2);

    Rig other;
    other.editor->openProject(dir / "three.bvell");
    EXPECT_EQ(other.editor->current(), 1);
    EXPECT_EQ(other.editor->project()->clipPath, files[1].string());
    EXPECT_EQ(other.editor->snapshotClips(), e.snapshotClips());

    // The stored index is kept within the list, and any version is read.
    const std::vector<std::pair<int, int>> indices{{7, 2}, {-2, 0}, {1, 1}};
    for (const auto& [stored, shown] : indices) {
        auto edited = json;
        edited["current"] = stored;
        edited["version"] = 5;
        write(dir / "edited.bvell", edited.dump());
        Rig reader;
        reader.editor->openProject(dir / "edited.bvell");
        EXPECT_EQ(reader.editor->current(), shown) << stored;
        EXPECT_EQ(reader.editor->project()->clipPath, files[std::size_t(shown)].string());
    }
}

TEST(EditorFiles, RefusedProjects)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 3);
    const std::string a = (dir / "gone-a.mp4").string(), b = (dir / "gone-b.mp4").string();
    // Marks that turn the sentence around, separators and an escape that
    // would start other lines or colours: shown without them.
    const std::string hidden = (dir / "gone-\u202Emp4.exe\u2028Saved\u2029\x1b[2Jc.mp4").string();
    const std::string shown = (dir / "gone-mp4.exe Saved  [2Jc.mp4").string();
    const auto session = [&](const std::vector<std::string>& paths) {
        nlohmann::json clips = nlohmann::json::array();
        for (const auto& p : paths) {
            clips.push_back({{"clipPath", p}});
        }
        return nlohmann::json{{"version", 2}, {"clips", clips}, {"current", 0}}.dump();
    };
    struct Case {
        std::string text;
        std::string sentence; // empty: any sentence of the decoding
    };
    const std::vector<Case> cases{
        {session({a, files[1].string(), b}),
         "These clips aren't where they were saved: " + a + ", " + b
             + ". Move them back, then open the project again."},
        {session({hidden}),
         "These clips aren't where they were saved: " + shown + ". Move them back, then open the project again."},
        {session({}), "This project has no clips."},
        {R"({"name": "not a project"})", ""},
        {"not JSON at all", ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        Editor& e = *rig.editor;
        e.openClip(files[0]);
        freezeWithRing(e, 1);
        const Project before = *e.project();
        write(dir / "refused.bvell", c.text);
        const std::string said = failure([&] { e.openProject(dir / "refused.bvell"); });
        if (c.sentence.empty()) {
            EXPECT_NE(said, "(nothing thrown)") << c.text;
        } else {
            EXPECT_EQ(said, c.sentence);
        }
        EXPECT_EQ(*e.project(), before);
        EXPECT_EQ(e.clips().size(), 1u);
        EXPECT_FALSE(e.fileURL());
        EXPECT_TRUE(e.dirty());
    }
    EXPECT_NE(failure([] { Rig().editor->openProject("/nonexistent/folder/x.bvell"); }), "(nothing thrown)");
}

TEST(EditorFiles, SavingNothingOrNowhere)
{
    const fs::path dir = fakes::scratch();
    Rig rig;
    Editor& e = *rig.editor;
    e.save(dir / "empty.bvell");
    EXPECT_FALSE(fs::exists(dir / "empty.bvell"));

    e.openClip(copies(dir, 1)[0]);
    freezeWithRing(e, 1);
    write(dir / "a-file", "x");
    EXPECT_NE(failure([&] { e.save(dir / "a-file" / "x.bvell"); }), "(nothing thrown)");
    EXPECT_FALSE(e.fileURL());
    EXPECT_TRUE(e.dirty());
}

// A save never replaces footage. A clip of the project however it is
// reached (a link named as a project, the clip's own name, a hard link), and
// any other video or picture, are refused with a sentence and left as they
// were; the document stays unsaved. A text file or an earlier project is
// replaced.
TEST(EditorFiles, ASaveNeverReplacesAClipOrAnotherVideoOrPicture)
{
    const fs::path dir = fakes::scratch();
    const fs::path match = dir / "Match.mp4";
    fs::copy_file(fakes::tenSeconds(), match);
    Rig rig;
    Editor& e = *rig.editor;
    e.openClip(match);
    freezeWithRing(e, 2);

    fs::create_symlink("Match.mp4", dir / "Match.bvell");
    fs::create_hard_link(match, dir / "Copy.bvell");
    fs::copy_file(fakes::clip(30, 10), dir / "Other.mp4");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "Frame.png").string())));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "Frame.jpg").string())));
    // A camcorder's transport stream: 188-byte packets, each after a sync byte.
    std::string packets;
    for (int k = 0; k < 8; ++k) packets += std::string("\x47\x40\x00\x10", 4) + std::string(184, '\xff');
    write(dir / "Camcorder.mts", packets);
    // Notes written by older editors: text, but in another encoding.
    write(dir / "Latin1.bvell", "Spiel gegen M\xfcnchen, 2:1\n");
    write(dir / "Cp1252.bvell", "\x93Pressing hoch\x94 \x96 M\xfcnchen\r\n");
    const auto utf16 = [](const char* text, bool bigEndian) {
        std::string bytes;
        for (const char16_t unit : QString::fromUtf8(text).toStdU16String()) {
            const char high = char(unit >> 8);
            const char low = char(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    write(dir / "Utf16.bvell", utf16("\uFEFFSpiel gegen M\u00FCnchen, 2:1\n", false));
    write(dir / "Utf16BE.bvell", utf16("\uFEFFSpiel gegen M\u00FCnchen, 2:1\n", true));
    write(dir / "Utf16NoMark.bvell", utf16("Spiel gegen M\u00FCnchen, 2:1\r\n", false));

    const std::string clip = "it is one of this project's clips";
    const std::string data = "it is a video, a picture or other data, not a project";
    const std::string otherText = "it is text that isn't UTF-8, so not a project";
    const struct {
        const char* name;
        std::string why;
    } refused[] = {
        {"Match.bvell", clip},      {"Match.mp4", clip},          {"Copy.bvell", clip},
        {"Other.mp4", data},        {"Frame.png", data},          {"Frame.jpg", data},
        {"Camcorder.mts", data},    {"Latin1.bvell", otherText},  {"Cp1252.bvell", otherText},
        {"Utf16.bvell", otherText}, {"Utf16BE.bvell", otherText}, {"Utf16NoMark.bvell", otherText},
    };
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(dir)) before[entry.path().filename()] = read(entry.path());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure([&] { e.save(dir / c.name); }),
                  "Couldn't save \"" + (dir / c.name).string() + "\" (" + c.why + ").");
        EXPECT_FALSE(e.fileURL());
        EXPECT_TRUE(e.dirty());
    }
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator(dir)) after[entry.path().filename()] = read(entry.path());
    EXPECT_TRUE(after == before) << "a file was replaced or left beside";
    EXPECT_TRUE(fs::is_symlink(dir / "Match.bvell"));

    write(dir / "Notes.bvell", "notes of the last match\n");
    for (const char* name : {"Notes.bvell", "Notes.bvell"}) {
        e.save(dir / name);
        EXPECT_FALSE(e.dirty());
    }
    Rig other;
    other.editor->openProject(dir / "Notes.bvell");
    EXPECT_EQ(other.editor->project()->pauses, e.project()->pauses);
}

// A clip is saved under the bytes its name holds, whatever they are: a
// name in Latin-1 or cp1252, as older cameras, memory cards and network
// shares write them, saves and opens again on the same clip, alone and among
// others. The file stays readable JSON: "clipPath" holds the name with each
// stray byte as U+FFFD, so a reader that knows only that key finds the clip
// missing and says so. A name in UTF-8 is written as it always was.
TEST(EditorFiles, AClipNamedInAnyBytesSavesAndOpensAgain)
{
    const fs::path dir = fakes::scratch();
    const fs::path plain = copies(dir, 1)[0];
    const std::string replaced = "\uFFFD";
    const struct {
        const char* label;
        std::string name;  // under the case's folder
        std::string shown; // as "clipPath" holds it
    } cases[] = {
        {"UTF-8", "Spiel_M\xc3\xbcnchen.mp4", "Spiel_M\xc3\xbcnchen.mp4"},
        {"Latin-1", "Spiel_M\xfcnchen.mp4", "Spiel_M" + replaced + "nchen.mp4"},
        {"cp1252 quotes around JSON's own marks", "\x93Press \\ \"1\"\x94.mp4",
         replaced + "Press \\ \"1\"" + replaced + ".mp4"},
        {"a UTF-8 letter cut short", "Spiel_M\xc3.mp4", "Spiel_M" + replaced + ".mp4"},
        {"a surrogate", "Tor_\xed\xa0\x80.mp4", "Tor_" + replaced + replaced + replaced + ".mp4"},
        {"a Latin-1 folder", "Z\xfcrich/Spiel.mp4", "Z" + replaced + "rich/Spiel.mp4"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = dir / ("case" + std::to_string(++row));
        const fs::path clip = folder / c.name;
        fs::create_directories(clip.parent_path());
        fs::copy_file(fakes::tenSeconds(), clip);
        const bool utf8 = c.name == c.shown;

        Rig rig;
        Editor& e = *rig.editor;
        e.openClip(clip);
        freezeWithRing(e, 2);
        const std::string saved = failure([&] { e.save(folder / "one.bvell"); });
        EXPECT_EQ(saved, "(nothing thrown)");
        if (saved != "(nothing thrown)") continue;
        const std::string text = read(folder / "one.bvell");
        const auto json = nlohmann::json::parse(text);
        EXPECT_EQ(json["clipPath"], (folder / c.shown).string());
        std::vector<std::string> keys;
        for (const auto& item : json.items()) keys.push_back(item.key());
        std::vector<std::string> today{"clipPath", "freezeBackground", "freezeIn", "keepSound", "logo", "logoCorner",
                                       "look",     "pauses",           "slowIn",   "version"};
        if (!utf8) today.insert(today.begin() + 1, "clipPathBytes");
        EXPECT_EQ(keys, today);
        if (utf8) {
            std::string escaped;
            for (const char ch : clip.string()) escaped += ch == '/' ? std::string("\\/") : std::string(1, ch);
            EXPECT_NE(text.find("{\n  \"clipPath\": \"" + escaped + "\",\n  \"freezeBackground\": \"none\",\n"),
                      std::string::npos)
                << text;
        }

        Rig one;
        one.editor->openProject(folder / "one.bvell");
        EXPECT_EQ(one.editor->project()->clipPath, clip.string());
        EXPECT_EQ(one.editor->project()->pauses, e.project()->pauses);

        e.addClips({plain});
        ASSERT_EQ(failure([&] { e.save(folder / "two.bvell"); }), "(nothing thrown)");
        Rig two;
        two.editor->openProject(folder / "two.bvell");
        EXPECT_EQ(two.editor->snapshotClips(), e.snapshotClips());

        if (utf8) continue;
        // Read as a reader that knows only "clipPath" reads it: the clip is missing.
        auto older = json;
        older.erase("clipPathBytes");
        write(folder / "older.bvell", older.dump());
        EXPECT_EQ(failure([&] { Rig().editor->openProject(folder / "older.bvell"); }),
                  "These clips aren't where they were saved: " + (folder / c.shown).string()
                      + ". Move them back, then open the project again.");
        // A path set by hand is the one opened, whatever bytes are left beside it.
        auto edited = json;
        edited["clipPath"] = plain.string();
        write(folder / "edited.bvell", edited.dump());
        Rig third;
        third.editor->openProject(folder / "edited.bvell");
        EXPECT_EQ(third.editor->project()->clipPath, plain.string());
    }
}

TEST(EditorClips, OpeningClips)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 3);
    Rig rig;
    Editor& e = *rig.editor;
    e.addClips(files); // nothing open yet: a new document
    EXPECT_EQ(e.clips().size(), 3u);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.time(), 0);
    EXPECT_FALSE(e.fileURL());
    EXPECT_FALSE(e.dirty());
    EXPECT_DOUBLE_EQ(e.fps(), 25);
    EXPECT_NEAR(e.duration(), 10, 1e-6);
    EXPECT_EQ(e.frameSize(), QSizeF(64, 48));
    ASSERT_TRUE(fakes::waitFor([&] { return e.image().has_value(); }));
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 0);

    // Clips named relative to the working folder are stored by their full path,
    // so the saved project finds them from anywhere.
    const fs::path root = fs::absolute(dir);
    const fs::path started = fs::current_path();
    fs::current_path(root);
    Rig relative;
    relative.editor->openClip("clip0.mp4");
    relative.editor->addClips({"clip1.mp4"});
    fs::current_path(started);
    ASSERT_EQ(relative.editor->clips().size(), 2u);
    EXPECT_EQ(relative.editor->clips()[0].clipPath, (root / "clip0.mp4").string());
    EXPECT_EQ(relative.editor->clips()[1].clipPath, (root / "clip1.mp4").string());

    Rig turned;
    turned.editor->openClip(fakes::clip(25, 5, 90));
    EXPECT_EQ(turned.editor->frameSize(), QSizeF(64, 48));
    ASSERT_TRUE(fakes::waitFor([&] { return turned.editor->image().has_value(); }));
    EXPECT_EQ(ClipMaker::indexOf(*turned.editor->image()), 0);
}

TEST(EditorClips, RefusedClips)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 1);
    media::Pcm tone;
    tone.samples.assign(4410, 0.25f);
    media::writeAudio(tone, dir / "tone.m4a");

    Rig rig;
    Editor& e = *rig.editor;
    EXPECT_EQ(failure([&] { e.openClip(dir / "tone.m4a"); }), "That file has no video picture.");
    EXPECT_FALSE(e.project());
    const std::string missing = failure([&] { e.openClip(dir / "missing.mp4"); });
    EXPECT_EQ(missing.rfind("Couldn't open the clip missing.mp4 (", 0), 0u) << missing;
    EXPECT_EQ(missing.back(), '.');

    e.openClip(files[0]);
    EXPECT_EQ(failure([&] { e.addClips({dir / "tone.m4a", files[0]}); }), "These have no video picture: tone.m4a.");
    EXPECT_EQ(e.clips().size(), 2u);
    EXPECT_TRUE(e.dirty());
    EXPECT_EQ(e.current(), 0);
}

TEST(EditorClips, SwitchingKeepsEachClipsEditsAndHistory)
{
    const fs::path dir = fakes::scratch();
    Rig rig;
    Editor& e = *rig.editor;
    e.openClips(copies(dir, 2));
    freezeWithRing(e, 2);
    e.updateSelected("colour", [](Drawing& d) { d.color = "#ff4d4d"; });
    const Project first = *e.project();
    e.save(dir / "two.bvell");
    e.updateSelected(std::nullopt, [](Drawing& d) { d.color = "#3fa9ff"; });
    const Project edited = *e.project();

    e.showClip(1);
    EXPECT_EQ(e.current(), 1);
    EXPECT_FALSE(e.canUndo());
    EXPECT_EQ(e.time(), 0);
    EXPECT_EQ(e.clips()[0], edited);
    EXPECT_TRUE(e.dirty());
    EXPECT_EQ(e.fileURL(), dir / "two.bvell");

    e.showClip(0);
    EXPECT_EQ(*e.project(), edited);
    EXPECT_DOUBLE_EQ(e.time(), 2);
    e.undo();
    EXPECT_EQ(*e.project(), first);
    int steps = 1;
    while (e.canUndo()) {
        e.undo();
        ++steps;
    }
    EXPECT_EQ(steps, 4); // colour, colour, ring, pause
}

TEST(EditorClips, RemovingAndMovingClips)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 3);
    const auto paths = [](const Editor& e) {
        std::vector<std::string> list;
        for (const Project& p : e.clips()) {
            list.push_back(fs::path(p.clipPath).filename().string());
        }
        return list;
    };
    using Names = std::vector<std::string>;

    {
        Rig rig;
        rig.editor->openClip(files[0]);
        rig.editor->removeClip(0); // the only clip stays
        EXPECT_EQ(rig.editor->clips().size(), 1u);
        EXPECT_FALSE(rig.editor->dirty());
    }
    {
        Rig rig;
        Editor& e = *rig.editor;
        e.openClips(files);
        e.showClip(2);
        e.removeClip(2); // the live last clip: the new last one becomes live
        EXPECT_EQ(paths(e), (Names{"clip0.mp4", "clip1.mp4"}));
        EXPECT_EQ(e.current(), 1);
        EXPECT_EQ(e.project()->clipPath, files[1].string());
        EXPECT_TRUE(e.dirty());
    }
    {
        Rig rig;
        Editor& e = *rig.editor;
        e.openClips(files);
        e.showClip(2);
        freezeWithRing(e, 1);
        e.removeClip(0); // before the live clip: no reload, edits and history stay
        EXPECT_EQ(e.current(), 1);
        EXPECT_EQ(e.project()->clipPath, files[2].string());
        EXPECT_EQ(e.project()->pauses.size(), 1u);
        EXPECT_TRUE(e.canUndo());

        e.moveClip(1, -1); // the live clip moves up and stays live
        EXPECT_EQ(paths(e), (Names{"clip2.mp4", "clip1.mp4"}));
        EXPECT_EQ(e.current(), 0);
        EXPECT_EQ(e.project()->pauses.size(), 1u);
        e.moveClip(1, 1); // out of range
        EXPECT_EQ(paths(e), (Names{"clip2.mp4", "clip1.mp4"}));
    }
}

TEST(EditorClips, TheClipThatBecomesLiveBringsItsOwnHistory)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 3);
    struct Case {
        int live;
        int removed;
        std::string nowLive;
        int undoSteps;
    };
    // Clip 0 has no edits, clip 1 one (a pause), clip 2 two (a pause and a ring).
    const std::vector<Case> cases{
        {2, 2, "clip1.mp4", 1}, // the last: the one before it takes over
        {1, 1, "clip2.mp4", 2}, // in the middle: the one after it takes over
        {0, 0, "clip1.mp4", 1},
        {2, 0, "clip2.mp4", 2}, // another clip: the live one keeps its own
    };
    for (const Case& c : cases) {
        Rig rig;
        Editor& e = *rig.editor;
        e.openClips(files);
        e.showClip(1);
        e.seek(1, true);
        e.ensurePause();
        e.showClip(2);
        freezeWithRing(e, 2);
        e.showClip(c.live);
        e.removeClip(c.removed);
        EXPECT_EQ(fs::path(e.project()->clipPath).filename(), c.nowLive) << c.live << " " << c.removed;
        int steps = 0;
        while (e.canUndo()) {
            e.undo();
            ++steps;
        }
        EXPECT_EQ(steps, c.undoSteps) << c.live << " " << c.removed;
    }
}

TEST(EditorClips, RemovingTheLiveClipKeepsTheDocumentWhenItsNeighbourWontLoad)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 2);
    Rig rig;
    Editor& e = *rig.editor;
    e.openClips(files);
    freezeWithRing(e, 1);
    const auto before = e.snapshotClips();
    fs::remove(files[1]);

    EXPECT_NE(failure([&] { e.removeClip(0); }), "(nothing thrown)");
    EXPECT_EQ(e.snapshotClips(), before);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.project()->clipPath, files[0].string());
    EXPECT_TRUE(e.canUndo());
}

TEST(EditorFiles, UnreadableEntriesAreLeftOutAndTheCoachIsTold)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 1);
    const nlohmann::json ring = {{"kind", "ring"}, {"points", {{{"x", 0.4}, {"y", 0.6}}}}};
    const nlohmann::json project = {
        {"clipPath", files[0].string()},
        {"pauses", {{{"time", 1}, {"drawings", {ring, {{"kind", "circle"}}, ring}}}, {{"duration", 2}}}}};
    write(dir / "damaged.bvell", project.dump());

    Rig rig;
    Editor& e = *rig.editor;
    const std::optional<std::string> leftOut = e.openProject(dir / "damaged.bvell");
    ASSERT_EQ(e.project()->pauses.size(), 1u);
    EXPECT_EQ(e.project()->pauses[0].drawings.size(), 2u);
    EXPECT_EQ(leftOut, "2 drawings or freezes in this project couldn't be read and were left out.");
}

// A clip that can no longer be shown leaves the live clip with its history.
TEST(EditorClips, AClipThatCannotBeShownLeavesTheLiveOneWithItsHistory)
{
    const fs::path dir = fakes::scratch();
    Rig rig;
    Editor& e = *rig.editor;
    const auto files = copies(dir, 2);
    e.openClips(files);
    freezeWithRing(e, 2);
    const Project ringed = *e.project();
    e.updateSelected(std::nullopt, [](Drawing& d) { d.color = "#3fa9ff"; });
    fs::remove(files[1]);

    EXPECT_THROW(e.showClip(1), UserFailure);
    EXPECT_EQ(e.current(), 0);
    ASSERT_TRUE(e.canUndo());
    e.undo();
    EXPECT_EQ(*e.project(), ringed);
}

// Whatever happens to the list, each clip's document, undo and redo travel
// with it, and only the live one's change when it is edited.
TEST(EditorClips, EveryClipKeepsItsDocumentAndHistoryThroughListChanges)
{
    const fs::path dir = fakes::scratch();
    const auto files = copies(dir, 4);
    struct Held {
        std::size_t pauses;
        std::size_t undo;
        bool redo;
    };
    // Clip i gets i + 2 pauses and loses its last to undo, so that every
    // clip's document, undo depth and redo differ from its neighbours'.
    const std::map<std::string, Held> made{
        {"clip0.mp4", {1, 1, true}},
        {"clip1.mp4", {2, 2, true}},
        {"clip2.mp4", {3, 3, true}},
        {"clip3.mp4", {0, 0, false}}, // added later, untouched
    };
    struct Case {
        std::string name;
        std::function<void(Editor&)> run;
        std::vector<std::string> order;
        std::string live;
    };
    using Names = std::vector<std::string>;
    const std::vector<Case> cases{
        {"shown in turn",
         [](Editor& e) {
             e.showClip(2);
             e.showClip(0);
             e.showClip(1);
         },
         Names{"clip0.mp4", "clip1.mp4", "clip2.mp4"}, "clip1.mp4"},
        {"added", [&](Editor& e) { e.addClips({files[3]}); }, Names{"clip0.mp4", "clip1.mp4", "clip2.mp4", "clip3.mp4"},
         "clip2.mp4"},
        {"added, then shown",
         [&](Editor& e) {
             e.addClips({files[3]});
             e.showClip(3);
             e.showClip(0);
         },
         Names{"clip0.mp4", "clip1.mp4", "clip2.mp4", "clip3.mp4"}, "clip0.mp4"},
        {"live removed",
         [](Editor& e) {
             e.showClip(1);
             e.removeClip(1);
         },
         Names{"clip0.mp4", "clip2.mp4"}, "clip2.mp4"},
        {"one before the live removed", [](Editor& e) { e.removeClip(0); }, Names{"clip1.mp4", "clip2.mp4"},
         "clip2.mp4"},
        {"one after the live removed",
         [](Editor& e) {
             e.showClip(0);
             e.removeClip(1);
         },
         Names{"clip0.mp4", "clip2.mp4"}, "clip0.mp4"},
        {"live moved down",
         [](Editor& e) {
             e.showClip(0);
             e.moveClip(0, 1);
         },
         Names{"clip1.mp4", "clip0.mp4", "clip2.mp4"}, "clip0.mp4"},
        {"another moved past the live",
         [](Editor& e) {
             e.showClip(1);
             e.moveClip(2, -1);
             e.moveClip(1, -1);
         },
         Names{"clip2.mp4", "clip0.mp4", "clip1.mp4"}, "clip1.mp4"},
    };
    const auto name = [](const Project& p) { return fs::path(p.clipPath).filename().string(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Editor& e = *rig.editor;
        e.openClips({files[0], files[1], files[2]});
        for (int i = 0; i < 3; ++i) {
            e.showClip(i);
            for (int p = 0; p < i + 2; ++p) {
                e.seek(1 + p, true);
                e.ensurePause();
            }
            e.undo();
        }
        c.run(e);

        std::vector<std::string> order;
        for (const Project& p : e.clips()) {
            order.push_back(name(p));
        }
        ASSERT_EQ(order, c.order);
        EXPECT_EQ(name(*e.project()), c.live);
        EXPECT_EQ(&e.clips()[std::size_t(e.current())], e.project());
        for (const Project& p : e.clips()) {
            EXPECT_EQ(p.pauses.size(), made.at(name(p)).pauses) << name(p);
        }
        // An edit reaches the live clip alone.
        const std::string live = name(*e.project());
        const std::vector<Project> before = e.snapshotClips();
        e.mutate(std::nullopt, [](Project& p) { p.keepSound = !p.keepSound; });
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(e.clips()[i] != before[i], name(before[i]) == live) << name(before[i]);
        }
        e.undo();
        for (int i = 0; i < e.clipCount(); ++i) {
            e.showClip(i);
            const Held& held = made.at(name(*e.project()));
            EXPECT_EQ(e.undoDepth(), held.undo) << name(*e.project());
            EXPECT_EQ(e.canRedo(), held.redo || name(*e.project()) == live) << name(*e.project());
        }
    }
}

// A copy cut short: its index tells of 10 s, the file holds the first
// pictures. It opens saying how far it can be read, in the export's words,
// and seeking and pauses keep within that; a whole clip shown
// after it says nothing and has its whole length again.
TEST(EditorClips, AClipCutShortIsWorkedOnAsFarAsItCanBeRead)
{
    const fs::path dir = fakes::scratch();
    const fs::path whole = copies(dir, 1)[0];
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);
    const fs::path cut = dir / "cut.mp4";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, pictures + (bytes.size() - pictures) * 3 / 10);
    double readUpTo = 0;
    int lastPicture = -1;
    {
        media::FrameReader reader(cut);
        while (const auto frame = reader.next()) {
            readUpTo = frame->time + 1 / 25.0;
            lastPicture = ClipMaker::indexOf(frame->image);
        }
    }
    ASSERT_GT(readUpTo, 1);
    ASSERT_LT(readUpTo, 8);

    Rig rig;
    Editor& e = *rig.editor;
    e.openClips({cut, whole});
    ASSERT_FALSE(rig.sentences.empty());
    EXPECT_EQ(rig.sentences.back(),
              "The clip could be read only up to " + Editor::clock(readUpTo) + "; its file ends there.");
    EXPECT_EQ(e.cutShortNote(), rig.sentences.back());
    EXPECT_NEAR(e.duration(), readUpTo, 1e-6);

    // Past the cut the editor stands on the last picture there is, and a
    // pause made there is at that picture.
    e.seek(9, true);
    EXPECT_NEAR(e.time(), readUpTo - 1 / 25.0, 1e-6);
    ASSERT_TRUE(fakes::waitFor([&] { return e.image() && ClipMaker::indexOf(*e.image()) == lastPicture; }));
    e.ensurePause();
    ASSERT_EQ(e.project()->pauses.size(), 1u);
    EXPECT_LT(e.project()->pauses[0].time, readUpTo);

    const std::size_t said = rig.sentences.size();
    e.showClip(1);
    EXPECT_NEAR(e.duration(), 10, 1e-6);
    EXPECT_FALSE(e.cutShortNote());
    for (std::size_t i = said; i < rig.sentences.size(); ++i) {
        EXPECT_EQ(rig.sentences[i].find("could be read"), std::string::npos) << rig.sentences[i];
    }
    e.showClip(0);
    EXPECT_EQ(rig.sentences.back(),
              "The clip could be read only up to " + Editor::clock(readUpTo) + "; its file ends there.");
}
