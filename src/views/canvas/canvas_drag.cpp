// Between press and release: carrying out the drag the press started, or
// growing the draft it made; on release, keeping the draft when it is big
// enough to be meant.
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"
#include "render/ground/zone.h"
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A lining-up point may be dragged this far beyond the picture's edges.
constexpr double markLow = -0.2;
constexpr double markHigh = 1.2;
// How far the pointer must move before a draft takes another point.
constexpr double draftStep = 0.002;
// Steps and distances here are fractions of the picture. In a frame of 1920 by 1080, 0.012 is
// about 23 pixels across but 13 down.
constexpr double movedStep = 0.012;
// Turning with Shift snaps to this many degrees.
constexpr double turnSnap = 15;

double distance(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string idText(const Uuid& id) { return id.string(); }

} // namespace

// A running drag goes before a draft: while drag_ is set, the draft does not grow. Each kind of
// drag changes the editor at every step, and release only ends it.
void CanvasView::dragTo(const CanvasMouse& event)
{
    const Pt n = normalised(event.location);
    if (drag_) {
        if (auto* h = std::get_if<Drag::Handle>(&*drag_)) {
            const std::string landmark = h->landmark;
            const Pt clamped{std::clamp(n.x, markLow, markHigh), std::clamp(n.y, markLow, markHigh)};
            // The key is the same for every step of dragging one landmark and differs between
            // landmarks.
            editor_.updatePause("calibrate-" + landmark,
                                [&](Pause& pause) { pause.calibration.marks[landmark] = clamped; });
        } else if (auto* l = std::get_if<Drag::Label>(&*drag_)) {
            const Pt last = l->last;
            if (auto id = editor_.selected()) {
                editor_.updateSelected("label-" + idText(*id), [&](Drawing& d) {
                    d.labelOffset.x += n.x - last.x;
                    d.labelOffset.y += n.y - last.y;
                });
            }
            // The next step must measure from here. With the old position kept, each step would
            // add the whole way again and the tag would run ahead of the pointer.
            drag_ = Drag::Label{n};
        } else if (std::holds_alternative<Drag::Turn>(*drag_)) {
            turnTo(n, event.shift);
        } else if (auto* m = std::get_if<Drag::Move>(&*drag_)) {
            const Pt d{n.x - m->last.x, n.y - m->last.y};
            if (auto id = editor_.selected()) {
                editor_.updateSelected("move-" + idText(*id), [&](Drawing& drawing) {
                    const std::size_t count = drawing.points.size();
                    // The movement is shared out along the path: with five points they take 0,
                    // 0.25, 0.5, 0.75 and all of it. Other kinds move every point by the full
                    // amount.
                    const bool bend = drawing.kind == Kind::moved && count > 1;
                    for (std::size_t j = 0; j < count; ++j) {
                        // A moved player keeps where they stood; the path bends.
                        const double share = bend ? double(j) / double(count - 1) : 1.0;
                        drawing.points[j].x += d.x * share;
                        drawing.points[j].y += d.y * share;
                    }
                });
            }
            drag_ = Drag::Move{n};
        }
        return;
    }
    if (draft_) {
        growDraft(n);
        update();
    }
}

void CanvasView::turnTo(Pt n, bool shift)
{
    const auto drawing = editor_.selectedDrawing();
    const auto pause = editor_.activePause();
    if (!drawing || !pause) return;
    const auto scene = Renderer::scene(*pause, editor_.frameSize(), true);
    if (!scene) return;
    const auto turn = Renderer::turnHandle(*scene, *drawing);
    if (!turn) return;
    // Where the pointer has no place on the ground the zone keeps its last angle.
    const auto g = scene->ground(n);
    if (!g) return;
    const Pt c = turn->mid;
    // The angle is taken on the ground, in metres, about the zone's middle. Straight towards
    // smaller y is 0 and towards larger x is 90 degrees.
    double a = std::atan2(g->x - c.x, c.y - g->y) * 180 / std::numbers::pi;
    // With Shift, 52 degrees becomes 45 (52 / 15 rounds to 3); without it the angle is rounded to
    // whole degrees.
    a = shift ? std::round(a / turnSnap) * turnSnap : std::round(a);
    // The angle is set outright, not added to, so rounding does not build up during a drag.
    editor_.updateSelected("turn-" + idText(drawing->id), [&](Drawing& d) { d.angle = a; });
}

void CanvasView::growDraft(Pt n)
{
    Drawing& d = *draft_;
    auto& pts = d.points;
    if (d.kind == Kind::moved) {
        // The last point follows the pointer until it is more than movedStep from the point before
        // it; then another point is added. pressWithTool starts this kind with two points, so the
        // index is valid.
        const Pt before = pts[pts.size() - 2];
        if (distance(n, before) > movedStep)
            pts.push_back(n);
        else
            pts.back() = n;
    } else if (d.kind == Kind::link || (d.kind == Kind::zone && d.style != "free")) {
        // These shapes have two points only: the first stays where the press was and the second
        // follows the pointer.
        pts[1] = n;
    } else if (distance(n, pts.back()) > draftStep) {
        pts.push_back(n);
    }
}

void CanvasView::release()
{
    // The landmark just placed is let go, so the next press on free grass does not move it again.
    if (drag_ && std::holds_alternative<Drag::Handle>(*drag_) && editor_.calibrating())
        editor_.setActiveLandmark(std::nullopt);
    drag_.reset();
    // A chain is built over several presses and ends in finishChain, so its draft stays.
    if (!draft_ || draft_->kind == Kind::chain) return;
    Drawing d = std::move(*draft_);
    draft_.reset();
    commitDraft(std::move(d));
}

void CanvasView::commitDraft(Drawing d)
{
    // Measured straight from the first point to the last, whatever the way between them. An arrow
    // that curls back to its start therefore counts as too short.
    const double v = distance(d.points.back(), d.points.front());
    bool keep = true;
    switch (d.kind) {
    case Kind::arrow:
    case Kind::run:
        keep = v > 0.015;
        if (keep) d.points = simplify(d.points, 0.025, 10);
        break;
    case Kind::zone:
        if (d.style == "free") {
            // A free outline usually ends near its start, so its size is judged by width plus
            // height instead of v. The iterators point into d.points and are read before simplify
            // replaces it.
            auto [minX, maxX] =
                std::minmax_element(d.points.begin(), d.points.end(), [](Pt a, Pt b) { return a.x < b.x; });
            auto [minY, maxY] =
                std::minmax_element(d.points.begin(), d.points.end(), [](Pt a, Pt b) { return a.y < b.y; });
            keep = d.points.size() >= 3 && (maxX->x - minX->x) + (maxY->y - minY->y) > 0.02;
            if (keep)
                d.points = simplify(d.points, 0.008, 48);
            else
                say("Drag right round the area to draw its outline.");
        } else {
            keep = v > 0.01;
        }
        break;
    case Kind::link:
        keep = v > 0.01;
        break;
    case Kind::pen:
        keep = d.points.size() > 1;
        break;
    case Kind::moved:
        keep = v > 0.008;
        if (keep)
            d.points = simplify(d.points, 0.012, 24);
        else
            say("Press on a player's feet and drag them to where they should be.");
        break;
    default:
        break;
    }
    // A refused draft is already gone from draft_, so the repaint takes it off the screen.
    if (keep)
        editor_.add(d);
    else
        update();
}

// Thins a path to at most maxPoints points, keeping its first and last. It needs at least one
// point, and a maxPoints of 2 or more, as the step divides by maxPoints - 1.
std::vector<Pt> CanvasView::simplify(const std::vector<Pt>& points, double minGap, int maxPoints)
{
    std::vector<Pt> out{points.front()};
    // The gap is measured from the last point kept, not from the neighbour, so a slow drag of tiny
    // steps still leaves points.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (distance(points[i], out.back()) >= minGap) out.push_back(points[i]);
    // The end goes back in even when it is closer than minGap, so the path ends where the pointer
    // let go.
    if (!(out.back() == points.back())) out.push_back(points.back());
    if (out.size() <= std::size_t(maxPoints)) return out;
    const double step = double(out.size() - 1) / double(maxPoints - 1);
    std::vector<Pt> spread;
    spread.reserve(std::size_t(maxPoints));
    // Picks evenly by index: 21 points cut to 10 give a step of 2.22 and the indices 0, 2, 4, 7, 9
    // and so on up to 20.
    for (int k = 0; k < maxPoints; ++k) spread.push_back(out[std::size_t(std::round(k * step))]);
    return spread;
}
