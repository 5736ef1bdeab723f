/*
 * Paints board pieces and selection marks into small images and checks the pixels that come out.
 * The scenes look straight down at a fixed scale, so the place of a disc, a number or an outline
 * can be worked out by hand from metres and pixels. Pieces are sampled at single points or counted
 * over a window, while outlines are measured by the rows and columns their accent colour reaches.
 * The zone test asks turnHandle for the handle's place first and then looks there in the painted
 * selection.
 */
#include <gtest/gtest.h>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/finish/board_pieces.h"
#include "render/ground/zone.h"
#include "render/render_fixtures.h"
#include "render/selection.h"

namespace {

// 40 pixels per metre from above; the piece's spot is the picture's centre.
const Renderer::Scene scene = fixtures::topDown(400, 400, 40);
// The same colour as the default in piece(), so the two must change together.
const QColor blue("#3fa9ff");

QImage piece(const std::string& style, double p = 1, double size = 1, std::string badge = {},
             std::string colour = "#3fa9ff", std::string colour2 = {})
{
    Drawing d(Kind::counter, colour, {{0.5, 0.5}});
    d.style = style;
    d.size = size;
    d.badge = std::move(badge);
    d.color2 = std::move(colour2);
    QImage image = fixtures::canvas(400, 400);
    gfx::Context ctx(image);
    Renderer::boardPiece(ctx, scene, d, p);
    return image;
}

TEST(BoardPiece, ShapesStandOnTheSpot)
{
    // u is one metre in pixels and B the disc's radius, 23.2 pixels at size 1. The flat disc's
    // centre is then at y 190, and the edge sample at x 219.2 lies 4 pixels inside it.
    const double u = 40, B = 0.58 * u;
    struct Case {
        const char* what;
        QImage image;
        double x, y;
        QColor colour;
    };
    const Case cases[] = {
        {"flat disc 0.25 u above the spot", piece("flat"), 200, 200 - 0.25 * u, blue},
        {"disc edge", piece("flat"), 200 + B - 4, 200 - 0.25 * u, blue},
        {"outside the disc", piece("flat"), 200 + B + 3, 200 - 0.25 * u - B, Qt::transparent},
        {"double size", piece("flat", 1, 2), 200, 200 - 0.5 * u + 2 * B - 5, blue},
        {"ball's dark centre", piece("ball"), 200, 200 - 0.42 * u, QColor::fromRgbF(0.12f, 0.12f, 0.12f)},
        {"ball's white", piece("ball"), 200, 200 - 0.42 * u - 10, Qt::white},
        {"cone", piece("cone"), 200, 200 - 0.15 * 0.75 * u, blue},
        {"figure's head 0.9 B over the body", piece("stand"), 200, 200 - 1.85 * u - 0.9 * B, blue},
        {"nothing at progress 0", piece("flat", 0), 200, 200 - 0.25 * u, Qt::transparent},
    };
    for (const Case& c : cases) {
        const QColor got = fixtures::at(c.image, c.x, c.y);
        EXPECT_TRUE(fixtures::near(got, c.colour, 4)) << c.what << ": " << got.name(QColor::HexArgb).toStdString();
    }
    // The figure's body rises from the spot, fading upwards.
    const QImage stand = piece("stand");
    // The samples lie 5 and 64 pixels above the spot. The body is translucent, so its colour is
    // compared with the alpha left out.
    const QColor low = fixtures::straight(stand, 200, 195), high = fixtures::straight(stand, 200, 200 - 1.6 * u);
    EXPECT_GT(low.alpha(), high.alpha());
    EXPECT_TRUE(fixtures::near(QColor(low.red(), low.green(), low.blue()), blue, 6));
}

TEST(BoardPiece, NumberInkAgainstTheDisc)
{
    struct Case {
        const char* what;
        std::string colour, colour2;
        QColor ink;
    };
    const Case cases[] = {
        {"white piece, near-black number", "#ffffff", "", QColor::fromRgbF(0.06f, 0.06f, 0.06f)},
        {"dark blue piece, white number", "#102060", "", Qt::white},
        {"second colour wins", "#ffffff", "#ff4d4d", QColor("#ff4d4d")},
    };
    for (const Case& c : cases) {
        const QImage image = piece("flat", 1, 2, "8", c.colour, c.colour2);
        int inked = 0;
        // The double disc has its centre at y 180 and a radius of 46.4, so this window of 30 by 40
        // pixels lies wholly inside it. Only the number can match the ink, as the disc has another
        // colour in each row.
        for (int y = 160 - 20; y < 160 + 20; ++y)
            for (int x = 200 - 15; x < 200 + 15; ++x) inked += fixtures::near(fixtures::at(image, x, y), c.ink, 4);
        EXPECT_GT(inked, 40) << c.what;
    }
}

// The rows and columns the accent colour reaches.
QRect accentExtent(const QImage& image)
{
    // Starts null, and united() with a null rectangle gives the other one, so the first match sets
    // the extent. If no pixel matches it stays null, with top 0 and bottom -1.
    QRect r;
    const QColor accent("#c8f03a");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = fixtures::straight(image, x, y);
            // Half-covered edge pixels are left out, or a soft rim would widen the extent.
            if (c.alpha() > 128 && fixtures::near(QColor(c.red(), c.green(), c.blue()), accent, 12))
                r = r.united(QRect(x, y, 1, 1));
        }
    return r;
}

TEST(Selection, OutlinesEncloseWhatIsPainted)
{
    // At 10 pixels per metre the ring's 1.6 m make 16 pixels, and 32 at size 2.
    const auto flat = fixtures::topDown(400, 400, 10);
    struct Case {
        const char* what;
        Drawing d;
        int reach; // half side of the outline's rectangle, before its stroke
    };
    Drawing bigRing(Kind::ring, "#ffe14d", {{0.5, 0.5}});
    bigRing.size = 2;
    const Case cases[] = {
        {"label: 12 pixels round its point", Drawing(Kind::text, "#ffe14d", {{0.5, 0.5}}, "Hi"), 12},
        {"ring: widened by 1.6 m first", Drawing(Kind::ring, "#ffe14d", {{0.5, 0.5}}), 12 + 16},
        {"ring of size 2", bigRing, 12 + 32},
        {"pen: its points", Drawing(Kind::pen, "#ffe14d", {{0.45, 0.45}, {0.55, 0.55}}), 12 + 20},
    };
    for (const Case& c : cases) {
        QImage image = fixtures::canvas(400, 400);
        {
            gfx::Context ctx(image);
            Renderer::selection(ctx, flat, c.d);
        }
        const QRect r = accentExtent(image);
        // A stroke 2 pixels wide centred on the rectangle.
        EXPECT_NEAR(r.top(), 200 - c.reach - 1, 1) << c.what;
        // QRect's bottom() is the last row inside it, hence no extra 1 here. With a reach of 12
        // the stroke covers rows 187 and 188 at the top, 211 and 212 at the bottom.
        EXPECT_NEAR(r.bottom(), 200 + c.reach, 1) << c.what;
        EXPECT_NEAR(r.left(), 200 - c.reach - 1, 1) << c.what;
    }

    QImage inset = fixtures::canvas(400, 400);
    {
        gfx::Context ctx(inset);
        Renderer::outline(ctx, QRectF(100, 100, 50, 50), QSizeF(400, 400));
    }
    // outline() widens the rectangle it is given by 6 pixels, so the stroke round an edge at 100
    // begins at row 93.
    EXPECT_NEAR(accentExtent(inset).top(), 100 - 6 - 1, 1);
}

TEST(Selection, ZonesShowTheirTurnHandle)
{
    const auto flat = fixtures::topDown(400, 400, 10);
    Drawing zone(Kind::zone, "#ffe14d", {{0.3, 0.3}, {0.6, 0.6}});
    zone.style = "box";
    const auto turn = Renderer::turnHandle(flat, zone);
    ASSERT_TRUE(turn);
    // The handle is a place on the ground and has to be projected before a pixel can be read
    // there. Both results may be empty, so each is asserted before it is used.
    const auto handle = flat.pixel(turn->handle);
    ASSERT_TRUE(handle);
    QImage image = fixtures::canvas(400, 400);
    {
        gfx::Context ctx(image);
        Renderer::selection(ctx, flat, zone);
    }
    EXPECT_TRUE(fixtures::near(fixtures::at(image, handle->x(), handle->y()), QColor("#c8f03a"), 4));
    // The turn symbol: a dark arc half the disc's radius from its centre.
    const double r = 7;
    // The sample is 3.5 pixels left of the centre, on the arc. The accent colour around it has a
    // lightness of 149, well above the limit.
    EXPECT_LT(fixtures::at(image, handle->x() - 0.5 * r, handle->y()).lightness(), 80);
}

} // namespace
