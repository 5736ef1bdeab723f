#include <cmath>

#include "ground_fixture.h"
#include "platform/graphics/context.h"
#include "render/ground/ground.h"
#include "render/standing/upright.h"

namespace {

using namespace groundfixture;

const QColor background(60, 60, 60);
const QRgb red = qRgb(255, 0, 0);

QImage paint(const Drawing& d, double p, bool broadcast = false)
{
    QImage image = plain(background);
    const auto scene = standard(broadcast);
    gfx::Context ctx(image);
    Renderer::ground(ctx, scene, d, p, Pause(0));
    EXPECT_EQ(ctx.depth(), 0);
    EXPECT_TRUE(ctx.transform().isIdentity());
    ctx.painter().end();
    return image;
}

TEST(GroundPaint, RingBandAroundTheFeet)
{
    const auto scene = standard();
    Drawing ring(Kind::ring, "#ff0000", {at(scene, {105, 13.84})});
    ring.ringStyle = "solid";
    const QImage image = paint(ring, 1);
    EXPECT_LE(distance(image.pixel(pixelOf(scene, {105, 13.84 - 1.15})), red), 8) << "band on the far side";
    EXPECT_LE(distance(image.pixel(pixelOf(scene, {105, 13.84 + 1.15})), red), 8) << "band on the near side";
    const QRgb centre = image.pixel(pixelOf(scene, {105, 13.84}));
    EXPECT_GT(qRed(centre), 60 + 30) << "a faint disc";
    EXPECT_LT(qRed(centre), 200);
    EXPECT_EQ(image.pixel(pixelOf(scene, {105, 13.84 - 4})), background.rgb()) << "nothing beyond the glow";

    // Half drawn, the band has grown clockwise from the far side (-90°) past +x
    // (0°) but not yet to -x (180°).
    const QImage half = paint(ring, 0.25); // e ≈ 0.58: sweep about 210°
    EXPECT_LE(distance(half.pixel(pixelOf(scene, {105 + 1.15, 13.84})), red), 8);
    EXPECT_GT(distance(half.pixel(pixelOf(scene, {105 - 1.15, 13.84})), red), 60);
}

TEST(GroundPaint, LineSpansThePitchWhenDrawn)
{
    const auto scene = standard();
    Drawing line(Kind::line, "#ff0000", {at(scene, {95, 20})});
    const QImage full = paint(line, 1);
    EXPECT_LE(distance(full.pixel(pixelOf(scene, {95, 50})), red), 8);
    EXPECT_LE(distance(full.pixel(pixelOf(scene, {95, 2})), red), 8);
    const QImage start = paint(line, 0);
    EXPECT_EQ(start.pixel(pixelOf(scene, {95, 50})), background.rgb());
}

TEST(GroundPaint, ZoneFillsItsBoxAndEdge)
{
    const auto scene = standard();
    Drawing zone(Kind::zone, "#ff0000", {at(scene, {90, 10}), at(scene, {100, 20})});
    zone.style = "box";
    const QImage image = paint(zone, 1);
    const QRgb inside = image.pixel(pixelOf(scene, {95, 15}));
    EXPECT_NEAR(qRed(inside), 0.3 * 255 + 0.7 * 60, 3) << "solid fill at alpha 0.3";
    EXPECT_NEAR(qGreen(inside), 0.7 * 60, 3);
    EXPECT_GT(qRed(image.pixel(pixelOf(scene, {90, 15}))), 200) << "edge";
    EXPECT_EQ(image.pixel(pixelOf(scene, {85, 15})), background.rgb());
}

TEST(GroundPaint, KindsWithNothingOnTheGrassLeaveThePictureAlone)
{
    const auto scene = standard();
    for (Kind k : {Kind::text, Kind::pen, Kind::highlight, Kind::inset}) {
        Drawing d(k, "#ff0000", {at(scene, {95, 15}), at(scene, {100, 20})});
        const QImage image = paint(d, 1);
        EXPECT_EQ(image, plain(background)) << Kind(k).rawValue();
    }
}

TEST(GroundPaint, EveryKindLeavesTheStateBalanced)
{
    const auto scene = standard(true);
    for (Kind k : Kind::allCases()) {
        Drawing d(k, "#ff0000", {at(scene, {95, 15}), at(scene, {100, 20}), at(scene, {92, 25})});
        d.height = 1;
        for (double p : {0.0, 0.5, 1.0}) {
            QImage image = plain(background);
            gfx::Context ctx(image);
            Renderer::ground(ctx, scene, d, p, Pause(0));
            Renderer::upright(ctx, scene, d, p, false);
            Renderer::upright(ctx, scene, d, p, true);
            EXPECT_EQ(ctx.depth(), 0) << k.rawValue() << " at " << p;
            EXPECT_TRUE(ctx.transform().isIdentity()) << k.rawValue();
            EXPECT_EQ(ctx.alpha(), 1) << k.rawValue();
        }
    }
}

TEST(GroundPaint, StandingPenStrokeDrawsOnFromItsStart)
{
    const auto scene = standard();
    Drawing pen(Kind::pen, "#ff0000", {});
    for (int i = 0; i < 10; ++i) pen.points.push_back({0.1 + 0.08 * i, 0.3});
    QImage image = plain(background);
    {
        gfx::Context ctx(image);
        Renderer::upright(ctx, scene, pen, 0.5, false); // e = 0.875: 8 points
    }
    auto at = [&](int i) { return image.pixel(QPointF((0.1 + 0.08 * i) * 1920 - 20, 0.3 * 1080).toPoint()); };
    EXPECT_LE(distance(at(7), red), 8);
    EXPECT_EQ(at(9), background.rgb());
}

} // namespace

namespace {

TEST(GroundPaint, SizesThatWouldNeverEndALoopStillPaint)
{
    const auto scene = standard();
    for (double size : {0.0, -3.0, std::nan(""), 1e-300}) {
        Drawing run(Kind::run, "#ff0000", {at(scene, {85, 10}), at(scene, {100, 12})});
        run.size = size;
        Drawing zone(Kind::zone, "#ff0000", {at(scene, {90, 20}), at(scene, {100, 30})});
        zone.fill = "stripes";
        zone.size = size;
        Drawing moved(Kind::moved, "#ff0000", {at(scene, {85, 40}), at(scene, {100, 40})});
        moved.size = size;
        for (const Drawing& d : {run, zone, moved}) {
            const QImage image = paint(d, 1);
            EXPECT_NE(image, plain(background)) << d.kind.rawValue() << " of size " << size;
        }
    }
}

} // namespace
