#include <gtest/gtest.h>

#include <QFont>
#include <QPainterPath>
#include <QRegion>

#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/graphics/context.h"

namespace {

QImage canvas(int w = 200, int h = 200)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

QPainterPath square(double x, double y, double side)
{
    QPainterPath p;
    p.addRect(x, y, side, side);
    return p;
}

// What `paint` paints through each of `clips` (target pixels) must be, inside
// the clip, what it paints unclipped, on a target of `ratio`.
void expectEachCutShowsTheWhole(const char* what, const std::vector<QRect>& clips, double ratio,
                                const std::function<void(gfx::Context&)>& paint)
{
    const auto painted = [&](std::optional<QRect> clip) {
        QImage image = canvas();
        image.setDevicePixelRatio(ratio);
        gfx::Context ctx(image);
        if (clip) ctx.clipToRect(QRectF(QPointF(clip->topLeft()) / ratio, QSizeF(clip->size()) / ratio));
        paint(ctx);
        ctx.painter().end();
        return image;
    };
    const QImage whole = painted(std::nullopt);
    for (const QRect& clip : clips) {
        SCOPED_TRACE(testing::Message() << what << " through " << clip.x() << "," << clip.y());
        EXPECT_EQ(painted(clip).copy(clip), whole.copy(clip));
    }
}

TEST(GraphicsContext, GlowShowsOutsideTheShapeOnlyUntilRestore)
{
    QImage image = canvas();
    gfx::Context ctx(image);
    ctx.save();
    ctx.setShadow({0, 0}, 10, Qt::red);
    ctx.setFillColor(Qt::blue);
    ctx.fillPath(square(20, 20, 40));
    ctx.restore();
    ctx.setFillColor(Qt::blue);
    ctx.fillPath(square(120, 120, 40));
    ctx.painter().end();

    EXPECT_GT(alphaAt(image, 40, 64), 40) << "the glow reaches past the lower edge";
    EXPECT_GT(qRed(image.pixel(40, 64)), qBlue(image.pixel(40, 64)));
    EXPECT_EQ(qBlue(image.pixel(40, 40)), 255) << "the shape itself covers its glow";
    EXPECT_EQ(alphaAt(image, 140, 164), 0) << "no glow after restore";
    EXPECT_EQ(alphaAt(image, 140, 140), 255);
}

TEST(GraphicsContext, RepeatedShapesGetTheShadowOfTheirOwnColourAndBlur)
{
    // The same square painted again and again: each time its glow must follow
    // the colour and blur in force, however often the shape was seen before.
    struct Case {
        QColor glow;
        double blur;
        bool reachesFar;
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case c :
             {Case{Qt::red, 12, true}, Case{Qt::blue, 12, true}, Case{Qt::blue, 2, false}, Case{Qt::red, 12, true}}) {
            QImage image = canvas();
            gfx::Context ctx(image);
            ctx.setShadow({0, 0}, c.blur, c.glow);
            ctx.setFillColor(Qt::white);
            ctx.fillPath(square(60, 60, 40));
            ctx.painter().end();
            SCOPED_TRACE(testing::Message() << round << " " << c.glow.name().toStdString() << " " << c.blur);
            const QRgb near = image.pixel(80, 100); // just below the square
            EXPECT_GT(qAlpha(near), 20);
            EXPECT_EQ(qRed(near) > 0, c.glow == Qt::red);
            EXPECT_EQ(qBlue(near) > 0, c.glow == Qt::blue);
            EXPECT_EQ(alphaAt(image, 80, 110) > 5, c.reachesFar);
        }
    }
}

TEST(GraphicsContext, ShadowsOfManyShapesStayTheirOwnWhileKeptOnesMakeRoom)
{
    // Shadows are kept per painting thread, and once as many are kept as may
    // be, the least used makes room for the next. Shapes of many sizes and
    // blurs, more than are kept and some large enough to fill the memory set
    // aside for them, painted once, again at once and again much later, must
    // each time show exactly what a thread that has kept nothing paints.
    struct Shape {
        QSize size;
        double blur;
        QColor glow;
        bool round; // of the same size, blur and colour, square ones are other shapes
    };
    // Each outline with several glows, so that a shadow kept under the wrong
    // blur or colour would be found for another.
    const std::pair<double, QColor> glows[] = {{3, Qt::red}, {9, Qt::red}, {9, Qt::blue}};
    std::vector<Shape> shapes;
    for (int i = 0; i < 14; ++i) {
        const QSize size(8 + (i * 37) % 90, 8 + (i * 53) % 70);
        for (const bool round : {true, false}) {
            for (const auto& [blur, glow] : glows) shapes.push_back({size, blur, glow, round});
        }
        if (i % 4 == 0) shapes.push_back({QSize(900 + i, 700), 2, Qt::black, i % 8 == 0});
    }
    constexpr int margin = 50;
    const auto paint = [&](const Shape& s) {
        QImage image = canvas(s.size.width() + 2 * margin, s.size.height() + 2 * margin);
        gfx::Context ctx(image);
        ctx.setShadow({3, 5}, s.blur, s.glow);
        ctx.setFillColor(Qt::white);
        QPainterPath path;
        const QRectF box(QPointF(margin, margin), QSizeF(s.size));
        if (s.round)
            path.addEllipse(box);
        else
            path.addRect(box);
        ctx.fillPath(path);
        ctx.painter().end();
        return image;
    };
    std::vector<QImage> fresh;
    for (const Shape& s : shapes) std::thread([&] { fresh.push_back(paint(s)); }).join();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        for (const std::size_t again : {i, i, i / 2, i / 7}) {
            SCOPED_TRACE(testing::Message() << i << " " << again);
            EXPECT_TRUE(paint(shapes[again]) == fresh[again]);
        }
    }
}

TEST(GraphicsContext, AShapeCutByAClipCastsInsideItTheShadowOfTheWholeShape)
{
    // A repaint of part of a picture paints a shape through a clip that may
    // cut it, sometimes into a picture of its own placed elsewhere. Inside
    // the clip its shadow must be the whole shape's to the last shade: a
    // wide one is blurred on a reduced copy, and a copy of the cut shape
    // must neither lose what lies just past the clip nor be reduced on
    // other pixels than the whole one.
    struct Case {
        const char* what;
        QRect clip;
        QPoint shift; // where the clipped painting's picture lies in the whole one's
    };
    const Case cases[] = {
        {"cut on the left", QRect(97, 20, 120, 160), {}},
        {"cut at the top", QRect(10, 95, 220, 90), {}},
        {"a small part by the edge", QRect(61, 70, 14, 15), {}},
        {"cut on the right and below", QRect(30, 30, 81, 93), {}},
        {"just outside the shape", QRect(180, 60, 40, 80), {}},
        {"cut, into a picture of its own", QRect(97, 20, 120, 160), {5, 7}},
        {"a small part, into a picture of its own", QRect(61, 70, 14, 15), {-3, 2}},
    };
    // A wide glow, reduced before it is blurred, and a narrow one that is not.
    for (const double blur : {26.0, 3.0}) {
        const auto paint = [&](QImage& image, std::optional<QRect> clip, QPoint shift) {
            gfx::Context ctx(image);
            ctx.translate(-shift.x(), -shift.y());
            if (clip) ctx.clipToRect(QRectF(*clip));
            ctx.setShadow({3, 5}, blur, QColor(200, 40, 40));
            ctx.setFillColor(Qt::white);
            QPainterPath shape;
            shape.addEllipse(QRectF(50.3, 40.6, 110, 90));
            ctx.fillPath(shape);
        };
        QImage whole = canvas(240, 200);
        paint(whole, std::nullopt, {});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << blur << " " << c.what);
            QImage part = canvas(240, 200);
            paint(part, c.clip, c.shift);
            EXPECT_EQ(part.copy(c.clip.translated(-c.shift)), whole.copy(c.clip));
        }
    }
}

TEST(GraphicsContext, AStraightLineCutByAClipIsShadedInsideItAsTheWholeLine)
{
    // A repaint of part of a picture strokes a line through a clip that cuts
    // it: inside the clip every shade must be the whole line's, at any width,
    // cap, dash and pixel ratio.
    struct Case {
        const char* what;
        QPointF from, to;
        double width;
        Qt::PenCapStyle cap;
        std::vector<double> dashes;
        double ratio;
    };
    const Case cases[] = {
        {"steep and thin", {31.3, 12.7}, {57.9, 181.2}, 1.5, Qt::FlatCap, {}, 1},
        {"shallow and wide", {8.6, 40.2}, {191.7, 97.4}, 6, Qt::FlatCap, {}, 1},
        {"square caps", {20.2, 170.9}, {170.4, 25.3}, 3, Qt::SquareCap, {}, 1},
        {"dashed", {12.4, 30.6}, {188.1, 160.3}, 2, Qt::FlatCap, {9, 5}, 1},
        {"at a pixel ratio of 2", {15.1, 20.8}, {90.7, 80.3}, 1.5, Qt::FlatCap, {}, 2},
    };
    const std::vector<QRect> clips{{40, 30, 60, 70}, {73, 91, 17, 23}, {0, 100, 200, 31}, {120, 0, 41, 200}};
    for (const Case& c : cases) {
        expectEachCutShowsTheWhole(c.what, clips, c.ratio, [&](gfx::Context& ctx) {
            ctx.setStrokeColor(QColor::fromRgbF(0.8f, 0.9f, 0.2f, 0.8f));
            ctx.setLineWidth(c.width);
            ctx.setLineCap(c.cap);
            if (!c.dashes.empty()) ctx.setLineDash(0, c.dashes);
            QPainterPath line(c.from);
            line.lineTo(c.to);
            ctx.strokePath(line);
        });
    }
}

TEST(GraphicsContext, AStretchedPictureCutByAClipIsResampledInsideItAsTheWholePicture)
{
    // A repaint of part of a picture draws a stretched picture (a player
    // lifted to his new place, a blurred freeze) through a clip that cuts
    // it: inside the clip every pixel must be the whole picture's, however
    // much it is stretched, faded or placed past the target's edges.
    QImage picture(37, 53, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba((x * 37) % 256, (y * 91) % 256, (x * y) % 256, 255));
    struct Case {
        const char* what;
        QRectF rect;
        double alpha;
    };
    const Case cases[] = {
        {"enlarged", {23.7, 31.2, 131.4, 97.9}, 1},
        {"shrunk", {61.3, 40.8, 29.6, 33.1}, 1},
        {"enlarged and faded", {23.7, 31.2, 131.4, 97.9}, 0.6},
        {"past the target's left edge", {-40.4, 20.5, 150.2, 120.3}, 1},
        {"past the target's right edge", {120.4, 50.5, 150.2, 120.3}, 1},
    };
    const std::vector<QRect> clips{
        {40, 30, 60, 70}, {73, 91, 17, 23}, {0, 60, 200, 31}, {120, 0, 41, 200}, {10, 10, 50, 50}};
    for (const Case& c : cases) {
        expectEachCutShowsTheWhole(c.what, clips, 1, [&](gfx::Context& ctx) {
            ctx.setAlpha(c.alpha);
            ctx.setInterpolation(gfx::Interpolation::high);
            ctx.drawImage(picture, c.rect);
        });
    }
}

TEST(GraphicsContext, ShadowFallsDownInDevicePixelsWhateverTheTransform)
{
    // Device pixels are the target's own, also on a HiDPI screen's target
    // with a pixel ratio of 2.
    struct Case {
        double scale;
        double alpha;
        double ratio;
    };
    for (const Case c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{0.5, 0.5, 1}, Case{1, 1, 2}, Case{2, 0.5, 2}}) {
        QImage image = canvas();
        image.setDevicePixelRatio(c.ratio);
        gfx::Context ctx(image);
        ctx.scale(c.scale / c.ratio, c.scale / c.ratio);
        ctx.setAlpha(c.alpha);
        ctx.setShadow({0, 20}, 0, Qt::black);
        ctx.setFillColor(Qt::white);
        ctx.fillPath(square(40 / c.scale, 40 / c.scale, 20 / c.scale)); // device 40…60
        ctx.painter().end();
        SCOPED_TRACE(testing::Message() << c.scale << " at " << c.ratio);
        const int expected = int(255 * c.alpha);
        EXPECT_NEAR(alphaAt(image, 50, 70), expected, 2) << "shadow 20 device pixels below";
        EXPECT_EQ(qRed(image.pixel(50, 70)), 0);
        EXPECT_EQ(alphaAt(image, 50, 35), 0) << "nothing above the shape";
        EXPECT_EQ(alphaAt(image, 50, 85), 0) << "the offset does not grow with the scale";
    }
}

TEST(GraphicsContext, MaskClipLeavesItsBlackHalfUntouched)
{
    QImage mask(10, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) mask.scanLine(y)[x] = x < 5 ? 0 : 255;
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);

    for (bool shadow : {false, true}) {
        QImage image = canvas();
        gfx::Context ctx(image);
        ctx.save();
        ctx.clipToMask(mask, QRectF(0, 0, 200, 200));
        if (shadow) ctx.setShadow({0, 3}, 4, Qt::black);
        ctx.setFillColor(Qt::red);
        ctx.fillPath(square(20, 20, 160));
        ctx.drawImage(picture, QRectF(60, 150, 120, 20));
        ctx.restore();
        ctx.setFillColor(Qt::blue);
        ctx.fillPath(square(0, 0, 10));
        ctx.painter().end();
        SCOPED_TRACE(shadow);
        for (int y : {25, 100, 160}) {
            EXPECT_EQ(alphaAt(image, 30, y), 0);
            EXPECT_EQ(alphaAt(image, 70, y), 0);
        }
        EXPECT_EQ(image.pixel(150, 100), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(150, 160), qRgb(0, 255, 0)) << "images are clipped too";
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255)) << "the clip ends at restore";
    }
}

TEST(GraphicsContext, MaskIsStretchedUnderTheCurrentTransform)
{
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.scanLine(0)[0] = 255;
    mask.scanLine(0)[1] = 0;
    QImage image = canvas();
    gfx::Context ctx(image);
    ctx.translate(100, 0);
    ctx.scale(-1, 1); // mirrored: the white texel now lies on the right
    ctx.clipToMask(mask, QRectF(0, 0, 100, 200));
    ctx.setFillColor(Qt::red);
    ctx.fillRect(QRectF(0, 0, 100, 200));
    ctx.painter().end();
    EXPECT_GT(alphaAt(image, 95, 100), 200);
    EXPECT_LT(alphaAt(image, 5, 100), 50);
}

TEST(GraphicsContext, LayerTimesMaskIsBilinearWithClampedEdgesAndClearsOutside)
{
    // A ramp mask of 4 × 2 texels stretched twice over (10, 10, 8, 4).
    QImage mask(4, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y) {
        const uchar ramp[4] = {0, 100, 200, 255};
        std::copy(ramp, ramp + 4, mask.scanLine(y));
    }
    QImage layer(30, 20, QImage::Format_ARGB32_Premultiplied);
    layer.fill(0xffffffffu);
    layer.setPixel(13, 12, 0u); // transparent pixels stay transparent
    gfx::multiplyByMask(layer, mask, QRectF(10, 10, 8, 4), QRect(5, 5, 20, 10));

    struct Case {
        int x, y, alpha;
    };
    for (const Case c : {Case{10, 11, 0}, Case{11, 11, 25}, Case{12, 12, 75}, Case{13, 11, 125}, Case{13, 12, 0},
                         Case{16, 13, 242}, Case{17, 10, 255},  // clamped at the edges
                         Case{8, 11, 0}, Case{12, 14, 0},       // outside the rectangle, inside `within`
                         Case{2, 2, 255}, Case{12, 16, 255}}) { // outside `within`: untouched
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(alphaAt(layer, c.x, c.y), c.alpha, 1);
        EXPECT_EQ(qRed(layer.pixel(c.x, c.y)), alphaAt(layer, c.x, c.y)) << "colour scaled with alpha";
    }
}

TEST(GraphicsContext, MasksMetAgainMultiplyAsOnTheFirstTime)
{
    // A mask met again is resampled once and kept; a mask of the same size
    // with other bytes, or the same bytes in a new image, must still give its
    // own product, whatever was met before.
    auto maskOf = [](int seed) {
        QImage mask(48, 27, QImage::Format_Grayscale8);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) mask.scanLine(y)[x] = uchar((x * 37 + y * 11 + seed * 101) % 256);
        return mask;
    };
    auto product = [](const QImage& mask) {
        QImage layer(96, 54, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                layer.setPixel(x, y, (x + y) % 7 == 0 ? 0u : qPremultiply(qRgba(200, 120, 40, 90 + (x * y) % 160)));
        gfx::multiplyByMask(layer, mask, QRectF(0, 0, 96, 54), QRect(3, 2, 80, 50));
        return layer;
    };
    const QImage a = maskOf(1), b = maskOf(2);
    const QImage expectedA = product(a), expectedB = product(b);
    const QImage sameAsA = a.copy(); // another image, the same bytes
    for (const QImage* mask : {&a, &a, &a, &b, &a, &b, &b, &sameAsA, &b, &a}) {
        SCOPED_TRACE(mask == &b ? "b" : "a");
        EXPECT_EQ(product(*mask), mask == &b ? expectedB : expectedA);
    }
}

TEST(GraphicsContext, DashesKeepTheirLengthAtAnyWidth)
{
    for (double width : {0.5, 1.0, 3.0, 9.0}) {
        QImage image = canvas(220, 40);
        gfx::Context ctx(image);
        ctx.scale(2, 2); // dashes are user units: 20 device pixels on, 10 off
        ctx.setLineWidth(width / 2);
        ctx.setLineDash(0, {10, 5});
        ctx.setStrokeColor(Qt::black);
        QPainterPath line;
        line.moveTo(0, 10.25);
        line.lineTo(110, 10.25);
        ctx.strokePath(line);
        ctx.painter().end();
        SCOPED_TRACE(width);
        for (int x : {3, 17, 33, 47, 63}) EXPECT_GT(alphaAt(image, x, 20), 60) << "on at " << x;
        for (int x : {23, 27, 53, 57}) EXPECT_EQ(alphaAt(image, x, 20), 0) << "off at " << x;
    }
}

TEST(GraphicsContext, DefaultStrokeHasButtCapsAndFillsAreNonZero)
{
    QImage image = canvas();
    gfx::Context ctx(image);
    ctx.setLineWidth(10);
    QPainterPath line;
    line.moveTo(50, 20);
    line.lineTo(150, 20);
    ctx.strokePath(line);
    QPainterPath twice = square(40, 80, 40);
    twice.addPath(square(50, 90, 20)); // same direction: inside under non-zero
    ctx.fillPath(twice);
    ctx.painter().end();
    EXPECT_EQ(alphaAt(image, 47, 20), 0) << "butt cap";
    EXPECT_EQ(alphaAt(image, 60, 100), 255) << "non-zero winding";
}

TEST(GraphicsContext, LinearGradientStopsAtItsEnds)
{
    QImage image = canvas();
    gfx::Context ctx(image);
    ctx.clipToRect(QRectF(0, 0, 200, 200));
    ctx.drawLinearGradient({{0.0, Qt::red}, {1.0, Qt::blue}}, {0, 150}, {0, 50});
    ctx.painter().end();
    EXPECT_EQ(alphaAt(image, 100, 170), 0);
    EXPECT_EQ(alphaAt(image, 100, 30), 0);
    EXPECT_GT(qRed(image.pixel(100, 140)), 200);
    EXPECT_GT(qBlue(image.pixel(100, 60)), 200);
}

TEST(GraphicsContext, RadialGradientExtendsOnlyWhenAsked)
{
    for (bool extend : {false, true}) {
        QImage image = canvas();
        gfx::Context ctx(image);
        ctx.drawRadialGradient({{0.0, Qt::red}, {1.0, Qt::blue}}, {100, 100}, 0, {100, 100}, 50,
                               extend ? gfx::extendAfterEnd : gfx::extendNone);
        ctx.painter().end();
        EXPECT_EQ(alphaAt(image, 100, 180), extend ? 255 : 0);
        EXPECT_GT(qRed(image.pixel(100, 102)), 200);
    }
}

TEST(GraphicsContext, BitmapsOfEachLayout)
{
    struct Case {
        gfx::Pixels pixels;
        QImage::Format format;
    };
    for (const Case c :
         {Case{gfx::Pixels::argbPremultiplied, QImage::Format_ARGB32_Premultiplied},
          Case{gfx::Pixels::rgb, QImage::Format_RGBX8888}, Case{gfx::Pixels::grey, QImage::Format_Grayscale8}}) {
        auto image = gfx::bitmap(QSizeF(30.7, 20.2), c.pixels);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(30, 20));
        EXPECT_EQ(image->format(), c.format);
        {
            gfx::Context ctx(*image);
            ctx.setFillColor(Qt::white);
            ctx.fillRect(QRectF(0, 0, 10, 20));
        }
        EXPECT_EQ(qGray(image->pixel(5, 5)), 255);
        EXPECT_EQ(qGray(image->pixel(20, 5)), 0);
    }
    EXPECT_FALSE(gfx::bitmap(QSizeF(0.5, 10)));
    EXPECT_FALSE(gfx::bitmap(QSizeF(qInf(), 10)));
    EXPECT_FALSE(gfx::bitmap(QSizeF(1e6, 1e6)));
}

} // namespace

TEST(GraphicsContext, DisjointCoverHoldsEveryRectangleOnce)
{
    // Pieces of layers are multiplied and composited once each: the cover
    // must not overlap and must hold every painted rectangle, whatever their
    // layout (nested, chained overlaps, far apart, empty).
    std::mt19937 random(11);
    std::uniform_int_distribution<int> at(0, 300), side(0, 60);
    for (int round = 0; round < 50; ++round) {
        std::vector<QRect> rects;
        const int count = round % 10 + 1;
        for (int i = 0; i < count; ++i) rects.emplace_back(at(random), at(random), side(random), side(random));
        rects.push_back(rects.front().adjusted(2, 2, -2, -2));
        const std::vector<QRect> cover = gfx::disjointCover(rects);
        for (std::size_t i = 0; i < cover.size(); ++i)
            for (std::size_t j = i + 1; j < cover.size(); ++j)
                EXPECT_FALSE(cover[i].intersects(cover[j])) << "round " << round;
        for (const QRect& r : rects) {
            if (r.isEmpty()) continue;
            QRegion left(r);
            for (const QRect& c : cover) left -= QRegion(c);
            EXPECT_TRUE(left.isEmpty()) << "round " << round;
        }
    }
}

TEST(GraphicsContext, AMeasureHoldsEveryPixelThePaintingTouchesAndLittleMore)
{
    // A repaint of only where something changed relies on the measure: a
    // pixel painted outside it would be left stale on the screen. Each shape
    // is painted for real and measured; the measure must hold every touched
    // pixel, and stay within a few pixels of them (a loose one repaints for
    // nothing).
    QPainterPath corner;
    corner.moveTo(40, 150);
    corner.lineTo(100, 60);
    corner.lineTo(160, 150);
    QImage mask(10, 10, QImage::Format_Grayscale8);
    mask.fill(255);
    struct Case {
        const char* what;
        std::function<void(gfx::Context&)> paint;
        // How far (picture pixels at ratio 1) the measure may reach past the
        // touched pixels: blurs fade out before their reach, a turned shape's
        // box is larger than the shape; text is as large as its painter says.
        std::optional<int> slack;
    };
    const Case cases[] = {
        {"a filled square", [](gfx::Context& c) { c.fillPath(square(50.3, 60.7, 40)); }, 3},
        {"a sharp miter corner",
         [&](gfx::Context& c) {
             c.setLineWidth(9);
             c.strokePath(corner);
         },
         3},
        {"a round-capped dashed stroke",
         [&](gfx::Context& c) {
             c.setLineWidth(7);
             c.setLineCap(Qt::RoundCap);
             c.setLineDash(0, {12, 9});
             c.strokePath(corner);
         },
         3},
        {"a glow",
         [](gfx::Context& c) {
             c.setShadow({0, 0}, 14, Qt::red);
             c.fillPath(square(80, 80, 30));
         },
         8},
        {"a shadow falling down",
         [](gfx::Context& c) {
             c.setShadow({6, 25}, 5, Qt::black);
             c.fillEllipse(QRectF(70, 40, 50, 30));
         },
         8},
        {"under a mask clip, scaled and turned",
         [&](gfx::Context& c) {
             c.translate(100, 100);
             c.rotate(0.4);
             c.scale(1.5, 1.5);
             c.clipToMask(mask, QRectF(-40, -40, 80, 80));
             c.setLineWidth(4);
             c.strokeEllipse(QRectF(-30, -20, 60, 40));
         },
         16},
        {"text",
         [](gfx::Context& c) {
             c.paint(QRectF(30, 80, 140, 40), [](QPainter& p) {
                 p.setFont(QFont("DejaVu Sans", 20));
                 p.drawText(QPointF(32, 110), "Nine");
             });
         },
         std::nullopt},
    };
    for (double ratio : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << ratio);
            QImage image = canvas(int(200 * ratio), int(200 * ratio));
            image.setDevicePixelRatio(ratio);
            {
                gfx::Context ctx(image);
                ctx.setFillColor(Qt::white);
                ctx.setStrokeColor(Qt::white);
                c.paint(ctx);
            }
            QRect touched;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (alphaAt(image, x, y) > 0) touched |= QRect(x, y, 1, 1);
            ASSERT_FALSE(touched.isEmpty());
            gfx::Context measure(gfx::Context::Measuring{image.size()});
            measure.scale(ratio, ratio);
            c.paint(measure);
            QRegion measured;
            for (const QRect& piece : measure.paintedPieces()) measured += piece;
            EXPECT_TRUE((QRegion(touched) - measured).isEmpty())
                << "touched " << touched.x() << "," << touched.y() << " " << touched.width() << "×" << touched.height()
                << ", measured " << measured.boundingRect().x() << "," << measured.boundingRect().y() << " "
                << measured.boundingRect().width() << "×" << measured.boundingRect().height();
            if (!c.slack) continue;
            const int slack = int(*c.slack * ratio);
            EXPECT_TRUE(touched.adjusted(-slack, -slack, slack, slack).contains(measured.boundingRect()))
                << "measured " << measured.boundingRect().width() << "×" << measured.boundingRect().height()
                << " round " << touched.width() << "×" << touched.height();
        }
    }
}
