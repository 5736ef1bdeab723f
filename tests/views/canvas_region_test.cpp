// A drawing dragged or recoloured over a freeze repaints only where it was
// and is: the canvas painted that way must match a whole painting of the
// same state, pixel for pixel.
#include "canvas_rig.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <thread>
#include <vector>

using canvas_test::CanvasRig;

namespace {

// Image pixels per view point. A canvas of 348 by 208 is painted into 696 by 416 pixels, so
// mistakes of half a view point at the edge of a repaint can show.
constexpr double ratio = 2;

// Makes an image the canvas can paint on in view points. It is filled because a new QImage has
// undefined pixels, and two such images could differ wherever nothing was painted.
QImage blank(const CanvasView& canvas)
{
    QImage image(canvas.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    return image;
}

// How many pixels differ, and the box around them.
std::pair<int, QRect> difference(const QImage& a, const QImage& b)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a scan line as QRgb holds because blank makes images of 32 bits per pixel. Both
        // images must have the same size.
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] == rb[x]) continue;
            ++count;
            // Uniting with an empty rectangle gives the other one, so the box starts at the first
            // differing pixel and grows from there. It stays empty when the images match.
            box |= QRect(x, y, 1, 1);
        }
    }
    return {count, box};
}

// The text defaults to a name, so drawings made without thinking of a label still carry one, and
// the area it covers becomes part of what a repaint must get right.
Drawing made(Kind kind, std::vector<Pt> points, const char* style = nullptr, std::string text = "Player 7")
{
    Drawing d(kind, "#ffe14d", std::move(points), std::move(text));
    // A null style keeps whatever the constructor chose for the kind.
    if (style) d.style = style;
    return d;
}

// Shifts the points only; a label offset or a followed track keeps its values. On the 320-wide
// picture used here, 0.013 is 4.16 view points or 8.32 pixels, so edges also land between pixels.
void moveAll(Drawing& d, double dx, double dy)
{
    for (Pt& p : d.points) {
        p.x += dx;
        p.y += dy;
    }
}

} // namespace

TEST(CanvasRegion, RepaintingWhatChangedMatchesAWholePainting)
{
    // One change to the editor, followed by one paint. Steps build on each other: each starts from
    // the state and the image the step before left.
    struct Step {
        const char* what;
        std::function<void(CanvasRig&)> act;
        bool confined; // repaints part of the picture, not all of it
    };
    // The numbers are captured by value because the returned function runs later, from the case
    // table.
    auto moveSelected = [](double dx, double dy) {
        return
            [dx, dy](CanvasRig& rig) { rig.editor->updateSelected("move", [&](Drawing& d) { moveAll(d, dx, dy); }); };
    };
    auto recolour = [](const char* colour) {
        return
            [colour](CanvasRig& rig) { rig.editor->updateSelected("colour", [&](Drawing& d) { d.color = colour; }); };
    };
    // Reaches a drawing by its place in the pause and leaves the selection alone, so a drawing
    // other than the selected one can change.
    auto moveOne = [](std::size_t index, double dx, double dy) {
        return [=](CanvasRig& rig) {
            rig.editor->updatePause("move", [&](Pause& p) { moveAll(p.drawings[index], dx, dy); });
        };
    };
    auto select = [](std::size_t index) {
        // Looks the id up when the step runs, because the rig and its drawings do not exist while
        // the table is built.
        return [index](CanvasRig& rig) { rig.editor->setSelected(rig.drawings()[index].id); };
    };
    // The drawings go into the pause in list order, and `selected` and the steps refer to them by
    // that position.
    struct Case {
        const char* what;
        std::vector<Drawing> drawings;
        std::size_t selected;
        std::string background;
        std::vector<Step> steps;
    };
    // Under and over the one edited: a zone, a ring with its name tag, a
    // standing counter, a raised arc.
    const std::vector<Drawing> crowd{made(Kind::zone, {{0.30, 0.55}, {0.55, 0.80}}, "box"),
                                     made(Kind::arrow, {{0.35, 0.70}, {0.45, 0.62}, {0.58, 0.68}}),
                                     made(Kind::ring, {{0.50, 0.66}}), made(Kind::counter, {{0.62, 0.60}}, "stand"),
                                     made(Kind::pitchText, {{0.40, 0.45}}, "flat", "PRESS")};
    // Extra drawings go after the five of the crowd, so the first has index 5 and the second 6.
    auto with = [&](std::vector<Drawing> more) {
        std::vector<Drawing> all = crowd;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    Drawing raised = made(Kind::arrow, {{0.25, 0.75}, {0.45, 0.58}});
    raised.height = 4;
    Drawing inFront = made(Kind::spotlight, {{0.58, 0.62}});
    // Clearing this flag puts the spotlight in front of the players, for the case that paints
    // straight onto the picture.
    inFront.behind = false;
    Drawing chainInFront = made(Kind::chain, {{0.72, 0.58}, {0.66, 0.75}, {0.30, 0.62}}, "line");
    chainInFront.behind = false;
    Drawing turned = made(Kind::zone, {{0.38, 0.58}, {0.62, 0.78}}, "box");
    turned.angle = 35;
    Drawing followed = made(Kind::ring, {{0.70, 0.72}});
    // One list of four positions for the ring's single point. Dragging the ring moves its point
    // but not these, so ring and trail shift against each other.
    followed.tracks = std::vector<std::vector<Pt>>{{{0.72, 0.71}, {0.75, 0.70}, {0.79, 0.69}, {0.83, 0.70}}};
    // A highlight paints under every other drawing; each darkens the whole
    // picture in turn, unless it glows.
    auto restyle = [](const char* style) {
        return [style](CanvasRig& rig) { rig.editor->updateSelected("style", [&](Drawing& d) { d.style = style; }); };
    };
    // Sets the second colour, which the highlight steps use for the rim.
    auto rimmed = [](const char* colour) {
        return [colour](CanvasRig& rig) { rig.editor->updateSelected("rim", [&](Drawing& d) { d.color2 = colour; }); };
    };
    // The two highlights have indexes 5 and 6 once added to the crowd: 5 is the selected one, and
    // 6 is moved without being selected.
    const Drawing lit = made(Kind::highlight, {{0.36, 0.70}}, "dim");
    const Drawing litToo = made(Kind::highlight, {{0.60, 0.70}}, "dim");
    // `focused` stands for a background that darkens around the players. Dragging a highlight then
    // repaints everything, so with "none" the drag is expected to be confined and with "darken" it
    // is not. Recolouring is confined either way.
    auto highlightSteps = [&](bool focused) {
        return std::vector<Step>{
            {"dragged", moveSelected(0.03, -0.02), !focused},
            {"recoloured", recolour("#4da6ff"), true},
            {"its rim given a colour of its own", rimmed("#ff4d4d"), true},
            {"its rim's colour changed", rimmed("#ffffff"), true},
            {"the other highlight dragged, unselected", moveOne(6, 0.04, 0.02), !focused},
            {"made a glow", restyle("glow"), false},
            {"as a glow, recoloured", recolour("#ffe14d"), true},
            {"as a glow, dragged", moveSelected(-0.02, 0.03), !focused},
            {"made to dim again", restyle("dim"), false},
            {"another added",
             [](CanvasRig& rig) {
                 // A further dimming highlight changes the darkness of the whole picture, so this
                 // step expects a full repaint with either background.
                 rig.editor->add(made(Kind::highlight, {{0.35, 0.58}}, "dim"));
             },
             false},
            {"a glow added",
             [](CanvasRig& rig) {
                 rig.editor->add(made(Kind::highlight, {{0.22, 0.66}}, "glow"));
             },
             !focused},
            {"the glow removed", [](CanvasRig& rig) { rig.editor->deleteSelected(); }, !focused},
            {"the selected one removed",
             [&](CanvasRig& rig) {
                 // Index 5 still means the first highlight, since the steps before add and remove
                 // drawings after it. Taking away one that dims changes the whole picture, hence
                 // the full repaint.
                 select(5)(rig);
                 rig.editor->deleteSelected();
             },
             false},
            {"the arrow over the one left dragged",
             [&](CanvasRig& rig) {
                 // Selecting and moving come before a single paint, so the repaint has to cover
                 // the new selection as well as the arrow's old and new places.
                 select(1)(rig);
                 moveSelected(0.01, 0)(rig);
             },
             true},
        };
    };
    const Case cases[] = {
        {"an arrow dragged between a zone under it and a ring and a counter over it",
         crowd,
         1,
         "none",
         {{"dragged right", moveSelected(0.02, 0), true},
          {"dragged down", moveSelected(0, 0.03), true},
          {"dragged back", moveSelected(-0.05, -0.01), true},
          {"recoloured", recolour("#4da6ff"), true},
          {"the glowing ring over it moved, unselected", moveOne(2, -0.04, 0.03), true},
          {"the zone under it grown",
           [](CanvasRig& rig) {
               // Moves one corner of the zone from (0.55, 0.80) to (0.62, 0.85) while the arrow
               // stays selected, so the repaint must reach beyond the zone's old bounds.
               rig.editor->updatePause("grow", [](Pause& p) { p.drawings[0].points[1] = {0.62, 0.85}; });
           },
           true},
          {"the clip's look switched, which every drawing shows",
           [](CanvasRig& rig) { rig.editor->mutate("look", [](Project& p) { p.look = "classic"; }); }, false}}},
        {"a ring with its name tag and selection outline",
         crowd,
         2,
         "none",
         {{"dragged", moveSelected(0.03, -0.02), true},
          {"its tag moved",
           [](CanvasRig& rig) { rig.editor->updateSelected("tag", [](Drawing& d) {
                                    // The tag moves while the ring's point stays, so an area
                                    // worked out from the points alone would miss it.
                                    d.labelOffset = {0.05, -0.04};
                                }); },
           true},
          {"renamed",
           [](CanvasRig& rig) {
               // The longer text widens the tag without moving anything, so the area must follow
               // the new text too.
               rig.editor->updateSelected("text", [](Drawing& d) { d.text = "A much longer name"; });
           },
           true},
          {"selection moved to the pitch text", select(4), true},
          {"selection cleared", [](CanvasRig& rig) { rig.editor->setSelected(std::nullopt); }, true}}},
        {"a raised arc and a standing counter",
         with({raised}),
         5,
         "none",
         {{"arc dragged", moveSelected(0.04, 0.01), true},
          {"arc raised higher",
           [](CanvasRig& rig) { rig.editor->updateSelected("height", [](Drawing& d) { d.height = 9; }); }, true},
          {"counter selected and dragged",
           [&](CanvasRig& rig) {
               // The selection leaves the arc and the counter moves before one paint, so two
               // separate places change at once.
               select(3)(rig);
               moveSelected(-0.03, 0.02)(rig);
           },
           true}}},
        {"the standing counter dragged down across the ring's name tag, the tags above it put over it as a whole "
         "painting puts them",
         crowd,
         3,
         "none",
         {{"dragged down", moveSelected(-0.05, 0.03), true},
          {"and on", moveSelected(-0.03, 0.01), true},
          {"and on", moveSelected(-0.02, 0.02), true}}},
        {"a spotlight in front of the players, painted straight onto the picture",
         with({inFront}),
         5,
         "none",
         {{"dragged", moveSelected(0.03, 0.02), true}, {"recoloured", recolour("#ff4d4d"), true}}},
        {"a followed player's ring and its trail",
         with({followed}),
         5,
         "none",
         {{"dragged", moveSelected(-0.03, 0.02), true}, {"recoloured", recolour("#ff4d4d"), true}}},
        {"drawings come and go",
         crowd,
         0,
         "none",
         {{"one added",
           [](CanvasRig& rig) {
               // An added drawing has no earlier place, so only where it now stands needs
               // painting; for a deleted one it is the reverse.
               rig.editor->add(made(Kind::spotlight, {{0.2, 0.6}}));
           },
           true},
          {"a line added",
           [](CanvasRig& rig) {
               rig.editor->add(made(Kind::line, {{0.1, 0.5}, {0.3, 0.9}}, "solid"));
           },
           true},
          {"the selected one deleted", [](CanvasRig& rig) { rig.editor->deleteSelected(); }, true}}},
        {"a ring under a darkened background, which keeps its player sharp",
         crowd,
         2,
         "darken",
         {{"dragged", moveSelected(0.03, 0), false}, {"recoloured", recolour("#4da6ff"), true}}},
        {"a moved player's path, which lifts the player out of the picture",
         with({made(Kind::moved, {{0.45, 0.60}, {0.60, 0.70}})}),
         5,
         "none",
         {{"bent", moveSelected(0.02, 0), false},
          {"the arrow under it dragged",
           [&](CanvasRig& rig) {
               // The path stays as it is and only the arrow changes, so the repaint is confined
               // even with a player lifted out of the picture.
               select(1)(rig);
               moveSelected(0.01, 0)(rig);
           },
           true}}},
        {"a chain in front of the players, its wide shadow cut by the repaint of a label's outline",
         {chainInFront, made(Kind::text, {{0.41, 0.64}}, nullptr, "Stay wide")},
         1,
         "none",
         {{"selection cleared", [](CanvasRig& rig) { rig.editor->setSelected(std::nullopt); }, true}}},
        {"a turned zone's handle, cut by the repaint of a ring dragged across it",
         {turned, made(Kind::ring, {{0.50, 0.62}})},
         0,
         "none",
         {{"ring dragged", moveOne(1, 0.013, 0.004), true},
          {"ring dragged on", moveOne(1, 0.002, -0.031), true},
          {"ring dragged back", moveOne(1, -0.021, 0.011), true},
          {"ring recoloured",
           [](CanvasRig& rig) { rig.editor->updatePause("colour", [](Pause& p) { p.drawings[1].color = "#4da6ff"; }); },
           true}}},
        {"highlights under the drawings, over a picture the freeze background leaves alone", with({lit, litToo}), 5,
         "none", highlightSteps(false)},
        {"highlights under the drawings, over a darkened background that keeps their players sharp",
         with({lit, litToo}), 5, "darken", highlightSteps(true)},
    };

    // Each case gets its own rig, so neither drawings nor kept paintings carry over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasRig rig;
        // The picture at 320 by 180 view points, half the rig's: where a
        // change repaints does not hang on the size, and half as many pixels
        // each way are painted twice a step.
        rig.canvas->resize(348, 208);
        // A second canvas on the same editor paints each state whole, on a
        // thread that has kept nothing of the paintings before, as an export
        // paints.
        CanvasView whole(*rig.editor);
        // Both canvases need the same size, or the two images could not be compared pixel for
        // pixel.
        whole.resize(rig.canvas->size());
        for (const Drawing& d : c.drawings) rig.put(d);
        rig.editor->mutate("look", [&](Project& p) { p.freezeBackground = c.background; });
        // Comes after all the drawings are in, because each put clears the selection.
        rig.editor->setSelected(rig.drawings()[c.selected].id);
        // The mask is not there at once. Waiting before the first paint keeps it from arriving
        // between steps, where it could change the picture without any step asking for it.
        ASSERT_TRUE(fakes::waitFor([&] { return rig.editor->mask().has_value(); }));
        // This one image is kept through all the steps of a case. A confined repaint leaves the
        // rest of it as it was, so anything not repainted that should have been stays visible as a
        // difference.
        QImage shown = blank(*rig.canvas);
        // The first paint has nothing earlier to build on and must cover the whole canvas.
        EXPECT_EQ(rig.canvas->paint(shown), rig.canvas->rect());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.act(rig);
            // Returns the area painted in view points, not in image pixels.
            const QRect repainted = rig.canvas->paint(shown);
            // Rounded outwards to whole view points, so a repaint touching the picture's edge
            // still counts as inside it.
            const QRect picture = rig.canvas->frameRect().toAlignedRect();
            if (step.confined) {
                EXPECT_FALSE(repainted.isEmpty());
                // A confined repaint must lie within the picture and be smaller than it;
                // repainting the full picture would give the right pixels but fail here.
                EXPECT_TRUE(picture.contains(repainted) && repainted != picture)
                    << repainted.x() << "," << repainted.y() << " " << repainted.width() << "×" << repainted.height();
            } else {
                // A full repaint means the whole widget with the margins round the picture, which
                // is larger than the picture itself.
                EXPECT_EQ(repainted, rig.canvas->rect());
            }
            QImage expected = blank(whole);
            // A new thread for every step starts with no thread-local leftovers. Joining at once
            // means both canvases are not painting at the same time, and the image is finished
            // before it is compared.
            std::thread([&] { whole.paint(expected); }).join();
            const auto [count, box] = difference(shown, expected);
            // A single differing pixel fails the step. The difference box is in image pixels, so
            // the repainted area is multiplied by the ratio to let the two be compared in the
            // message.
            EXPECT_EQ(count, 0) << "differing pixels within " << box.x() << "," << box.y() << " " << box.width() << "×"
                                << box.height() << " of the repainted " << repainted.x() * ratio << ","
                                << repainted.y() * ratio << " " << repainted.width() * ratio << "×"
                                << repainted.height() * ratio;
        }
    }
}
