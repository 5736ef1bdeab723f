// The checks made right after the clip opens (every tool adds its drawing)
// and those made after the main sequence (paste elsewhere, a second pause,
// preview, saving and reopening).
#include "selftest/ui/ui_session.h"

#include "editor/editor.h"
#include "views/canvas/canvas_view.h"

#include <cmath>

namespace DevTools {

namespace {

// A frame at a pause arrives with its grass mask; the checks after the tool
// actions draw with it.
constexpr double maskWait = 5.0;
// Preview starts half a second before the freeze and is looked at this long
// after its start, when the freeze (3 s under the test's settings) still holds.
constexpr double previewFrom = 1.0;
constexpr double previewLook = 1.2;
// How far from the freeze a held preview may stand.
constexpr double previewSlack = 0.05;
// Far beyond the start of playback and the look on a loaded machine.
constexpr double previewWait = 10.0;

} // namespace

void firstToolChecks(UISession& s)
{
    Editor& e = s.editor;

    e.setTool(Kind::ring);
    s.click(0.5, 0.6);
    {
        const auto pause = s.activePause();
        s.check(e.project() && e.project()->pauses.size() == 1 && pause && pause->drawings.size() == 1,
                "clicking with a tool freezes the clip and adds a ring");
    }

    e.setTool(Kind::spotlight);
    s.click(0.62, 0.55);
    e.setTool(Kind::arrow);
    s.dragPath({{0.3, 0.7}, {0.38, 0.62}, {0.46, 0.58}, {0.55, 0.52}});
    e.setTool(Kind::run);
    s.dragPath({{0.2, 0.5}, {0.3, 0.46}, {0.4, 0.45}});
    e.setTool(Kind::zone);
    s.dragPath({{0.7, 0.45}, {0.85, 0.7}});
    e.setTool(Kind::line);
    s.click(0.75, 0.5);
    e.setTool(Kind::pen);
    s.dragPath({{0.1, 0.2}, {0.15, 0.25}, {0.2, 0.22}, {0.25, 0.3}});
    e.setTool(Kind::text);
    s.click(0.2, 0.12);

    std::string kinds;
    std::optional<Drawing> arrow;
    if (const auto pause = s.activePause()) {
        for (const Drawing& d : pause->drawings) {
            if (!kinds.empty()) kinds += ',';
            kinds += d.kind.rawValue();
            if (!arrow && d.kind == Kind::arrow) {
                arrow = d;
            }
        }
    }
    s.check(kinds == "ring,spotlight,arrow,run,zone,line,pen,text", "every tool adds its drawing (" + kinds + ")");
    s.check(arrow && arrow->points.size() >= 3 && arrow->points.size() <= 10, "arrow keeps a smooth handful of points");

    s.waitUntil([&] { return e.mask().has_value(); }, maskWait);
}

void lateChecks(UISession& s, const std::optional<ClipboardHandOver>& handOver,
                const std::function<void()>& saveAndReopen)
{
    Editor& e = s.editor;

    if (handOver) {
        s.canvas.perform(CanvasView::EditAction::paste);
        const auto pause = s.activePause();
        s.check(pause && pause->time == e.time() && pause->drawings.size() == 1
                    && pause->drawings.front().points == handOver->zone.points,
                "pasting at another moment makes a freeze there and keeps the position");
        // The paste made its freeze and its drawing, one undo each.
        s.undo(2);
        s.seekAndSettle(handOver->time);
    }

    s.seekAndSettle(4.0);
    e.setTool(Kind::ring);
    s.click(0.4, 0.5);
    const bool twoPauses = e.project() && e.project()->pauses.size() == 2;
    {
        const auto pause = s.activePause();
        s.check(twoPauses && pause && pause->calibration == e.project()->pauses.front().calibration,
                "a new pause starts with the previous pause's calibration");
    }
    e.deletePause();
    // Without the second pause there was nothing to delete.
    s.check(twoPauses && e.project() && e.project()->pauses.size() == 1, "delete pause");
    e.setTool(std::nullopt);

    s.seekAndSettle(previewFrom);
    e.startPreview();
    // Preview plays from 1.0 s into the freeze at 1.5 s and holds there. The
    // look comes 1.2 s after the start as the freeze's own clock counts it, so
    // a slow start on a loaded machine moves the look with it; a hold that
    // ends before then, or none at all, fails.
    const double lookAtClock = previewLook - (freezeTime - previewFrom);
    bool held = false;
    s.waitUntil(
        [&] {
            if (const auto clock = e.previewClock()) {
                held = true;
                return *clock >= lookAtClock;
            }
            return held || !e.playing() || e.time() > freezeTime + previewSlack;
        },
        previewWait);
    const auto clock = e.previewClock();
    s.check(clock && *clock >= lookAtClock && std::abs(e.time() - freezeTime) < previewSlack,
            "preview stops at the pause and animates");
    e.stopPreview();

    saveAndReopen();
    {
        const auto& project = e.project();
        const bool ok = project && !project->pauses.empty() && project->pauses.front().drawings.size() == 10
            && project->pauses.front().drawings.back().isTracked() && !e.dirty();
        s.check(ok, "saved project reopens with its drawings, line-up and tracking");
    }
}

} // namespace DevTools
