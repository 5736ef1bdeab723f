// Frame navigation, the pictures that arrive for it, and their grass masks.
#include "editor/editor.h"
#include "editor_fakes.h"
#include "platform/media_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using fakes::Rig;

namespace {

struct Opened : Rig {
    Opened()
    {
        editor->openClip(fakes::tenSeconds());
        fakes::settle();
    }

    // Waits until the picture of the frame at `seconds` is shown.
    bool shows(double seconds)
    {
        const int index = int(std::lround(seconds * 25));
        return fakes::waitFor([&] { return editor->image() && ClipMaker::indexOf(*editor->image()) == index; });
    }
};

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(EditorFrames, SeeksLandOnFramesInsideTheClip)
{
    Opened rig;
    Editor& e = *rig.editor;
    const std::vector<std::pair<double, double>> seeks{
        {0.02, 0.04}, {1.02, 1.04}, {-3, 0}, {20, 9.96}, {5.0, 5.0},
    };
    for (const auto& [t, landed] : seeks) {
        e.seek(t, true);
        EXPECT_NEAR(e.time(), landed, 1e-9) << t;
    }
    e.seek(9.96, true);
    e.step(1);
    EXPECT_NEAR(e.time(), 9.96, 1e-9);
    e.seek(0, true);
    e.step(-1);
    EXPECT_EQ(e.time(), 0);
    e.step(25);
    EXPECT_NEAR(e.time(), 1, 1e-9);
    EXPECT_TRUE(rig.shows(1));

    Rig closed;
    closed.editor->seek(3, true);
    EXPECT_EQ(closed.editor->time(), 0);
    EXPECT_EQ(closed.changes, 0);
}

TEST(EditorFrames, OnlyTheLastSeekShows)
{
    Opened rig;
    Editor& e = *rig.editor;
    std::vector<int> shown;
    e.onChange = [&](const EditorChange&) {
        if (e.image()) shown.push_back(ClipMaker::indexOf(*e.image()));
    };
    // Both pictures are decoded and on their way before either arrives, the
    // one asked for first ahead: the editor alone has to drop it.
    e.seek(8, true);
    QThreadPool::globalInstance()->waitForDone();
    e.seek(2, true);
    QThreadPool::globalInstance()->waitForDone();
    shown.clear();
    fakes::settle();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 200), 0) << "the picture of the seek before showed";
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 50);
}

TEST(EditorFrames, AtAPauseThePictureComesBeforeItsMask)
{
    // The picture is shown as soon as it is decoded; the grass mask that
    // keeps players in front of the drawings follows it.
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(3, true);
    e.ensurePause();
    e.seek(0, true);
    ASSERT_TRUE(rig.shows(0));
    std::vector<std::pair<int, bool>> shown; // the picture's frame, and whether a mask came with it
    e.onChange = [&](const EditorChange&) {
        if (e.image()) shown.emplace_back(ClipMaker::indexOf(*e.image()), e.mask().has_value());
    };
    e.seek(3, true);
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask().has_value(); }));
    const auto first = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.first == 75; });
    ASSERT_NE(first, shown.end());
    EXPECT_FALSE(first->second) << "the picture waited for its mask";
}

TEST(EditorFrames, LeavingAPauseEndsLiningUpAndDropsItsSelection)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(2, true);
    e.ensurePause();
    const Drawing onA(Kind::ring, "#ffffff", {{0.5, 0.5}});
    e.add(onA);
    e.seek(6, true);
    e.ensurePause();

    e.seek(2, true);
    e.setSelected(onA.id);
    e.setCalibrating(true);
    e.setActiveLandmark("box-left");
    e.step(0); // the pause's own frame: both stay
    EXPECT_TRUE(e.calibrating());
    EXPECT_EQ(e.activeLandmark(), "box-left");
    EXPECT_EQ(e.selected(), onA.id);

    e.seek(6, true); // another pause
    EXPECT_FALSE(e.selected());
    EXPECT_TRUE(e.calibrating());
    e.seek(4, true); // no pause
    EXPECT_FALSE(e.calibrating());
    EXPECT_FALSE(e.activeLandmark());
}

TEST(EditorFrames, MasksAtPausesOnly)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(2, true);
    e.ensurePause();
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask().has_value(); }));
    EXPECT_EQ(e.mask()->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(e.mask()->size(), QSize(32, 24));
    const qint64 made = e.mask()->cacheKey();

    e.seek(5, true);
    ASSERT_TRUE(rig.shows(5));
    EXPECT_FALSE(e.mask());
    e.seek(2, true);
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask().has_value(); }));
    EXPECT_EQ(e.mask()->cacheKey(), made); // made once, then taken from the cache

    // With the pause gone its frame shows no mask, though one is cached.
    e.deletePause();
    ASSERT_TRUE(rig.shows(2));
    fakes::settle();
    EXPECT_FALSE(e.mask());
}

TEST(EditorFrames, AMaskBelongsToTheFrameThatWasDecoded)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(0.96, true);
    e.ensurePause();
    e.seek(0.88, true);
    ASSERT_TRUE(rig.shows(0.88));
    fakes::settle();

    // Scrubbing onto the pause may show the frame already decoded nearby.
    e.seek(0.96, false);
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask().has_value(); }));
    const int scrubbed = ClipMaker::indexOf(*e.image());
    ASSERT_NE(scrubbed, 24) << "the extractor answered the scrub with the exact frame";
    const qint64 neighbours = e.mask()->cacheKey();

    e.seek(0.96, true);
    ASSERT_TRUE(rig.shows(0.96));
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask() && e.mask()->cacheKey() != neighbours; }));
    const qint64 own = e.mask()->cacheKey();
    e.seek(3, true);
    ASSERT_TRUE(rig.shows(3));
    e.seek(0.96, true);
    ASSERT_TRUE(fakes::waitFor([&] { return e.mask().has_value(); }));
    EXPECT_EQ(e.mask()->cacheKey(), own);
}

// Clips as coaches collect them open on their first picture, at the shape
// they are shown in: WebM whose sound starts before its picture, and 16:9 DV
// stored as 720 × 576 wide pixels.
TEST(EditorFrames, UnusualClipsOpenOnTheirFirstPictureAtTheirShape)
{
    const auto folder = fakes::scratch();
    const QSize shown{1024, 576};
    const auto square = folder / "square.mp4";
    ClipMaker::make(square, {.size = shown, .fps = 25, .frames = 5, .toneHz = 440});
    const std::string from = "ffmpeg -v error -y -i " + quoted(square) + " ";
    commandOutput(from + "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus " + quoted(folder / "clip.webm"));
    commandOutput(from + "-vf scale=720:576,setsar=64/45 -c:v libx264 -preset ultrafast " + quoted(folder / "dv.mp4"));
    for (const char* name : {"clip.webm", "dv.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(folder / name));
        Rig rig;
        rig.editor->openClip(folder / name);
        ASSERT_TRUE(fakes::waitFor([&] { return rig.editor->image().has_value(); }));
        EXPECT_EQ(ClipMaker::indexOf(*rig.editor->image()), 0);
        EXPECT_EQ(rig.editor->image()->size(), shown);
        EXPECT_EQ(rig.editor->frameSize(), QSizeF(shown));
        rig.editor->step(3);
        ASSERT_TRUE(fakes::waitFor([&] { return ClipMaker::indexOf(*rig.editor->image()) == 3; }));
        EXPECT_TRUE(rig.sentences.empty());
    }
}

// A clip whose pictures cannot be decoded, though its header reads, opens
// with the reason in the status line instead of a silent black picture.
TEST(EditorFrames, APictureThatCannotBeHadSaysSo)
{
    const auto clip = fakes::scratch() / "clip.mp4";
    std::string bytes = fileBytes(fakes::tenSeconds());
    const std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);
    for (std::size_t i = pictures + 4; i < bytes.size(); ++i) {
        bytes[i] = char(0x5a ^ (i * 37));
    }
    std::ofstream(clip, std::ios::binary) << bytes;

    Rig rig;
    rig.editor->openClip(clip);
    ASSERT_TRUE(fakes::waitFor([&] { return !rig.sentences.empty(); }));
    EXPECT_EQ(rig.sentences.back(), "Couldn't show the frame at 0:00.00 (Invalid data found when processing input).");
    EXPECT_FALSE(rig.editor->image());
}

// Started, stopped and moved about while the shown clip changes between a
// whole one and a copy cut short halfway through its pictures, the editor
// shows the picture of the frame it stands on each time.
TEST(EditorFrames, StartsStopsAndSeeksOnAWholeAndACutClipShowTheirFrames)
{
    const auto cut = fakes::scratch() / "cut.mp4";
    const std::string bytes = fileBytes(fakes::tenSeconds());
    const std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, pictures + (bytes.size() - pictures) / 2);

    Rig rig;
    Editor& e = *rig.editor;
    e.openClips({fakes::tenSeconds(), cut});
    e.showClip(1);
    ASSERT_LT(e.duration(), 8) << "the copy can be read to its end";
    const auto showsItsFrame = [&] {
        return fakes::idleUntil(
            [&] { return e.image() && ClipMaker::indexOf(*e.image()) == int(std::lround(e.time() * 25)); });
    };
    // Where each seek goes, and how far the preview then runs before it is
    // stopped; on the cut clip the later seeks lie past its last picture.
    const std::vector<std::pair<double, double>> moves{{0.4, 0.4}, {1.2, 0.6}, {2.4, 1.0}, {3.6, 0.3},
                                                       {4.6, 0.8}, {6.0, 0.5}, {7.2, 0.4}, {9.5, 0.2}};
    for (const auto& [to, run] : moves) {
        for (const int clip : {0, 1}) {
            SCOPED_TRACE(std::to_string(to) + " on clip " + std::to_string(clip));
            e.showClip(clip);
            e.seek(to, true);
            ASSERT_TRUE(showsItsFrame()) << "seek, at " << e.time();
            e.startPreview();
            rig.player->completeSeeks();
            rig.player->tick(std::min(e.time() + run, e.duration() - 0.04));
            e.stopPreview();
            ASSERT_TRUE(showsItsFrame()) << "stop, at " << e.time();
        }
    }
}
