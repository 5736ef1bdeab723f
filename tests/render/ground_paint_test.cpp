/*
 * Paints drawings and reads pixels back to check what lands on the grass, what stands upright and
 * what state the painter is left in. Shapes are mostly placed in ground metres: at() turns a metre
 * point into the stored picture point, and pixelOf() finds the pixel to sample. Tests of the
 * ground alone go through paint(). The band test compares two transparent layers byte for byte
 * instead, so it needs no expected colours.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "ground_fixture.h"
#include "platform/graphics/context.h"
#include "render/ground/ground.h"
#include "render/standing/upright.h"

namespace {

using namespace groundfixture;

const QColor background(60, 60, 60);
const QRgb red = qRgb(255, 0, 0);

// Checks on the way that the ground pass leaves no save open and no transform behind. The painter
// is ended before the image is returned, so no caller gets a picture still being painted on.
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
    // The band is sampled 1.15 m from the feet on both sides, the disc must tint the centre to
    // between 90 and 200 of red, and 4 m out the pixel must be untouched.
    EXPECT_LE(distance(image.pixel(pixelOf(scene, {105, 13.84 - 1.15})), red), 8) << "band on the far side";
    EXPECT_LE(distance(image.pixel(pixelOf(scene, {105, 13.84 + 1.15})), red), 8) << "band on the near side";
    const QRgb centre = image.pixel(pixelOf(scene, {105, 13.84}));
    EXPECT_GT(qRed(centre), 60 + 30) << "a faint disc";
    EXPECT_LT(qRed(centre), 200);
    EXPECT_EQ(image.pixel(pixelOf(scene, {105, 13.84 - 4})), background.rgb()) << "nothing beyond the glow";

    // Half drawn, the band has grown clockwise from the far side (-90°) past +x
    // (0°) but not yet to -x (180°).
    const QImage half = paint(ring, 0.25); // e ≈ 0.58: sweep about 210°
    // The sweep fits 1 − (1 − p)³: 1 − 0.75³ ≈ 0.578, times 360° is 208°. Counted from −90° it
    // ends near 118°, so the point at 0° is covered and the one at 180° still bare.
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
    // Red over the grey gives 0.3 × 255 + 0.7 × 60 = 118.5, while green gets nothing from the fill
    // and drops to 42.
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
            // Ground and both upright passes share one context and run at p = 0, 0.5 and 1, so a
            // pass that stops early because there is little to draw must restore the state too.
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

// Every kind in a few of its styles, long enough to cross many rows.
std::vector<Drawing> longDrawings(const Renderer::Scene& scene)
{
    const std::vector<std::pair<Kind, const char*>> kinds{
        {Kind::ring, nullptr},      {Kind::ring, "dashed"},        {Kind::ring, "target"},   {Kind::spotlight, nullptr},
        {Kind::arrow, nullptr},     {Kind::run, nullptr},          {Kind::zone, "box"},      {Kind::zone, "oval"},
        {Kind::link, nullptr},      {Kind::line, nullptr},         {Kind::text, nullptr},    {Kind::pen, nullptr},
        {Kind::chain, nullptr},     {Kind::chain, "area"},         {Kind::chain, "wall"},    {Kind::highlight, nullptr},
        {Kind::pitchText, nullptr}, {Kind::pitchText, "standing"}, {Kind::counter, "stand"}, {Kind::moved, "replay"},
    };
    std::vector<Drawing> out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The start moves with i, x from 20 to 64 and y from 8 to 16, while the other points lie
        // 36 and 52 m further across, which spreads the shapes over many rows.
        const double x = 20 + 4 * double(i % 12);
        const double y = 8 + 2 * double(i % 5);
        Drawing d(kinds[i].first, "#ffe14d",
                  {at(scene, {x, y}), at(scene, {x + 25, y + 36}), at(scene, {x + 9, y + 52})}, "Player");
        if (kinds[i].second) d.style = kinds[i].second;
        if (kinds[i].first == Kind::arrow) d.height = 2; // lofted
        out.push_back(d);
    }
    return out;
}

// The rows holding anything; none for an empty picture.
std::optional<std::pair<int, int>> paintedRows(const QImage& image)
{
    // Half-open: the first painted row and one past the last, so rows 10 to 19 give {10, 20}.
    // Reading lines as QRgb needs a 32-bit format, and the picture must start as all zeros for an
    // untouched pixel to count as empty.
    std::optional<std::pair<int, int>> rows;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb p) { return p != 0; }))
            rows = std::pair(rows ? rows->first : y, y + 1);
    }
    return rows;
}

TEST(GroundPaint, EveryKindCutIntoBandsPaintsInEachWhatItPaintsWhole)
{
    // A drawing painted in bands of rows at once, each cut by a clip, must
    // make the layer it makes whole, to the bit: shadows blurred on a reduced
    // grid, outlines and tags included, at the pixel ratio of most screens.
    const auto scene = standard();
    const Pause pause(0);
    constexpr double ratio = 2;
    const QSize pixels = (hd * ratio).toSize();
    QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
    QImage band(pixels, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    band.setDevicePixelRatio(ratio);
    int cut = 0;
    for (const Drawing& d : longDrawings(scene)) {
        for (double p : {1.0, 0.6}) {
            const std::function<void(gfx::Context&)> parts[] = {
                [&](gfx::Context& c) { Renderer::ground(c, scene, d, p, pause); },
                [&](gfx::Context& c) { Renderer::upright(c, scene, d, p, false); },
                [&](gfx::Context& c) { Renderer::upright(c, scene, d, p, true); },
            };
            for (std::size_t part = 0; part < std::size(parts); ++part) {
                whole.fill(0);
                {
                    gfx::Context ctx(whole);
                    parts[part](ctx);
                }
                const auto rows = paintedRows(whole);
                if (!rows) continue;
                const int span = rows->second - rows->first;
                // The inner cuts fall inside the painted rows, while the outer bands reach the
                // picture's edges, so paint outside the drawing's own rows is noticed as well.
                // Painted rows from 300 up to 900 give cuts at 0, 500, 700 and 2160.
                const int cuts[] = {0, rows->first + span / 3, rows->first + 2 * span / 3, pixels.height()};
                for (int b = 0; b < 3; ++b) {
                    band.fill(0);
                    {
                        gfx::Context ctx(band);
                        ctx.save();
                        // The clip must fall exactly on pixel rows, so it is set with one unit
                        // equal to one pixel. Scaling back afterwards leaves the clip in place and
                        // gives the drawing its usual units.
                        ctx.scale(1 / ratio, 1 / ratio);
                        ctx.clipToRect(QRectF(0, cuts[b], pixels.width(), cuts[b + 1] - cuts[b]));
                        ctx.scale(ratio, ratio);
                        parts[part](ctx);
                        ctx.restore();
                    }
                    int differing = 0;
                    for (int y = cuts[b]; y < cuts[b + 1]; ++y)
                        differing += std::memcmp(whole.constScanLine(y), band.constScanLine(y),
                                                 std::size_t(whole.bytesPerLine()))
                            != 0;
                    ++cut;
                    EXPECT_EQ(differing, 0) << d.kind.rawValue() << " " << d.style << " at " << p << ", part " << part
                                            << ": rows " << cuts[b] << "-" << cuts[b + 1] << " differ";
                }
            }
        }
    }
    // Empty parts are skipped above, so without this count the test could pass having compared
    // nothing. The most possible is 20 drawings × 2 progresses × 3 parts × 3 bands = 360.
    EXPECT_GT(cut, 100) << "most drawings paint something";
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
    // Samples 20 pixels left of point i, on the stroke between it and the point before. Points 0
    // to 7 are drawn, so the sample for 7 lies on the stroke and the one for 9 on bare background.
    auto at = [&](int i) { return image.pixel(QPointF((0.1 + 0.08 * i) * 1920 - 20, 0.3 * 1080).toPoint()); };
    EXPECT_LE(distance(at(7), red), 8);
    EXPECT_EQ(at(9), background.rgb());
}

} // namespace

namespace {

TEST(GroundPaint, SizesThatWouldNeverEndALoopStillPaint)
{
    const auto scene = standard();
    // NaN fails both a "below" and an "above" comparison, and 1e-300 is above zero, yet adding it
    // to a coordinate of some metres changes nothing, so a loop stepping by it would stand still.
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
