/*
 * Checks when each drawing of a pause comes in, how long the pause must be to show them all, and
 * how the picture zooms meanwhile. Most tests build a pause with pauseWith, adjust it and read the
 * schedule through progress, which turns it into one value per drawing. The step gap depends on
 * the pause length, so changing the duration also moves the start times. Drawings that replay a
 * run need a scene as well, because their time depends on metres on the ground.
 */
#include <algorithm>
#include <cmath>

#include "ground_fixture.h"
#include "model/pause.h"
#include "render/schedule.h"

namespace {

using namespace groundfixture;

TEST(Schedule, EaseAndTiming)
{
    struct EaseCase {
        double x, expected;
    };
    // The middle value is 1 − 0.5³ = 0.875, a quick start with a slow end. Input outside 0 to 1 is
    // clamped, and NaN counts as 0.
    for (const EaseCase c : {EaseCase{-0.5, 0}, {0, 0}, {0.5, 0.875}, {1, 1}, {2, 1}, {std::nan(""), 0}})
        EXPECT_DOUBLE_EQ(Renderer::ease(c.x), c.expected) << c.x;

    struct TimingCase {
        int count;
        double duration, gap;
    };
    // Twenty steps in 4 s are held at the smallest gap, 0.25 s, and a few steps at the largest,
    // 0.8 s. Ten steps fall between the two. The first start and the drawing time are the same in
    // every case.
    for (const TimingCase c :
         {TimingCase{10, 4, 0.26}, {20, 4, 0.25}, {1, 4, 0.8}, {0, 4, 0.8}, {3, 7, 0.8}, {2, 100, 0.8}}) {
        const auto t = Renderer::timing(c.count, c.duration);
        EXPECT_NEAR(t.gap, c.gap, 1e-12) << c.count << " steps in " << c.duration;
        EXPECT_EQ(t.first, 0.35);
        EXPECT_EQ(t.draw, 0.6);
    }
}

Pause pauseWith(int drawings, double duration)
{
    Pause pause(0, duration);
    for (int i = 0; i < drawings; ++i) pause.drawings.emplace_back(Kind::ring, "#ffffff", std::vector<Pt>{{0.5, 0.8}});
    return pause;
}

std::vector<double> progress(const Pause& pause, std::optional<double> clock, const Renderer::Scene* scene = nullptr)
{
    std::vector<double> out(pause.drawings.size(), 0.0);
    // An item points at its drawing inside pause.drawings, so the pointer difference is the
    // drawing's index. A drawing without an item keeps 0.
    for (const auto& item : Renderer::schedule(pause, scene, clock))
        out[std::size_t(item.drawing - pause.drawings.data())] = item.p;
    return out;
}

TEST(Schedule, StepsStartOneGapApart)
{
    struct Case {
        const char* name;
        int drawings;
        double duration;
        std::vector<bool> together;
        double zoom;
        bool tactics;
        std::optional<double> clock;
        std::vector<double> expected;
    };
    // At a gap of 0.8 s the steps start at 0.35, 1.15 and 1.95 s and take 0.6 s each, so at 1.45 s
    // the second is 0.3 / 0.6 = 0.5 in. A zoom delays the first start by 0.8 s and tactics by
    // another 0.9 s, which makes 2.05 s with both. In the last row the ninth step began 0.26 s
    // before the tenth and has had 0.56 of its 0.6 s.
    const std::vector<Case> cases{
        {"worked example", 3, 7, {}, 1, false, 1.0, {1, 0, 0}},
        {"second half in", 3, 7, {}, 1, false, 1.45, {1, 0.5, 0}},
        {"no clock shows all", 3, 7, {}, 3, true, std::nullopt, {1, 1, 1}},
        {"together shares a step", 3, 7, {false, true, false}, 1, false, 1.45, {1, 1, 0.5}},
        {"together on the first is ignored", 2, 7, {true, false}, 1, false, 1.45, {1, 0.5}},
        {"zoom and tactics delay the first", 1, 7, {}, 2, false, 1.45, {0.5}},
        {"zoom and tactics add up", 1, 7, {}, 2, true, 2.35, {0.5}},
        {"zoom of exactly 1.01 does not delay", 1, 7, {}, 1.01, false, 0.65, {0.5}},
        {"before the start", 2, 7, {}, 1, false, 0.2, {0, 0}},
        {"ten steps in four seconds",
         10,
         4,
         {},
         1,
         false,
         0.35 + 9 * 0.26 + 0.3,
         {1, 1, 1, 1, 1, 1, 1, 1, 0.56 / 0.6, 0.5}},
    };
    for (const Case& c : cases) {
        Pause pause = pauseWith(c.drawings, c.duration);
        pause.zoom = c.zoom;
        pause.tactics = c.tactics;
        for (std::size_t i = 0; i < c.together.size(); ++i) pause.drawings[i].together = c.together[i];
        const auto got = progress(pause, c.clock);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.name << ", drawing " << i;
    }
}

TEST(Schedule, ReplayRunsTakeTheirRunTimePlusThePulse)
{
    const auto scene = standard();
    struct Case {
        double metres;
        double span; // seconds from start to fully shown
    };
    // A run goes at 4.5 m/s but takes at least 1.2 s and at most 5 s, then the pulse adds 0.8 s. 2
    // m would need only 0.44 s and gets 1.2 s; 40 m would need 8.9 s and gets 5 s.
    for (const Case c : {Case{20, 20 / 4.5 + 0.8}, {2, 2.0}, {40, 5.8}}) {
        Pause pause(0, 20);
        Drawing moved(Kind::moved, "#ffffff", {at(scene, {60, 30}), at(scene, {60 + c.metres, 30})});
        moved.style = "replay";
        pause.drawings.push_back(moved);
        const auto got = progress(pause, 0.35 + c.span / 2, &scene);
        EXPECT_NEAR(got[0], 0.5, 0.02) << c.metres << " m";
        EXPECT_NEAR(Renderer::replayTime(&scene, moved), c.span - 0.8, 0.05) << c.metres << " m";
    }
    // A camera that sees nothing of the ground: no path can be built.
    const Renderer::Scene blind{hd, scene.H, Homography{{1, 0, 0, 0, 1, 0, 0, 0, 1}, -1}, false};
    Drawing lost(Kind::moved, "#ffffff", {{0.5, 0.5}, {0.6, 0.5}});
    lost.style = "replay";
    // With no scene, or with one that yields no path, there are no metres to measure and the run
    // time is a fixed 1.5 s.
    EXPECT_EQ(Renderer::replayTime(nullptr, lost), 1.5);
    EXPECT_EQ(Renderer::replayTime(&blind, lost), 1.5);
    Pause pause(0, 20);
    pause.drawings.push_back(lost);
    EXPECT_NEAR(progress(pause, 0.35 + 1.15, &blind)[0], 0.5, 1e-9) << "2.3 s without a path";
}

TEST(Schedule, LengthToShowFitsTheLastDrawingToTheNextWholeSecond)
{
    const auto scene = standard();
    struct Case {
        const char* name;
        int drawings;
        double duration;
        double zoom;
        int together; // the last this many come in with the one before
        double expected;
    };
    // At the smallest gap nine steps end at 0.35 + 8 × 0.25 + 0.6 = 2.95 s and ten at 3.20 s. In
    // the zoom row the first of eight starts at 1.15 s, so the last ends at 3.5 s at the earliest.
    // A pause of 4 s widens the gaps and is still too short.
    const std::vector<Case> cases{
        {"nine steps fit three seconds", 9, 3, 1, 0, 3},
        {"ten do not", 10, 3, 1, 0, 4},
        {"twelve: the eleventh at 2.85 s, the twelfth at 3.10 s", 12, 3, 1, 0, 4},
        {"thirteen still fit four seconds", 13, 4, 1, 0, 4},
        {"fourteen need five", 14, 3, 1, 0, 5},
        {"drawings that come in together share a step", 12, 3, 1, 3, 3},
        {"a part second goes up to the next whole one", 12, 3.5, 1, 0, 4},
        {"a longer pause spreads the steps: a zoom needs two more seconds", 8, 3, 2, 0, 5},
        {"a long pause is left alone", 3, 7, 1, 0, 7},
        {"no drawings", 0, 0.5, 1, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pause pause = pauseWith(c.drawings, c.duration);
        pause.zoom = c.zoom;
        for (int i = 0; i < c.together; ++i) pause.drawings[pause.drawings.size() - 1 - std::size_t(i)].together = true;
        const double length = Renderer::lengthToShow(pause, &scene);
        EXPECT_DOUBLE_EQ(length, c.expected);
        // At that length every drawing is fully in when the hold ends, and a
        // second less would leave one still coming in.
        pause.duration = length;
        for (const double p : progress(pause, length)) EXPECT_EQ(p, 1);
        // A pause that kept its own length is left out, since it may have had more than a second
        // to spare.
        if (length > c.duration) {
            pause.duration = length - 1;
            const auto shorter = progress(pause, length - 1);
            EXPECT_LT(*std::min_element(shorter.begin(), shorter.end()), 1);
        }
    }

    // A replayed moved player runs longer than a drawing comes in.
    Pause replay = pauseWith(2, 3);
    Drawing moved(Kind::moved, "#ffffff", {at(scene, {60, 30}), at(scene, {80, 30})});
    moved.style = "replay";
    replay.drawings.push_back(moved);
    EXPECT_DOUBLE_EQ(Renderer::lengthToShow(replay, &scene), 8); // 0.35 + 2 × 0.8 + 20 / 4.5 + 0.8 = 7.19 s
}

TEST(Schedule, ZoomTransform)
{
    Pause pause(0, 6);
    pause.zoom = 2;
    pause.zoomCentre = {0.75, 0.5};
    const QSizeF size(1280, 720);
    const QTransform t = Renderer::zoomTransform(pause, 0.4, size);
    // The zoom eases in over 0.8 s, so at 0.4 s it is ease(0.5) = 0.875 of the way and the factor
    // is 1.875. The view's centre has gone the same share from x = 640 towards 960, which is 920.
    EXPECT_NEAR(t.m11(), 1.875, 1e-12);
    const QPointF centre = t.map(QPointF(920, 360));
    EXPECT_NEAR(centre.x(), 640, 1e-9);
    EXPECT_NEAR(centre.y(), 360, 1e-9);

    pause.zoomCentre = {0, 0};
    // At factor 2 the view covers 640 × 360 of the picture, so its centre can't get closer to the
    // corner than (320, 180).
    const QPointF corner = Renderer::zoomTransform(pause, 3, size).map(QPointF(320, 180));
    EXPECT_NEAR(corner.x(), 640, 1e-9) << "pulled back so no border shows";
    EXPECT_NEAR(corner.y(), 360, 1e-9);

    struct Identity {
        double zoom, clock;
    };
    // The picture is untouched at both ends of the pause and outside it, and also for a zoom of
    // 1.01 or NaN.
    for (const Identity c : {Identity{2, 0}, {2, 6}, {2, -1}, {2, 7}, {1.01, 3}, {std::nan(""), 3}}) {
        pause.zoom = c.zoom;
        EXPECT_TRUE(Renderer::zoomTransform(pause, c.clock, size).isIdentity()) << c.zoom << " at " << c.clock;
    }
    pause.zoom = 1.0101;
    EXPECT_FALSE(Renderer::zoomTransform(pause, 3, size).isIdentity());
}

} // namespace
