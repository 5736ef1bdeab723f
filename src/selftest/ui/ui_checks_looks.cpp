// Players in front of lofted arrows, player silhouettes at three distances,
// the highlight tool with its name tag, the zoom spot, and label looks.
#include "selftest/ui/ui_session.h"

#include "editor/editor.h"
#include "render/players/silhouette.h"
#include "render/scene.h"
#include "render/standing/labels.h"
#include "selftest/sample_match.h"
#include "views/canvas/canvas_view.h"

#include <QPainter>

#include <cmath>
#include <set>

namespace DevTools {

namespace {

// Rows down to the silhouette's first solid row, and how many columns it spans.
struct MaskMeasure {
    int top = 0;
    int cols = 0;
};

// Takes pixels brighter than 128 as solid and collects their columns in a set, so a column counts
// once however many rows fill it. Gaps don't count: solid columns 10 to 19 and 30 to 34 give 15,
// not 25. A mask with nothing solid gives its full height as top and 0 columns.
MaskMeasure measure(const QImage& mask)
{
    // One byte per pixel after this, so row[x] below is the pixel at column x.
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    MaskMeasure m{grey.height(), 0};
    std::set<int> columns;
    for (int y = 0; y < grey.height(); ++y) {
        // Qt may pad the end of each row, so every row is fetched by itself instead of stepping
        // through the image by its width.
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] > 128) {
                m.top = std::min(m.top, y);
                columns.insert(x);
            }
        }
    }
    m.cols = int(columns.size());
    return m;
}

} // namespace

// First renders an arrow across player 2 and compares pixels with the plain frame, then measures
// silhouettes of three players. The pause is built here and the editor is just read, so there is
// nothing to undo.
void depthChecks(UISession& s)
{
    Editor& e = s.editor;
    const QImage frame = sampleFrame(freezeTime);
    const Pt g = foot(players()[2], freezeTime);
    const QPointF f2 = playerFeet(2, freezeTime);
    const double s2 = scale(g);
    // The arrow runs from 12 to the left of the player to 12 to the right at his own pitch y, so
    // it crosses the picture exactly where he stands.
    const QPointF a = picture({g.x - 12, g.y}).value_or(QPointF());
    const QPointF b = picture({g.x + 12, g.y}).value_or(QPointF());

    Pause pause(freezeTime, 6.0, sampleCalibration());
    Drawing arrow(Kind::arrow, "#ffe14d", {fractionOf(a), fractionOf(b)});
    arrow.height = 1.2;
    pause.drawings = {arrow};
    const QImage r = UISession::render(pause, frame);

    const QPointF shirt(f2.x(), f2.y() - 1.3 * s2);
    // Level with the shirt but four scales to the side, clear of his body and still on the arrow's
    // way.
    const QPointF side(f2.x() + 4 * s2, f2.y() - 1.3 * s2);
    const auto A = UISession::px(frame, shirt);
    const auto B = UISession::px(r, shirt);
    const auto C = UISession::px(frame, side);
    const auto D = UISession::px(r, side);
    // The two flags start at opposite values: all four channels must stay within 12 at the shirt,
    // while a change above 40 in one channel is enough at the side. The second flag is needed
    // because a render that drew no arrow would leave the shirt unchanged as well.
    bool same = true;
    bool shows = false;
    for (int c = 0; c < 4; ++c) {
        same = same && std::abs(A[c] - B[c]) < 12;
        shows = shows || std::abs(C[c] - D[c]) > 40;
    }
    s.check(same && shows,
            "a lofted arrow passes behind the player, not over him (shirt " + sample(A) + " → " + sample(B) + ")");

    if (!e.image()) {
        return;
    }
    // The silhouettes are cut from the editor's current picture, so the feet are taken at the
    // editor's time and not at freezeTime.
    const double t = e.time();
    for (const auto& [i, name] : {std::pair<std::size_t, const char*>{4, "mid-distance"}, {5, "far"}, {0, "near"}}) {
        const QPointF fi = playerFeet(i, t);
        const double si = scale(foot(players()[i], t));
        // The scale handed to playerShape is deliberately varied to half and to 1.8 times the true
        // one. The limits below keep using the true si, so the outline has to come out right from
        // a poor estimate too.
        for (const double k : {1.0, 0.5, 1.8}) {
            const auto shape = Renderer::playerShape(*e.image(), fi, k * si, QSizeF(size));
            if (!shape) {
                // A missing shape is recorded as a failure and the loop goes on, so the other
                // sizes and players are still measured.
                s.check(false, std::string("highlight ") + name);
                continue;
            }
            const MaskMeasure m = measure(shape->mask);
            // The mask's rows count from the top of its rectangle, so both are added to get a
            // picture row. With feet at 500, the rectangle at 400 and the first solid row at 5,
            // the player is 95 px tall.
            const double tall = fi.y() - (shape->rect.top() + m.top);
            // For a scale of 50 px the silhouette must be over 80 px tall and under 70 columns
            // wide, so neither a cut-off body nor one joined to its surroundings passes.
            s.check(tall > 1.6 * si && m.cols < 1.4 * si,
                    format("highlight covers the whole %s player (scale ×%.1f): %.0f of %.0f px tall, %d px wide", name,
                           k, tall, 1.82 * si, m.cols));
        }
    }
}

// Adds a highlight, names it, drags the tag, clicks again and finally picks a zoom spot. The
// highlight and the zoom stay on the undo stack. labelLookChecks takes them back with its undo(4),
// so it has to run after this.
void highlightToolChecks(UISession& s)
{
    Editor& e = s.editor;
    const std::size_t start = s.undoDepth();

    e.setTool(Kind::highlight);
    s.click(0.45, 0.62);
    const auto hl = s.lastDrawing();
    s.check(s.undoDepth() > start && hl && hl->kind == Kind::highlight && hl->style == "dim",
            "highlight tool adds a player highlight");

    if (hl) {
        e.setSelected(hl->id);
        // The name gives the highlight a tag, which is what the drag below takes hold of.
        e.updateSelected(std::nullopt, [](Drawing& d) { d.text = "Okafor"; });
    }
    const auto pause = s.activePause();
    const auto scene = pause ? Renderer::scene(*pause, e.frameSize(), true) : std::nullopt;
    const auto named = s.lastDrawing();
    const auto tag = scene && named ? Renderer::tagRect(*scene, *named) : std::nullopt;
    if (!tag) {
        s.check(false, "dragging a name tag moves just the tag");
    } else {
        // With the highlight tool still active, the press could count as a click for a new
        // highlight.
        e.setTool(std::nullopt);
        const std::size_t beforeDrag = s.undoDepth();
        // tagRect works in frame pixels and the drag in fractions, so the tag's centre is divided
        // by the frame size.
        const Pt m{tag->center().x() / e.frameSize().width(), tag->center().y() / e.frameSize().height()};
        s.dragPath({m, {m.x + 0.03, m.y - 0.02}, {m.x + 0.06, m.y - 0.04}});
        const auto moved = s.lastDrawing();
        // Just the tag: the player's own point stays where it was, and the
        // whole drag is one step to take back.
        const bool oneStep = s.oneUndoStep(beforeDrag, "the name tag's drag");
        // The drag goes 0.06 right and 0.04 up. Up is negative, so labelOffset.y should be about
        // -0.04, and adding 0.04 brings it near 0.
        s.check(oneStep && moved && std::abs(moved->labelOffset.x - 0.06) < 0.005
                    && std::abs(moved->labelOffset.y + 0.04) < 0.005 && moved->points.size() == 1
                    && moved->points == named->points,
                "dragging a name tag moves just the tag");
        // The tag's drag.
        s.undo(1);
        // The tool goes back on, because the next click must select the existing highlight even
        // while the tool could add one.
        e.setTool(Kind::highlight);
    }
    // The name; the highlight stays for the next clicks.
    s.undo(1);

    const std::size_t held = s.drawingCount();
    e.setSelected(std::nullopt);
    s.click(0.45, 0.62);
    // Adding nothing alone would pass with the click lost: the highlight must be the one chosen.
    s.check(hl && s.drawingCount() == held && e.selected() == hl->id,
            "clicking an already-highlighted player selects it instead of adding another");

    // Slightly above the first click, on the same player, and with Shift held. The drawing count
    // must stay the same while the highlight's points go from one to two.
    s.press({0.452, 0.58}, true);
    s.release({0.452, 0.58});
    {
        const auto after = s.lastDrawing();
        s.check(s.drawingCount() == held && after && after->points.size() == 2,
                "Shift-click adds to the same highlight");
    }
    // The added part.
    s.undo(1);

    e.setTool(std::nullopt);
    e.setPickingZoom(true);
    s.click(0.7, 0.4);
    {
        const auto p = s.activePause();
        // The picking mode must also have ended by itself after the one click.
        s.check(p && p->zoom > 1.5 && std::abs(p->zoomCentre.x - 0.7) < 0.01 && !e.pickingZoom(),
                "choosing a zoom spot sets the pause's zoom");
    }
}

// Changes the font of a highlight and the look of the project, then the size and box of a text
// label. The undo(4) in the middle covers two steps from here and two left by highlightToolChecks,
// so an undo step added or dropped in either place changes what it takes back.
void labelLookChecks(UISession& s)
{
    Editor& e = s.editor;
    if (const auto pause = s.activePause()) {
        int i = -1;
        for (std::size_t k = 0; k < pause->drawings.size(); ++k) {
            if (pause->drawings[k].kind == Kind::highlight) {
                // The loop doesn't stop at a match, so the last highlight in the list is chosen.
                // The search for a text label further down stops at the first.
                i = int(k);
            }
        }
        if (i >= 0) {
            e.setSelected(pause->drawings[std::size_t(i)].id);
            e.updateSelected(std::nullopt, [](Drawing& d) { d.font = "Impact"; });
            const auto d = s.drawing(i);
            s.check(d && d->font == "Impact", "a label's font can be changed");
        }
    }
    e.mutate(std::nullopt, [](Project& p) { p.look = "classic"; });
    s.check(e.project() && !e.project()->broadcast(), "the look can be switched to classic");
    // The look, the font, the zoom spot and the highlight.
    s.undo(4);

    // Read again after the undo, because the earlier copy still holds the highlight and the zoom.
    const auto pause = s.activePause();
    int i = -1;
    if (pause) {
        for (std::size_t k = 0; k < pause->drawings.size() && i < 0; ++k) {
            if (pause->drawings[k].kind == Kind::text) {
                i = int(k);
            }
        }
    }
    const auto scene = pause ? Renderer::scene(*pause, e.frameSize(), true) : std::nullopt;
    if (i < 0 || !scene) {
        return;
    }
    e.setSelected(pause->drawings[std::size_t(i)].id);
    // Both rectangles are measured in the same scene, so the difference between them comes from
    // the drawing's own changes.
    const auto r1 = Renderer::tagRect(*scene, pause->drawings[std::size_t(i)]);
    e.updateSelected(std::nullopt, [](Drawing& d) {
        d.textSize = 2.0;
        d.box = "primary";
        d.color = "#ffe14d";
    });
    const auto d = s.drawing(i);
    const auto r2 = d ? Renderer::tagRect(*scene, *d) : std::nullopt;
    // A text size of 2 should about double the box, and 1.8 leaves some slack: a label 100 px wide
    // must become wider than 180.
    s.check(r1 && r2 && r2->width() > 1.8 * r1->width() && r2->height() > 1.8 * r1->height(),
            "text size makes the label's box bigger");

    // The first two colours are the primary and the second one, and the box name decides which
    // fills the box. The other becomes the stripe, and the ink follows the fill's brightness: red
    // below 0.2 counts as dark, above 0.9 as white.
    const auto primary = Renderer::boxLook("#ffe14d", "#7b1e3a", "primary", true);
    s.check(primary.fill == Renderer::color("#ffe14d") && primary.stripes == std::vector<std::string>{"#7b1e3a"}
                && primary.ink.redF() < 0.2,
            "a primary-colour box has the second colour as its stripe and dark text on yellow");
    const auto second = Renderer::boxLook("#ffe14d", "#7b1e3a", "secondary", true);
    s.check(second.fill == Renderer::color("#7b1e3a") && second.stripes == std::vector<std::string>{"#ffe14d"}
                && second.ink.redF() > 0.9,
            "a second-colour box: primary stripe, white text on claret");
    // The box is given as a colour of its own, so both team colours become stripes, primary first.
    // The explicit text colour replaces the automatic ink, and the opacity goes into the fill's
    // alpha, compared loosely because QColor rounds it.
    const auto custom = Renderer::boxLook("#ffe14d", "#7b1e3a", "#2a9d8f", true, "#ff00ff", 0.5);
    s.check(std::abs(custom.fill.alphaF() - 0.5) < 0.01
                && custom.stripes == std::vector<std::string>{"#ffe14d", "#7b1e3a"}
                && custom.ink == Renderer::color("#ff00ff"),
            "custom box colour, text colour and opacity");
    // The text size, box and colour.
    s.undo(1);
}

} // namespace DevTools
