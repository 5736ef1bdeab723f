#include <gtest/gtest.h>

#include <QPainter>

#include "model/calibration.h"
#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/players/highlights.h"
#include "render/players/lifted.h"
#include "render/players/silhouette.h"
#include "render/render_fixtures.h"

namespace {

const QColor grass(40, 140, 60);
const QColor shirt(200, 30, 40);

// A 200 x 200 pitch seen from above at 30 pixels per metre, one player
// standing with his feet at (100, 140).
QImage playerOnGrass()
{
    QImage frame = fixtures::canvas(200, 200, grass);
    QPainter(&frame).fillRect(QRect(90, 60, 20, 80), shirt);
    return frame;
}
const Renderer::Scene scene = fixtures::topDown(200, 200, 30);

int grey(const QImage& mask, int x, int y) { return mask.constScanLine(y)[x]; }

TEST(NotPlayers, BlackOnPlayersStandingOnThePitchOnly)
{
    // Grass mask 100 x 100 for a 200 x 200 picture at 2 pixels per metre:
    // the pitch (68 m wide, 3 m margin) covers mask rows up to 71.
    const auto wide = fixtures::topDown(200, 200, 2);
    QImage grassMask(100, 100, QImage::Format_Grayscale8);
    grassMask.fill(255);
    {
        QPainter p(&grassMask);
        p.fillRect(QRect(20, 20, 10, 10), Qt::black); // a player on the pitch
        p.fillRect(QRect(50, 10, 40, 2), Qt::black);  // a marking two pixels wide
        p.fillRect(QRect(60, 40, 1, 1), Qt::black);   // a speck
        p.fillRect(QRect(20, 85, 10, 10), Qt::black); // a steward off the pitch
    }
    const auto mask = Renderer::notPlayers(grassMask, wide, Sport::football);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->size(), QSize(100, 100));
    struct Case {
        const char* what;
        int x, y, value;
    };
    const Case cases[] = {
        {"inside the player", 25, 25, 0}, {"the player's edge is softened", 20, 25, 85},
        {"grass", 40, 25, 255},           {"thin marking", 70, 10, 255},
        {"speck", 60, 40, 255},           {"off the pitch", 25, 90, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(grey(*mask, c.x, c.y), c.value) << c.what;

    // The same picture changed in place is a new mask, not the one kept from before.
    QPainter(&grassMask).fillRect(QRect(20, 20, 10, 10), Qt::white);
    const auto cleared = Renderer::notPlayers(grassMask, wide, Sport::football);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(grey(*cleared, 25, 25), 255);
    EXPECT_EQ(grey(*mask, 25, 25), 0);

    // A camera that sees no part of the pitch hides nothing.
    QPainter(&grassMask).fillRect(QRect(20, 20, 10, 10), Qt::black);
    ASSERT_EQ(grey(*Renderer::notPlayers(grassMask, wide, Sport::football), 25, 25), 0);
    const auto away = fixtures::topDown(200, 200, 2, 5000, 5000);
    const auto none = Renderer::notPlayers(grassMask, away, Sport::football);
    ASSERT_TRUE(none);
    EXPECT_EQ(grey(*none, 25, 25), 255);
}

TEST(Lift, CutsThePlayerAndCarriesHimAlongThePath)
{
    const QImage frame = playerOnGrass();
    Drawing moved(Kind::moved, "#ffe14d", {{0.5, 0.7}, {0.75, 0.7}});
    moved.style = "move";
    const auto done = Renderer::lift(frame, scene, moved, 1);
    ASSERT_TRUE(done);
    // The window of the silhouette finder, give or take the pixel that the
    // scale's rounding may add on each side.
    EXPECT_NEAR(done->box.left(), 73, 1);
    EXPECT_NEAR(done->box.top(), 50, 1);
    EXPECT_NEAR(done->box.right(), 127, 1);
    EXPECT_NEAR(done->box.bottom(), 154, 1);
    EXPECT_EQ(done->from, QPointF(100, 140));
    EXPECT_NEAR(done->to.x(), 150, 1e-6);
    EXPECT_NEAR(done->ratio, 1, 1e-9);
    EXPECT_FALSE(done->ghost);
    EXPECT_NEAR(done->target().left(), done->box.left() + 50, 1e-6);
    EXPECT_EQ(done->cut.size(), done->box.size().toSize());
    const QPointF chest = QPointF(100, 100) - done->box.topLeft();
    EXPECT_EQ(QColor::fromRgba(done->cut.pixel(chest.toPoint())), shirt);
    EXPECT_EQ(qAlpha(done->cut.pixel(2, 2)), 0);

    moved.style = "ghost";
    EXPECT_TRUE(Renderer::lift(frame, scene, moved, 1)->ghost);

    moved.style = "replay";
    const auto start = Renderer::lift(frame, scene, moved, 0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->to, start->from);
    EXPECT_DOUBLE_EQ(start->alpha, 1.2);
    EXPECT_TRUE(start->glow);
    EXPECT_TRUE(start->echoes.empty());

    // Echoes trail the runner every 1.4 m of path once he has run that far.
    Drawing longRun(Kind::moved, "#ffe14d", {{0.5, 0.7}, {0.5 + 6.0 * 30 / 200 / 2, 0.7}}); // 3 m
    longRun.style = "replay";
    const auto running = Renderer::lift(frame, scene, longRun, 0.5);
    ASSERT_TRUE(running);
    ASSERT_FALSE(running->echoes.empty());
    for (const auto& echo : running->echoes) {
        EXPECT_FALSE(echo.shadow);
        EXPECT_TRUE(echo.ghost);
        EXPECT_TRUE(echo.echoes.empty());
        EXPECT_LT(echo.to.x(), running->to.x());
    }

    EXPECT_FALSE(Renderer::lift(frame, scene, Drawing(Kind::moved, "#ffe14d", {{0.5, 0.7}}), 1));
    EXPECT_FALSE(Renderer::lift(frame, scene, Drawing(Kind::moved, "#ffe14d", {{0.1, 0.2}, {0.3, 0.2}}), 1));
}

TEST(HoleFill, RowsAreBridgedFromTheirOwnNeighbours)
{
    // A left-to-right ramp of red; the player's box holds three hole rows far
    // enough apart that the 2-pixel growth keeps them separate.
    QImage frame = fixtures::canvas(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) frame.setPixel(x, y, qRgb(4 * x, 100, 50));
    Renderer::Lifted l;
    l.box = QRectF(10, 10, 20, 15);
    l.shape = QImage(20, 15, QImage::Format_Grayscale8);
    l.shape.fill(0);
    for (int x = 8; x < 12; ++x) l.shape.scanLine(2)[x] = 255;  // middle of the row
    for (int x = 0; x < 2; ++x) l.shape.scanLine(7)[x] = 255;   // at the left edge
    for (int x = 0; x < 20; ++x) l.shape.scanLine(12)[x] = 255; // the whole row
    l.ghost = false;
    for (int x = 18; x < 22; ++x) frame.setPixel(x, 12, qRgb(255, 255, 255)); // the player himself

    const QImage canvas = Renderer::filledFrame(frame, {l}, QSizeF(60, 40));
    EXPECT_NEAR(qRed(canvas.pixel(20, 12)), 80, 1); // the ramp continues under the player
    EXPECT_EQ(qRed(canvas.pixel(12, 17)), 4 * 14);  // left-edge hole: flat from its right neighbour
    EXPECT_EQ(qRed(canvas.pixel(10, 17)), 4 * 14);
    EXPECT_EQ(qRed(canvas.pixel(20, 22)), 80);        // a row all hole stays as it was
    EXPECT_EQ(canvas.pixel(5, 5), frame.pixel(5, 5)); // outside the box

    EXPECT_EQ(Renderer::filledFrame(frame, {l}, QSizeF(60, 40)).cacheKey(), canvas.cacheKey()); // filled once

    l.ghost = true;
    EXPECT_EQ(Renderer::filledFrame(frame, {l}, QSizeF(60, 40)).cacheKey(), frame.cacheKey());
}

TEST(LiftedMask, OldPlaceBecomesGrassNewPlaceDoesNot)
{
    QImage mask(30, 20, QImage::Format_Grayscale8);
    mask.fill(255);
    QPainter(&mask).fillRect(QRect(5, 5, 10, 7), Qt::black);
    EXPECT_EQ(Renderer::liftedMask(mask, {}, QSizeF(60, 40)).cacheKey(), mask.cacheKey());

    Renderer::Lifted l;
    l.box = QRectF(10, 10, 20, 14);
    l.shape = QImage(20, 14, QImage::Format_Grayscale8);
    l.shape.fill(255);
    l.from = QPointF(20, 24);
    l.to = QPointF(40, 24);
    l.ghost = false;
    const QImage moved = Renderer::liftedMask(mask, {l}, QSizeF(60, 40));
    EXPECT_EQ(grey(moved, 8, 8), 255);
    EXPECT_EQ(grey(moved, 22, 8), 0);
    EXPECT_EQ(grey(mask, 8, 8), 0); // the argument is left alone

    l.ghost = true;
    EXPECT_EQ(grey(Renderer::liftedMask(mask, {l}, QSizeF(60, 40)), 8, 8), 0);
}

TEST(PaintLifted, GhostOpacityShadowAndGlow)
{
    Renderer::Lifted l;
    l.box = QRectF(10, 10, 20, 14);
    l.cut = fixtures::canvas(20, 14, Qt::red);
    l.from = QPointF(20, 24);
    l.to = QPointF(60, 44);
    QImage ghost = fixtures::canvas(100, 80);
    {
        gfx::Context ctx(ghost);
        Renderer::paintLifted(ctx, {l}, QSizeF(100, 80));
    }
    EXPECT_NEAR(fixtures::at(ghost, 60, 37).alpha(), 153, 3); // 0.6 of full
    EXPECT_NEAR(fixtures::at(ghost, 60, 45).alpha(), 51, 3);  // ghost's contact shadow at 0.2

    l.ghost = false;
    l.glow = QColor(Qt::blue);
    QImage glowing = fixtures::canvas(100, 80);
    {
        gfx::Context ctx(glowing);
        Renderer::paintLifted(ctx, {l}, QSizeF(100, 80));
    }
    EXPECT_EQ(fixtures::at(glowing, 60, 37), QColor(Qt::red));
    const QColor halo = fixtures::straight(glowing, 48, 37);
    EXPECT_GT(halo.alpha(), 0);
    EXPECT_GT(halo.blue(), 200);
}

TEST(Highlight, DimsLightsAndKeepsThePlayer)
{
    const QImage frame = playerOnGrass();
    struct Case {
        const char* what;
        std::string style;
        double p;
        double dim;
    };
    const Case cases[] = {
        {"dim", "dim", 1, 0.45},
        {"glow only", "glow", 1, 0},
        {"half way in", "dim", 0.5, 0.45 * 0.875},
    };
    for (const Case& c : cases) {
        Drawing d(Kind::highlight, "#3fa9ff", {{0.5, 0.7}});
        d.style = c.style;
        QImage canvas = frame.copy();
        {
            gfx::Context ctx(canvas);
            Renderer::highlight(ctx, frame, scene, d, c.p);
        }
        const QColor far = fixtures::at(canvas, 10, 10);
        EXPECT_NEAR(far.green(), 140 * (1 - c.dim), 2) << c.what;
        EXPECT_EQ(fixtures::at(canvas, 100, 100), shirt) << c.what;
        const QColor rim = fixtures::at(canvas, 87, 100);
        EXPECT_GT(rim.blue(), rim.red()) << c.what;
        EXPECT_GT(rim.blue(), 150 * c.p) << c.what;
    }

    // Only the second point finds a player: the picture still dims.
    Drawing two(Kind::highlight, "#3fa9ff", {{0.1, 0.2}, {0.5, 0.7}});
    QImage canvas = frame.copy();
    {
        gfx::Context ctx(canvas);
        Renderer::highlight(ctx, frame, scene, two, 1);
    }
    EXPECT_NEAR(fixtures::at(canvas, 10, 10).green(), 77, 2);

    // No player at any point: nothing at all.
    Drawing nobody(Kind::highlight, "#3fa9ff", {{0.1, 0.2}});
    QImage same = frame.copy();
    {
        gfx::Context ctx(same);
        Renderer::highlight(ctx, frame, scene, nobody, 1);
    }
    EXPECT_EQ(same, frame);
}

} // namespace
