// The follow-player and stay-on-pitch jobs: when they start, what they publish
// while they run, and what their results may change when they come back.
#include "editor/editor.h"
#include "editor_fakes.h"
#include "platform/media/writer.h"
#include "selftest/sample_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

using fakes::Rig;

namespace {

struct Opened : Rig {
    Opened()
    {
        editor->openClip(fakes::tenSeconds());
        fakes::settle();
        changes = 0;
        sentences.clear();
    }

    // A pause at t (standard line-up) holding the drawing, which becomes active.
    Uuid pauseWith(double t, const Drawing& drawing)
    {
        Pause pause(t);
        pause.drawings.push_back(drawing);
        editor->mutate(std::nullopt, [&](Project& p) {
            p.pauses.push_back(pause);
            std::sort(p.pauses.begin(), p.pauses.end(), [](const Pause& a, const Pause& b) { return a.time < b.time; });
        });
        editor->seek(t, true);
        sentences.clear();
        return pause.id;
    }

    int undoDepth()
    {
        int n = 0;
        while (editor->canUndo()) {
            editor->undo();
            ++n;
        }
        for (int i = 0; i < n; ++i) {
            editor->redo();
        }
        return n;
    }

    // Waits for the jobs' threads to end, however long that takes, then takes in
    // what they handed to the main thread.
    bool jobsIdle()
    {
        fakes::settle();
        return !editor->tracking() && !editor->followingCamera();
    }
};

Drawing ring() { return Drawing(Kind::ring, "#ffffff", {Pt{0.5, 0.6}}); }

// Footage the follow and stay-on-pitch jobs can work on: the sample match at
// 25 fps from a fixed camera, 2 s long, made once for all the tests that only
// read it. From `cutAt` on the camera shows another stretch of the pitch, as
// after a cut, and every followed player is lost from view there.
constexpr double matchFps = 25;
constexpr double matchPause = 0.6; // on frame 15

std::filesystem::path matchClip(std::optional<double> cutAt = std::nullopt)
{
    return fakes::sharedFile(cutAt ? "cut-" + std::to_string(*cutAt) + ".mp4" : "match.mp4",
                             [&](const std::filesystem::path& file) {
                                 media::VideoWriter writer(file, DevTools::size, matchFps);
                                 for (int k = 0; k < int(2 * matchFps); ++k) {
                                     const double t = k / matchFps;
                                     const auto people = DevTools::playersAt(t);
                                     const QPointF pan = cutAt && t >= *cutAt ? QPointF(-500, 150) : QPointF();
                                     writer.write(DevTools::sampleFrame(t, people, pan), t);
                                 }
                                 writer.finish();
                             });
}

// The match open in the rig with a pause at matchPause lined up with the
// sample camera, holding `drawing`, and its picture shown.
void openMatch(Rig& rig, const std::filesystem::path& clip, const Drawing& drawing)
{
    Editor& e = *rig.editor;
    e.openClip(clip);
    fakes::settle();
    Pause pause(matchPause, 6, DevTools::sampleCalibration());
    pause.drawings.push_back(drawing);
    e.mutate(std::nullopt, [&](Project& p) { p.pauses.push_back(pause); });
    e.seek(matchPause, true);
    ASSERT_TRUE(fakes::waitFor([&] { return e.image().has_value(); }));
    fakes::settle();
    rig.sentences.clear();
}

// Where player i of the sample match stands at the pause, as a picture fraction.
Pt footOf(int i) { return DevTools::fraction(DevTools::foot(DevTools::players()[std::size_t(i)], matchPause)); }

// Seconds with one decimal, as the status line gives them.
std::string tenths(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

} // namespace

TEST(EditorJobs, StayOnPitchStartsAJobOnlyWhenThereIsVideoToFollow)
{
    struct Case {
        const char* name;
        double pause;
        std::optional<double> nextPause;
        double seconds;
        bool hasRows;
        bool starts;
        std::optional<std::string> sentence;
    };
    const std::string noVideo = "There's no video after this pause for the drawings to stay on.";
    const std::vector<Case> cases{
        {"off", 2, std::nullopt, 0, false, false, std::nullopt},
        {"rows already found", 2, std::nullopt, 5, true, false, std::nullopt},
        {"two frames before the end", 9.92, std::nullopt, 3, false, false, noVideo},
        {"next pause two frames later", 2, 2.08, 3, false, false, noVideo},
        {"next pause three frames later", 2, 2.12, 3, false, true, std::nullopt},
        {"room to follow", 2, std::nullopt, -1, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        Drawing zone(Kind::zone, "#c8f03a", {Pt{0.2, 0.6}, Pt{0.4, 0.8}});
        const Uuid id = rig.pauseWith(c.pause, zone);
        if (c.nextPause) {
            e.mutate(std::nullopt, [&](Project& p) { p.pauses.emplace_back(*c.nextPause); });
        }
        if (c.hasRows) {
            e.updatePause(std::nullopt, [](Pause& p) { p.camera = {CameraRow{1, 0, 0, 0, 1, 0, 0, 0, 1}}; });
        }
        const int before = rig.undoDepth();
        e.stickToPitch(c.seconds);
        EXPECT_EQ(e.activePause()->stickFor, c.seconds) << c.name;
        EXPECT_EQ(rig.undoDepth(), before + 1) << c.name;
        EXPECT_EQ(e.followingCamera().has_value(), c.starts) << c.name;
        if (c.starts) {
            EXPECT_EQ(e.followingCamera()->pause, id) << c.name;
            EXPECT_EQ(e.followingCamera()->progress, 0) << c.name;
        }
        if (c.sentence) {
            EXPECT_EQ(rig.sentences, std::vector<std::string>{*c.sentence}) << c.name;
        }
        EXPECT_TRUE(rig.jobsIdle()) << c.name;
        if (!c.starts && !c.sentence) {
            EXPECT_TRUE(rig.sentences.empty()) << c.name;
        }
    }
}

TEST(EditorJobs, AStayOnPitchJobThatFindsNoCameraSaysSo)
{
    // The test clip is too small to hold corners, so the camera cannot be followed.
    Opened rig;
    Editor& e = *rig.editor;
    rig.pauseWith(2, Drawing(Kind::arrow, "#ffe14d", {Pt{0.2, 0.6}, Pt{0.4, 0.8}}));
    e.stickToPitch(3);
    ASSERT_TRUE(rig.jobsIdle());
    EXPECT_EQ(rig.sentences,
              std::vector<std::string>{"Couldn't follow the camera after this freeze. It needs pitch "
                                       "lines, advertising boards or crowd in view."});
    EXPECT_TRUE(e.activePause()->camera.empty());
}

TEST(EditorJobs, FollowRefusesWhatCannotBeFollowed)
{
    struct Case {
        const char* name;
        double pause;
        Drawing drawing;
        bool lineUp;
        std::optional<std::string> sentence;
    };
    const std::vector<Case> cases{
        {"an arrow cannot follow", 2, Drawing(Kind::arrow, "#ffffff", {Pt{0.2, 0.6}, Pt{0.4, 0.6}}), true,
         std::nullopt},
        {"not lined up", 2, ring(), false, std::nullopt},
        {"on the last frame", 9.96, ring(), true, "There's no video after this pause to follow the player through."},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        rig.pauseWith(c.pause, c.drawing);
        if (!c.lineUp) {
            e.clearLineUp();
            rig.sentences.clear();
        }
        const int before = rig.undoDepth();
        e.follow(c.drawing.id);
        EXPECT_FALSE(e.tracking()) << c.name;
        EXPECT_EQ(rig.undoDepth(), before) << c.name;
        EXPECT_EQ(rig.sentences, c.sentence ? std::vector<std::string>{*c.sentence} : std::vector<std::string>{})
            << c.name;
    }
}

TEST(EditorJobs, AFollowJobWritesTracksAsOneUndoStep)
{
    // A ring on one player of the whole clip, and a chain over two players of
    // a clip that cuts away from them: how long they were followed is the
    // shortest track over the clip's rate.
    struct Case {
        const char* name;
        bool cut;
        Drawing drawing;
        const char* who;
        const char* ending;
    };
    const Case cases[] = {
        {"one player followed to the end", false, Drawing(Kind::ring, "#ffffff", {footOf(1)}), "the player", "."},
        {"two players lost at a cut", true, Drawing(Kind::chain, "#ffffff", {footOf(1), footOf(9)}), "the players",
         ", until one was lost from view."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened rig;
        Editor& e = *rig.editor;
        openMatch(rig, matchClip(c.cut ? std::optional<double>(1.5) : std::nullopt), c.drawing);
        const int before = rig.undoDepth();
        e.follow(c.drawing.id);
        ASSERT_TRUE(e.tracking()) << testing::PrintToString(rig.sentences);
        EXPECT_EQ(e.tracking()->id, c.drawing.id);
        ASSERT_TRUE(rig.jobsIdle());
        EXPECT_EQ(rig.undoDepth(), before + 1);
        const auto tracks = e.activePause()->drawings.front().tracks;
        ASSERT_EQ(tracks.size(), c.drawing.points.size());
        std::size_t frames = tracks.front().size();
        for (const auto& track : tracks) {
            frames = std::min(frames, track.size());
        }
        ASSERT_GT(frames, 0u);
        if (c.cut) {
            EXPECT_LE(double(frames) / matchFps, 1.5 - matchPause + 0.1) << "followed past the cut";
        }
        EXPECT_EQ(rig.sentences,
                  std::vector<std::string>{"Follows " + std::string(c.who) + " for " + tenths(double(frames) / matchFps)
                                           + " s after the pause" + c.ending});
    }
}

// A clip that can no longer be read when the follow starts (moved away, or
// spoilt on its drive) says why, and leaves the drawing as it was.
TEST(EditorJobs, AFollowOnAClipThatCanNoLongerBeReadSaysSo)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
    };
    const Case cases[] = {
        {"moved away", [](const std::filesystem::path& clip) { std::filesystem::remove(clip); }},
        {"spoilt",
         [](const std::filesystem::path& clip) {
             std::ofstream(clip, std::ios::binary | std::ios::trunc) << std::string(4096, 'Z');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened rig;
        Editor& e = *rig.editor;
        // A copy of its own, as the case spoils it.
        const auto clip = fakes::scratch() / "match.mp4";
        std::filesystem::copy_file(matchClip(), clip);
        const Drawing drawing(Kind::ring, "#ffffff", {footOf(1)});
        openMatch(rig, clip, drawing);
        c.spoil(clip);
        const int before = rig.undoDepth();
        e.follow(drawing.id);
        ASSERT_TRUE(rig.jobsIdle());
        EXPECT_FALSE(e.tracking());
        EXPECT_EQ(rig.undoDepth(), before);
        EXPECT_TRUE(e.activePause()->drawings.front().tracks.empty());
        EXPECT_EQ(rig.sentences, std::vector<std::string>{"Couldn't read the clip to follow the player."});
    }
}

TEST(EditorJobs, AStayOnPitchJobThatFindsTheCameraSaysForHowLong)
{
    Opened rig;
    Editor& e = *rig.editor;
    openMatch(rig, matchClip(), Drawing(Kind::arrow, "#ffe14d", {footOf(1), footOf(3)}));
    const int before = rig.undoDepth();
    e.stickToPitch(-1);
    ASSERT_TRUE(e.followingCamera()) << testing::PrintToString(rig.sentences);
    ASSERT_TRUE(rig.jobsIdle());
    const auto rows = e.activePause()->camera;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rig.undoDepth(), before + 2); // the choice, then the camera found
    EXPECT_EQ(rig.sentences,
              std::vector<std::string>{"Drawings stay on the pitch as the camera moves (followed for "
                                       + tenths(double(rows.size()) / matchFps) + " s)."});
}

TEST(EditorJobs, AResultForADeletedDrawingChangesNothing)
{
    Opened rig;
    Editor& e = *rig.editor;
    const Drawing drawing = ring();
    rig.pauseWith(2, drawing);
    e.follow(drawing.id);
    e.setSelected(drawing.id);
    e.deleteSelected();
    rig.sentences.clear();
    const int before = rig.undoDepth();
    const Project project = *e.project();
    ASSERT_TRUE(rig.jobsIdle());
    fakes::settle();
    EXPECT_EQ(rig.undoDepth(), before);
    EXPECT_EQ(*e.project(), project);
    EXPECT_TRUE(rig.sentences.empty());
}

TEST(EditorJobs, AFollowJobEndsWithItsDrawing)
{
    // However the followed drawing leaves the document, its job stops at
    // once; taking away another drawing leaves it running.
    struct Case {
        const char* name;
        std::function<void(Editor&, const Uuid& followed, const Uuid& other)> take;
        bool runs;
    };
    const Case cases[] = {
        {"the drawing deleted",
         [](Editor& e, const Uuid& followed, const Uuid&) {
             e.setSelected(followed);
             e.deleteSelected();
         },
         false},
        {"its adding undone", [](Editor& e, const Uuid&, const Uuid&) { e.undo(); }, false},
        {"its pause deleted", [](Editor& e, const Uuid&, const Uuid&) { e.deletePause(); }, false},
        {"another drawing deleted",
         [](Editor& e, const Uuid&, const Uuid& other) {
             e.setSelected(other);
             e.deleteSelected();
         },
         true},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        const Drawing other(Kind::arrow, "#ffffff", {Pt{0.2, 0.6}, Pt{0.4, 0.6}});
        const Drawing followed = ring();
        rig.pauseWith(2, other);
        e.add(followed);
        e.follow(followed.id);
        ASSERT_TRUE(e.tracking()) << c.name;
        rig.changes = 0;
        c.take(e, followed.id, other.id);
        EXPECT_EQ(e.tracking().has_value(), c.runs) << c.name;
        EXPECT_GT(rig.changes, 0) << c.name;
        ASSERT_TRUE(rig.jobsIdle()) << c.name;
    }
}

TEST(EditorJobs, SwitchingClipsStopsBothJobsAndSaysSoForTheCamera)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.addClips({fakes::clip(25, 100)});
    const Drawing drawing = ring();
    rig.pauseWith(2, drawing);
    e.follow(drawing.id);
    e.stickToPitch(-1);
    ASSERT_TRUE(e.tracking());
    ASSERT_TRUE(e.followingCamera());
    const int depth = rig.undoDepth();
    rig.sentences.clear();
    e.showClip(1);
    EXPECT_FALSE(e.tracking());
    EXPECT_FALSE(e.followingCamera());
    fakes::settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.sentences,
              std::vector<std::string>{"Stopped keeping drawings on the pitch: another clip was opened."});
    EXPECT_FALSE(e.canUndo());

    // Back on the first clip the pause does not stay on the pitch, one undo
    // step of that clip's own history, and nothing of either job arrived.
    e.showClip(0);
    ASSERT_EQ(e.project()->pauses.size(), 1u);
    const Pause& pause = e.project()->pauses.front();
    EXPECT_EQ(pause.stickFor, 0);
    EXPECT_TRUE(pause.drawings.front().tracks.empty());
    EXPECT_TRUE(pause.camera.empty());
    EXPECT_EQ(rig.undoDepth(), depth + 1);
    e.undo();
    EXPECT_EQ(e.project()->pauses.front().stickFor, -1);

    // Without a camera job running, switching says nothing.
    rig.sentences.clear();
    e.showClip(1);
    e.showClip(0);
    EXPECT_TRUE(rig.sentences.empty());
}

TEST(EditorJobs, StopFollowingCancelsOnlyItsOwnJob)
{
    Opened rig;
    Editor& e = *rig.editor;
    const Drawing first = ring();
    Drawing second = ring();
    second.tracks = {{Pt{0.5, 0.6}, Pt{0.51, 0.6}}};
    rig.pauseWith(2, first);
    e.add(second);
    e.follow(first.id);
    ASSERT_TRUE(e.tracking());
    e.stopFollowing(second.id);
    EXPECT_TRUE(e.tracking());
    EXPECT_TRUE(e.activePause()->drawings.at(1).tracks.empty());
    e.stopFollowing(first.id);
    EXPECT_FALSE(e.tracking());
    fakes::settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.activePause()->drawings.at(0).tracks.empty());
    EXPECT_TRUE(rig.sentences.empty());
}
