// Text labels and pitch text, dragging with undo, the arrow's size limit, and
// lining the picture up with the pitch.
#include "selftest/ui/ui_session.h"

#include "editor/editor.h"
#include "render/scene.h"
#include "render/standing/pitch_text.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace DevTools {

namespace {

// qobject_cast gives null for a null pointer as well as for another class, so having no focus
// widget counts as no text field. QTextEdit and QPlainTextEdit don't inherit from each other, so
// both are asked.
bool isTextField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w);
}

// Builds the scene anew from the active pause on each call, so edits made just before are
// included. Gives nothing when the pause, the drawing or the scene is missing.
std::optional<QRectF> pitchTextRect(UISession& s, const std::optional<Drawing>& d)
{
    const auto pause = s.activePause();
    if (!pause || !d) {
        return std::nullopt;
    }
    const auto scene = Renderer::scene(*pause, s.editor.frameSize(), true);
    return scene ? Renderer::pitchTextBounds(*scene, *d) : std::nullopt;
}

} // namespace

// Expects to be called right after a text label was added, since it reads the keyboard focus
// before doing anything itself. It also counts on eight drawings in the pause, with the spot at
// index 1 and the arrow at index 2.
void textAndDragChecks(UISession& s)
{
    Editor& e = s.editor;

    {
        // The label field must be the side panel's, not any text field.
        QWidget* focus = s.window.focusWidget();
        const auto* panel = firstDescendant<Inspector>(&s.window);
        s.check(isTextField(focus) && panel && panel->isAncestorOf(focus),
                "adding text puts the cursor in the label field");
    }

    s.canvas.setFocus();
    e.setTool(Kind::pitchText);
    s.click(0.35, 0.75);
    const auto last = s.lastDrawing();
    const auto flatRect = pitchTextRect(s, last);
    s.check(last && last->kind == Kind::pitchText && last->style == "flat" && flatRect && flatRect->width() > 20,
            "pitch text tool paints words on the grass");

    // If the click added nothing, the selection is emptied instead of reading an id from an empty
    // optional.
    e.setSelected(last ? std::optional<Uuid>(last->id) : std::nullopt);
    e.updateSelected(std::nullopt, [](Drawing& d) { d.style = "standing"; });
    const auto standRect = pitchTextRect(s, s.lastDrawing());
    s.check(standRect && standRect->bottom() <= 2 * standRect->height() + (flatRect ? flatRect->bottom() : 0.0),
            "pitch text can stand up in 3D");

    // The style, then the pitch text.
    s.undo(2);
    // Without a tool the drag below moves what lies under it instead of painting more text.
    e.setTool(std::nullopt);
    const std::size_t start = s.undoDepth();
    // A full copy of the list, taken before the drag. It serves to find the dragged drawing's old
    // state and, after the undo, to compare everything at once.
    const auto prior = s.activePause() ? s.activePause()->drawings : std::vector<Drawing>{};
    s.dragPath({{0.5, 0.6}, {0.52, 0.62}, {0.55, 0.65}});
    {
        // Which drawing lies under the drag isn't fixed here. The drag selects it, and its id then
        // finds the same drawing in the earlier list. Its first point must have moved by 0.05 in
        // x, from 0.5 to 0.55.
        const auto afterSel = s.drawingWithId(e.selected());
        std::optional<Drawing> beforeSel;
        for (const Drawing& d : prior) {
            if (e.selected() && d.id == *e.selected()) {
                beforeSel = d;
            }
        }
        // Both missing would compare equal; a move needs both.
        const bool moved = afterSel && beforeSel && *afterSel != *beforeSel && !afterSel->points.empty()
            && !beforeSel->points.empty() && std::abs(afterSel->points[0].x - beforeSel->points[0].x - 0.05) < 0.01;
        s.check(moved,
                "dragging a drawing moves it ("
                    + (afterSel ? std::string(afterSel->kind.rawValue()) : std::string("none")) + ")");
    }

    // However many moves the drag was made of, it must count as one step, or the single undo below
    // would leave the drawing part of the way.
    const bool oneStep = s.oneUndoStep(start, "the drag");
    e.undo();
    s.check(oneStep && s.activePause() && s.activePause()->drawings == prior, "undo puts the move back in one step");
    // Redo puts the move back and undo takes it away again, so the checks below start from the
    // drawings as they were before the drag.
    e.redo();
    e.undo();

    e.setTool(Kind::arrow);
    // A thousandth of the picture is little more than a pixel at 1280 wide, so this should count
    // as a click and leave the number of drawings at eight.
    s.dragPath({{0.4, 0.4}, {0.401, 0.401}});
    s.check(s.activePause() && s.drawingCount() == 8, "a tiny drag doesn't add an arrow");

    if (const auto arrow = s.drawing(2)) {
        e.setSelected(arrow->id);
        e.updateSelected(std::nullopt, [](Drawing& d) { d.height = 10; });
    }
    if (const auto spot = s.drawing(1)) {
        e.setSelected(spot->id);
        e.updateSelected(std::nullopt, [](Drawing& d) { d.together = true; });
    }
    // Both drawings are read from the project again, since the copies named arrow and spot were
    // taken before the edits.
    s.check(s.drawing(2) && s.drawing(2)->height == 10 && s.drawing(1) && s.drawing(1)->together,
            "arrow height and 'appears together' are saved on the drawing");
}

// Moves one pitch point, places another, clears them all and brings them back, then draws a
// straight arrow. The arrow is undone at the end, while the moved and the placed point stay in the
// line-up.
void lineUpChecks(UISession& s)
{
    Editor& e = s.editor;
    // Returns a copy of the point, so p below keeps the old place while the drag changes the
    // stored one. An unknown id or a missing pause gives nothing.
    auto mark = [&](const std::string& id) -> std::optional<Pt> {
        const auto pause = s.activePause();
        if (!pause) {
            return std::nullopt;
        }
        const auto found = pause->calibration.marks.find(id);
        return found == pause->calibration.marks.end() ? std::nullopt : std::optional<Pt>(found->second);
    };
    // A missing pause also counts as 0, so the check for an emptied line-up asks for the pause as
    // well.
    auto markCount = [&] { return s.activePause() ? s.activePause()->calibration.marks.size() : std::size_t(0); };

    e.setTool(std::nullopt);
    e.setCalibrating(true);
    if (const auto p = mark("box-r-ef")) {
        s.dragPath({*p, {p->x + 0.03, p->y + 0.02}});
        const auto q = mark("box-r-ef");
        s.check(q && std::abs(q->x - p->x - 0.03) < 0.005, "dragging a pitch point adjusts the line-up");
    } else {
        s.check(false, "dragging a pitch point adjusts the line-up (no point box-r-ef)");
    }

    // The landmark chosen here is what the next click places, and placing it must clear the
    // choice. Five points are expected afterwards, the four already there and this one.
    e.setActiveLandmark("spot-r");
    s.click(0.8, 0.6);
    s.check(markCount() == 5 && !e.activeLandmark() && s.activePause()->calibration.isReady(),
            "a point picked on the map is placed by clicking the picture");

    // Switched off first, so that finding it on after clearLineUp() shows that clearing turned it
    // on.
    e.setCalibrating(false);
    e.clearLineUp();
    s.check(s.activePause() && markCount() == 0 && e.calibrating(),
            "clear all points empties the line-up and starts lining up");

    e.undo();
    s.check(markCount() == 5, "undo brings the cleared points back");

    const std::size_t start = s.undoDepth();
    // Clearing turned lining up on, and it has to be off for the drag to draw an arrow.
    e.setCalibrating(false);
    e.setTool(Kind::arrow);
    // Only the press carries Shift: the arrow must take it from there.
    s.press({0.3, 0.3}, true);
    // The path dips to 0.36 and comes back up to 0.3, so it is visibly bent and the straight flag
    // can't be owed to a straight hand movement.
    for (const Pt p : {Pt{0.35, 0.36}, Pt{0.42, 0.33}, Pt{0.5, 0.3}}) {
        s.dragTo(p);
    }
    s.release({0.5, 0.3});
    const auto last = s.lastDrawing();
    s.check(s.undoDepth() > start && last && last->kind == Kind::arrow && last->straight,
            "Shift-drag makes a straight arrow");

    s.undo(1);
    // Leaves the editor with neither lining up nor a tool active for whatever runs next.
    e.setCalibrating(false);
    e.setTool(std::nullopt);
}

} // namespace DevTools
