// Keys on the canvas: the open linked-players drawing first, then deleting,
// stepping, preview and backing out with Escape.
#include "canvas_rig.h"

#include <QTest>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using canvas_test::CanvasRig;
using Key = CanvasKey::Key;

// With a chain open, Backspace, Return and Escape act on it before the selection or the
// calibrating mode gets them. Each part sets up a rival target for the key and checks that it is
// untouched.
TEST(CanvasKeys, OpenLinkedPlayersTakeReturnEscapeAndDelete)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
    rig.editor->setSelected(ring.id);
    rig.editor->setTool(Kind::chain);
    for (Pt p : {Pt{0.2, 0.5}, Pt{0.3, 0.5}, Pt{0.4, 0.5}}) rig.click(p);
    // With the ring selected, a Backspace that missed the open chain would delete the ring, which
    // the checks below would catch.
    rig.editor->setSelected(ring.id);

    // Each press takes back one of the three points, and the third closes the drawing. The ring
    // stays stored and selected.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rig.key(Key::backspace));
    EXPECT_FALSE(rig.canvas->draft());
    EXPECT_EQ(rig.drawings().size(), 1u);
    EXPECT_EQ(rig.editor->selected(), ring.id);

    rig.click({0.2, 0.5});
    rig.click({0.3, 0.5});
    EXPECT_TRUE(rig.key(Key::space)); // the preview, and the drawing stays open
    EXPECT_TRUE(rig.editor->playing());
    // The preview is stopped before the draft is checked and finished, so Return acts on a canvas
    // that is not playing.
    rig.editor->stopPreview();
    EXPECT_TRUE(rig.canvas->draft());
    EXPECT_TRUE(rig.key(Key::enter));
    // The ring and the chain that Return has just stored.
    EXPECT_EQ(rig.drawings().size(), 2u);

    rig.editor->setTool(Kind::chain);
    rig.click({0.2, 0.5});
    // Calibrating is a mode Escape would otherwise leave, so finding it still on shows that the
    // open drawing used up the key.
    rig.editor->setCalibrating(true);
    EXPECT_TRUE(rig.key(Key::escape)); // only throws the drawing away
    EXPECT_FALSE(rig.canvas->draft());
    EXPECT_TRUE(rig.editor->calibrating());
    EXPECT_EQ(rig.editor->tool(), Kind::chain);
}

// One Escape leaves calibrating, the next clears the selection and the third puts the tool down.
// The modes are switched on in another order, so the result does not follow from which came last.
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
    // Picking the zoom is not among the modes Escape leaves here: it is still on after all three
    // presses.
    EXPECT_TRUE(rig.editor->pickingZoom());
}

TEST(CanvasKeys, DeleteStepsAndKeysLeftToTheWindow)
{
    CanvasRig rig;
    const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
    // The key counts as handled even with nothing to delete.
    EXPECT_TRUE(rig.key(Key::forwardDelete)); // nothing selected: nothing deleted
    EXPECT_EQ(rig.drawings().size(), 1u);
    rig.editor->setSelected(ring.id);
    EXPECT_TRUE(rig.key(Key::backspace));
    EXPECT_TRUE(rig.drawings().empty());

    // 25 frames per second: Shift moves 25 frames.
    EXPECT_TRUE(rig.key(Key::right, true));
    EXPECT_NEAR(rig.editor->time(), 1.0, 1e-9);
    EXPECT_TRUE(rig.key(Key::left));
    // One frame back from 1.0 s is 1/25 s less, so 0.96.
    EXPECT_NEAR(rig.editor->time(), 0.96, 1e-9);
    // From 0.96 s a step of 25 frames would land at -0.04, so the time stops at 0, and the next
    // single step back stays there.
    EXPECT_TRUE(rig.key(Key::left, true));
    EXPECT_TRUE(rig.key(Key::left));
    EXPECT_NEAR(rig.editor->time(), 0, 1e-9);

    // With no linked-players drawing open, Return has nothing to finish and the canvas reports it
    // as not handled.
    EXPECT_FALSE(rig.key(Key::returnKey));
    EXPECT_FALSE(rig.key(Key::other));
}

// The keys of the keyboard, pressed on the canvas, reach the editing meaning
// each has; with Ctrl they are left to the window's menu.
TEST(CanvasKeys, KeysOfTheKeyboardDoWhatEachMeans)
{
    // `from` puts the rig in a known state, the key is pressed once, and `done` reads the result.
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(CanvasRig&)> from;
        std::function<bool(const CanvasRig&)> done;
    };
    const auto selectedRing = [](CanvasRig& rig) {
        const Drawing ring = rig.put(Drawing(Kind::ring, "#ffffff", {{0.8, 0.8}}));
        // put clears the selection after adding, so the ring has to be selected here.
        rig.editor->setSelected(ring.id);
    };
    // Two points are enough for Return to store the chain, and leave one when Backspace takes the
    // last back.
    const auto openChain = [](CanvasRig& rig) {
        rig.editor->setTool(Kind::chain);
        rig.click({0.3, 0.6});
        rig.click({0.5, 0.7});
    };
    const auto at = [](double seconds) {
        // Captures the seconds by value, because the function it returns runs long after this call
        // has ended.
        return [seconds](CanvasRig& rig) {
            rig.editor->seek(seconds, true);
            fakes::settle();
        };
    };
    const auto time = [](double seconds) {
        return [seconds](const CanvasRig& rig) { return std::abs(rig.editor->time() - seconds) < 1e-6; };
    };
    const auto drawn = [](std::size_t n) {
        // Looks at pause() first, since drawings() dereferences the active pause without checking
        // that there is one.
        return [n](const CanvasRig& rig) { return rig.pause() && rig.pause()->drawings.size() == n; };
    };
    const Case cases[] = {
        {"Delete", Qt::Key_Delete, Qt::NoModifier, selectedRing, drawn(0)},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, selectedRing, drawn(0)},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, selectedRing,
         [](const CanvasRig& rig) { return !rig.editor->selected() && rig.drawings().size() == 1; }},
        {"Right", Qt::Key_Right, Qt::NoModifier, at(0), time(0.04)},
        {"Left", Qt::Key_Left, Qt::NoModifier, at(1), time(0.96)},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, at(0), time(1)},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, at(1.2), time(0.2)},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, at(0), time(0)},
        {"Space", Qt::Key_Space, Qt::NoModifier, at(0), [](const CanvasRig& rig) { return rig.editor->playing(); }},
        {"Return", Qt::Key_Return, Qt::NoModifier, openChain,
         [](const CanvasRig& rig) { return !rig.canvas->draft() && rig.drawings().size() == 1; }},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, openChain,
         [](const CanvasRig& rig) { return !rig.canvas->draft() && rig.drawings().size() == 1; }},
        {"Backspace in linked players", Qt::Key_Backspace, Qt::NoModifier, openChain,
         [](const CanvasRig& rig) { return rig.canvas->draft() && rig.canvas->draft()->points.size() == 1; }},
    };
    CanvasRig rig;
    rig.editor->ensurePause();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the case before may have left. The order counts: the preview stops and the
        // time returns to 0, where the pause was made, before drawings are cleared, and Escape
        // drops an open chain before the tool is put away.
        rig.editor->stopPreview();
        rig.editor->seek(0, true);
        fakes::settle();
        rig.key(Key::escape); // no open drawing
        rig.editor->setTool(std::nullopt);
        rig.editor->mutate(std::nullopt, [](Project& p) { p.pauses.at(0).drawings.clear(); });
        c.from(rig);
        // Sends a Qt key event to the widget, so the translation from Qt keys and modifiers is
        // tested too, which rig.key passes by.
        QTest::keyClick(rig.canvas.get(), c.key, c.modifiers);
        fakes::settle();
        EXPECT_TRUE(c.done(rig));
    }
    rig.editor->stopPreview();
}
