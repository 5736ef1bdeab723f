// Every stored field of a drawing, a pause and a clip that shows on the frozen
// picture changes what the canvas paints when it changes alone. (The looks of
// a highlight and of a moved player show only round a player in the picture.)
#include "canvas_rig.h"

#include <QImage>

#include <functional>

#include <gtest/gtest.h>

using canvas_test::CanvasRig;

namespace {

// The image matches the 668 by 388 the rig gives its canvas, so one view point is one pixel and
// the whole widget, margins included, takes part in the comparison.
QImage painted(const CanvasRig& rig)
{
    QImage image(668, 388, QImage::Format_ARGB32_Premultiplied);
    rig.canvas->paint(image);
    return image;
}

// Counts exactly unequal pixels, with no tolerance for near colours. Both images must have the
// same size, because the loops run over the bounds of the first.
int differing(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        // The comparison binds tighter than the addition, so each unequal pixel adds 1 and each
        // equal one adds 0.
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

// Points across the grass in front of the camera, in the picture.
std::vector<Pt> across(std::size_t n)
{
    std::vector<Pt> points;
    for (std::size_t i = 0; i < n; ++i) {
        // Odd points sit lower, so across(3) gives (0.3, 0.6), (0.45, 0.72), (0.6, 0.6). The
        // zigzag gives a two-point zone both width and height, and bends a three-point arrow so
        // that making it straight can show.
        points.push_back({0.3 + 0.15 * double(i), 0.6 + (i % 2 == 1 ? 0.12 : 0.0)});
    }
    return points;
}

} // namespace

TEST(CanvasFields, EachDrawingFieldThatShowsChangesThePicture)
{
    // Each case pairs a starting drawing with a change to one field. The starting drawing must
    // already have what makes that field visible, such as a text for the label cases.
    struct Case {
        const char* what;
        Drawing drawing;
        std::function<void(Drawing&)> change;
    };
    const auto of = [](Kind kind, std::size_t points, const std::function<void(Drawing&)>& with = {}) {
        Drawing d(kind, "#ff4d4d", across(points));
        // Calling an empty std::function throws, so cases without extra set-up skip the call.
        if (with) with(d);
        return d;
    };
    // Serves two ways: as set-up for the cases about a label's looks, and as the change itself in
    // the case that adds a label.
    const auto labelled = [](Drawing& d) { d.text = "Nine"; };
    const Case cases[] = {
        {"colour", of(Kind::ring, 1), [](Drawing& d) { d.color = "#3fa9ff"; }},
        {"points", of(Kind::ring, 1), [](Drawing& d) { d.points[0].x += 0.1; }},
        {"size", of(Kind::ring, 1), [](Drawing& d) { d.size = 2; }},
        {"ring style", of(Kind::ring, 1), [](Drawing& d) { d.ringStyle = "disc"; }},
        {"second colour of a ring", of(Kind::ring, 1), [](Drawing& d) { d.color2 = "#ffffff"; }},
        {"label", of(Kind::ring, 1), labelled},
        {"label offset", of(Kind::ring, 1, labelled),
         [](Drawing& d) {
             d.labelOffset = {0.1, -0.05};
         }},
        {"text size", of(Kind::ring, 1, labelled), [](Drawing& d) { d.textSize = 2; }},
        {"box", of(Kind::ring, 1, labelled), [](Drawing& d) { d.box = "#3fa9ff"; }},
        {"text colour", of(Kind::ring, 1, labelled), [](Drawing& d) { d.textColor = "#3fa9ff"; }},
        {"box opacity", of(Kind::ring, 1, labelled), [](Drawing& d) { d.boxOpacity = 0.3; }},
        {"text of a label", of(Kind::text, 1, labelled), [](Drawing& d) { d.text = "Press"; }},
        {"height of an arrow", of(Kind::arrow, 2), [](Drawing& d) { d.height = 8; }},
        {"straight", of(Kind::arrow, 3), [](Drawing& d) { d.straight = true; }},
        {"look of linked players", of(Kind::chain, 3), [](Drawing& d) { d.style = "line"; }},
        {"height of a wall", of(Kind::chain, 3), [](Drawing& d) { d.height = 5; }},
        {"zone shape", of(Kind::zone, 2), [](Drawing& d) { d.style = "oval"; }},
        {"fill", of(Kind::zone, 2), [](Drawing& d) { d.fill = "stripes"; }},
        {"shading", of(Kind::zone, 2, [](Drawing& d) { d.fill = "solid"; }), [](Drawing& d) { d.fillOpacity = 0.4; }},
        {"edge", of(Kind::zone, 2), [](Drawing& d) { d.edge = "dashed"; }},
        {"turn of a zone", of(Kind::zone, 2), [](Drawing& d) { d.angle = 30; }},
        {"second colour of a zone", of(Kind::zone, 2), [](Drawing& d) { d.color2 = "#ffffff"; }},
        {"direction of pitch text", of(Kind::pitchText, 1, labelled), [](Drawing& d) { d.angle = 90; }},
        {"look of pitch text", of(Kind::pitchText, 1, labelled), [](Drawing& d) { d.style = "standing"; }},
        {"path arrow of a moved player", of(Kind::moved, 2, [](Drawing& d) { d.style = "move"; }),
         [](Drawing& d) { d.showArrow = false; }},
        {"size of a pen stroke", of(Kind::pen, 3), [](Drawing& d) { d.size = 2.5; }},
    };
    CanvasRig rig;
    // pauses.at(0) below throws if there is no pause, so one is made before the first case.
    rig.editor->ensurePause();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto show = [&](const Drawing& d) {
            // Replaces the whole list rather than adding to it, so nothing from the case before is
            // left in the picture.
            rig.editor->mutate(std::nullopt, [&](Project& p) { p.pauses.at(0).drawings = {d}; });
            return painted(rig);
        };
        const QImage before = show(c.drawing);
        // The change works on a copy of the same drawing, so the two paintings differ by the
        // changed field and by nothing else in the drawing.
        Drawing changed = c.drawing;
        c.change(changed);
        // Of the 259,184 pixels more than 20 must change, so a few stray ones do not pass for a
        // visible effect.
        EXPECT_GT(differing(before, show(changed)), 20);
    }
}

TEST(CanvasFields, EachPauseAndClipFieldThatShowsChangesThePicture)
{
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
    };
    const Case cases[] = {
        {"the look", [](Project& p) { p.look = "classic"; }},
        {"the zoom", [](Project& p) { p.pauses.at(0).zoom = 2; }},
        {"the line-up", [](Project& p) { p.pauses.at(0).calibration.marks.begin()->second.x += 0.05; }},
    };
    CanvasRig rig;
    rig.editor->ensurePause();
    // Gives the picture a drawing for these changes to act on, spanning (0.3, 0.6) to (0.45,
    // 0.72).
    Drawing zone(Kind::zone, "#ff4d4d", across(2));
    rig.editor->mutate(std::nullopt, [&](Project& p) { p.pauses.at(0).drawings = {zone}; });
    // A copy by value, since the mutations below overwrite the editor's own project.
    const Project start = *rig.editor->project();
    const QImage before = painted(rig);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.editor->mutate(std::nullopt, [&](Project& p) {
            // Restoring and changing within one mutation undoes the previous case first, so every
            // painting is compared with the same starting picture and shows one change.
            p = start;
            c.change(p);
        });
        EXPECT_GT(differing(before, painted(rig)), 20);
    }
}
