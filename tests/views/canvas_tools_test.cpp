// Presses on the canvas with each tool: what they add, select or start.
#include "canvas_rig.h"

#include <gtest/gtest.h>

using canvas_test::CanvasRig;

// Runs one table row per tool on a fresh rig, so no pause, selection or draft carries over from
// the row before. Each row makes its gesture, then checks that exactly one drawing was stored,
// that it is selected and that no draft is left behind.
TEST(CanvasClick, EachToolMakesItsDrawing)
{
    struct Case {
        Kind tool;
        std::vector<Pt> path; // one point: a click; more: a drag through them
        // Traced for the drag from a to b: an arrow keeps the start and five of the ten steps, so
        // 6; a pen or moved player keeps the start and all ten, so 11; a link keeps only its two
        // ends.
        std::size_t points;   // stored
        std::string style;
        std::string text;
        std::string colour;
    };
    // Drags go through ten even steps of about 0.022: arrows keep every
    // second point (gaps of 0.025), moved players every point (0.012).
    const Pt a{0.3, 0.6}, b{0.5, 0.7};
    const Case cases[] = {
        {Kind::ring, {a}, 1, "wall", "", "#ff4d4d"},     {Kind::spotlight, {a}, 1, "wall", "", "#ff4d4d"},
        {Kind::line, {a}, 1, "wall", "", "#ff4d4d"},     {Kind::counter, {a}, 1, "stand", "", "#ff4d4d"},
        {Kind::text, {a}, 1, "wall", "Text", "#ff4d4d"}, {Kind::pitchText, {a}, 1, "flat", "TEXT", "#ff4d4d"},
        {Kind::highlight, {a}, 1, "dim", "", "#ff4d4d"}, {Kind::arrow, {a, b}, 6, "wall", "", "#ff4d4d"},
        {Kind::run, {a, b}, 6, "wall", "", "#ff4d4d"},   {Kind::pen, {a, b}, 11, "wall", "", "#ff4d4d"},
        {Kind::link, {a, b}, 2, "wall", "", "#ff4d4d"},  {Kind::moved, {a, b}, 11, "move", "", "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool.rawValue()));
        CanvasRig rig;
        // Set before the tool is used so that the row for moved, which expects #ffffff, shows that
        // this tool ignores the chosen colour.
        rig.editor->setColor("#ff4d4d");
        rig.editor->setTool(c.tool);
        if (c.path.size() == 1)
            rig.click(c.path[0]);
        else
            rig.drag(c.path[0], c.path[1]);
        // Nothing here creates a pause beforehand; the gesture itself has to. Asserting it first
        // stops the test before the drawings are read.
        ASSERT_TRUE(rig.pause());
        ASSERT_EQ(rig.drawings().size(), 1u);
        const Drawing d = rig.drawings()[0];
        EXPECT_EQ(d.kind, c.tool);
        EXPECT_EQ(d.points.size(), c.points);
        EXPECT_EQ(d.points.front(), c.path[0]);
        EXPECT_EQ(d.style, c.style);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.color, c.colour);
        EXPECT_EQ(rig.editor->selected(), d.id);
        EXPECT_FALSE(rig.canvas->draft());
        // Only the two text tools report added text, and once per click; the other tools must
        // leave the count at 0.
        EXPECT_EQ(rig.addedText, c.tool == Kind::text || c.tool == Kind::pitchText ? 1 : 0);
    }
}

TEST(CanvasClick, ZonesTakeTheChosenShape)
{
    // The elements are string literals, so each pass builds its own std::string, which the
    // comparisons with == below rely on.
    for (const std::string shape : {"box", "oval", "free"}) {
        SCOPED_TRACE(shape);
        CanvasRig rig;
        rig.editor->setTool(Kind::zone);
        rig.editor->setZoneShape(shape);
        rig.press({0.4, 0.5});
        ASSERT_TRUE(rig.canvas->draft());
        EXPECT_EQ(rig.canvas->draft()->style, shape);
        // A box or oval holds two corners from the moment of the press, while a free outline
        // starts with the pressed point alone.
        EXPECT_EQ(rig.canvas->draft()->points.size(), shape == "free" ? 1u : 2u);
        // Round a square, back to the start.
        for (Pt p : {Pt{0.5, 0.5}, Pt{0.5, 0.6}, Pt{0.4, 0.6}, Pt{0.45, 0.55}}) rig.moveTo(p);
        // Released exactly where the last move ended, so the release must not store that point a
        // second time.
        rig.release({0.45, 0.55});
        ASSERT_EQ(rig.drawings().size(), 1u);
        const Drawing z = rig.drawings()[0];
        if (shape == "free") {
            // One pressed point plus four moves makes 5.
            EXPECT_EQ(z.points.size(), 5u);
        } else {
            // The second corner just follows the pointer: the corners passed on the way leave no
            // trace, and only the press and the final position remain.
            EXPECT_EQ(z.points, (std::vector<Pt>{{0.4, 0.5}, {0.45, 0.55}}));
        }
    }
}

TEST(CanvasClick, StraightArrowsFromShiftOrTheSetting)
{
    // Covers neither, Shift alone and the setting alone; either one is enough to make the arrow
    // straight.
    for (auto [shift, setting] : {std::pair{false, false}, {true, false}, {false, true}}) {
        CanvasRig rig;
        rig.editor->setTool(Kind::arrow);
        rig.editor->setStraightArrows(setting);
        rig.drag({0.2, 0.5}, {0.4, 0.5}, 4, shift);
        ASSERT_EQ(rig.drawings().size(), 1u);
        EXPECT_EQ(rig.drawings()[0].straight, shift || setting);
    }
}

TEST(CanvasClick, LinkedPlayersGrowByClicksAndFinishThreeWays)
{
    {
        // Double-click after two players: a line between them.
        CanvasRig rig;
        rig.editor->setTool(Kind::chain);
        rig.click({0.2, 0.5});
        EXPECT_EQ(rig.canvas->hint(), "Click the next player to link");
        rig.click({0.4, 0.5});
        EXPECT_EQ(rig.canvas->hint(), "Click more players \u00b7 double-click or Return to finish");
        // The click has already created the pause, but the chain lives only in the draft until it
        // is finished.
        EXPECT_TRUE(rig.pause()->drawings.empty());
        // The last argument is the click count. The click just before serves as the first half of
        // the double-click, so this second press finishes the chain without adding a point, and
        // two remain.
        rig.press({0.4, 0.5}, false, 2);
        rig.release({0.4, 0.5});
        ASSERT_EQ(rig.drawings().size(), 1u);
        EXPECT_EQ(rig.drawings()[0].style, "line");
        EXPECT_EQ(rig.drawings()[0].points.size(), 2u);
    }
    {
        // Back at the first player: the third press there still adds a point,
        // the fourth closes a shaded area.
        CanvasRig rig;
        rig.editor->setTool(Kind::chain);
        const Pt first{0.3, 0.5};
        rig.click(first);
        rig.click({0.5, 0.5});
        // Only two points are stored at this moment, too few to close an area, so a press 5 view
        // points from the first player is taken as a third player.
        rig.click({0.3 + 5.0 / 640, 0.5});
        EXPECT_EQ(rig.canvas->draft()->points.size(), 3u);
        // With three points in the draft, a press near the first one closes the shape. The closing
        // press is not stored, so the area keeps 3 points.
        rig.click({0.3 + 10.0 / 640, 0.5}); // 10 points from the first
        ASSERT_EQ(rig.drawings().size(), 1u);
        EXPECT_EQ(rig.drawings()[0].style, "area");
        EXPECT_EQ(rig.drawings()[0].points.size(), 3u);
    }
    {
        // One player and a double-click: nothing.
        CanvasRig rig;
        rig.editor->setTool(Kind::chain);
        rig.click({0.3, 0.5});
        rig.press({0.3, 0.5}, false, 2);
        // A single player makes no link, so the double-click drops the draft instead of storing
        // it.
        EXPECT_FALSE(rig.canvas->draft());
        EXPECT_TRUE(rig.drawings().empty());
    }
}

TEST(CanvasClick, HighlightSelectsExtendsOrMakes)
{
    CanvasRig rig;
    rig.editor->setTool(Kind::highlight);
    rig.click({0.3, 0.6});
    ASSERT_EQ(rig.drawings().size(), 1u);
    EXPECT_EQ(rig.sentences.back(),
              "Player highlighted. If part of them is missed, Shift-click it to add it to the outline.");
    const Uuid first = rig.drawings()[0].id;

    // On the highlighted player again: only selected.
    rig.editor->setSelected(std::nullopt);
    // The selection was cleared just before, so finding the first highlight selected afterwards
    // can only come from this click.
    rig.click({0.3, 0.6});
    EXPECT_EQ(rig.drawings().size(), 1u);
    EXPECT_EQ(rig.editor->selected(), first);

    // Another player: a second highlight; Shift on a third spot extends the selected one.
    rig.click({0.7, 0.6});
    ASSERT_EQ(rig.drawings().size(), 2u);
    const Uuid second = rig.drawings()[1].id;
    // The second highlight is still selected from being made, so the Shift-click adds a point to
    // it rather than making a third drawing.
    rig.click({0.72, 0.3}, true);
    EXPECT_EQ(rig.drawings().size(), 2u);
    EXPECT_EQ(rig.drawings()[1].points.size(), 2u);

    // Shift on the first player's highlight extends that one, whatever is selected.
    rig.editor->setSelected(second);
    // The press lands on the spot the first highlight already holds, and still adds a point: a
    // highlight under the pointer wins over the selected one, and the repeated position is not
    // filtered out.
    rig.click({0.3, 0.6}, true);
    EXPECT_EQ(rig.drawings()[0].points.size(), 2u);
    EXPECT_EQ(rig.editor->selected(), first);
}

TEST(CanvasClick, PressesThatDoNotDraw)
{
    CanvasRig rig;
    rig.editor->setTool(Kind::ring);

    // 15 points left of the picture still counts; 25 does not.
    rig.canvas->mouse({CanvasMouse::Kind::press, QPointF(14 - 15, 100), 1});
    // The picture starts 14 view points from the left edge, so this press was at x = -1. No
    // release was sent: a ring is stored on the press.
    ASSERT_EQ(rig.drawings().size(), 1u);
    // The point is kept where it was pressed, about -15/640 = -0.023, not pulled in to the
    // picture's edge.
    EXPECT_LT(rig.drawings()[0].points[0].x, 0);
    rig.canvas->mouse({CanvasMouse::Kind::press, QPointF(14 - 25, 100), 1});
    EXPECT_EQ(rig.drawings().size(), 1u);

    rig.editor->updatePause(std::nullopt, [](Pause& p) { p.tactics = true; });
    rig.editor->setShowTactics(true);
    // The click is used up by leaving the tactics view, so the count below stays at 1.
    rig.click({0.5, 0.5});
    EXPECT_FALSE(rig.editor->showTactics());
    EXPECT_EQ(rig.sentences.back(), "Back to the picture to draw. Drawings show on the tactics view too.");
    EXPECT_EQ(rig.drawings().size(), 1u);

    rig.editor->togglePreview();
    ASSERT_TRUE(rig.editor->playing());
    // During playback a click only stops the preview; drawing takes another click.
    rig.click({0.5, 0.5});
    EXPECT_FALSE(rig.editor->playing());
    EXPECT_EQ(rig.drawings().size(), 1u);
}

TEST(CanvasClick, ZoomSpotAndLiningUp)
{
    CanvasRig rig;
    rig.editor->ensurePause();
    rig.editor->setPickingZoom(true);
    rig.click({0.25, 0.75});
    // Picking a spot on a pause without a zoom of its own sets 1.8, and picking mode ends after
    // one click.
    EXPECT_EQ(rig.pause()->zoom, 1.8);
    EXPECT_EQ(rig.pause()->zoomCentre, (Pt{0.25, 0.75}));
    EXPECT_FALSE(rig.editor->pickingZoom());
    rig.editor->updatePause(std::nullopt, [](Pause& p) { p.zoom = 2.5; });
    rig.editor->setPickingZoom(true);
    rig.click({0.5, 0.5});
    // A zoom already set survives a new pick.
    EXPECT_EQ(rig.pause()->zoom, 2.5);

    rig.editor->setCalibrating(true);
    // A copy, not a reference, so it can be compared with the pause's marks after later presses.
    const auto marks = rig.pause()->calibration.marks;
    rig.click({0.1, 0.1}); // no landmark chosen: nothing
    EXPECT_EQ(rig.pause()->calibration.marks, marks);
    // The names refer into the local copy, so id and mark keep the original position while the
    // pause's own mark is dragged.
    const auto& [id, mark] = *marks.begin();
    // Three view points beside the mark is close enough to grab it, and grabbing makes it the
    // active landmark.
    rig.press({mark.x + 3.0 / 640, mark.y});
    EXPECT_EQ(rig.editor->activeLandmark(), id);
    EXPECT_EQ(rig.pause()->calibration.marks, marks); // a press on a point does not move it
    rig.moveTo({5, -3});
    // Marks may lie outside the picture, but only by 0.2 on each side: 5 is held to 1.2 and -3 to
    // -0.2.
    EXPECT_EQ(rig.pause()->calibration.marks.at(id), (Pt{1.2, -0.2}));
    rig.release({5, -3});
    // Letting go ends the drag but not the lining up, so another point can be taken at once.
    EXPECT_FALSE(rig.editor->activeLandmark());
    EXPECT_TRUE(rig.editor->calibrating());

    rig.editor->setActiveLandmark(id);
    // With a landmark chosen beforehand, a click places it wherever the pointer is, however far
    // its old mark lies: here it comes from (1.2, -0.2).
    rig.click({0.5, 0.45});
    EXPECT_EQ(rig.pause()->calibration.marks.at(id), (Pt{0.5, 0.45}));
}
