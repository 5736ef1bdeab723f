// Frame navigation, the pictures that arrive for it, and their grass masks.
#include "editor/editor.h"
#include "editor_fakes.h"

#include <gtest/gtest.h>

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
    e.seek(8, true);
    e.seek(2, true);
    ASSERT_TRUE(rig.shows(2));
    fakes::settle();
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 50);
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
    e.step(0);  // the pause's own frame: both stay
    EXPECT_TRUE(e.calibrating());
    EXPECT_EQ(e.activeLandmark(), "box-left");
    EXPECT_EQ(e.selected(), onA.id);

    e.seek(6, true);  // another pause
    EXPECT_FALSE(e.selected());
    EXPECT_TRUE(e.calibrating());
    e.seek(4, true);  // no pause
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
    EXPECT_EQ(e.mask()->cacheKey(), made);  // made once, then taken from the cache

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
