// Zone shapes through the side panel, turning a zone by its handle, and copy,
// paste and duplicate on the freeze.
#include "selftest/ui/ui_session.h"

#include "editor/editor.h"
#include "render/ground/zone.h"
#include "render/scene.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"

#include <cmath>
#include <numbers>

namespace DevTools {

namespace {

// The middle of an outline as the checks take it: a quarter of the sums, the
// mean of a box's four corners.
Pt quarterSum(const std::vector<Pt>& points)
{
    Pt sum;
    for (const Pt& p : points) {
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / 4, sum.y / 4};
}

// How far a paste onto a freeze that shows the same drawing moves the copy,
// across and down. The self-test states it on its own rather than reading
// the editor's constant, so that a changed nudge shows.
constexpr double pasteNudge = 0.02;

double distance(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<Pt> outlineOf(const Renderer::Scene& scene, const std::optional<Drawing>& d)
{
    if (!d) {
        return {};
    }
    const auto outline = Renderer::zoneOutline(scene, *d);
    return outline ? std::vector<Pt>(outline->outline.begin(), outline->outline.end()) : std::vector<Pt>{};
}

} // namespace

void zoneChecks(UISession& s)
{
    Editor& e = s.editor;
    Inspector* panel = firstDescendant<Inspector>(&s.window);
    const std::size_t start = s.undoDepth();

    e.setZoneShape("free");
    e.setTool(Kind::zone);
    s.dragPath({{0.30, 0.30}, {0.36, 0.26}, {0.42, 0.30}, {0.43, 0.38}, {0.36, 0.42}, {0.30, 0.37}, {0.30, 0.31}});
    const auto z = s.undoDepth() > start ? s.lastDrawing() : std::nullopt;
    const std::size_t n = z ? z->points.size() : 0;
    s.check(z && z->kind == Kind::zone && z->style == "free" && n >= 5,
            "Freehand zone: dragging round an area draws its outline (" + std::to_string(n) + " points)");

    e.setTool(std::nullopt);
    e.setSelected(z ? std::optional<Uuid>(z->id) : std::nullopt);
    if (panel) {
        panel->zoneShapeTappedForTest("box");
    }
    {
        const auto sel = s.selectedDrawing();
        s.check(sel && sel->style == "box" && sel->points.size() == 2 && e.zoneShape() == "box",
                "switching it to Box keeps its corners");
    }
    if (panel) {
        panel->zoneShapeTappedForTest("free");
    }
    {
        const auto sel = s.selectedDrawing();
        s.check(sel && sel->style == "free" && sel->points.size() == 4,
                "and back to Freehand gives a corner to drag from each side");
    }
    e.updateSelected(std::nullopt, [](Drawing& d) {
        d.fill = "stripes";
        d.edge = "dashed";
        d.fillOpacity = 0.6;
    });
    {
        const auto sel = s.selectedDrawing();
        const auto last = s.lastDrawing();
        double x = 0;
        double y = 0;
        for (const Pt& p : sel ? sel->points : std::vector<Pt>{}) {
            x += p.x / 4;
        }
        e.setSelected(std::nullopt);
        for (const Pt& p : last ? last->points : std::vector<Pt>{}) {
            y += p.y / 4;
        }
        s.click(x, y);
    }
    // Nothing selected and no zone would also be equal: the zone must exist.
    s.check(z && e.selected() == z->id, "clicking inside a freehand zone selects it");

    // The style, the switch back to freehand, the switch to box and the zone.
    s.undo(4);
    {
        const auto pause = s.activePause();
        bool gone = pause.has_value() && z.has_value();
        for (const Drawing& d : pause ? pause->drawings : std::vector<Drawing>{}) {
            gone = gone && d.id != z->id;
        }
        s.check(gone, "undo takes it all back");
    }

    e.setZoneShape("box");
    e.setTool(Kind::zone);
    s.dragPath({{0.35, 0.55}, {0.45, 0.62}, {0.50, 0.66}});
    e.setTool(std::nullopt);
    const auto b = s.selectedDrawing();
    const auto pause = s.activePause();
    const auto scene = pause ? Renderer::scene(*pause, e.frameSize(), true) : std::nullopt;
    const auto handle = scene && b && b->kind == Kind::zone ? Renderer::turnHandle(*scene, *b) : std::nullopt;
    const auto h = handle ? scene->pixel(handle->handle) : std::nullopt;
    const auto m = handle ? scene->pixel(handle->mid) : std::nullopt;
    if (!h || !m) {
        // Without a handle there is nothing to turn; the box zone stays.
        s.check(false, "a zone gets a turning handle");
        return;
    }
    const auto o1 = outlineOf(*scene, b);
    const double r = std::hypot(h->x() - m->x(), h->y() - m->y());
    const double a0 = std::atan2(h->y() - m->y(), h->x() - m->x());
    std::vector<Pt> turn;
    for (int k = 0; k <= 6; ++k) {
        const double a = a0 + k * std::numbers::pi / 12;
        turn.push_back(
            {(m->x() + r * std::cos(a)) / scene->size.width(), (m->y() + r * std::sin(a)) / scene->size.height()});
    }
    const std::size_t beforeTurn = s.undoDepth();
    s.dragPath(turn);
    const auto b2 = s.selectedDrawing();
    // However many moves the drag takes, the turn is one edit to take back.
    const bool oneStep = s.oneUndoStep(beforeTurn, "the turn");
    s.check(oneStep && b2 && std::abs(b2->angle) > 30 && b2->points == b->points,
            format("dragging a zone's round handle turns it (%.0f°), without moving it", b2 ? b2->angle : 0.0));
    const auto o2 = outlineOf(*scene, b2);
    s.check(o1.size() >= 2 && o2.size() >= 2 && distance(quarterSum(o1), quarterSum(o2)) < 0.01
                && std::abs(distance(o1[0], o1[1]) - distance(o2[0], o2[1])) < 0.01,
            "it turns on the grass round its middle, keeping its size");

    e.setSelected(std::nullopt);
    s.click(m->x() / scene->size.width(), m->y() / scene->size.height());
    s.check(e.selected() == b->id, "a turned zone is still selected by clicking it");

    if (panel) {
        panel->zoneShapeTappedForTest("free");
    }
    const auto sel = s.selectedDrawing();
    const auto o3 = outlineOf(*scene, sel);
    bool kept = sel && sel->angle == 0 && !o3.empty();
    for (std::size_t i = 0; i < std::min(o2.size(), o3.size()); ++i) {
        kept = kept && distance(o2[i], o3[i]) < 0.05;
    }
    s.check(kept, "switching a turned box to Freehand keeps it where it was");
    // The switch to freehand, the turn and the box zone.
    s.undo(3);
}

std::optional<ClipboardHandOver> clipboardChecks(UISession& s)
{
    Editor& e = s.editor;
    std::optional<Drawing> zc;
    if (const auto pause = s.activePause()) {
        for (const Drawing& d : pause->drawings) {
            if (d.kind == Kind::zone) {
                zc = d;
                break;
            }
        }
    }
    if (!zc) {
        return std::nullopt;
    }
    e.setSelected(zc->id);
    const std::size_t n = s.drawingCount();
    s.canvas.perform(CanvasView::EditAction::copy);
    s.canvas.perform(CanvasView::EditAction::paste);
    const auto pc = s.lastDrawing();
    // Nudged right and down alike, every point: a copy moved along one axis
    // only, or reshaped, would still differ from the original.
    bool nudged = pc && pc->points.size() == zc->points.size() && !pc->points.empty();
    for (std::size_t i = 0; nudged && i < pc->points.size(); ++i) {
        nudged = std::abs(pc->points[i].x - zc->points[i].x - pasteNudge) < 1e-9
            && std::abs(pc->points[i].y - zc->points[i].y - pasteNudge) < 1e-9;
    }
    s.check(s.drawingCount() == n + 1 && pc && pc->id != zc->id && pc->kind == Kind::zone && nudged,
            "copy and paste adds a nudged copy on the same freeze");
    s.canvas.perform(CanvasView::EditAction::duplicate);
    const auto l = s.lastDrawing();
    s.check(s.drawingCount() == n + 2 && l && pc && l->points != pc->points, "duplicate adds another, nudged again");
    // The duplicate and the pasted copy.
    s.undo(2);

    e.setSelected(zc->id);
    s.canvas.perform(CanvasView::EditAction::copy);
    ClipboardHandOver handOver{*zc, e.time()};
    s.seekAndSettle(3.5);
    return handOver;
}

} // namespace DevTools
