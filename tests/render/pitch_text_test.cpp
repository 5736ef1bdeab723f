#include "render/standing/pitch_text.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/render_fixtures.h"
#include "render/standing/labels.h"

namespace {

// 10 pixels per metre seen from straight above; the text stands at ground (50, 30).
const Renderer::Scene scene = fixtures::topDown(1000, 600, 10);

Drawing pitchText(std::string text, double size = 1, std::string style = "flat", double angle = 0)
{
    Drawing d(Kind::pitchText, "#ff4d4d", {{0.5, 0.5}}, std::move(text));
    d.size = size;
    d.style = std::move(style);
    d.angle = angle;
    return d;
}

TEST(PitchText, HitBoundsFollowSizeStyleAndAngle)
{
    struct Case {
        const char* what;
        Drawing d;
        double width; // < 0: not checked
        double height;
        double bottom; // < 0: centred on the anchor instead
    };
    const Case cases[] = {
        {"flat letters are 3.2 m tall", pitchText("TEAM"), -1, 32, -1},
        {"size scales them", pitchText("TEAM", 2), -1, 64, -1},
        {"standing letters are 2.2 m tall on the anchor line", pitchText("TEAM", 1, "standing"), -1, 22, 300},
        {"angle 90 reads along the ground's y axis", pitchText("I", 1, "flat", 90), 32, -1, -1},
        {"empty text is written as Text", pitchText(""), -1, 32, -1},
    };
    for (const Case& c : cases) {
        const auto b = Renderer::pitchTextBounds(scene, c.d);
        ASSERT_TRUE(b) << c.what;
        if (c.width >= 0) {
            EXPECT_NEAR(b->width(), c.width, 0.01) << c.what;
        }
        if (c.height >= 0) {
            EXPECT_NEAR(b->height(), c.height, 0.01) << c.what;
        }
        if (c.bottom >= 0) {
            EXPECT_NEAR(b->bottom(), c.bottom, 0.01) << c.what;
        } else {
            EXPECT_NEAR(b->center().x(), 500, 0.01) << c.what;
            EXPECT_NEAR(b->center().y(), 300, 0.01) << c.what;
        }
    }
    EXPECT_GT(Renderer::pitchTextBounds(scene, pitchText(""))->width(),
              Renderer::pitchTextBounds(scene, pitchText("T"))->width());

    Drawing none = pitchText("TEAM");
    none.points.clear();
    EXPECT_FALSE(Renderer::pitchTextBounds(scene, none));
    EXPECT_FALSE(Renderer::pitchTextBounds(scene, pitchText("   ")));
}

TEST(PitchText, OutlinesPerFaceAndText)
{
    const auto a = Renderer::textOutline("Go", "AvenirNextCondensed-Heavy");
    const auto again = Renderer::textOutline("Go", "AvenirNextCondensed-Heavy");
    const auto other = Renderer::textOutline("Go", "AmericanTypewriter-Bold");
    ASSERT_TRUE(a && again && other);
    EXPECT_EQ(*a, *again);
    EXPECT_NE(*a, *other);
    // y up from the baseline: the letters lie above 0, the cap height near 70 units.
    EXPECT_LT(a->boundingRect().top(), 5);
    EXPECT_GT(a->boundingRect().bottom(), 60);
    EXPECT_FALSE(Renderer::textOutline(" ", "AvenirNextCondensed-Heavy"));
}

TEST(PitchText, MapPathFlattensCurvesAndDropsSubpathsBehindTheCamera)
{
    const auto shift = [](QPointF p) -> std::optional<QPointF> {
        if (p.x() < 0) return std::nullopt; // behind the camera
        return p + QPointF(100, 0);
    };
    QPainterPath square;
    square.addRect(0, 0, 10, 10);
    QPainterPath partly;
    partly.addRect(-5, 20, 10, 10);
    QPainterPath curve(QPointF(0, 0));
    curve.cubicTo(10, 0, 10, 10, 0, 10);

    const QPainterPath both = Renderer::mapPath(square + partly, shift);
    EXPECT_EQ(both.boundingRect(), QRectF(100, 0, 10, 10));
    const QPainterPath flat = Renderer::mapPath(curve, shift);
    ASSERT_EQ(flat.elementCount(), 9); // a move and eight straight pieces
    for (int i = 0; i < flat.elementCount(); ++i) EXPECT_FALSE(flat.elementAt(i).isCurveTo());
    EXPECT_EQ(QPointF(flat.elementAt(8)), QPointF(100, 10));
}

TEST(PitchText, PaintedFlatAndStanding)
{
    const QColor red("#ff4d4d");
    Drawing flat = pitchText("I", 3);
    const QRectF b = *Renderer::pitchTextBounds(scene, flat);

    QImage hidden = fixtures::canvas(1000, 600);
    {
        gfx::Context ctx(hidden);
        Renderer::paintedText(ctx, scene, flat, 0);
    }
    EXPECT_EQ(hidden, fixtures::canvas(1000, 600));

    QImage painted = fixtures::canvas(1000, 600);
    {
        gfx::Context ctx(painted);
        Renderer::paintedText(ctx, scene, flat, 1);
    }
    const QColor fill = fixtures::straight(painted, b.center().x(), b.center().y());
    EXPECT_TRUE(fixtures::near(fill, QColor(red.red(), red.green(), red.blue(), 235), 3))
        << fill.name(QColor::HexArgb).toStdString();

    Drawing standing = pitchText("I", 3, "standing");
    const QRectF s = *Renderer::pitchTextBounds(scene, standing);
    QImage upright = fixtures::canvas(1000, 600);
    QImage shadow = fixtures::canvas(1000, 600);
    {
        gfx::Context ctx(upright);
        Renderer::standingText(ctx, scene, standing, 1, false);
        gfx::Context sctx(shadow);
        Renderer::standingText(sctx, scene, standing, 1, true);
    }
    // Front face in the colour; the depth, stepped back up the pitch, shows
    // above it in the darker side colour.
    EXPECT_TRUE(fixtures::near(fixtures::at(upright, s.center().x(), s.center().y()), red, 3));
    const QColor side = fixtures::at(upright, s.center().x(), s.top() - 10);
    EXPECT_TRUE(fixtures::near(side, QColor(qRound(255 * 0.45), qRound(0x4d * 0.45), qRound(0x4d * 0.45)), 3))
        << side.name().toStdString();
    // The shadow lies flat on the grass on the letters' top side, 0.6 of their height long.
    EXPECT_NEAR(fixtures::at(shadow, s.center().x(), 300 - 0.3 * s.height()).alpha(), 0.32 * 255, 3);
    EXPECT_EQ(fixtures::at(shadow, s.center().x(), 300 - 0.7 * s.height()).alpha(), 0);
}

TEST(PitchText, ThreadsMeasureACachedOutlineAtTheSameMoment)
{
    // Qt works out a path's bounds on first asking and keeps them in the data
    // that copies of the path share, without a lock. Each round puts a new
    // long outline in the cache, unmeasured, then lets every thread measure it
    // at once: each must get the bounds one thread alone gets.
    constexpr int threads = 4;
    constexpr int rounds = 40;
    const auto drawing = [](int round) {
        return pitchText("Round " + std::to_string(round) + " of the long measured line, painted by all");
    };
    std::atomic<int> started{0};
    std::atomic<int> arrived{0};
    std::vector<std::vector<std::optional<QRectF>>> seen(threads, std::vector<std::optional<QRectF>>(rounds));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                while (started.load() <= r) std::this_thread::yield();
                seen[t][r] = Renderer::pitchTextBounds(scene, drawing(r));
                ++arrived;
            }
        });
    for (int r = 0; r < rounds; ++r) {
        ASSERT_TRUE(Renderer::textOutline(drawing(r).text, "AvenirNextCondensed-Heavy"));
        started = r + 1;
        while (arrived.load() < threads * (r + 1)) std::this_thread::yield();
    }
    for (auto& w : workers) w.join();
    const auto described = [](const std::optional<QRectF>& b) {
        if (!b) return std::string("none");
        return std::to_string(b->x()) + ", " + std::to_string(b->y()) + " " + std::to_string(b->width()) + " x "
            + std::to_string(b->height());
    };
    for (int r = 0; r < rounds; ++r) {
        const std::string alone = described(Renderer::pitchTextBounds(scene, drawing(r)));
        for (int t = 0; t < threads; ++t) EXPECT_EQ(described(seen[t][r]), alone) << "round " << r << ", thread " << t;
    }
}

TEST(PitchText, CanvasAndExportPaintAtTheSameTime)
{
    // Several threads lay out the same and different texts through the
    // shared outline and logo caches; each must paint what one thread alone paints.
    const auto paint = [](int variant) {
        QImage image = fixtures::canvas(300, 200);
        gfx::Context ctx(image);
        const auto small = fixtures::topDown(300, 200, 5);
        Drawing d = pitchText("Both " + std::to_string(variant % 3), 1, variant % 2 ? "standing" : "flat");
        for (int i = 0; i < 10; ++i) {
            Renderer::paintedText(ctx, small, d, 1);
            Renderer::standingText(ctx, small, d, 1, false);
            Renderer::label(ctx, small, "Tag", {150, 40}, 14, "#ffe14d", "", "", "/no/such/logo.png");
        }
        return image;
    };
    // Threads first, so that they fill the caches at the same time.
    std::vector<QImage> together(6);
    std::vector<std::thread> threads;
    for (int v = 0; v < 6; ++v) threads.emplace_back([&, v] { together[v] = paint(v); });
    for (auto& t : threads) t.join();
    std::vector<QImage> alone;
    for (int v = 0; v < 6; ++v) alone.push_back(paint(v));
    for (int v = 0; v < 6; ++v) EXPECT_EQ(together[v], alone[v]) << v;
}

} // namespace
