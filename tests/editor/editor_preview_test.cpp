// Preview playback with holds, driven by a fake player, clock and timer.
#include "editor/editor.h"
#include "editor_fakes.h"

#include <gtest/gtest.h>

using fakes::Rig;

namespace {

// The 10 s clip at 25 fps with a pause at 5 s.
struct Previewing : Rig {
    explicit Previewing(double pauseLength = 3)
    {
        editor->openClip(fakes::tenSeconds());
        editor->mutate(std::nullopt, [&](Project& p) { p.pauses.emplace_back(5.0, pauseLength); });
        fakes::settle();
    }

    // Advances the wall clock in steps of one hold period, firing the timer each time.
    void hold(double seconds)
    {
        const double start = world->now;
        const long periods = std::lround(seconds / Editor::holdInterval);
        for (long i = 1; i <= periods; ++i) {
            world->now = start + double(i) * Editor::holdInterval;
            fireTimers();
        }
    }
    bool moving() const { return editor->playing() && !editor->previewClock() && !player->observers.empty(); }
};

} // namespace

TEST(EditorPreview, StartsFromTheCurrentFrameOrFromTheTopNearTheEnd)
{
    const std::vector<std::pair<double, double>> cases{{9.96, 0}, {9.92, 0}, {9.88, 9.88}, {1, 1}};
    for (const auto& [from, start] : cases) {
        Previewing rig;
        rig.editor->seek(from, true);
        rig.editor->setCalibrating(true);
        rig.editor->startPreview();
        EXPECT_TRUE(rig.editor->playing());
        EXPECT_FALSE(rig.editor->calibrating());
        ASSERT_EQ(rig.player->seeks.size(), 1u);
        EXPECT_NEAR(rig.player->seeks[0].time, start, 1e-9) << from;
        rig.player->completeSeeks();
        EXPECT_TRUE(rig.moving());
        EXPECT_EQ(rig.player->rate(), 1);
    }
}

TEST(EditorPreview, HoldsAtEachPauseForItsDuration)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(4, true);
    e.startPreview();
    rig.player->completeSeeks();
    rig.player->tick(4.5);
    EXPECT_DOUBLE_EQ(e.time(), 4.5);
    EXPECT_FALSE(e.followingNow());

    // A late observation past the pause still holds at it, on its exact frame.
    rig.player->tick(5.03);
    EXPECT_DOUBLE_EQ(e.time(), 5);
    EXPECT_EQ(rig.player->rate(), 0);
    EXPECT_TRUE(rig.player->observers.empty());
    ASSERT_FALSE(rig.player->seeks.empty());
    EXPECT_DOUBLE_EQ(rig.player->seeks.back().time, 5);
    EXPECT_EQ(e.previewClock(), 0);
    ASSERT_EQ(rig.world->timers.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.world->timers[0]->interval, 1.0 / 30);

    rig.hold(1.5);
    ASSERT_TRUE(e.previewClock());
    EXPECT_NEAR(*e.previewClock(), 1.5, 1e-6);
    rig.hold(1.4);
    EXPECT_TRUE(e.previewClock());
    rig.hold(0.2); // three seconds have passed
    EXPECT_FALSE(e.previewClock());
    EXPECT_TRUE(rig.moving());
    EXPECT_EQ(rig.player->rate(), 1);

    // Past the only pause the video runs to one frame before the end.
    rig.player->time = 9.96;
    rig.player->tick(9.96);
    EXPECT_FALSE(e.playing());
    EXPECT_NEAR(e.time(), 9.96, 1e-9);
    EXPECT_TRUE(rig.player->observers.empty());
}

TEST(EditorPreview, StartingOnAPauseHoldsFirst)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(5, true);
    e.startPreview();
    rig.player->completeSeeks();
    EXPECT_EQ(e.previewClock(), 0);
    EXPECT_TRUE(rig.player->observers.empty());
    rig.hold(3.1);
    EXPECT_TRUE(rig.moving());
}

TEST(EditorPreview, APauseWithoutDurationHoldsForOneTimerPeriod)
{
    Previewing rig(0);
    Editor& e = *rig.editor;
    e.seek(5, true);
    e.startPreview();
    rig.player->completeSeeks();
    EXPECT_EQ(e.previewClock(), 0);
    rig.fireTimers();
    EXPECT_TRUE(rig.moving());
}

TEST(EditorPreview, SlowsIntoPausesWhenAsked)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.mutate(std::nullopt, [](Project& p) { p.slowIn = true; });
    e.seek(3, true);
    e.startPreview();
    rig.player->completeSeeks();
    struct Case {
        double t;
        double rate;
    };
    const std::vector<Case> cases{{4.0, 1}, {4.4, 1}, {4.7, 0.65}, {4.95, 1 - 0.7 * (1 - 0.05 / 0.6)}};
    for (const Case& c : cases) {
        rig.player->tick(c.t);
        EXPECT_NEAR(rig.player->rate(), c.rate, 1e-6) << c.t;
    }
    rig.player->tick(5);
    rig.hold(3.1);
    EXPECT_EQ(rig.player->rate(), 1);

    // Small differences leave the player's rate alone.
    rig.player->rates.clear();
    rig.player->speed = 0.99;
    rig.player->tick(6);
    EXPECT_TRUE(rig.player->rates.empty());
}

TEST(EditorPreview, StoppingSettlesOnTheFrameWhereThePlayerStands)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(4.8, true);
    e.startPreview();
    rig.player->completeSeeks();
    rig.player->tick(5.0);
    rig.hold(1);
    e.stopPreview();
    EXPECT_FALSE(e.playing());
    EXPECT_FALSE(e.previewClock());
    EXPECT_TRUE(rig.world->timers.empty());
    EXPECT_DOUBLE_EQ(e.time(), 5);
    EXPECT_FALSE(e.calibrating());
    EXPECT_FALSE(e.selected());

    // Mid-frame player times settle on the nearest frame.
    e.startPreview();
    rig.player->completeSeeks();
    rig.hold(3.1);
    rig.player->time = 6.013;
    e.togglePreview();
    EXPECT_NEAR(e.time(), 6.0, 1e-9);
}

TEST(EditorPreview, ALateSeekCompletionAfterStopDoesNothing)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(1, true);
    e.togglePreview();
    e.togglePreview();
    rig.player->completeSeeks();
    EXPECT_FALSE(e.playing());
    EXPECT_TRUE(rig.player->observers.empty());
    EXPECT_EQ(rig.player->rate(), 0);
}

TEST(EditorPreview, WhatFollowsAPauseIsOnFromTheMomentItsHoldEnds)
{
    // The player stands on the held picture until it shows its next frame:
    // the followed ring is on it from the moment the hold ends, as drawn,
    // and on each later frame where its track puts it.
    Previewing rig;
    Editor& e = *rig.editor;
    Drawing ring(Kind::ring, "#ffe14d", {{0.5, 0.5}});
    ring.tracks = {std::vector<Pt>(50, Pt{0.6, 0.5})};
    e.mutate(std::nullopt, [&](Project& p) { p.pauses[0].drawings = {ring}; });
    e.seek(4.9, true);
    e.startPreview();
    rig.player->completeSeeks();
    rig.player->tick(5.0);
    rig.hold(3.1);
    ASSERT_TRUE(rig.moving());
    for (const double t : {5.0, 5.01}) {
        SCOPED_TRACE(t);
        if (t != 5.0) {
            rig.player->tick(t);
        }
        const auto shown = e.followingNow();
        ASSERT_TRUE(shown.has_value());
        ASSERT_EQ(shown->drawings.size(), 1u);
        EXPECT_EQ(shown->drawings[0].points[0], (Pt{0.5, 0.5}));
    }
    rig.player->tick(5.04);
    const auto next = e.followingNow();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->drawings[0].points[0], (Pt{0.6, 0.5}));
}

TEST(EditorPreview, AHoldShowsThePausesOwnFrameFromItsFirstMoment)
{
    // The still at the pause is decoded on a worker and arrives later; until
    // then the picture is the player's at the pause, never the still from
    // where the preview started.
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(4, true);
    fakes::settle();
    ASSERT_EQ(ClipMaker::indexOf(*e.image()), 100);
    e.startPreview();
    rig.player->completeSeeks();
    rig.player->shown = ClipMaker::picture({64, 48}, 125);
    rig.player->tick(4.99);
    ASSERT_TRUE(e.previewClock());
    ASSERT_TRUE(e.image());
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 125);
    fakes::settle();
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 125);
}

TEST(EditorPreview, AStopStaysOnThePlayersFrameAndShowsItUntilItsStillArrives)
{
    // The clock has passed the frame on screen by more than half a frame:
    // the stop stays on that frame, and its picture is the player's until the
    // still comes, never the still from where the preview started.
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(1, true);
    fakes::settle();
    ASSERT_EQ(ClipMaker::indexOf(*e.image()), 25);
    e.startPreview();
    rig.player->completeSeeks();
    rig.player->shown = ClipMaker::picture({64, 48}, 50);
    rig.player->shownTime = 2.0;
    rig.player->tick(2.03);
    e.stopPreview();
    EXPECT_DOUBLE_EQ(e.time(), 2.0);
    ASSERT_TRUE(e.image());
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 50);
    fakes::settle();
    EXPECT_EQ(ClipMaker::indexOf(*e.image()), 50);
}

TEST(EditorPreview, StartingKeepsTheLastPictureUntilTheVideoMoves)
{
    Previewing rig;
    Editor& e = *rig.editor;
    e.seek(1, true);
    e.startPreview();
    EXPECT_TRUE(e.playing());
    EXPECT_FALSE(e.videoMoving()) << "the player has no picture of this run yet";
    rig.player->completeSeeks();
    EXPECT_TRUE(e.videoMoving());
}

TEST(PreviewAlone, TheVideoIsToldToStandStillAtEachPauseAndRunsOnToTheEnd)
{
    // Preview playback over a plain clip of 10 s at 25 fps with pauses at 2 s
    // and 5 s: the sound and the clock stop by themselves at the next pause,
    // whenever the main thread comes to hold there.
    Project project("/clip.mp4");
    project.pauses.emplace_back(2.0, 1.0);
    project.pauses.emplace_back(5.0, 1.0);
    double time = 0, now = 0;
    std::vector<double> holds;
    std::function<void()> fire;
    auto owned = std::make_unique<fakes::Player>();
    fakes::Player& player = *owned;
    struct Timer final : EditorEnvironment::Timer {
        void invalidate() override { }
    };
    Preview preview(
        Preview::Clip{
            .project = [&] { return &project; },
            .time = [&] { return time; },
            .fps = [] { return 25.0; },
            .duration = [] { return 10.0; },
            .seek = [&](double t, bool) { time = t; },
            .moved = [&](double t) { time = t; },
            .hold =
                [&](const Pause& pause, const QImage&) {
                    time = pause.time;
                    holds.push_back(pause.time);
                },
            .stopped = [&](double t, const QImage&) { time = t; },
            .starting = [] {},
            .changed = [](Changes) {},
            .together = [](const std::function<void()>& changes) { changes(); },
        },
        std::move(owned), [&] { return now; },
        [&](double, std::function<void()> f) -> std::unique_ptr<EditorEnvironment::Timer> {
            fire = std::move(f);
            return std::make_unique<Timer>();
        });

    preview.start();
    EXPECT_EQ(player.stop, 2.0);
    player.completeSeeks();
    player.tick(1.99);
    EXPECT_EQ(holds, std::vector<double>{2.0});
    EXPECT_EQ(player.stop, 5.0) << "the sound for the way on is made ready during the hold";
    now += 1.0;
    fire();
    EXPECT_TRUE(preview.moving());
    player.tick(4.99);
    EXPECT_EQ(holds, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(player.stop, std::nullopt);
    now += 1.0;
    fire();
    player.tick(9.96);
    EXPECT_FALSE(preview.playing());
}
