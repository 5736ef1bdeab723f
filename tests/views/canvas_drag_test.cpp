// Drags on the canvas: moving drawings and tags, turning zones, the size
// below which a draft is dropped, and thinning free-hand points.
#include "canvas_rig.h"

#include "render/ground/zone.h"
#include "render/scene.h"
#include "render/standing/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using canvas_test::CanvasRig;

namespace {

// For points that went through sums or through pixels and back, which need not come out exact to
// the last bit.
void expectNear(Pt a, Pt b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

} // namespace

// Each case draws on a rig of its own, so neither drawings nor sentences carry over from the case
// before.
TEST(CanvasDrag, TinyDraftsAreDroppedWithTheirSentences)
{
    struct Case {
        const char* what;
        Kind tool;
        std::string shape;
        // Pressed at the first point, moved through the rest and released at the last; a single
        // point is a click without a move.
        std::vector<Pt> path;
        bool kept;
        std::string sentence; // empty: none
    };
    // An arrow is judged by how far its end lies from its start, not by the way travelled: one
    // that goes out 0.2 and comes back to 0.01 is dropped, while a straight one of 0.016 is kept.
    // A free zone of three points can still be too small.
    const Case cases[] = {
        {"short arrow", Kind::arrow, "", {{0.4, 0.5}, {0.41, 0.51}, {0.41, 0.5}}, false, ""},
        {"arrow back to its start", Kind::arrow, "", {{0.4, 0.5}, {0.6, 0.5}, {0.41, 0.5}}, false, ""},
        {"arrow", Kind::arrow, "", {{0.4, 0.5}, {0.416, 0.5}}, true, ""},
        {"free zone stroke",
         Kind::zone,
         "free",
         {{0.4, 0.5}, {0.5, 0.5}},
         false,
         "Drag right round the area to draw its outline."},
        {"tiny free zone",
         Kind::zone,
         "free",
         {{0.4, 0.5}, {0.41, 0.5}, {0.41, 0.509}},
         false,
         "Drag right round the area to draw its outline."},
        {"small box", Kind::zone, "box", {{0.4, 0.5}, {0.405, 0.505}}, false, ""},
        {"box", Kind::zone, "box", {{0.4, 0.5}, {0.45, 0.55}}, true, ""},
        {"pen click", Kind::pen, "", {{0.4, 0.5}}, false, ""},
        {"short move",
         Kind::moved,
         "",
         {{0.4, 0.5}, {0.405, 0.5}},
         false,
         "Press on a player's feet and drag them to where they should be."},
        {"link", Kind::link, "", {{0.4, 0.5}, {0.4, 0.52}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasRig rig;
        rig.editor->setTool(c.tool);
        if (!c.shape.empty()) rig.editor->setZoneShape(c.shape);
        rig.press(c.path.front());
        for (std::size_t i = 1; i < c.path.size(); ++i) rig.moveTo(c.path[i]);
        rig.release(c.path.back());
        ASSERT_TRUE(rig.pause()); // the pause made by the press stays
        EXPECT_EQ(rig.drawings().size(), c.kept ? 1u : 0u);
        if (c.sentence.empty()) {
            // A draft dropped in silence may still follow the sentence about the pause that the
            // press added.
            EXPECT_TRUE(rig.sentences.empty() || rig.sentences.back().starts_with("Pause added"));
        } else {
            EXPECT_EQ(rig.sentences.back(), c.sentence);
        }
        // The draft is gone after the release whether it became a drawing or not.
        EXPECT_FALSE(rig.canvas->draft());
    }
}

TEST(CanvasDrag, LongStrokesAreThinnedKeepingBothEnds)
{
    CanvasRig rig;
    rig.editor->setTool(Kind::arrow);
    rig.press({0.1, 0.5});
    // With the press this makes 41 points in a shallow zigzag. The last move has an even number,
    // so the stroke ends at (0.5, 0.5).
    for (int i = 1; i <= 40; ++i) rig.moveTo({0.1 + i * 0.01, 0.5 + (i % 2) * 0.003});
    rig.release({0.9, 0.9}); // the release adds no point
    const Drawing d = rig.drawings().at(0);
    EXPECT_EQ(d.points.size(), 10u);
    EXPECT_EQ(d.points.front(), (Pt{0.1, 0.5}));
    expectNear(d.points.back(), {0.5, 0.5});

    // The point at 0.001 is nearer than 0.025 to the one kept before it and goes. The one at 0.031
    // is just as close to 0.03 but stays, because it is the end.
    EXPECT_EQ(CanvasView::simplify({{0, 0}, {0.001, 0}, {0.03, 0}, {0.031, 0}}, 0.025, 10),
              (std::vector<Pt>{{0, 0}, {0.03, 0}, {0.031, 0}}));
    std::vector<Pt> eleven;
    for (int i = 0; i <= 10; ++i) eleven.push_back({double(i), 0});
    std::vector<Pt> kept;
    // The points are 1 apart, so the distance of 0.5 removes none and the limit of 10 decides. The
    // kept ones are spread evenly: steps of 10 / 9 rounded to whole places give 4.44 as 4 and 5.56
    // as 6, which leaves out 5.
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}) kept.push_back({double(i), 0});
    EXPECT_EQ(CanvasView::simplify(eleven, 0.5, 10), kept);
}

TEST(CanvasDrag, MovingDrawingsAndTags)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.3, 0.5}}));
    Drawing moved(Kind::moved, "#ffffff", {{0.6, 0.5}, {0.65, 0.5}, {0.7, 0.5}});
    moved.style = "move";
    rig.put(moved);

    rig.drag({0.3, 0.5}, {0.4, 0.5});
    expectNear(rig.drawings()[0].points[0], {0.4, 0.5});
    EXPECT_EQ(rig.editor->selected(), ring.id);

    // Pulling the far end by 0.1 leaves the start in place and takes the middle point half as far,
    // from 0.65 to 0.7, so the path stretches instead of shifting.
    rig.drag({0.7, 0.5}, {0.8, 0.5});
    const auto bent = rig.drawings()[1].points;
    expectNear(bent[0], {0.6, 0.5});
    expectNear(bent[1], {0.7, 0.5});
    expectNear(bent[2], {0.8, 0.5});

    // The whole drag was one undo step each.
    rig.editor->undo();
    // Only the later drag is taken back; the ring stays where the earlier one left it.
    expectNear(rig.drawings()[1].points[2], {0.7, 0.5});
    expectNear(rig.drawings()[0].points[0], {0.4, 0.5});

    // A name tag: only its offset moves.
    const Drawing named = rig.put(Drawing(Kind::ring, "#ffffff", {{0.5, 0.8}}, "Nine"));
    const auto scene = Renderer::scene(*rig.pause(), rig.editor->frameSize(), true);
    ASSERT_TRUE(scene);
    const auto tag = Renderer::tagRect(*scene, rig.drawings()[2]);
    ASSERT_TRUE(tag);
    const QSizeF size = rig.editor->frameSize();
    // The tag's rectangle is in pixels of the frame, while the rig's pointer takes fractions of
    // it.
    const Pt onTag{tag->center().x() / size.width(), tag->center().y() / size.height()};
    rig.drag(onTag, {onTag.x + 0.05, onTag.y - 0.02});
    EXPECT_EQ(rig.editor->selected(), named.id);
    expectNear(rig.drawings()[2].points[0], {0.5, 0.8});
    expectNear(rig.drawings()[2].labelOffset, {0.05, -0.02});
    // The tag's whole drag is one undo step too.
    rig.editor->undo();
    expectNear(rig.drawings()[2].labelOffset, {0, 0});
    ASSERT_TRUE(rig.editor->canUndo());
    // Adding the ring was a step of its own, so this second undo removes it. Had the drag left two
    // steps, the ring would still be there and the count would be 3.
    rig.editor->undo();
    EXPECT_EQ(rig.drawings().size(), 2u) << "the drag took more than one undo step";
}

TEST(CanvasDrag, TurningAZoneFollowsThePointerInWholeOrFifteenDegrees)
{
    CanvasRig rig;
    Drawing zone(Kind::zone, "#ffffff", {{0.4, 0.6}, {0.55, 0.75}});
    zone.style = "box";
    rig.put(zone);
    rig.editor->setSelected(zone.id);
    const QSizeF size = rig.editor->frameSize();
    const auto scene = Renderer::scene(*rig.pause(), size, true);
    ASSERT_TRUE(scene);
    const auto turn = Renderer::turnHandle(*scene, rig.drawings()[0]);
    ASSERT_TRUE(turn);
    const QPointF handle = *scene->pixel(turn->handle);

    // The pointer at a ground bearing from the zone's centre.
    auto bearing = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        // Bearing 0 points towards smaller y on the ground and 90 towards greater x. The distance
        // of 5 only keeps the pointer off the centre; the angle is what counts.
        const Pt g{turn->mid.x + 5 * std::sin(a), turn->mid.y - 5 * std::cos(a)};
        const QPointF px = *scene->pixel(g);
        return Pt{px.x() / size.width(), px.y() / size.height()};
    };
    struct Case {
        double bearing;
        bool shift;
        double angle;
    };
    // Bearings a hair past the halves: the pointer goes to the picture and
    // back to the ground, which does not keep an exact half.
    for (const Case& c :
         {Case{52, true, 45}, {53, true, 60}, {37.6, true, 45}, {12.6, false, 13}, {-12.6, false, -13}}) {
        // With shift the angle goes to the nearest multiple of 15: 52 / 15 is 3.47 and gives 45,
        // 53 / 15 is 3.53 and gives 60. Without it the nearest whole degree is taken, on either
        // side of 0.
        SCOPED_TRACE(c.bearing);
        rig.press({handle.x() / size.width(), handle.y() / size.height()});
        rig.moveTo(bearing(c.bearing), c.shift);
        // The release comes without shift, so the angle has to stay as the last move set it: 45
        // and not 52 in the first case.
        rig.release(bearing(c.bearing));
        EXPECT_EQ(rig.drawings()[0].angle, c.angle);
        EXPECT_EQ(rig.editor->selected(), zone.id);
        // Back to 0, so the handle is where the next case expects it.
        rig.editor->updateSelected(std::nullopt, [](Drawing& d) { d.angle = 0; });
    }

    // A turn through several pointer moves is one undo step.
    const int before = [&] {
        // Counts the steps by undoing all of them, then redoes as many to bring the zone back.
        int n = 0;
        for (; rig.editor->canUndo(); ++n) rig.editor->undo();
        for (int i = 0; i < n; ++i) rig.editor->redo();
        return n;
    }();
    // The count undid the adding of the zone too, so it is selected afresh before its handle is
    // pressed.
    rig.editor->setSelected(zone.id);
    rig.press({handle.x() / size.width(), handle.y() / size.height()});
    for (const double b : {10.0, 20.0, 30.0, 40.0}) rig.moveTo(bearing(b));
    rig.release(bearing(40));
    EXPECT_EQ(rig.drawings()[0].angle, 40);
    rig.editor->undo();
    EXPECT_EQ(rig.drawings()[0].angle, 0);
    int after = 0;
    for (; rig.editor->canUndo(); ++after) rig.editor->undo();
    // One step of the turn is already undone here. Had each of the four moves left its own, three
    // more than before would remain.
    EXPECT_EQ(after, before);
}
