// Moving a player with the Move player tool, and the corner tactics board.
#include "selftest/ui/ui_session.h"

#include "editor/composition.h"
#include "editor/editor.h"
#include "render/finish/board_inset.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"
#include "views/canvas/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace DevTools {

namespace {

// Overlay queries ask at this rate whatever the clip's.
constexpr double overlayFps = 30;

// Asks overlays() for what lies on the picture at t and looks for an inset among its drawings. A
// missing project and a moment without overlays both give false, so a caller expecting false has
// to check separately that a project exists.
bool boardShownAt(const Editor& e, double t)
{
    if (!e.project()) {
        return false;
    }
    const auto pause = overlays(*e.project(), t, overlayFps, e.duration());
    return pause && std::any_of(pause->drawings.begin(), pause->drawings.end(), [](const Drawing& d) {
               return d.kind == Kind::inset;
           });
}

} // namespace

// Moves player 2 with the tool, reads pixels where he stood and where he should be now, then drags
// him a second time. The second drag is undone inside the block and the move itself at the end, so
// the pause gets its earlier drawings back.
void movedPlayerChecks(UISession& s)
{
    Editor& e = s.editor;
    const std::size_t start = s.undoDepth();

    const Pt g = foot(players()[2], freezeTime);
    // The target is 6 along and 5 across in pitch coordinates. Its scale differs from the one at
    // the start, so each spot gets its own below.
    const Pt g2{g.x + 6, g.y + 5};
    const QPointF f = picture(g).value_or(QPointF());
    const QPointF t = picture(g2).value_or(QPointF());
    const double s1 = scale(g);
    const double s2 = scale(g2);
    const Pt from = fractionOf(f);
    const Pt to = fractionOf(t);

    e.setTool(Kind::moved);
    s.dragPath({from, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to});
    // Without a new undo step lastDrawing() would hand back an older drawing, so the depth is
    // compared first.
    const auto d = s.undoDepth() > start ? s.lastDrawing() : std::nullopt;
    s.check(d && d->kind == Kind::moved && d->points.size() >= 2 && d->style == "move" && d->color == "#ffffff",
            "dragging a player with Move player moves him (white path by default)");

    if (d && d->kind == Kind::moved && e.image()) {
        Pause q = *s.activePause();
        // The copied pause holds just this drawing, so no other drawing can colour the pixels
        // measured below.
        q.drawings = {*d};
        const QImage r1 = UISession::render(q, *e.image());
        // The feet are at f, and 1.3 times the local scale above them lies the shirt. Picture y
        // grows downwards, hence the minus.
        const QPointF oldSpot(f.x(), f.y() - 1.3 * s1);
        const QPointF newSpot(t.x(), t.y() - 1.3 * s2);
        const auto a = UISession::px(r1, oldSpot);
        const auto b = UISession::px(*e.image(), oldSpot);
        const auto c = UISession::px(r1, newSpot);
        // Grass is told by the second channel leading the first by more than 10: 60 and 75 pass,
        // 60 and 70 don't.
        s.check(a[1] > a[0] + 10, "where he stood is grass again (" + sample(a) + ")");
        s.check(std::abs(c[0] - b[0]) < 30 && std::abs(c[1] - b[1]) < 30,
                "he's at the new spot (" + sample(c) + " vs shirt " + sample(b) + ")");

        // The style changes on the copy, not in the editor, so it adds no undo step.
        q.drawings.front().style = "ghost";
        const QImage r2 = UISession::render(q, *e.image());
        const auto ghost = UISession::px(r2, oldSpot);
        s.check(std::abs(ghost[0] - b[0]) < 12, "a ghost keeps the real player where he was");

        // With no tool active the next drag takes hold of the existing drawing instead of moving
        // another player.
        e.setTool(std::nullopt);
        const auto d0 = s.lastDrawing();
        const std::size_t beforeDrag = s.undoDepth();
        // Starts 0.02 above the new feet, on the player's body, and ends 0.04 further right. The
        // last point's x must therefore grow by 0.04 while the first point, where he came from,
        // stays put.
        s.dragPath({{to.x, to.y - 0.02}, {to.x + 0.02, to.y - 0.02}, {to.x + 0.04, to.y - 0.02}});
        const auto d1 = s.lastDrawing();
        const bool oneStep = s.oneUndoStep(beforeDrag, "the second drag");
        s.check(oneStep && d0 && d1 && d1->id == d0->id && d1->points.front() == d0->points.front()
                    && std::abs(d1->points.back().x - d0->points.back().x - 0.04) < 0.005,
                "dragging a moved player again adjusts where he goes");
        // The second drag.
        s.undo(1);
    }
    // The moved player.
    s.undo(1);
    // Needed again here, because the tool is still active when the block above was skipped.
    e.setTool(std::nullopt);
}

// Adds the sample board, then checks its place, selection, playback and how long it stays on. The
// stay settings are undone before the board, in the reverse order of their making.
void cornerBoardChecks(UISession& s)
{
    Editor& e = s.editor;
    const std::size_t start = s.undoDepth();

    e.addBoard(std::string(sampleBoardJSON), -1, true);
    const auto b = s.undoDepth() > start ? s.lastDrawing() : std::nullopt;
    s.check(b && b->kind == Kind::inset && b->boardPlay,
            "a Brenvik Board board can be added as a corner board (playing its steps)");

    const auto board = b ? BoardInset::parsed(b->board) : nullptr;
    if (b && board && s.activePause()) {
        const QSizeF size = e.frameSize();
        // The rectangle is in frame pixels. On a 1280 by 720 frame its left edge must lie beyond
        // 640 and its top above 72.
        const QRectF r = BoardInset::rect(*b, *board, size);
        s.check(r.right() <= size.width() && r.left() > 0.5 * size.width() && r.top() < 0.1 * size.height(),
                "it starts in the top right corner");

        // The selection is emptied first, so that finding the board selected afterwards can be put
        // down to the click.
        e.setSelected(std::nullopt);
        e.setTool(std::nullopt);
        s.click(r.center().x() / size.width(), r.center().y() / size.height());
        s.check(e.selected() == b->id, "clicking the board selects it, ready to drag");

        const double u = s.activePause()->duration;
        // One picture is taken 1 s into the freeze and the other 0.2 s before its end, so
        // different steps should be on show.
        const QImage a1 = s.shot(*b, 1.0);
        const QImage a2 = s.shot(*b, u - 0.2);
        s.check(!a1.isNull() && a1 != a2, "its players move through the board's steps during the freeze");

        const double t = s.activePause()->time;
        // Not shown because there is no project at all would prove nothing.
        s.check(e.project() && !boardShownAt(e, t + 1), "by default the board shows only while frozen");

        e.setSelected(b->id);
        e.updateSelected(std::nullopt, [](Drawing& d) {
            d.stayBefore = -1;
            d.stayAfter = 2;
        });
        // With stayAfter at 2, one second after the freeze is inside the stay and three seconds is
        // outside. The time 0.1 stands for the clip's start, which stayBefore at -1 has to reach.
        s.check(boardShownAt(e, t + 1) && !boardShownAt(e, t + 3) && boardShownAt(e, 0.1),
                "it can stay on while the clip plays: from the start, and 2 s after the freeze");

        // Starts at a value that can't pass for the expected 1, so the check fails when no inset
        // is found.
        std::int64_t step = -2;
        if (e.project()) {
            if (const auto pause = overlays(*e.project(), t + 1, overlayFps, e.duration())) {
                for (const Drawing& d : pause->drawings) {
                    if (d.kind == Kind::inset) {
                        step = d.boardStep;
                        break;
                    }
                }
            }
        }
        s.check(step == 1, "after playing its steps it stays on the last one");
        // The stay settings.
        s.undo(1);
    }
    // The board.
    s.undo(1);
}

} // namespace DevTools
