// Pause and drawing edits, and the drawing clipboard.
#include "editor/editor.h"
#include "editor_fakes.h"
#include "model/drawing_json.h"

#include <gtest/gtest.h>

#include <limits>

using fakes::Rig;

namespace {

// Starts with a clip open and the change count and messages reset, so that a test sees only what
// its own actions cause.
struct Opened : Rig {
    Opened()
    {
        editor->openClip(fakes::tenSeconds());
        changes = 0;
        sentences.clear();
    }

    // Counts the undo steps by undoing them all, then redoes the same number to bring the project
    // back. The selection may not survive the trip, so tests select again before they go on
    // editing.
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
    // at() throws if there is no such pause, where plain indexing would read past the end. Tests
    // call this afresh after each edit instead of keeping the reference.
    const Pause& pause(std::size_t i) const { return editor->project()->pauses.at(i); }
};

// A line-up with a single mark whose x tells it apart, so a test can see which pause a calibration
// came from.
Calibration marked(double x) { return Calibration(Sport::football, {{"box-left", Pt{x, 0.5}}}); }

Drawing ring(Pt at, std::string text = "") { return Drawing(Kind::ring, "#ffffff", {at}, std::move(text)); }

} // namespace

TEST(EditorEdits, EnsurePauseInheritsTheLineUp)
{
    struct Case {
        double at;
        std::optional<double> expectedMark; // nothing: the standard line-up
    };
    // Pauses stand at 2 s (mark 0.1) and 8 s (mark 0.2). At 6 the line-up comes from the pause
    // before it, although the one at 8 is nearer; at 9 it is again the pause before. At 1.2 there
    // is none before, and the expected line-up is that of the pause at 8.
    const std::vector<Case> cases{{6, 0.1}, {1.2, 0.2}, {9, 0.2}};
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        e.mutate(std::nullopt, [](Project& p) {
            p.pauses.emplace_back(2.0, 4.0, marked(0.1));
            p.pauses.emplace_back(8.0, 4.0, marked(0.2));
        });
        e.seek(c.at, true);
        ASSERT_TRUE(e.ensurePause());
        const auto made = e.activePause();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->calibration, marked(*c.expectedMark)) << c.at;
        EXPECT_EQ(made->duration, 3); // the settings' pause length
        // The new pause must take its place by time, not go to the end: 6 belongs between the two
        // others and 1.2 in front of them.
        EXPECT_TRUE(std::is_sorted(e.project()->pauses.begin(), e.project()->pauses.end(),
                                   [](const Pause& a, const Pause& b) { return a.time < b.time; }));
    }

    Opened rig;
    rig.editor->seek(1.6, true);
    ASSERT_TRUE(rig.editor->ensurePause());
    // With no other pause to inherit from, the standard line-up is used.
    EXPECT_EQ(rig.editor->activePause()->calibration, Calibration::standard());
    EXPECT_EQ(rig.sentences,
              std::vector<std::string>{"Pause added at 0:01.60. The clip will stop here while your drawings appear."});

    // A second call at the same frame changes nothing.
    const int depth = rig.undoDepth();
    // True means that a pause stands at this frame, not that one was made: no undo step and no
    // message are added.
    EXPECT_TRUE(rig.editor->ensurePause());
    EXPECT_EQ(rig.undoDepth(), depth);
    EXPECT_EQ(rig.sentences.size(), 1u);

    Rig empty;
    EXPECT_FALSE(empty.editor->ensurePause());
}

TEST(EditorEdits, AddSelectsAndOneUndoTakesOnlyTheDrawing)
{
    Opened rig;
    Editor& e = *rig.editor;
    const Drawing loose = ring({0.2, 0.2});
    e.add(loose); // no pause here: nothing added, still selected
    // selected() is only the id and can name a drawing that isn't there; selectedDrawing() has to
    // find it, so it stays empty here.
    EXPECT_EQ(e.selected(), loose.id);
    EXPECT_FALSE(e.selectedDrawing());
    EXPECT_FALSE(e.canUndo());

    e.ensurePause();
    const Drawing r = ring({0.3, 0.3});
    e.add(r);
    ASSERT_TRUE(e.selectedDrawing());
    EXPECT_EQ(*e.selectedDrawing(), r);
    // Making the pause and adding the drawing are separate undo steps, so a single undo leaves the
    // empty pause standing.
    e.undo();
    ASSERT_EQ(e.project()->pauses.size(), 1u);
    EXPECT_TRUE(rig.pause(0).drawings.empty());
}

TEST(EditorEdits, ABusyPauseLastsUntilItsLastDrawingIsShown)
{
    // The default pause of 3 s holds nine drawings that come in one after
    // another; the tenth would still be coming in when the clip moves on.
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(2, true);
    ASSERT_TRUE(e.ensurePause());
    ASSERT_EQ(rig.pause(0).duration, 3);
    struct Step {
        int drawings;
        double duration;
    };
    // The length grows in whole seconds and only when the drawings no longer fit: nine fit in 3 s,
    // ten to thirteen in 4 s, and the fourteenth makes it 5 s.
    const std::vector<Step> steps{{9, 3}, {10, 4}, {12, 4}, {13, 4}, {14, 5}};
    int added = 0;
    for (const Step& step : steps) {
        while (added < step.drawings) {
            // Each ring gets its own x, 0.05 for the first and 0.70 for the fourteenth, so no two
            // lie on the same points.
            e.add(ring({0.05 * ++added, 0.5}));
        }
        EXPECT_EQ(rig.pause(0).duration, step.duration) << step.drawings << " drawings";
    }
    // One undo takes the drawing and the longer pause back together.
    e.undo();
    EXPECT_EQ(rig.pause(0).drawings.size(), 13u);
    EXPECT_EQ(rig.pause(0).duration, 4);
    // Thirteen to ten drawings all belong to the 4 s length, so these three undos leave it alone;
    // the next one goes back to nine drawings and 3 s.
    e.undo();
    e.undo();
    e.undo();
    EXPECT_EQ(rig.pause(0).drawings.size(), 10u);
    EXPECT_EQ(rig.pause(0).duration, 4);
    e.undo();
    EXPECT_EQ(rig.pause(0).drawings.size(), 9u);
    EXPECT_EQ(rig.pause(0).duration, 3);

    // A drawing that came in with the one before, made to come in on its own
    // step, lengthens the pause the same way; making one come in together
    // leaves the length as the coach set it.
    Drawing joining = ring({0.9, 0.9});
    // Coming in with the ninth drawing, the tenth adds no step of its own, so 3 s is still enough.
    joining.together = true;
    e.add(joining);
    EXPECT_EQ(rig.pause(0).duration, 3);
    // Now there are ten separate steps, which need 4 s, as in the table above.
    e.updateSelected(std::nullopt, [](Drawing& d) { d.together = false; });
    EXPECT_EQ(rig.pause(0).duration, 4);
    e.undo();
    EXPECT_TRUE(rig.pause(0).drawings.back().together);
    EXPECT_EQ(rig.pause(0).duration, 3);
    // The fifth drawing still comes in on its own step, so joining it to the fourth leaves fewer
    // steps than before. The length set by hand to 4 s must still not shrink.
    e.setSelected(rig.pause(0).drawings[4].id);
    e.updatePause(std::nullopt, [](Pause& p) { p.duration = 4; });
    e.updateSelected(std::nullopt, [](Drawing& d) { d.together = true; });
    EXPECT_EQ(rig.pause(0).duration, 4);
}

TEST(EditorEdits, AStoredPauseTooShortForItsDrawingsIsOpenedAsStored)
{
    const auto dir = fakes::scratch();
    Opened rig;
    Editor& e = *rig.editor;
    // mutate() writes the pause as given, without the lengthening that add() brings, so twelve
    // drawings end up in 3 s where add() would have made it 4 s.
    e.mutate(std::nullopt, [](Project& p) {
        Pause pause(2, 3);
        for (int i = 0; i < 12; ++i) {
            pause.drawings.push_back(ring({0.05 * i, 0.5}));
        }
        p.pauses.push_back(pause);
    });
    e.save(dir / "busy.bvell");

    Rig reader;
    // A second editor reads the file, so nothing the first one holds in memory can affect the
    // result.
    reader.editor->openProject(dir / "busy.bvell");
    ASSERT_EQ(reader.editor->project()->pauses.size(), 1u);
    EXPECT_EQ(reader.editor->project()->pauses[0].duration, 3);
    // Opening must not correct the length: that would leave unsaved changes or an undo step nobody
    // asked for.
    EXPECT_FALSE(reader.editor->dirty());
    EXPECT_FALSE(reader.editor->canUndo());
}

TEST(EditorEdits, UpdateSelectedAndMoveSelected)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.ensurePause();
    // These local copies share their ids with the drawings that are added, so the order can be
    // checked by id after each move.
    const Drawing a = ring({0.1, 0.1}), b = ring({0.2, 0.2}), c = ring({0.3, 0.3});
    e.add(a);
    e.add(b);
    e.add(c);
    const auto order = [&] {
        std::vector<Uuid> ids;
        for (const Drawing& d : rig.pause(0).drawings) {
            ids.push_back(d.id);
        }
        return ids;
    };

    e.setSelected(b.id);
    // A positive step moves the drawing towards the end of the list: b changes places with c.
    e.moveSelected(+1);
    EXPECT_EQ(order(), (std::vector<Uuid>{a.id, c.id, b.id}));
    const int depth = rig.undoDepth();
    e.setSelected(a.id); // counting the steps undid past the drawing
    e.moveSelected(-1);  // already first: nothing moves, but the action is still one undo step
    EXPECT_EQ(order(), (std::vector<Uuid>{a.id, c.id, b.id}));
    EXPECT_EQ(rig.undoDepth(), depth + 1);

    e.setSelected(a.id); // counting the steps undid past the drawing
    e.updateSelected("text-" + a.id.string(), [](Drawing& d) { d.text = "9"; });
    EXPECT_EQ(e.selectedDrawing()->text, "9");

    // Deleting takes the drawing out of the pause and drops the selection with it, leaving b and
    // c.
    e.deleteSelected();
    EXPECT_FALSE(e.selected());
    EXPECT_EQ(rig.pause(0).drawings.size(), 2u);

    // Off the pause a delete still clears the selection.
    e.setSelected(b.id);
    e.seek(5, true);
    // Selected again after the seek, so that the delete surely starts with a selection although no
    // pause stands at 5 s.
    e.setSelected(b.id);
    e.deleteSelected();
    EXPECT_FALSE(e.selected());
    EXPECT_EQ(rig.pause(0).drawings.size(), 2u);
}

TEST(EditorEdits, ClearLineUpAndDeletePause)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.seek(2, true);
    e.ensurePause();
    // Rugby differs from the football that marked() uses, so the check below can tell that
    // clearing removes the marks but keeps the sport.
    e.updatePause(std::nullopt, [](Pause& p) { p.calibration = Calibration(Sport::rugby, marked(0.4).marks); });
    // A tool is picked so that the test can see clearLineUp() put it away when lining up begins.
    e.setTool(Kind::arrow);
    rig.sentences.clear();

    e.clearLineUp();
    EXPECT_TRUE(rig.pause(0).calibration.marks.empty());
    EXPECT_EQ(rig.pause(0).calibration.sport, Sport::rugby);
    // Clearing leads straight into lining up, with no landmark chosen yet; the message asks for
    // one.
    EXPECT_TRUE(e.calibrating());
    EXPECT_FALSE(e.tool());
    EXPECT_FALSE(e.activeLandmark());
    EXPECT_EQ(rig.sentences,
              std::vector<std::string>{"Line-up cleared. Pick a point on the pitch map, then click it in "
                                       "the picture. Undo brings the old points back."});
    e.undo();
    EXPECT_EQ(rig.pause(0).calibration.marks, marked(0.4).marks);

    // The id is copied before the pause goes, as a reference into the list would not outlive it.
    const Uuid old = rig.pause(0).id;
    e.deletePause();
    EXPECT_TRUE(e.project()->pauses.empty());
    EXPECT_FALSE(e.calibrating());
    // Deleting the pause leaves the clip at the same moment, so the next ensurePause() makes a new
    // pause there, with an id of its own.
    EXPECT_DOUBLE_EQ(e.time(), 2);
    e.ensurePause();
    EXPECT_NE(rig.pause(0).id, old);
}

TEST(EditorEdits, TacticsBoards)
{
    const std::string oneStep = R"({"steps":[{}]})";
    const std::string twoSteps = R"({"steps":[{},{}]})";
    struct Case {
        std::string json;
        bool play;
        bool added;
        bool playing;
    };
    // A board plays only if that was asked for and it has more than one step: oneStep is added but
    // stands still. Text that is no board is turned down before a pause is made for it.
    const std::vector<Case> cases{
        {"not a board", true, false, false},
        {oneStep, true, true, false},
        {twoSteps, true, true, true},
        {twoSteps, false, true, false},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        e.seek(1, true);
        e.addBoard(c.json, 0, c.play);
        if (!c.added) {
            EXPECT_TRUE(e.project()->pauses.empty());
            EXPECT_EQ(rig.sentences, std::vector<std::string>{"That file isn't a Brenvik Board board."});
            continue;
        }
        // The new inset is selected at once, so it can be read back without looking through the
        // pause.
        const auto inset = e.selectedDrawing();
        ASSERT_TRUE(inset) << c.json;
        EXPECT_EQ(inset->kind, Kind::inset);
        EXPECT_EQ(inset->color, "#c8f03a");
        EXPECT_EQ(inset->points, (std::vector<Pt>{{0.68, 0.04}}));
        EXPECT_EQ(inset->board, c.json);
        EXPECT_EQ(inset->boardStep, 0);
        EXPECT_EQ(inset->boardPlay, c.playing) << c.json;
        // Only the last message is compared, since making the pause can report one before it.
        EXPECT_EQ(
            rig.sentences.back(),
            "Tactics board added. Drag it anywhere, or use the corner buttons; Size and Opacity are in the panel.");
    }

    Rig closed;
    closed.editor->addBoard(twoSteps, 0, true);
    EXPECT_EQ(closed.sentences, std::vector<std::string>{"That file isn't a Brenvik Board board."});
}

// ---- Clipboard

TEST(EditorClipboard, CopyWritesJsonAndALine)
{
    struct Case {
        Drawing drawing;
        QString line;
    };
    // The line is the kind's label, followed by a colon and the drawing's text if it has one:
    // "Ring: 9" but just "Pen". Labels need not match the kind's name: Kind::text reads "Label"
    // and Kind::chain "Linked players".
    const std::vector<Case> cases{
        {Drawing(Kind::pen, "#ffffff", {{0.1, 0.1}, {0.2, 0.2}}), "Pen"},
        {ring({0.5, 0.5}, "9"), "Ring: 9"},
        {Drawing(Kind::text, "#ffffff", {{0.5, 0.5}}, "Press here"), "Label: Press here"},
        {Drawing(Kind::chain, "#ffffff", {{0.1, 0.1}, {0.2, 0.2}}), "Linked players"},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        e.ensurePause();
        e.add(c.drawing);
        ASSERT_TRUE(e.copySelected());
        // A copy is written in two forms: a plain line of text, and JSON under the editor's own
        // type, from which the drawing can be rebuilt.
        EXPECT_EQ(rig.pasteboard->text, c.line);
        const auto data = rig.pasteboard->data(Editor::pasteType);
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->contains('\n')) << "written compact";
        EXPECT_EQ(ModelJson::decodeDrawing(data->toStdString()), c.drawing);
    }

    // A drawing that can't be written is not copied, and copying says so.
    {
        Opened rig;
        // Puts something recognisable on the pasteboard first, so that a failed copy can be seen
        // to leave the earlier contents alone.
        rig.pasteboard->write("text/plain", "earlier", "earlier");
        Drawing endless = ring({0.5, 0.5}, "9");
        // JSON has no number for infinity, so this drawing can't be encoded.
        endless.size = std::numeric_limits<double>::infinity();
        rig.editor->ensurePause();
        rig.editor->add(endless);
        EXPECT_FALSE(rig.editor->copySelected());
        EXPECT_EQ(rig.pasteboard->text, "earlier");
    }

    Opened rig;
    rig.pasteboard->write("text/plain", "earlier", "earlier");
    EXPECT_FALSE(rig.editor->copySelected());
    // With nothing selected, duplicating must neither touch the pasteboard nor make a pause.
    rig.editor->duplicateSelected();
    EXPECT_EQ(rig.pasteboard->text, "earlier");
    EXPECT_TRUE(rig.editor->project()->pauses.empty());
}

TEST(EditorClipboard, PastesShiftClearOfTheirTwins)
{
    Opened rig;
    Editor& e = *rig.editor;
    e.ensurePause();
    Drawing followed = ring({0.5, 0.5});
    // The track and followFor are there to be lost: a pasted drawing has a new id, no tracks and
    // followFor 0.
    followed.tracks = {{{0.51, 0.5}, {0.52, 0.5}}};
    followed.followFor = 2;
    e.add(followed);
    ASSERT_TRUE(e.copySelected());

    for (int n = 1; n <= 22; ++n) {
        ASSERT_TRUE(e.paste());
        const Drawing pasted = *e.selectedDrawing();
        EXPECT_NE(pasted.id, followed.id);
        EXPECT_TRUE(pasted.tracks.empty());
        EXPECT_EQ(pasted.followFor, 0);
        // Twenty shifts at most: the 21st paste and later stop on the 20th copy.
        const int shifts = std::min(n, 20);
        // Built up by adding 0.02 again and again instead of multiplying, because the points are
        // compared exactly and the two ways can differ in the last bit. The third paste is
        // expected near 0.56; from the twentieth on it stays near 0.9.
        Pt expected{0.5, 0.5};
        for (int i = 0; i < shifts; ++i) {
            expected.x += 0.02;
            expected.y += 0.02;
        }
        EXPECT_EQ(pasted.points, std::vector<Pt>{expected}) << n;
    }
    // The original and 22 pastes: even those that found no free place were added.
    EXPECT_EQ(rig.pause(0).drawings.size(), 23u);
}

TEST(EditorClipboard, ShiftNeedsExactlyTheSamePoints)
{
    struct Case {
        std::vector<Pt> there;
        bool shifted;
    };
    // A paste moves only if a drawing has the same list of points, whatever its kind. A difference
    // of 0.0000001 is enough to stay put, and so is a second point after an equal first one.
    const std::vector<Case> cases{
        {{{0.5, 0.5}}, true},
        {{{0.5, 0.5000001}}, false},
        {{{0.5, 0.5}, {0.6, 0.6}}, false},
    };
    for (const Case& c : cases) {
        Opened rig;
        Editor& e = *rig.editor;
        e.ensurePause();
        e.add(Drawing(Kind::zone, "#ffffff", c.there)); // another kind on those points
        // Written straight to the pasteboard, so the ring arrives without a twin of its own in the
        // pause; only the zone can make it shift.
        rig.pasteboard->write(Editor::pasteType, QByteArray::fromStdString(ModelJson::encodeDrawing(ring({0.5, 0.5}))),
                              "Ring");
        ASSERT_TRUE(e.paste());
        // An unshifted paste keeps x at exactly 0.5, so this must be true just when no shift is
        // expected.
        EXPECT_EQ(e.selectedDrawing()->points[0].x == 0.5, !c.shifted);
    }
}

TEST(EditorClipboard, PasteOntoAFrameWithoutPause)
{
    Opened rig;
    Editor& e = *rig.editor;
    EXPECT_FALSE(e.canPaste());
    // Data under the drawing type that isn't a drawing can be offered but not pasted.
    for (const char* data :
         {"plain words", "42", "[]", "{}", R"({"kind":"ring"})", R"({"kind":"cloud","points":[]})"}) {
        // canPaste() goes by the type on offer, not by the content. paste() has to decode the data
        // before it makes a pause, or a failure would leave an empty pause and an undo step
        // behind.
        rig.pasteboard->write(Editor::pasteType, data, data);
        EXPECT_TRUE(e.canPaste()) << data;
        EXPECT_FALSE(e.paste()) << data;
        EXPECT_TRUE(e.project()->pauses.empty()) << data;
        EXPECT_FALSE(e.canUndo()) << data;
    }

    rig.pasteboard->write(Editor::pasteType, QByteArray::fromStdString(ModelJson::encodeDrawing(ring({0.5, 0.5}))),
                          "Ring");
    e.seek(3.6, true);
    e.setTool(Kind::arrow);
    ASSERT_TRUE(e.paste());
    // Pasting puts the arrow tool away and leaves the new drawing selected.
    EXPECT_FALSE(e.tool());
    EXPECT_EQ(rig.sentences.front(), "Pause added at 0:03.60. The clip will stop here while your drawings appear.");
    // The pause was just made and is empty, so there is no twin and the points stay as copied.
    EXPECT_EQ(e.selectedDrawing()->points, (std::vector<Pt>{Pt{0.5, 0.5}}));
    // The paste left two undo steps: the first undo takes the drawing, the second the pause made
    // for it.
    e.undo();
    EXPECT_EQ(rig.pause(0).drawings.size(), 0u);
    e.undo();
    EXPECT_TRUE(e.project()->pauses.empty());

    Rig closed;
    // Offers the very entries that could be pasted above, so the refusal comes from having no clip
    // open, not from the data.
    closed.pasteboard->entries = rig.pasteboard->entries;
    EXPECT_FALSE(closed.editor->canPaste());
    EXPECT_FALSE(closed.editor->paste());
}
