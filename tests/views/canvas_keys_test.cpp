// Keys on the canvas: the open linked-players drawing first, then deleting,
// stepping, preview and backing out with Escape.
#include "canvas_rig.h"

#include <gtest/gtest.h>

using canvas_test::CanvasRig;
using Key = CanvasKey::Key;

TEST(CanvasKeys, OpenLinkedPlayersTakeReturnEscapeAndDelete)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
    rig.editor->setSelected(ring.id);
    rig.editor->setTool(Kind::chain);
    for (Pt p : {Pt{0.2, 0.5}, Pt{0.3, 0.5}, Pt{0.4, 0.5}}) rig.click(p);
    rig.editor->setSelected(ring.id);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rig.key(Key::backspace));
    EXPECT_FALSE(rig.canvas->draft());
    EXPECT_EQ(rig.drawings().size(), 1u);
    EXPECT_EQ(rig.editor->selected(), ring.id);

    rig.click({0.2, 0.5});
    rig.click({0.3, 0.5});
    EXPECT_TRUE(rig.key(Key::space)); // the preview, and the drawing stays open
    EXPECT_TRUE(rig.editor->playing());
    rig.editor->stopPreview();
    EXPECT_TRUE(rig.canvas->draft());
    EXPECT_TRUE(rig.key(Key::enter));
    EXPECT_EQ(rig.drawings().size(), 2u);

    rig.editor->setTool(Kind::chain);
    rig.click({0.2, 0.5});
    rig.editor->setCalibrating(true);
    EXPECT_TRUE(rig.key(Key::escape)); // only throws the drawing away
    EXPECT_FALSE(rig.canvas->draft());
    EXPECT_TRUE(rig.editor->calibrating());
    EXPECT_EQ(rig.editor->tool(), Kind::chain);
}

TEST(CanvasKeys, EscapeBacksOutOneModeAtATime)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
    rig.editor->setTool(Kind::arrow);
    rig.editor->setCalibrating(true);
    rig.editor->setSelected(ring.id);
    rig.editor->setPickingZoom(true);

    EXPECT_TRUE(rig.key(Key::escape));
    EXPECT_FALSE(rig.editor->calibrating());
    EXPECT_EQ(rig.editor->selected(), ring.id);
    EXPECT_TRUE(rig.key(Key::escape));
    EXPECT_FALSE(rig.editor->selected());
    EXPECT_EQ(rig.editor->tool(), Kind::arrow);
    EXPECT_TRUE(rig.key(Key::escape));
    EXPECT_FALSE(rig.editor->tool());
    EXPECT_TRUE(rig.editor->pickingZoom());
}

TEST(CanvasKeys, DeleteStepsAndKeysLeftToTheWindow)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
    EXPECT_TRUE(rig.key(Key::forwardDelete)); // nothing selected: nothing deleted
    EXPECT_EQ(rig.drawings().size(), 1u);
    rig.editor->setSelected(ring.id);
    EXPECT_TRUE(rig.key(Key::backspace));
    EXPECT_TRUE(rig.drawings().empty());

    // 25 frames per second: Shift moves 25 frames.
    EXPECT_TRUE(rig.key(Key::right, true));
    EXPECT_NEAR(rig.editor->time(), 1.0, 1e-9);
    EXPECT_TRUE(rig.key(Key::left));
    EXPECT_NEAR(rig.editor->time(), 0.96, 1e-9);
    EXPECT_TRUE(rig.key(Key::left, true));
    EXPECT_TRUE(rig.key(Key::left));
    EXPECT_NEAR(rig.editor->time(), 0, 1e-9);

    EXPECT_FALSE(rig.key(Key::returnKey));
    EXPECT_FALSE(rig.key(Key::other));
}
