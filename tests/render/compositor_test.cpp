#include "ground_fixture.h"
#include "render/renderer.h"
#include "render/schedule.h"
#include "render/standing/labels.h"
#include "render/synthetic_pitch.h"

#include <QPainter>

#include <functional>
#include <thread>

namespace {

using namespace groundfixture;

const QColor grass(40, 120, 50);

// A grass mask (half size) that is black over a rectangle of picture pixels;
// what lies outside the picture is left out, so a player put there by a
// broken line-up fails the test instead of writing past the mask.
QImage maskWithPlayer(QRect player)
{
    QImage mask(960, 540, QImage::Format_Grayscale8);
    mask.fill(255);
    const QRect half =
        QRect(player.x() / 2, player.y() / 2, player.width() / 2, player.height() / 2).intersected(mask.rect());
    for (int y = half.top(); y <= half.bottom(); ++y)
        for (int x = half.left(); x <= half.right(); ++x) mask.scanLine(y)[x] = 0;
    return mask;
}

struct Picture {
    QImage image;
    int depth;
};

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (qsizetype i = 0; i < a.bytesPerLine(); ++i) most = std::max(most, std::abs(int(p[i]) - int(q[i])));
    }
    return most;
}

// Painted at `picture` size; drawings and the mask are in picture fractions,
// so the same pause lands in the same places at any size.
Picture compose(const Pause& pause, const QImage* mask, std::optional<double> clock = std::nullopt,
                const Project* project = nullptr, bool broadcast = false, const QTransform& view = {},
                QSizeF picture = hd)
{
    const QImage frame = plain(grass, picture);
    QImage image = plain(Qt::black, picture);
    gfx::Context ctx(image);
    ctx.concat(view);
    Renderer::draw(ctx,
                   {.frame = &frame,
                    .size = picture,
                    .pause = pause,
                    .mask = mask,
                    .clock = clock,
                    .broadcast = broadcast,
                    .project = project,
                    .frozen = true});
    const int depth = ctx.depth();
    ctx.painter().end();
    return {image, depth};
}

TEST(Compositor, GroundDrawingsBehindPlayersHideWhereAPlayerStands)
{
    const auto scene = standard();
    Pause pause(0);
    Drawing zone(Kind::zone, "#ff0000", {at(scene, {85, 5}), at(scene, {105, 25})});
    zone.style = "box";
    zone.fill = "solid";
    zone.fillOpacity = 2; // alpha 0.6
    pause.drawings.push_back(zone);
    const QPoint player = pixelOf(scene, {95, 15});
    const QPoint grassSpot = pixelOf(scene, {100, 10});
    const QImage mask = maskWithPlayer(QRect(player - QPoint(40, 100), QSize(80, 120)));

    struct Case {
        const char* name;
        bool behind;
        const QImage* mask;
        bool playerCovered;
    };
    for (const Case c : {Case{"behind, masked", true, &mask, false}, Case{"behind, no mask", true, nullptr, true},
                         Case{"in front", false, &mask, true}}) {
        pause.drawings[0].behind = c.behind;
        const Picture pic = compose(pause, c.mask);
        EXPECT_EQ(pic.depth, 0);
        EXPECT_GT(qRed(pic.image.pixel(grassSpot)), 150) << c.name << ": shown on grass";
        if (c.playerCovered)
            EXPECT_GT(qRed(pic.image.pixel(player - QPoint(0, 50))), 150) << c.name;
        else
            EXPECT_EQ(pic.image.pixel(player - QPoint(0, 50)), grass.rgb()) << c.name << ": player in front";
    }
}

// Pitch text standing up behind players is hidden where a player stands,
// as a ground drawing is, and shown on the grass round him.
TEST(Compositor, StandingTextBehindPlayersHidesWhereAPlayerStands)
{
    const auto scene = standard();
    Pause pause(0);
    Drawing text(Kind::pitchText, "#ff0000", {at(scene, {95, 15})}, "PRESS");
    text.style = "standing";
    text.textSize = 3;
    text.behind = true;
    pause.drawings.push_back(text);
    const QPoint player = pixelOf(scene, {95, 15});
    const QRect body(player - QPoint(40, 100), QSize(80, 120));
    const QImage mask = maskWithPlayer(body);
    const QImage open = compose(pause, nullptr).image, hidden = compose(pause, &mask).image;
    const QRect inside = body.adjusted(4, 4, -4, -4);
    ASSERT_NE(open.copy(inside), plain(grass).copy(inside)) << "the text stands where the player is";
    EXPECT_EQ(hidden.copy(inside), plain(grass).copy(inside));
    EXPECT_NE(hidden, plain(grass)) << "the rest of the text shows";
}

// A highlight dims the picture round the player it points at, who keeps
// his own colours.
TEST(Compositor, AHighlightDimsThePictureRoundItsPlayer)
{
    const auto scene = standard();
    QImage frame = plain(grass);
    const QColor shirt(210, 30, 40);
    const Pt foot = synthetic::paintPlayer(frame, scene, {95, 15}, shirt);
    const QPoint player = pixelOf(scene, {95, 15});
    const QImage mask = maskWithPlayer(QRect(player - QPoint(40, 100), QSize(80, 120)));
    Pause pause(0);
    pause.drawings.push_back(Drawing(Kind::highlight, "#3fa9ff", {foot}));
    QImage image = plain(Qt::black);
    {
        gfx::Context ctx(image);
        Renderer::draw(ctx, {.frame = &frame, .size = hd, .pause = pause, .mask = &mask, .frozen = true});
    }
    EXPECT_LT(qGreen(image.pixel(100, 100)), grass.green() - 30);
    EXPECT_EQ(image.pixelColor(player - QPoint(0, 3 * scene.scale({95, 15}) / 2)), shirt);
}

TEST(Compositor, ZonesLieUnderRingsWhateverTheStoredOrder)
{
    const auto scene = standard();
    Pause pause(0);
    Drawing ring(Kind::ring, "#ff0000", {at(scene, {95, 15})});
    ring.ringStyle = "solid";
    ring.behind = false;
    Drawing zone(Kind::zone, "#0000ff", {at(scene, {85, 5}), at(scene, {105, 25})});
    zone.style = "box";
    zone.fill = "solid";
    zone.behind = false;
    pause.drawings = {ring, zone};
    const Picture pic = compose(pause, nullptr);
    EXPECT_LE(distance(pic.image.pixel(pixelOf(scene, {95, 15 - 1.15})), qRgb(255, 0, 0)), 8) << "ring on top";
    EXPECT_GT(qBlue(pic.image.pixel(pixelOf(scene, {100, 10}))), qBlue(grass.rgb()) + 40) << "zone painted";
}

TEST(Compositor, APauseNotLinedUpShowsOnlyTheFrame)
{
    Pause pause(0, 6, Calibration(Sport::football, {{"bogus", {0.2, 0.2}}}));
    ASSERT_FALSE(Renderer::scene(pause, hd, false));
    Drawing ring(Kind::ring, "#ff0000", {{0.5, 0.8}});
    ring.behind = false;
    Drawing label(Kind::text, "#ff0000", {{0.5, 0.5}}, "Label");
    pause.drawings = {ring, label};
    Project project("clip.mp4");
    const Picture pic = compose(pause, nullptr, 2.0, &project);
    EXPECT_EQ(pic.depth, 0);
    EXPECT_EQ(pic.image, plain(grass));
}

TEST(Compositor, DrawingsAtProgressZeroAreNotPaintedNorTheirLabels)
{
    const auto scene = standard();
    Pause pause(0, 7);
    Drawing first(Kind::ring, "#ff0000", {at(scene, {95, 15})});
    first.behind = false;
    Drawing label(Kind::text, "#ff0000", {{0.5, 0.3}}, "Label");
    pause.drawings = {first, label};
    const Picture early = compose(pause, nullptr, 0.2);
    EXPECT_EQ(early.image, plain(grass));
    const Picture later = compose(pause, nullptr, 1.0); // first done, label not started
    EXPECT_NE(later.image, plain(grass));
    EXPECT_EQ(later.image.copy(QRect(760, 280, 400, 90)), plain(grass).copy(QRect(760, 280, 400, 90)));
}

TEST(Compositor, ZoomAppliesToTheFrameAndDrawings)
{
    const auto scene = standard();
    Pause pause(0, 6);
    pause.zoom = 2;
    pause.zoomCentre = {0.4, 0.8};
    Drawing ring(Kind::ring, "#ff0000", {at(scene, {105, 13.84})}); // picture (768, 864)
    ring.behind = false;
    ring.ringStyle = "solid";
    pause.drawings = {ring};
    const Picture pic = compose(pause, nullptr, 3.0);
    // Full zoom towards (768, 864), held at y = 810 so no border shows: a
    // picture point p lands at (p − (768, 810)) × 2 + (960, 540).
    const QPointF far = *scene.pixel({105, 13.84 - 1.15});
    const QPoint zoomed = ((far - QPointF(768, 810)) * 2 + QPointF(960, 540)).toPoint();
    ASSERT_TRUE(QRect(0, 0, 1920, 1080).contains(zoomed));
    EXPECT_LE(distance(pic.image.pixel(zoomed), qRgb(255, 0, 0)), 8);
}

// A freeze as the canvas paints it: the screen's pixels at 2×, the picture
// clipped to its rectangle, two players on grass with their feet at their
// ground spots, and the grass mask.
struct HeldFreeze {
    static constexpr double ratio = 2;
    const QRectF view{10, 8, 480, 270};
    const QSizeF size = view.size() * ratio;
    const Renderer::Scene scene = Renderer::scene(Pause(0), size, false).value();
    const std::vector<Pt> players{{80, 12}, {86, 22}};

    // The picture point of a ground spot.
    Pt spot(Pt ground) const
    {
        const QPointF p = scene.pixel(ground).value();
        return Pt{p.x() / size.width(), p.y() / size.height()};
    }
    // The frame and the mask with the players `shift` pixels to the right.
    QImage pitch(int shift) const
    {
        QImage frame(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(grass);
        QPainter p(&frame);
        for (std::size_t i = 0; i < players.size(); ++i) {
            const QPoint foot = scene.pixel(players[i]).value().toPoint() + QPoint(shift, 0);
            p.fillRect(QRect(foot - QPoint(7, 36), QSize(14, 36)), i ? QColor(230, 230, 240) : QColor(200, 30, 40));
        }
        return frame;
    }
    QImage grassOf(int shift) const
    {
        QImage mask(size.toSize() / 2, QImage::Format_Grayscale8);
        mask.fill(255);
        QPainter p(&mask);
        for (Pt g : players) {
            const QPoint foot = (scene.pixel(g).value().toPoint() + QPoint(shift, 0)) / 2;
            p.fillRect(QRect(foot - QPoint(4, 18), QSize(8, 18)), Qt::black);
        }
        return mask;
    }
    // A target the size of the canvas, black.
    QImage blank() const
    {
        QImage target((view.size() + QSizeF(20, 16)).toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::black);
        return target;
    }
    // Paints the part (view points) of the picture that the canvas repaints.
    void paint(QImage& target, const QRectF& part, const QImage* frame, const Pause& pause, const QImage* mask,
               std::optional<Uuid> selected, const Project& project) const
    {
        gfx::Context ctx(target);
        ctx.clipToRect(part);
        ctx.translate(view.left(), view.top());
        ctx.scale(1 / ratio, 1 / ratio);
        Renderer::draw(ctx,
                       {.frame = frame,
                        .size = size,
                        .pause = pause,
                        .mask = mask,
                        .selected = selected,
                        .project = &project,
                        .frozen = true});
    }
};

TEST(Compositor, EditingOverAKeptPictureMatchesAFreshPainting)
{
    // Painted as the canvas paints it (the screen's pixels at 2×, clipped to
    // the picture), a freeze being edited keeps the picture under its
    // drawings and copies it instead of painting it again. Whatever the edit,
    // the result must match a painting on a thread that has kept nothing:
    // drawings under and over the one edited, players in front of it, and
    // what the kept picture itself holds (moved players, highlights, the
    // players a freeze background keeps in focus, the frame, the mask). What
    // is kept does not hang on the canvas's size: a quarter of its area does.
    const HeldFreeze held{.view = QRectF(10, 8, 240, 135)};
    const std::vector<Pt>& players = held.players;
    auto spot = [&](Pt ground) { return held.spot(ground); };
    const QImage frames[] = {held.pitch(0), held.pitch(30)};
    const QImage masks[] = {held.grassOf(0), held.grassOf(30)};

    struct World {
        Pause pause;
        Project project;
        const QImage* frame;
        const QImage* mask;
        std::optional<Uuid> selected;
    };
    using Edit = std::function<void(World&)>;
    auto add = [&](World& w, Kind kind, std::vector<Pt> ground, const char* style = nullptr) {
        std::vector<Pt> points;
        for (Pt g : ground) points.push_back(spot(g));
        Drawing d(kind, "#ffe14d", points, "Player");
        if (style) d.style = style;
        w.pause.drawings.push_back(d);
    };
    auto moveBy = [](std::size_t index, double dx) {
        return Edit([index, dx](World& w) {
            for (Pt& p : w.pause.drawings[index].points) p.x += dx;
        });
    };
    auto moveEnd = [](std::size_t index, double dx) {
        return Edit([index, dx](World& w) { w.pause.drawings[index].points.back().x += dx; });
    };
    auto recolour = [](std::size_t index, const char* colour) {
        return Edit([index, colour](World& w) { w.pause.drawings[index].color = colour; });
    };
    // Over the players: a zone under the arrow, a ring and a standing counter
    // over it, each with a label.
    auto drawings = [&](World& w) {
        add(w, Kind::zone, {{76, 6}, {90, 18}}, "box");
        add(w, Kind::arrow, {{74, 20}, {82, 16}, {88, 26}});
        add(w, Kind::ring, {players[0]});
        add(w, Kind::counter, {{84, 14}}, "stand");
        w.selected = w.pause.drawings[1].id;
    };
    struct Case {
        const char* what;
        Edit setUp;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"an arrow dragged and recoloured between drawings, players in front",
         drawings,
         {moveBy(1, 0.01), moveBy(1, 0.01), moveBy(1, -0.03), recolour(1, "#4da6ff")}},
        {"a ring dragged while the freeze background keeps its player sharp",
         [&](World& w) {
             drawings(w);
             w.project.freezeBackground = "darken";
         },
         {moveBy(2, 0.02), moveBy(2, 0.02), recolour(2, "#ff4d4d")}},
        {"a highlight dragged from player to player",
         [&](World& w) {
             drawings(w);
             add(w, Kind::highlight, {players[0]});
         },
         {moveBy(4, spot(players[1]).x - spot(players[0]).x), moveBy(1, 0.01)}},
        {"a moved player's path bent",
         [&](World& w) {
             drawings(w);
             add(w, Kind::moved, {players[1], {90, 28}});
         },
         {moveEnd(4, 0.02), moveEnd(4, 0.02), moveBy(1, 0.01)}},
        {"a new frame under the same drawings", drawings, {[&](World& w) { w.frame = &frames[1]; }, moveBy(1, 0.01)}},
        {"players moved in the mask under a moved player",
         [&](World& w) {
             drawings(w);
             add(w, Kind::moved, {players[1], {90, 28}});
         },
         {[&](World& w) { w.mask = &masks[1]; }, moveBy(1, 0.01)}},
    };

    auto paint = [&](const World& w) {
        QImage target = held.blank();
        held.paint(target, held.view, w.frame, w.pause, w.mask, w.selected, w.project);
        return target;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world{Pause(0, 8), Project("clip.mp4"), &frames[0], &masks[0], std::nullopt};
        world.project.freezeBackground = "none";
        c.setUp(world);
        // The first painting of a picture keeps nothing, the second keeps it.
        std::vector<const Edit*> steps{nullptr, nullptr};
        for (const Edit& e : c.edits) steps.insert(steps.end(), {&e, nullptr});
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            if (steps[i]) (*steps[i])(world);
            const QImage again = paint(world);
            QImage fresh;
            std::thread([&] { fresh = paint(world); }).join();
            EXPECT_EQ(largestDifference(again, fresh), 0);
        }
    }
}

TEST(Compositor, APartOfAPictureEditedFirstMatchesAFreshPainting)
{
    // The canvas repaints only the part of a freeze where a drawing changed.
    // When the first repaint after the picture was shown is such a part, the
    // picture under the drawings is painted whole aside and kept; the part
    // and everything later copied from it must be what a painting that has
    // kept nothing shows: the frame, the darkened background with its player
    // in focus, a highlight, a moved player lifted and his hole filled.
    const HeldFreeze held;
    const QImage frame = held.pitch(0), mask = held.grassOf(0);
    Pause pause(0, 8);
    pause.drawings = {Drawing(Kind::highlight, "#ffe14d", {held.spot(held.players[0])}),
                      Drawing(Kind::moved, "#ffe14d", {held.spot(held.players[1]), held.spot({92, 28})}),
                      Drawing(Kind::ring, "#ff4d4d", {held.spot(held.players[0])}, "Nine")};
    Project project("clip.mp4");
    project.freezeBackground = "darken";
    const auto paint = [&](QImage& target, const QRectF& part) {
        held.paint(target, part, &frame, pause, &mask, std::nullopt, project);
    };
    QImage fresh = held.blank();
    std::thread([&] { paint(fresh, held.view); }).join();
    QImage shown = held.blank();
    paint(shown, held.view);
    // Parts over the moved player's old and new places, then one over both.
    for (const QRectF& part : {QRectF(200, 60, 120, 90), QRectF(260, 100, 150, 120), QRectF(150, 40, 300, 200)}) {
        SCOPED_TRACE(part.x());
        QPainter(&shown).fillRect(part, Qt::magenta);
        paint(shown, part);
        EXPECT_EQ(largestDifference(shown, fresh), 0);
    }
}

TEST(Compositor, LayersPutTogetherForAPartLeaveNothingBehindForTheWholeOrAnotherPart)
{
    // A repaint of part of the picture puts its drawings' layers together
    // only there, while what is kept of them for later paintings must still
    // hold everything. Drags of a drawing over another, one after the other,
    // each step repainting a part, then the whole picture or other parts:
    // every painting must show, where it paints, what a thread that has kept
    // nothing paints.
    const HeldFreeze held;
    const QImage frame = held.pitch(0), mask = held.grassOf(0);
    auto drawing = [&](Kind kind, std::vector<Pt> ground, const char* style = nullptr) {
        std::vector<Pt> points;
        for (Pt g : ground) points.push_back(held.spot(g));
        Drawing d(kind, "#ffe14d", points, "Player");
        if (style) d.style = style;
        return d;
    };
    Pause pause(0, 8);
    // Ground drawings under and over each other, a standing one, all tagged.
    pause.drawings = {drawing(Kind::zone, {{76, 6}, {90, 18}}, "box"), drawing(Kind::arrow, {{74, 20}, {82, 16}}),
                      drawing(Kind::ring, {held.players[0]}),          drawing(Kind::arrow, {{78, 24}, {88, 26}}),
                      drawing(Kind::counter, {{84, 14}}, "stand"),     drawing(Kind::counter, {{79, 9}}, "stand")};
    Project project("clip.mp4");
    project.freezeBackground = "none";
    auto dragged = [&](const Pause& from, std::size_t index, double dx) {
        Pause p = from;
        for (Pt& q : p.drawings[index].points) q.x += dx;
        return p;
    };
    // Parts of the picture (view points): round the middle, its left and its
    // right, and all of it.
    const QRectF whole = held.view;
    const QRectF middle(150, 60, 200, 150), left(10, 8, 200, 270), right(300, 40, 190, 200);
    struct Step {
        const char* what;
        std::function<Pause(const Pause&)> edit;
        QRectF part;
    };
    const auto same = [](const Pause& p) { return p; };
    const auto drag = [&](std::size_t index, double dx) {
        return [&, index, dx](const Pause& p) { return dragged(p, index, dx); };
    };
    const Step steps[] = {{"shown", same, whole},
                          {"shown again", same, whole},
                          {"the lower arrow dragged", drag(1, 0.01), middle},
                          {"and again", drag(1, 0.01), middle},
                          {"and again", drag(1, -0.015), middle},
                          {"the ring over it dragged", drag(2, 0.01), middle},
                          {"and again", drag(2, 0.01), middle},
                          {"the whole picture", same, whole},
                          {"the ring dragged on", drag(2, -0.01), right},
                          {"another part", same, left},
                          {"the whole picture", same, whole},
                          {"the upper counter dragged", drag(5, 0.02), middle},
                          {"the lower counter dragged", drag(4, -0.02), middle},
                          {"and again", drag(4, -0.01), right},
                          {"another part", same, left},
                          {"the whole picture", same, whole},
                          {"the lower arrow dragged", drag(1, 0.02), right},
                          {"the upper arrow dragged", drag(3, 0.02), left},
                          {"the whole picture", same, whole}};
    const auto devicePixels = [&](const QRectF& part) {
        return QRect((part.topLeft() * HeldFreeze::ratio).toPoint(), (part.size() * HeldFreeze::ratio).toSize());
    };
    QImage shown = held.blank();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pause = step.edit(pause);
        held.paint(shown, step.part, &frame, pause, &mask, std::nullopt, project);
        QImage fresh = held.blank();
        std::thread([&] { held.paint(fresh, whole, &frame, pause, &mask, std::nullopt, project); }).join();
        const QRect part = devicePixels(step.part);
        EXPECT_EQ(largestDifference(shown.copy(part), fresh.copy(part)), 0);
    }
}

} // namespace

namespace {

TEST(Compositor, WithoutAFrameDrawingsGoOverWhatTheContextHolds)
{
    const auto scene = standard();
    Pause pause(0);
    Drawing zone(Kind::zone, "#ff0000", {at(scene, {85, 5}), at(scene, {105, 25})}); // behind players
    zone.fill = "solid";
    zone.fillOpacity = 2;
    Drawing pen(Kind::pen, "#ff0000", {{0.1, 0.2}, {0.3, 0.2}}); // standing, behind
    pause.drawings = {zone, pen};
    const QImage mask = maskWithPlayer(QRect(pixelOf(scene, {95, 15}) - QPoint(40, 100), QSize(80, 120)));
    for (const QImage* m : {static_cast<const QImage*>(nullptr), &mask}) {
        QImage image = plain(Qt::blue);
        gfx::Context ctx(image);
        Renderer::draw(ctx, {.size = hd, .pause = pause, .mask = m});
        EXPECT_EQ(ctx.depth(), 0);
        ctx.painter().end();
        EXPECT_EQ(image.pixel(50, 1000), qRgb(0, 0, 255)) << "the context keeps what it held";
        EXPECT_GT(qRed(image.pixel(pixelOf(scene, {100, 10}))), 150) << "zone";
        EXPECT_GT(qRed(image.pixel(QPoint(384, 216))), 200) << "pen stroke";
        const QRgb onPlayer = image.pixel(pixelOf(scene, {95, 15}) - QPoint(0, 50));
        if (m)
            EXPECT_EQ(onPlayer, qRgb(0, 0, 255)) << "kept clear of the player";
        else
            EXPECT_GT(qRed(onPlayer), 150);
    }
}

} // namespace

namespace {

TEST(Compositor, StandingDrawingsBehindPlayersStayBehindThem)
{
    const auto scene = standard();
    const QPoint foot = pixelOf(scene, {95, 15});
    const QImage mask = maskWithPlayer(QRect(foot - QPoint(12, 60), QSize(24, 60)));
    // A pen stroke (it stands up from the grass) passing behind the player's body.
    Pause pause(0);
    Drawing pen(
        Kind::pen, "#ff0000",
        {{(foot.x() - 80) / 1920.0, (foot.y() - 30) / 1080.0}, {(foot.x() + 80) / 1920.0, (foot.y() - 30) / 1080.0}});
    pen.size = 2;
    pause.drawings = {pen};
    const QPoint onPlayer = foot - QPoint(0, 30);
    const QPoint besidePlayer = foot + QPoint(50, -30);

    const Picture masked = compose(pause, &mask);
    EXPECT_EQ(masked.image.pixel(onPlayer), grass.rgb()) << "the player stands in front of the stroke";
    EXPECT_GT(qRed(masked.image.pixel(besidePlayer)), 200) << "the stroke shows beside him";

    // The next frame, with the player stepped aside: nothing of the last
    // frame's players may linger.
    const QImage stepped = maskWithPlayer(QRect(besidePlayer - QPoint(12, 30), QSize(24, 60)));
    const Picture next = compose(pause, &stepped);
    EXPECT_GT(qRed(next.image.pixel(onPlayer)), 200) << "the stroke shows where the player stood";
    EXPECT_EQ(next.image.pixel(besidePlayer), grass.rgb()) << "and hides where he stands now";

    const Picture open = compose(pause, nullptr);
    EXPECT_GT(qRed(open.image.pixel(onPlayer)), 200) << "without a mask nothing is kept in front";
}

} // namespace

namespace {

// A drawing placed at points on the ground of the standard line-up.
Drawing onGround(const Renderer::Scene& scene, Kind kind, const std::vector<Pt>& ground, const char* style = nullptr)
{
    std::vector<Pt> points;
    for (Pt g : ground) points.push_back(at(scene, g));
    Drawing d(kind, "#ffe14d", points, "Player");
    if (style) d.style = style;
    return d;
}

TEST(Compositor, AHeldFreezePaintedAgainIsTheSameAsAFreshPainting)
{
    // A layer painted the same as for the frame before is kept and copied
    // from then on, and one that differs from some drawing on is painted from
    // there; whatever comes next must match a painting on a thread that has
    // kept nothing. Players moving in the mask and the picture shown at
    // another place or size change what is kept, too. Drawings above a
    // dragged one are painted on a layer of their own and put over it, which
    // must give what painting them over it one by one gives. What is kept
    // and when does not depend on the picture's size: a quarter of 1080p's
    // pixels shows it.
    const QSizeF picture = hd / 2;
    const auto scene = standard();
    Pause pause(0, 8);
    auto put = [&](Kind kind, std::vector<Pt> ground, const char* style = nullptr) {
        Drawing d = onGround(scene, kind, ground, style);
        d.together = true; // all come in at once: at 0.5 s and 0.6 s the same drawings show, half in
        pause.drawings.push_back(d);
    };
    put(Kind::ring, {{80, 10}});
    put(Kind::zone, {{85, 5}, {95, 15}}, "box");
    put(Kind::arrow, {{75, 20}, {85, 25}, {90, 32}});
    put(Kind::line, {{70, 30}});
    put(Kind::counter, {{88, 20}}, "stand");
    put(Kind::chain, {{78, 12}, {84, 18}, {90, 14}}, "wall");
    Pause moved = pause;
    moved.drawings[0].points[0].x += 0.05;
    // Steps of dragging the arrow, which paints after the zone, the line and the ring.
    std::vector<Pause> dragged;
    for (int i = 1; i <= 4; ++i) {
        dragged.push_back(pause);
        for (Pt& q : dragged.back().drawings[2].points) q.x += 0.01 * i;
    }
    Pause added = dragged.back();
    added.drawings.push_back(added.drawings[0]);
    added.drawings.back().points[0].y += 0.1;
    Pause addedDragged = added;
    for (Pt& q : addedDragged.drawings[2].points) q.x += 0.05;
    const QImage mask = maskWithPlayer(QRect(pixelOf(scene, {88, 20}) - QPoint(40, 100), QSize(80, 120)));
    const QImage stepped = maskWithPlayer(QRect(pixelOf(scene, {82, 22}) - QPoint(40, 100), QSize(80, 120)));
    const QTransform shrunk = QTransform::fromTranslate(40, 30).scale(0.6, 0.6);

    struct Step {
        const Pause* pause;
        std::optional<double> clock;
        const QImage* mask = nullptr;
        QTransform view = {};
    };
    const Step steps[] = {{&pause, 3},
                          {&pause, 3},
                          {&pause, 3},
                          {&pause, 3},
                          {&moved, 3},
                          {&pause, 3},
                          {&pause, 3},
                          {&pause, 3},
                          {&pause, 0.5},
                          {&pause, 0.5},
                          {&pause, 0.5},
                          {&pause, 0.6},
                          {&pause, 0.6},
                          {&pause, 0.6},
                          {&pause, {}},
                          {&dragged[0], {}},
                          {&dragged[1], {}},
                          {&dragged[2], {}},
                          {&dragged[3], {}},
                          {&added, {}},
                          {&added, {}},
                          {&addedDragged, {}},
                          {&dragged[1], {}},
                          {&pause, {}},
                          {&pause, 3, &stepped},
                          {&pause, 3, &stepped},
                          {&pause, 3},
                          {&pause, 3, &stepped},
                          {&pause, 3, nullptr, shrunk},
                          {&pause, 3, nullptr, shrunk},
                          {&pause, 3}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        const QImage* shown = s.mask ? s.mask : &mask;
        const QImage again = compose(*s.pause, shown, s.clock, nullptr, false, s.view, picture).image;
        QImage fresh;
        std::thread([&] { fresh = compose(*s.pause, shown, s.clock, nullptr, false, s.view, picture).image; }).join();
        ASSERT_EQ(again.size(), fresh.size());
        EXPECT_EQ(largestDifference(again, fresh), 0);
    }
}

TEST(Compositor, ALongGlowingDrawingDraggedIsTheSameAsAFreshPainting)
{
    // A drawing that painted much through shadows the last time (a long
    // chain's glowing ribbon, a zone's shade) is painted in bands of rows at
    // the same time, each cut by a clip. Dragged under and over others, with
    // players in front, it must match a painting on a thread that has kept
    // nothing.
    const auto scene = standard();
    Pause pause(0, 8);
    pause.drawings = {onGround(scene, Kind::zone, {{82, 4}, {98, 22}}, "oval"),
                      onGround(scene, Kind::chain, {{68, 2}, {80, 14}, {90, 26}, {100, 42}}),
                      onGround(scene, Kind::ring, {{88, 20}}),
                      onGround(scene, Kind::chain, {{72, 30}, {86, 8}, {96, 36}}, "area")};
    const QImage mask = maskWithPlayer(QRect(pixelOf(scene, {88, 20}) - QPoint(40, 100), QSize(80, 120)));
    for (std::size_t dragged : {1, 3, 0}) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << "drawing " << dragged << ", step " << step);
            for (Pt& q : pause.drawings[dragged].points) q.x += 0.01;
            const QImage again = compose(pause, &mask).image;
            QImage fresh;
            std::thread([&] { fresh = compose(pause, &mask).image; }).join();
            EXPECT_EQ(largestDifference(again, fresh), 0);
        }
    }
}

} // namespace

namespace {

TEST(Compositor, NameTagsLandWhereTheViewPutsTheirDrawing)
{
    // The canvas paints through its fit to the widget, and a zoomed pause
    // through its zoom as well; a tag painted in the picture's own pixels, or
    // kept from a painting through another view, is left behind. Each case is
    // told from the same pause without the tag's text: what differs is the tag
    // (with its shadow and leader), and it must sit on the tag's place carried
    // through the view.
    const auto scene = standard();
    Pause plainPause(0, 6);
    Drawing ring(Kind::ring, "#ff4d4d", {at(scene, {95, 20})}, "Nine");
    ring.behind = false;
    ring.ringStyle = "solid";
    plainPause.drawings = {ring};
    const auto tag = Renderer::tagRect(scene, ring);
    ASSERT_TRUE(tag);
    Pause zoomedPause = plainPause;
    zoomedPause.zoom = 2;
    zoomedPause.zoomCentre = {tag->center().x() / hd.width(), tag->center().y() / hd.height()};
    const QSize smaller(1280, 800);
    const QTransform fitted = QTransform::fromTranslate(0, 40).scale(2.0 / 3, 2.0 / 3);

    struct Case {
        const char* name;
        const Pause* pause;
        QSize canvas;
        QTransform view;
    };
    const Case cases[] = {{"the picture's own size", &plainPause, hd.toSize(), {}},
                          {"fitted into a smaller canvas", &plainPause, smaller, fitted},
                          {"in a zoomed pause", &zoomedPause, hd.toSize(), {}},
                          {"in a zoomed pause in a smaller canvas", &zoomedPause, smaller, fitted},
                          {"fitted again", &plainPause, smaller, fitted},
                          {"the picture's own size again", &plainPause, hd.toSize(), {}}};
    constexpr double clock = 3;
    const QImage frame = plain(grass);
    const auto paint = [&](const Pause& pause, const Case& c) {
        QImage image(c.canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        gfx::Context ctx(image);
        ctx.concat(c.view);
        Renderer::draw(ctx, {.frame = &frame, .size = hd, .pause = pause, .clock = clock, .frozen = true});
        ctx.painter().end();
        return image;
    };
    for (const Case& c : cases) {
        Pause untagged = *c.pause;
        untagged.drawings[0].text.clear();
        const QImage with = paint(*c.pause, c);
        const QImage without = paint(untagged, c);
        const QRectF place = (Renderer::zoomTransform(*c.pause, clock, hd) * c.view).mapRect(*tag);
        const double h = place.height();
        const QRectF around = place.adjusted(-0.3 * h, -0.3 * h, 0.3 * h, 0.8 * h);
        const QRectF inner = place.adjusted(0.3 * place.width(), 0.3 * h, -0.3 * place.width(), -0.3 * h);
        int differing = 0, outside = 0, innerPixels = 0, innerDiffering = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                const bool differs = with.pixel(x, y) != without.pixel(x, y);
                const QPointF centre(x + 0.5, y + 0.5);
                differing += differs;
                outside += differs && !around.contains(centre);
                if (inner.contains(centre)) {
                    ++innerPixels;
                    innerDiffering += differs;
                }
            }
        }
        ASSERT_GT(innerPixels, 0) << c.name;
        EXPECT_GT(differing, 0) << c.name;
        EXPECT_LE(outside, differing / 20) << c.name << ": painted away from its place";
        EXPECT_GE(2 * innerDiffering, innerPixels) << c.name << ": its place is left bare";
    }
}

} // namespace

TEST(Compositor, APictureAtAPixelRatioIsPaintedInTheTargetsOwnPixels)
{
    // A HiDPI screen's canvas paints at a pixel ratio of 2, handing the
    // renderer its own pixels. Drawings, name tags and text labels must come
    // out as painted straight into those pixels, not painted at half the size
    // and stretched over them.
    const auto scene = standard();
    Pause pause(0, 6);
    Drawing ring(Kind::ring, "#ff4d4d", {at(scene, {95, 20})}, "Nine");
    Drawing text(Kind::text, "#ffffff", {at(scene, {70, 30})}, "Press here");
    Drawing arrow(Kind::arrow, "#4da6ff", {at(scene, {60, 40}), at(scene, {80, 25})}, "Run");
    pause.drawings = {ring, text, arrow};
    const QImage frame = plain(grass);
    const auto paint = [&](double ratio) {
        QImage image(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        gfx::Context ctx(image);
        ctx.scale(1 / ratio, 1 / ratio);
        Renderer::draw(
            ctx, {.frame = &frame, .size = hd, .pause = pause, .selected = ring.id, .broadcast = true, .frozen = true});
        ctx.painter().end();
        image.setDevicePixelRatio(1);
        return image;
    };
    EXPECT_EQ(largestDifference(paint(1), paint(2)), 0);
}
