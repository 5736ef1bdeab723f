/*
 * Checks which drawings stay on the picture outside the hold of their own pause, through
 * following() and overlays(). Each test builds a Project in memory, asks for the picture at a clip
 * time and compares the optional Pause that comes back: its id, its drawings by tag, their points,
 * its calibration. following() answers for drawings with tracks and for those that move with the
 * camera rows; overlays() returns insets as well, and takes the clip length and, if given, the
 * pause just held. Table tests change settings on the project's own copy between cases, so the
 * local pauses stay as built for comparison.
 */
#include "editor/composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One frame lasts 0.04 s at this rate, so the half frame that the time tables probe around a pause
// is 0.02 s.
constexpr double fps = 25;

// The tag is stored as the drawing's text, which is what tags() reads back, so a test can name
// what it expects without handling ids.
Drawing drawing(Kind kind, std::string tag, std::vector<Pt> points = {{0.5, 0.5}})
{
    return Drawing(kind, "#ffe14d", std::move(points), std::move(tag));
}

// A track of `length` positions whose k-th position is (k / 1000, 0.1).
std::vector<Pt> track(int length)
{
    std::vector<Pt> positions;
    positions.reserve(std::size_t(length));
    for (int k = 0; k < length; ++k) {
        positions.push_back({k / 1000.0, 0.1});
    }
    return positions;
}

// Keeps the drawings' order, so a comparison checks order as well as content. No pause and a pause
// without drawings both give an empty list.
std::vector<std::string> tags(const std::optional<Pause>& pause)
{
    std::vector<std::string> out;
    if (pause) {
        for (const Drawing& d : pause->drawings) {
            out.push_back(d.text);
        }
    }
    return out;
}

// Every row moves frame positions 0.1 to the left.
std::vector<CameraRow> shiftRows(int count)
{
    // Read row by row as a 3x3 matrix: x becomes x - 0.1, y stays, and the last row 0 0 1 leaves
    // the divisor at 1. All rows are alike, so the expected shift is the same on each frame that
    // has a row: 0.5 becomes 0.4.
    return std::vector<CameraRow>(count, CameraRow{1, 0, -0.1, 0, 1, 0, 0, 0, 1});
}

TEST(Following, FollowedDrawingStandsOnItsTrackFrameByFrame)
{
    Project project("clip.mp4");
    // The 3 s are how long the clip is held, not clip time, so 2.04 already lies after this pause.
    Pause pause(2.0, 3);
    Drawing ring = drawing(Kind::ring, "ring", {{0.5, 0.5}, {0.7, 0.7}});
    ring.tracks = {track(100)}; // the second point has no track
    ring.together = true;
    pause.drawings = {ring, drawing(Kind::spotlight, "still")};
    project.pauses = {pause};

    struct Case {
        double t;
        double followFor;
        int frame; // expected track position, -1 for nothing shown
    };
    // The n-th frame after the pause takes track position n - 1: 2.04 is one frame on, position 0,
    // and 2.0 + 100 / 25 = 6.0 is a hundred frames on, position 99, the last of the track.
    // followFor 0 sets no limit of its own; the drawing then lasts as long as its track.
    const Case cases[] = {
        {2.02, 0, -1},            // exactly half a frame after the pause
        {2.04, 0, 0},             // first frame after it
        {2.0 + 100 / fps, 0, 99}, // last tracked frame
        {2.0 + 101 / fps, 0, -1}, // track has run out
        {2.0 + 50 / fps, 2, 49},  // followFor 2 s at 25 fps shows 50 frames
        {2.0 + 51 / fps, 2, -1},
        {1.9, 0, -1}, // before the pause
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t) + ", followFor " + std::to_string(c.followFor));
        // The project holds a copy of the local pause, so the setting must change there. The copy
        // keeps its id, which is why the result can be compared with the local one.
        project.pauses[0].drawings[0].followFor = c.followFor;
        const auto result = following(project, c.t, fps);
        if (c.frame < 0) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->id, pause.id);
        // "still" has no track and the pause has no camera rows, so nothing carries it past the
        // pause.
        ASSERT_EQ(tags(result), std::vector<std::string>{"ring"});
        const Drawing& shown = result->drawings[0];
        EXPECT_EQ(shown.points[0], (Pt{c.frame / 1000.0, 0.1}));
        EXPECT_EQ(shown.points[1], (Pt{0.7, 0.7}));
        // The stored ring has together set; the returned copy must come without it.
        EXPECT_FALSE(shown.together);
        EXPECT_EQ(result->calibration, pause.calibration); // no camera rows: marks stay
    }
}

// Without a track, a drawing can still move with the camera rows, if its kind sticks to the pitch:
// the arrow does, the ring on the same pause does not. The calibration marks are moved by the same
// row.
TEST(Following, StickingDrawingsMoveWithTheCameraForTheirWindow)
{
    constexpr double rate = 50;
    Project project("clip.mp4");
    Pause pause(1.0, 3);
    pause.camera = shiftRows(200);
    pause.drawings = {drawing(Kind::arrow, "arrow", {{0.5, 0.5}, {0.6, 0.4}}), drawing(Kind::ring, "ring")};
    project.pauses = {pause};

    struct Case {
        double stickFor;
        double after; // seconds after the pause
        bool shown;
    };
    // stickFor 3 allows three seconds and tolerates 3.01, half a frame over, but not 3.04, two
    // frames over. -1 lasts as long as there are camera rows, and 0 never sticks.
    const Case cases[] = {
        {3, 0.02, true},  {3, 3.0, true},  {3, 3.01, true},   {3, 3.04, false},
        {-1, 3.5, true},  {-1, 4.0, true}, {-1, 4.02, false}, // 200 rows at 50 fps last 4 s
        {0, 0.02, false}, {0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stickFor " + std::to_string(c.stickFor) + ", " + std::to_string(c.after) + " s after");
        project.pauses[0].stickFor = c.stickFor;
        const auto result = following(project, 1.0 + c.after, rate);
        if (!c.shown) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_EQ(tags(result), std::vector<std::string>{"arrow"});
        EXPECT_NEAR(result->drawings[0].points[0].x, 0.4, 1e-12);
        EXPECT_NEAR(result->drawings[0].points[1].x, 0.5, 1e-12);
        // Taking begin() relies on a newly built Pause having at least one mark. The same first
        // mark is read from both calibrations, so the two x values belong together.
        const Pt mark = pause.calibration.marks.begin()->second;
        EXPECT_NEAR(result->calibration.marks.begin()->second.x, mark.x - 0.1, 1e-12);
    }
}

// Contributions from several pauses come back in one Pause, which takes the id and the moved
// calibration of the earliest one that contributes.
TEST(Following, EarliestContributingPauseCarriesEveryContribution)
{
    Project project("clip.mp4");
    Pause a(1.0, 2);
    a.camera = shiftRows(100);
    a.stickFor = -1;
    Drawing aFollowed = drawing(Kind::chain, "A followed");
    aFollowed.tracks = {track(200)};
    a.drawings = {aFollowed, drawing(Kind::zone, "A sticking"), drawing(Kind::ring, "A ring")};
    Pause b(2.0, 2);
    Drawing bFollowed = drawing(Kind::highlight, "B followed");
    bFollowed.tracks = {track(10)};
    b.camera = shiftRows(10);
    b.stickFor = 1;
    b.drawings = {bFollowed, drawing(Kind::line, "B sticking")};
    project.pauses = {a, b};

    // 2.2 is 30 frames after a, within its 100 rows and 200 positions, and 5 frames after b,
    // within its 10 of each, so both pauses contribute.
    const auto result = following(project, 2.2, fps);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->id, a.id);
    // Within each pause sticking drawings come before followed ones, although both pauses store
    // the followed one first. "A ring" has neither a track nor a kind that sticks, so it drops
    // out.
    EXPECT_EQ(tags(result), (std::vector<std::string>{"A sticking", "A followed", "B sticking", "B followed"}));
    const Pt mark = a.calibration.marks.begin()->second;
    EXPECT_NEAR(result->calibration.marks.begin()->second.x, mark.x - 0.1, 1e-12);

    // Far beyond every track and row, even at an absurd time, nothing stays.
    EXPECT_FALSE(following(project, 1e300, fps).has_value());
}

TEST(Overlays, InsetsShowInTheirStayWindows)
{
    constexpr double clip = 10;
    // Three steps, so a board resting on its last step has boardStep 2.
    const std::string playing = R"({"steps":[{},{},{}]})";
    Project project("clip.mp4");
    Pause pause(4.0, 3);
    Drawing before = drawing(Kind::inset, "before");
    before.stayBefore = -1;
    Drawing after = drawing(Kind::inset, "after");
    after.stayAfter = -1;
    after.board = playing;
    after.boardPlay = true;
    after.boardStep = 0;
    Drawing broken = drawing(Kind::inset, "broken");
    broken.stayAfter = 1;
    // A board that can't be read must not keep its inset from showing; it is passed on with its
    // step and play flag untouched.
    broken.board = "not a board";
    broken.boardPlay = true;
    // Sets neither stayBefore nor stayAfter, so it must be absent from each case below.
    Drawing defaults = drawing(Kind::inset, "defaults");
    defaults.board = playing;
    pause.drawings = {before, after, broken, defaults};
    project.pauses = {pause};

    struct Case {
        double t;
        std::vector<std::string> shown;
    };
    // stayBefore -1 reaches back to the start of the clip. stayAfter 1 ends at 4 + 1 = 5.0, and
    // stayAfter -1 still shows at 11.0, one second past the 10 s clip, but not at 11.04.
    const Case cases[] = {
        {0.0, {"before"}},
        {3.97, {"before"}},
        {3.98, {}}, // within half a frame of the pause, which shows them itself
        {4.02, {}},
        {4.04, {"after", "broken"}},
        {5.0, {"after", "broken"}},
        {5.04, {"after"}},
        {11.0, {"after"}},
        {11.04, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        const auto result = overlays(project, c.t, fps, clip);
        EXPECT_EQ(tags(result), c.shown);
        if (!result) {
            continue;
        }
        EXPECT_EQ(result->id, pause.id);
        EXPECT_EQ(result->calibration, pause.calibration);
        for (const Drawing& d : result->drawings) {
            if (d.text == "after") {
                // After its pause a board that was set to play rests on its last step, whatever
                // step it started from.
                EXPECT_EQ(d.boardStep, 2);
                EXPECT_FALSE(d.boardPlay);
            }
            if (d.text == "broken") {
                EXPECT_EQ(d.boardStep, broken.boardStep);
                EXPECT_TRUE(d.boardPlay);
            }
        }
    }
}

TEST(Overlays, InsetsFollowTheFollowedDrawings)
{
    Project project("clip.mp4");
    Pause early(1.0, 2);
    Drawing followed = drawing(Kind::spotlight, "followed");
    followed.tracks = {track(100)};
    early.drawings = {followed};
    Pause late(3.0, 2);
    Drawing inset = drawing(Kind::inset, "inset");
    inset.stayBefore = 1;
    late.drawings = {inset};
    project.pauses = {early, late};

    // 2.5 is 1.5 s after the early pause, inside its 100-frame track, and half a second before the
    // late one, inside its one-second stayBefore.
    const auto both = overlays(project, 2.5, fps, 10);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->id, early.id);
    EXPECT_EQ(tags(both), (std::vector<std::string>{"followed", "inset"}));

    // 0.5 lies before the early pause and 2.5 s before the late one, too soon for its inset.
    const auto insetOnly = overlays(project, 0.5, fps, 10);
    EXPECT_FALSE(insetOnly.has_value());
}

} // namespace

TEST(Overlays, LeavingAHoldKeepsWhatCarriesOnWhereItWasDrawn)
{
    // The frame a hold ends on is the pause's own picture, shown once more as
    // the clip moves on: what carries on after the pause is there already,
    // standing as drawn (no track position, no camera row applied yet).
    Project project("clip.mp4");
    Pause earlier(0.5, 2);
    Drawing earlierFollowed = drawing(Kind::ring, "earlier followed", {{0.2, 0.2}});
    earlierFollowed.tracks = {track(100)};
    earlier.drawings = {earlierFollowed};
    Pause pause(2.0, 3);
    pause.camera = shiftRows(50);
    Drawing followed = drawing(Kind::spotlight, "followed", {{0.6, 0.6}});
    followed.tracks = {track(30)};
    Drawing inset = drawing(Kind::inset, "inset");
    inset.board = R"({"steps":[{},{}]})";
    inset.boardPlay = true;
    // The cases below reach the followed drawing as drawings[2] and the inset as drawings[3], so
    // this order matters.
    pause.drawings = {drawing(Kind::ring, "still"), drawing(Kind::arrow, "sticking", {{0.5, 0.5}, {0.6, 0.4}}),
                      followed, inset};
    project.pauses = {earlier, pause};

    struct Case {
        std::string name;
        double stickFor;
        double stayAfter;
        bool cameraRows;
        bool tracked;
        std::vector<std::string> shown;
    };
    // Each case switches off one or more ways of carrying on: stickFor or the camera rows for
    // "sticking", the track for "followed", stayAfter for "inset". "still" has none of them and
    // never appears.
    const std::vector<Case> cases{
        {"everything carries on", -1, -1, true, true, {"sticking", "followed", "inset"}},
        {"stays on the pitch for a while", 3, 1, true, true, {"sticking", "followed", "inset"}},
        {"pitch drawings do not stay", 0, 0, true, true, {"followed"}},
        {"camera never followed", 3, 0, false, true, {"followed"}},
        {"players never followed", 3, 0, true, false, {"sticking"}},
        {"nothing carries on", 0, 0, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pause& p = project.pauses[1];
        p.stickFor = c.stickFor;
        p.drawings[3].stayAfter = c.stayAfter;
        p.camera = c.cameraRows ? shiftRows(50) : std::vector<CameraRow>{};
        p.drawings[2].tracks = c.tracked ? std::vector<std::vector<Pt>>{track(30)} : std::vector<std::vector<Pt>>{};

        // The last argument names the pause whose hold has just ended; its drawings join the
        // picture at its own time, 2.0.
        const auto result = overlays(project, 2.0, fps, 10, {p.id});
        std::vector<std::string> expected{"earlier followed"};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(tags(result), expected);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->calibration, earlier.calibration);
        for (const Drawing& d : result->drawings) {
            // The result mixes drawings of both pauses, so the stored original is looked up by id
            // across the whole project.
            const Drawing* stored = nullptr;
            for (const Pause& q : project.pauses) {
                for (const Drawing& original : q.drawings) {
                    if (original.id == d.id) {
                        stored = &original;
                    }
                }
            }
            ASSERT_NE(stored, nullptr);
            if (d.text == "earlier followed") {
                EXPECT_EQ(d.points[0], (Pt{37 / 1000.0, 0.1})); // 1.5 s after its own pause
            } else {
                EXPECT_EQ(d.points, stored->points) << d.text;
            }
            if (d.text == "inset") {
                // The board has two steps, so it already rests on the last one, index 1, as the
                // hold ends.
                EXPECT_EQ(d.boardStep, 1);
                EXPECT_FALSE(d.boardPlay);
            }
        }
        // Without being told the pause was just held, the same moment is the
        // pause itself, which shows its drawings on its own.
        EXPECT_EQ(tags(overlays(project, 2.0, fps, 10)), std::vector<std::string>{"earlier followed"});
    }
}
