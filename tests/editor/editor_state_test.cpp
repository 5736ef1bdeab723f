// The editor's state, notifications, derived queries and undo history.
#include "editor/editor.h"
#include "editor_fakes.h"

#include <gtest/gtest.h>

#include <cmath>

using fakes::Rig;

namespace {

// An editor showing the 10 s test clip at 0 s.
struct Opened : Rig {
    Opened()
    {
        editor->openClip(fakes::tenSeconds());
        changes = 0;
        sentences.clear();
    }

    void addPause(double t)
    {
        editor->mutate(std::nullopt, [&](Project& p) { p.pauses.emplace_back(t, 3.0); });
    }
    double zoom() const { return editor->project()->pauses.at(0).zoom; }
};

} // namespace

TEST(EditorState, NewEditorIsEmpty)
{
    Rig rig;
    Editor& e = *rig.editor;
    EXPECT_FALSE(e.project());
    EXPECT_EQ(e.fps(), 30);
    EXPECT_EQ(e.frameSize(), QSizeF(1920, 1080));
    EXPECT_EQ(e.time(), 0);
    EXPECT_FALSE(e.tool());
    EXPECT_FALSE(e.selected());
    EXPECT_FALSE(e.activeIndex());
    EXPECT_FALSE(e.activePause());
    EXPECT_FALSE(e.selectedDrawing());
    EXPECT_FALSE(e.canUndo());
    EXPECT_FALSE(e.canRedo());
    EXPECT_EQ(e.snap(5), 0);
    EXPECT_EQ(e.color(), "#ffe14d");
    EXPECT_EQ(e.zoneShape(), "box");
    EXPECT_EQ(rig.changes, 0);

    // Nothing to edit: the change is never called and nothing is marked.
    bool called = false;
    e.mutate("zoom", [&](Project&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(e.dirty());
    EXPECT_EQ(rig.changes, 0);
}

TEST(EditorState, AssignmentsNotifyAsDocumented)
{
    Rig rig;
    Editor& e = *rig.editor;
    const Uuid id = Uuid::make();
    struct Case {
        const char* what;
        std::function<void()> assign;
        int notifications;
    };
    const std::vector<Case> cases{
        {"tool", [&] { e.setTool(Kind::ring); }, 1},
        {"the same tool again", [&] { e.setTool(Kind::ring); }, 1},
        {"colour", [&] { e.setColor("#ffffff"); }, 1},
        {"a selection", [&] { e.setSelected(id); }, 1},
        {"the same selection", [&] { e.setSelected(id); }, 0},
        {"no selection", [&] { e.setSelected(std::nullopt); }, 1},
        {"no selection again", [&] { e.setSelected(std::nullopt); }, 0},
        {"landmark", [&] { e.setActiveLandmark("box-left"); }, 1},
        {"lining up on", [&] { e.setCalibrating(true); }, 1},
        {"lining up off", [&] { e.setCalibrating(false); }, 2},
        {"lining up off again", [&] { e.setCalibrating(false); }, 2},
        {"zoom pick", [&] { e.setPickingZoom(true); }, 1},
        {"tactics view", [&] { e.setShowTactics(true); }, 1},
        {"straight arrows", [&] { e.setStraightArrows(true); }, 1},
        {"label font", [&] { e.setLabelFont("Some-Font"); }, 0},
        {"zone shape", [&] { e.setZoneShape("oval"); }, 0},
    };
    for (const Case& c : cases) {
        rig.changes = 0;
        c.assign();
        EXPECT_EQ(rig.changes, c.notifications) << c.what;
    }

    // Turning lining-up off: both notifications already see it off, and the
    // second one also sees the landmark gone.
    e.setCalibrating(true);
    e.setActiveLandmark("box-left");
    std::vector<std::pair<bool, bool>> seen; // (lining up, landmark set) at each call
    e.onChange = [&] { seen.emplace_back(e.calibrating(), e.activeLandmark().has_value()); };
    e.setCalibrating(false);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}}));
    EXPECT_FALSE(e.activeLandmark());

    // Without callbacks the state still changes.
    e.onChange = nullptr;
    e.setTool(Kind::zone);
    EXPECT_EQ(e.tool(), Kind::zone);
}

TEST(EditorState, ClockTexts)
{
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0:00.00"},
        {65.5, "1:05.50"},
        {600, "10:00.00"},
        {725.25, "12:05.25"},
        {59.5, "0:59.50"},
        {125, "2:05.00"},
        {12.4, "0:12.40"},
        {65, "1:05.00"},
        // Rounded to hundredths before the minutes are split off.
        {59.999, "1:00.00"},
        {59.996, "1:00.00"},
        {59.994, "0:59.99"},
        {119.9999, "2:00.00"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(Editor::clock(t), text) << t;
    }
}

TEST(EditorState, ActivePauseLiesWithinHalfAFrame)
{
    struct Case {
        double fps;
        double pause;
        bool active;
    };
    // Seconds and rates chosen so that the time sits on a frame of each clip.
    const std::vector<Case> cases{
        {25, 1.019, true},     {25, 1.021, false},    {25, 0.981, true},
        {25, 0.979, false},    {32, 1.015625, false}, // exactly half a frame away
        {32, 0.984375, false}, {32, 1.0156, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.editor->openClip(fakes::clip(c.fps, int(2 * c.fps)));
        rig.editor->seek(1.0, true);
        rig.editor->mutate(std::nullopt, [&](Project& p) { p.pauses.emplace_back(c.pause, 3.0); });
        EXPECT_EQ(rig.editor->activeIndex().has_value(), c.active) << c.fps << " fps, pause at " << c.pause;
    }
}

TEST(EditorState, EarlierPauseInListWinsAndSelectionNeedsActivePause)
{
    Rig rig;
    Editor& e = *rig.editor;
    e.openClip(fakes::clip(30, 60));
    e.mutate(std::nullopt, [](Project& p) {
        p.pauses.emplace_back(1.001, 3.0);
        p.pauses.emplace_back(1.000, 3.0);
    });
    e.seek(1.0, true);
    EXPECT_EQ(e.activeIndex(), 0);

    Drawing ring(Kind::ring, "#ffffff", {{0.5, 0.5}});
    e.add(ring);
    ASSERT_TRUE(e.selectedDrawing());
    EXPECT_EQ(*e.selectedDrawing(), ring);
    // Both are read where they stand in the live document, so an edit shows
    // through them at once.
    EXPECT_EQ(e.activePause(), &e.project()->pauses[0]);
    EXPECT_EQ(e.selectedDrawing(), &e.project()->pauses[0].drawings[0]);
    e.updateSelected(std::nullopt, [](Drawing& d) { d.color = "#ff4d4d"; });
    EXPECT_EQ(e.selectedDrawing()->color, "#ff4d4d");
    e.setSelected(Uuid::make());
    EXPECT_FALSE(e.selectedDrawing());
}

TEST(EditorState, SnapKeepsTimesOnFramesInsideTheClip)
{
    Rig rig;
    rig.editor->openClip(fakes::clip(30, 300));
    ASSERT_NEAR(rig.editor->duration(), 10, 1e-6);
    const std::vector<std::pair<double, double>> cases{
        {1.0 / 60, 1.0 / 30}, {-1, 0}, {12, 10 - 1.0 / 30}, {2.5, 2.5}, {0.049, 1.0 / 30},
    };
    for (const auto& [t, snapped] : cases) {
        EXPECT_NEAR(rig.editor->snap(t), snapped, 1e-12) << t;
    }
}

// ---- Transactions and undo

TEST(EditorHistory, UndoKeepsTwoHundredSteps)
{
    Opened rig;
    Editor& e = *rig.editor;
    rig.addPause(0);
    for (int i = 1; i <= 200; ++i) {
        e.updatePause(std::nullopt, [i](Pause& p) { p.zoom = 1 + i; });
    }
    // 201 recorded edits in all.
    int undone = 0;
    while (e.canUndo()) {
        e.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    ASSERT_EQ(e.project()->pauses.size(), 1u);
    EXPECT_EQ(rig.zoom(), 1); // the state right after the first edit
    const Project before = *e.project();
    e.undo();
    EXPECT_EQ(*e.project(), before);
}

TEST(EditorHistory, KeyedEditsMergeWithinOneSecond)
{
    struct Step {
        std::optional<std::string> key;
        double after; // seconds after the previous edit
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int undoSteps;
    };
    const std::vector<Case> cases{
        {"ten zoom edits 0.3 s apart", std::vector<Step>(10, Step{"zoom", 0.3}), 1},
        {"two zoom edits 1.5 s apart", {{"zoom", 0}, {"zoom", 1.5}}, 2},
        {"one second is too late", {{"zoom", 0}, {"zoom", 1.0}}, 2},
        {"moves of two drawings", {{"move-A", 0}, {"move-B", 0.1}}, 2},
        {"a keyless edit between", {{"angle", 0}, {std::nullopt, 0.1}, {"angle", 0.1}}, 3},
        {"keyless edits", {{std::nullopt, 0}, {std::nullopt, 0}}, 2},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        rig.addPause(0);
        // Count the steps by undoing back to the pause without edits.
        double value = 1;
        for (const Step& s : c.steps) {
            rig.world->now += s.after;
            value += 0.25;
            e.updatePause(s.key, [value](Pause& p) { p.zoom = value; });
        }
        int steps = 0;
        while (rig.zoom() != 1) {
            ASSERT_TRUE(e.canUndo()) << c.what;
            e.undo();
            ++steps;
        }
        EXPECT_EQ(steps, c.undoSteps) << c.what;
    }
}

TEST(EditorHistory, UndoRedoRestoreWholeDocuments)
{
    Opened rig;
    Editor& e = *rig.editor;
    rig.addPause(0);
    e.updatePause("zoom", [](Pause& p) { p.zoom = 2; });
    const Project edited = *e.project();
    e.save(fakes::scratch() / "saved.bvell");
    ASSERT_FALSE(e.dirty());

    rig.changes = 0;
    e.undo();
    EXPECT_TRUE(e.dirty());
    EXPECT_GE(rig.changes, 1);
    EXPECT_TRUE(e.canRedo());
    e.redo();
    EXPECT_EQ(*e.project(), edited);
    EXPECT_TRUE(e.dirty());

    // The same key right after an undo starts a new step and drops redo.
    e.undo();
    e.updatePause("zoom", [](Pause& p) { p.zoom = 3; });
    EXPECT_FALSE(e.canRedo());
    e.undo();
    EXPECT_EQ(rig.zoom(), 1);
}

TEST(EditorHistory, IdleChangesRecordAStepAndFailedOnesLeaveNone)
{
    Opened rig;
    Editor& e = *rig.editor;
    rig.addPause(0);
    e.save(fakes::scratch() / "saved.bvell");
    const Project before = *e.project();
    rig.changes = 0;

    EXPECT_THROW(e.mutate(std::nullopt,
                          [](Project& p) {
                              p.pauses.clear();
                              throw std::runtime_error("The change stopped half way.");
                          }),
                 std::runtime_error);
    EXPECT_EQ(*e.project(), before);
    EXPECT_FALSE(e.dirty());
    EXPECT_EQ(rig.changes, 0);

    // A user action that happens to change nothing is still one step.
    e.mutate(std::nullopt, [](Project&) {});
    EXPECT_EQ(*e.project(), before);
    EXPECT_TRUE(e.dirty());
    EXPECT_EQ(rig.changes, 1);

    e.undo(); // takes the idle step
    EXPECT_EQ(e.project()->pauses.size(), 1u);
    e.undo(); // then the one that added the pause
    EXPECT_TRUE(e.project()->pauses.empty());
    EXPECT_FALSE(e.canUndo());
}

TEST(EditorHistory, UndoRepairsSelectionAndLiningUp)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(2, true);
    ASSERT_TRUE(e.ensurePause());
    Drawing ring(Kind::ring, "#ffffff", {{0.5, 0.5}});
    e.add(ring);
    ASSERT_EQ(e.selected(), ring.id);
    e.setCalibrating(true);

    e.undo(); // the ring goes, and with it the selection
    EXPECT_FALSE(e.selected());
    EXPECT_TRUE(e.calibrating());
    e.undo(); // the pause goes: lining up ends, the time stays
    EXPECT_FALSE(e.calibrating());
    EXPECT_DOUBLE_EQ(e.time(), 2);
    EXPECT_TRUE(e.project()->pauses.empty());
}
