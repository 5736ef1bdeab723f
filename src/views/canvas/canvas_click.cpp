// A press on the picture: lining up, picking the zoom spot, selecting and
// starting drags with the select tool, and making new drawings or drafts.
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "render/ground/zone.h"
#include "render/scene.h"

#include <QLineF>

namespace {

// A pause zoomed by a click on its spot starts at this zoom.
constexpr double pickedZoom = 1.8;

// The left and top limits belong to the grown rectangle, the right and bottom ones do not: for a
// rectangle from 0 to 100 grown by 10, -10 is in and 110 is out.
bool inGrownRect(const QRectF& r, double by, QPointF p)
{
    return p.x() >= r.left() - by && p.x() < r.right() + by && p.y() >= r.top() - by && p.y() < r.bottom() + by;
}

} // namespace

// The modes are tried in a fixed order and each one that applies returns, so a press does one
// thing only. Stopping playback and leaving the tactics view use up the press: nothing is selected
// or drawn by it.
void CanvasView::press(const CanvasMouse& event)
{
    setFocus(Qt::MouseFocusReason);
    if (!editor_.project() || !editor_.image()) return;
    if (editor_.playing()) {
        editor_.stopPreview();
        return;
    }
    if (editor_.tacticsShown()) {
        editor_.setShowTactics(false);
        say("Back to the picture to draw. Drawings show on the tactics view too.");
        return;
    }
    const QPointF P = event.location;
    const QRectF R = frameRect();
    if (!inGrownRect(R, pressSlack, P)) return;
    const Pt n = normalised(P);

    if (editor_.pickingZoom()) {
        editor_.updatePause(std::nullopt, [&](Pause& pause) {
            pause.zoomCentre = n;
            // A pause that is practically unzoomed gets the starting zoom, as the spot would
            // otherwise have no visible effect. A zoom already set, say 2.5, is kept.
            if (pause.zoom < 1.01) pause.zoom = pickedZoom;
        });
        editor_.setPickingZoom(false);
        return;
    }

    if (editor_.calibrating()) {
        // A mark under the pointer goes before the active landmark, so it can be picked up again
        // without the active one landing on top of it. It moves only once the pointer does. With
        // neither, the press does nothing.
        if (auto id = handle(P)) {
            editor_.setActiveLandmark(*id);
            drag_ = Drag::Handle{*id};
        } else if (auto active = editor_.activeLandmark()) {
            const std::string landmark = *active;
            editor_.updatePause(std::nullopt, [&](Pause& pause) { pause.calibration.marks[landmark] = n; });
            drag_ = Drag::Handle{landmark};
        }
        return;
    }

    // No tool means the select tool. Name tags come first, then the selected zone's turning
    // handle, then the drawings themselves.
    if (!editor_.tool()) {
        if (auto tagged = labelHit(P)) {
            editor_.setSelected(*tagged);
            drag_ = Drag::Label{n};
            return;
        }
        const auto selected = editor_.selectedDrawing();
        const auto pause = editor_.activePause();
        // The handle is tested before hit, which would otherwise change the selection or start a
        // move when the handle lies off the zone or over another drawing.
        if (selected && selected->kind == Kind::zone && pause) {
            const QSizeF size = editor_.frameSize();
            if (auto scene = Renderer::scene(*pause, size, true)) {
                if (auto turn = Renderer::turnHandle(*scene, *selected)) {
                    if (auto at = scene->pixel(turn->handle)) {
                        const QPointF pressed(n.x * size.width(), n.y * size.height());
                        // The distance is in frame pixels and turnReach in view points, so the
                        // reach is scaled: a frame 1920 wide shown 960 wide doubles it. The max
                        // avoids dividing by zero in a view without width.
                        if (QLineF(pressed, *at).length() < turnReach * size.width() / std::max(R.width(), 1.0)) {
                            drag_ = Drag::Turn{};
                            return;
                        }
                    }
                }
            }
        }
        const auto found = hit(P);
        // A press on nothing passes an empty id and so clears the selection.
        editor_.setSelected(found);
        if (found) drag_ = Drag::Move{n};
        return;
    }

    // A chain's draft outlives the release, so each later press arrives here with the points so
    // far.
    if (*editor_.tool() == Kind::chain && draft_) {
        // The first press of a double-click has already placed its point, so the second only
        // finishes the chain.
        if (event.clickCount >= 2) {
            finishChain();
        } else if (draft_->points.size() >= 3
                   && QLineF(P,
                             QPointF(R.left() + draft_->points.front().x * R.width(),
                                     R.top() + draft_->points.front().y * R.height()))
                           .length()
                       < chainCloseReach) {
            // Pressing near the first point closes the chain. That needs three points already, and
            // the closing press adds none.
            draft_->style = "area";
            finishChain();
        } else {
            draft_->points.push_back(n);
        }
        update();
        return;
    }

    pressWithTool(n, event.shift);
}

void CanvasView::pressWithTool(Pt n, bool shift)
{
    // The drawing needs a pause to belong to, so one is made sure of before anything is built.
    editor_.ensurePause();
    const Kind kind = *editor_.tool();
    // Leaves before a drawing is made; the inset case in the switch below is never reached.
    if (kind == Kind::inset) return update();

    // Each drawing starts with the pressed point alone. Kinds that need no more are added at once;
    // the others become draft_, which dragTo grows and release commits.
    Drawing d(kind, editor_.color(), {n}, "");
    d.straight = kind.isArrow() && (editor_.straightArrows() || shift);
    d.font = editor_.labelFont();
    d.behind = StoredSettings::current().playersInFront;

    switch (kind) {
    case Kind::ring:
    case Kind::spotlight:
    case Kind::line:
        editor_.add(d);
        break;
    case Kind::counter:
        d.style = "stand";
        editor_.add(d);
        break;
    case Kind::text:
    case Kind::pitchText:
        d.text = kind == Kind::text ? "Text" : "TEXT";
        if (kind == Kind::pitchText) d.style = "flat";
        editor_.add(d);
        if (onAddedText) onAddedText();
        break;
    case Kind::highlight:
        pressHighlight(d, shift);
        break;
    case Kind::zone:
        d.style = editor_.zoneShape() == "free" ? "free" : editor_.zoneShape();
        // The second corner starts on top of the first. growDraft writes to pts[1] and relies on
        // it being there.
        if (d.style != "free") d.points.push_back(n);
        draft_ = d;
        break;
    case Kind::link:
        d.points.push_back(n);
        draft_ = d;
        break;
    case Kind::moved:
        // growDraft looks at the last point but one, so a moved player must start with two.
        d.points.push_back(n);
        d.style = "move";
        d.color = "#ffffff";
        draft_ = d;
        break;
    case Kind::arrow:
    case Kind::run:
    case Kind::pen:
    case Kind::chain:
        draft_ = d;
        break;
    case Kind::inset:
        break;
    }
    update();
}

void CanvasView::pressHighlight(Drawing made, bool shift)
{
    const Pause* pause = editor_.activePause();
    if (!pause) return;
    const Pt n = made.points.front();
    const QRectF R = frameRect();
    // hit takes a view point, so the fraction is turned back into one.
    const QPointF P(R.left() + n.x * R.width(), R.top() + n.y * R.height());

    // Finds only highlights; the id of another kind gives null. The pointer leads into the pause's
    // own list, so it is to be used before that list changes.
    auto find = [&](const std::optional<Uuid>& id) -> const Drawing* {
        if (!id) return nullptr;
        for (const Drawing& d : pause->drawings)
            if (d.id == *id && d.kind == Kind::highlight) return &d;
        return nullptr;
    };
    const Drawing* target = find(hit(P));

    if (shift) {
        // Shift extends the highlight under the pointer, else the selected one, else the last in
        // the list. If there is none at all, the press makes a new highlight as it would without
        // Shift.
        const Drawing* extend = target ? target : find(editor_.selected());
        if (!extend)
            for (auto it = pause->drawings.rbegin(); it != pause->drawings.rend() && !extend; ++it)
                if (it->kind == Kind::highlight) extend = &*it;
        if (extend) {
            // updateSelected works on the selection, so the highlight has to be selected first.
            editor_.setSelected(extend->id);
            editor_.updateSelected(std::nullopt, [&](Drawing& d) { d.points.push_back(n); });
            return;
        }
    }
    // A press on a highlighted player selects that highlight instead of laying a second one over
    // it.
    if (target) {
        editor_.setSelected(target->id);
        return;
    }
    made.style = "dim";
    editor_.add(made);
    say("Player highlighted. If part of them is missed, Shift-click it to add it to the outline.");
}

void CanvasView::finishChain()
{
    if (!draft_ || draft_->kind != Kind::chain) return;
    // The draft is taken out and cleared before the chain is added, so it is not left behind as a
    // draft too.
    Drawing chain = std::move(*draft_);
    draft_.reset();
    // Two points left in the "wall" style become a "line"; a single point is dropped below.
    if (chain.points.size() == 2 && chain.style == "wall") chain.style = "line";
    if (chain.points.size() >= 2) editor_.add(chain);
    update();
}

void CanvasView::say(const std::string& sentence) const
{
    if (onStatus) onStatus(sentence);
}
