/*
 * Checks the boxes that carry text and logos: how a box gets its colours, where a tag hangs, how
 * large it is and what reaches the picture. Scenes come from topDown() at 10 pixels per metre, so
 * expected places follow from plain arithmetic. Some painting tests ask tagRect() where the box is
 * and sample pixels there, so they rely on the layout that the earlier tests pin down. Logos are
 * read from files the test writes itself.
 */
#include "render/standing/labels.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "platform/graphics/fonts.h"
#include "render/render_fixtures.h"

namespace {

using Renderer::BoxLook;

QColor rgb(const char* hex, double alpha = 1)
{
    QColor c(hex);
    c.setAlphaF(float(alpha));
    return c;
}

const QColor darkInk = QColor::fromRgbF(0.06f, 0.06f, 0.06f);

TEST(BoxLook, ColoursStripesAndInk)
{
    struct Case {
        const char *color, *color2, *box;
        bool broadcast;
        const char* ink;
        double opacity;
        QColor fill;
        std::vector<std::string> stripes;
        QColor expectedInk;
    };
    const QColor slate = QColor::fromRgbF(0.05f, 0.09f, 0.13f, 0.93f);
    // A broadcast box shows as stripes those of the drawing's colours that are not its fill; a
    // classic box shows none. The words primary and secondary pick the fill from the drawing, dark
    // is the slate, and a colour code is used directly. Codes differing only in letter case count
    // as equal, so #aabbcc with #AABBCC has no stripe. Opacity is held between 0.05 and 1.
    // Automatic ink is dark on a light fill, but white once that fill is see-through, as with
    // white at 0.4.
    const Case cases[] = {
        {"#ffe14d", "#7b1e3a", "", false, "", 1, rgb("#ffe14d"), {}, darkInk},
        {"#ffe14d", "#7b1e3a", "", true, "", 1, slate, {"#ffe14d", "#7b1e3a"}, Qt::white},
        {"#ffe14d", "#7b1e3a", "primary", true, "", 1, rgb("#ffe14d"), {"#7b1e3a"}, darkInk},
        {"#ffe14d", "#7b1e3a", "secondary", true, "", 1, rgb("#7b1e3a"), {"#ffe14d"}, Qt::white},
        {"#ffe14d",
         "#7b1e3a",
         "#2a9d8f",
         true,
         "#ff00ff",
         0.5,
         rgb("#2a9d8f", 0.5),
         {"#ffe14d", "#7b1e3a"},
         rgb("#ff00ff")},
        {"#ffe14d", "#7b1e3a", "dark", false, "", 1, slate, {}, Qt::white},
        {"#aabbcc", "#AABBCC", "primary", true, "", 1, rgb("#aabbcc"), {}, darkInk},
        {"#ffffff", "", "#FFFFFF", true, "", 1, rgb("#ffffff"), {}, darkInk},
        {"#ffffff", "", "primary", false, "", 0.4, rgb("#ffffff", 0.4), {}, Qt::white},
        {"#ffffff", "", "primary", false, "", 0, rgb("#ffffff", 0.05), {}, Qt::white},
        {"#ffffff", "", "primary", false, "", 3, rgb("#ffffff"), {}, darkInk},
        {"", "", "primary", false, "", 1, rgb("#ffe14d"), {}, darkInk}, // unreadable colour
    };
    for (const Case& c : cases) {
        const BoxLook look = Renderer::boxLook(c.color, c.color2, c.box, c.broadcast, c.ink, c.opacity);
        const std::string what = std::string(c.color) + " " + c.color2 + " [" + c.box + "] "
            + (c.broadcast ? "broadcast" : "classic") + " " + std::to_string(c.opacity);
        EXPECT_TRUE(fixtures::near(look.fill, c.fill, 1))
            << what << " fill " << look.fill.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(look.stripes, c.stripes) << what;
        EXPECT_TRUE(fixtures::near(look.ink, c.expectedInk, 1)) << what << " ink " << look.ink.name().toStdString();
    }
    EXPECT_NEAR(Renderer::luminance("#ffffff"), 1, 1e-9);
    // Pure green yields just its own weight in relative luminance, so this also catches channels
    // taken in the wrong order.
    EXPECT_NEAR(Renderer::luminance("#00ff00"), 0.7152, 1e-9);
}

Drawing tagged(Kind kind, std::vector<Pt> points, double size = 1)
{
    Drawing d(kind, "#ffe14d", std::move(points), "Sam");
    d.size = size;
    return d;
}

TEST(TagPlace, LiftAnchorAndFont)
{
    // 10 pixels per metre everywhere, picture 1000 x 500.
    const auto scene = fixtures::topDown(1000, 500, 10);
    struct Case {
        const char* what;
        Drawing d;
        std::optional<QPointF> center;
    };
    Drawing moved = tagged(Kind::moved, {{0.1, 0.5}, {0.3, 0.6}});
    Drawing offset = tagged(Kind::ring, {{0.5, 0.5}});
    offset.labelOffset = {0.1, -0.2};
    Drawing logoOnly = tagged(Kind::ring, {{0.5, 0.5}});
    logoOnly.text.clear();
    // No such file exists: naming a logo is enough to get a tag, since placing it does not need
    // the image.
    logoOnly.logo = "/no/such/logo.png";
    Drawing bare = tagged(Kind::ring, {{0.5, 0.5}});
    bare.text.clear();
    // Lifts are metres times 10 pixels: 2.7 m gives 27 for a ring, even at size 2, while a
    // highlight of size 2 gets 2 × 2.75 × 10 = 55 and a counter 2 × 3.3 × 10 = 66. The label
    // offset is a share of the picture, so {0.1, −0.2} moves the tag 100 pixels right and 100 up.
    const Case cases[] = {
        {"ring, size ignored", tagged(Kind::ring, {{0.5, 0.5}}, 2), QPointF(500, 250 - 27)},
        {"spotlight", tagged(Kind::spotlight, {{0.5, 0.5}}), QPointF(500, 250 - 27)},
        {"highlight, 2.75 m a size", tagged(Kind::highlight, {{0.5, 0.5}}, 2), QPointF(500, 250 - 55)},
        {"board piece, 3.3 m a size", tagged(Kind::counter, {{0.5, 0.5}}, 2), QPointF(500, 250 - 66)},
        {"moved player over its last point", moved, QPointF(300, 300 - 27)},
        {"label offset", offset, QPointF(600, 250 - 27 - 100)},
        {"logo only", logoOnly, QPointF(500, 250 - 27)},
        {"no text and no logo", bare, std::nullopt},
        {"arrow carries no tag", tagged(Kind::arrow, {{0.5, 0.5}, {0.6, 0.6}}), std::nullopt},
        {"no points", tagged(Kind::ring, {}), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto place = Renderer::tagPlace(scene, c.d);
        ASSERT_EQ(place.has_value(), c.center.has_value()) << c.what;
        if (!place) continue;
        EXPECT_NEAR(place->center.x(), c.center->x(), 1e-9) << c.what;
        EXPECT_NEAR(place->center.y(), c.center->y(), 1e-9) << c.what;
        EXPECT_NEAR(place->font, 500 * 0.026, 1e-9) << c.what;
    }
}

TEST(TagRect, SizesFollowTheBoxSteps)
{
    const auto classic = fixtures::topDown(1000, 500, 10);
    const auto broadcast = fixtures::topDown(1000, 500, 10, 0, 0, true);
    // The font of a plain label, 15 pixels here; name tags use 0.026 of the height, which is 13.
    const double f = 500 * 0.03;

    Drawing label(Kind::text, "#ffe14d", {{0.3, 0.4}}, "Press here");
    const auto r1 = Renderer::tagRect(classic, label);
    ASSERT_TRUE(r1);
    EXPECT_NEAR(r1->height(), 1.55 * f, 1e-9);
    EXPECT_NEAR(r1->center().x(), 300, 1e-9);
    EXPECT_NEAR(r1->center().y(), 200, 1e-9);
    const auto b1 = Renderer::tagRect(broadcast, label);
    ASSERT_TRUE(b1);
    EXPECT_NEAR(b1->height(), 1.6 * f, 1e-9);

    // Every size in the box scales with the text size.
    label.textSize = 2;
    const auto r2 = Renderer::tagRect(classic, label);
    ASSERT_TRUE(r2);
    // Text measured at two font sizes need not scale exactly, so the width gets 2 % of slack,
    // while the height is a plain multiple of the font and must double.
    EXPECT_NEAR(r2->width(), 2 * r1->width(), 0.02 * r1->width());
    EXPECT_NEAR(r2->height(), 2 * r1->height(), 1e-9);

    // A label is not pushed into the picture; a name tag is, by 1 % of the height.
    label.points = {{0.0, 0.0}};
    EXPECT_LT(Renderer::tagRect(classic, label)->left(), 0);
    Drawing ring(Kind::ring, "#ffe14d", {{0.0, 0.02}}, "Left back");
    // Left alone, the tag would be centred at x = 0 and y = 10 − 27 = −17, so both its left and
    // top edges have to be moved in.
    const auto pushed = Renderer::tagRect(classic, ring);
    ASSERT_TRUE(pushed);
    EXPECT_NEAR(pushed->left(), 5, 1e-9);
    EXPECT_NEAR(pushed->top(), 5, 1e-9);

    // A tag with only a logo: two margins, the stripes and the logo, no gap.
    Drawing logo(Kind::ring, "#ffe14d", {{0.5, 0.5}});
    logo.color2 = "#7b1e3a";
    logo.logo = "/no/such/logo.png";
    const double tf = 500 * 0.026;
    const auto lr = Renderer::tagRect(broadcast, logo);
    ASSERT_TRUE(lr);
    // With the 13 pixel tag font the stripes take 8.32, the margins 15.6 and the logo 16.224, or
    // 40.144 in all. The missing file still gets its room.
    EXPECT_NEAR(lr->width(), 2 * 0.32 * tf + 2 * 0.6 * tf + 0.78 * 1.6 * tf, 1e-9);

    EXPECT_FALSE(Renderer::tagRect(classic, Drawing(Kind::text, "#ffe14d", {})));
}

TEST(Labels, PaintedCapsuleTagAndLeader)
{
    const auto scene = fixtures::topDown(400, 200, 10);
    QImage image = fixtures::canvas(400, 200);
    {
        gfx::Context ctx(image);
        Renderer::label(ctx, scene, "Go", {200, 100}, 20, "#3fa9ff");
    }
    // Above the letters, inside the capsule: the box colour; below it the soft shadow.
    EXPECT_TRUE(fixtures::near(fixtures::at(image, 200, 100 - 0.65 * 20), QColor("#3fa9ff"), 3));
    // The box is 1.55 × 20 = 31 high and ends at 115.5. Two pixels further the shadow still shows;
    // fifteen further it must have died out.
    EXPECT_GT(fixtures::at(image, 200, 100 + 0.775 * 20 + 2).alpha(), 20);
    EXPECT_EQ(fixtures::at(image, 200, 100 + 0.775 * 20 + 15).alpha(), 0);
    // The text is drawn in dark ink on this light blue.
    int dark = 0;
    for (int x = 180; x < 220; ++x)
        for (int y = 90; y < 108; ++y) dark += fixtures::at(image, x, y).lightness() < 60;
    EXPECT_GT(dark, 10);

    // A name tag fades in from progress 0.4, and its leader runs down to the player.
    Drawing ring(Kind::ring, "#ff4d4d", {{0.5, 0.9}}, "Nine");
    QImage faded = fixtures::canvas(400, 200);
    {
        gfx::Context ctx(faded);
        Renderer::nameTag(ctx, scene, ring, 0.4, {200, 175});
    }
    EXPECT_EQ(faded, fixtures::canvas(400, 200));
    QImage shown = fixtures::canvas(400, 200);
    {
        gfx::Context ctx(shown);
        Renderer::nameTag(ctx, scene, ring, 1, {200, 175});
    }
    const auto rect = Renderer::tagRect(scene, ring);
    ASSERT_TRUE(rect);
    // Halfway between the tag's lower edge and the feet given to nameTag(), clear of the box. The
    // leader's colour and opacity are checked apart, because it need not be opaque.
    const double midway = (rect->bottom() + 175) / 2;
    const QColor leader = fixtures::straight(shown, 200, midway);
    EXPECT_TRUE(fixtures::near(QColor(leader.red(), leader.green(), leader.blue()), rgb("#ff4d4d"), 8));
    EXPECT_GT(leader.alpha(), 120);
    EXPECT_TRUE(fixtures::near(fixtures::at(shown, rect->center().x(), rect->top() + 2), rgb("#ff4d4d"), 3));
}

TEST(Labels, BroadcastTagStripesSitLeftOfTheText)
{
    const auto scene = fixtures::topDown(400, 200, 10, 0, 0, true);
    const double f = 20, s = 0.32 * f;
    QImage image = fixtures::canvas(400, 200);
    {
        gfx::Context ctx(image);
        Renderer::label(ctx, scene, "Go", {200, 100}, f, "#3fa9ff", "", "#ff4d4d", "", "#ffffff");
    }
    Drawing same(Kind::text, "#3fa9ff", {{0.5, 0.5}}, "Go");
    same.color2 = "#ff4d4d";
    same.box = "#ffffff";
    // Chosen so that tagRect() works with the font label() was given: one unit of text size is
    // 0.03 × 200 = 6 pixels, and 20 / 6 units make 20. With another size the box would not match
    // the painted one.
    same.textSize = f / (0.03 * 200);
    const auto box = Renderer::tagRect(scene, same);
    ASSERT_TRUE(box);
    // A white box with the drawing's colours as stripes, first leftmost.
    struct Case {
        double x;
        QColor colour;
    };
    // A stripe is 0.32 × 20 = 6.4 wide, so the samples lie 3.2 and 9.6 in from the left, the
    // middles of the stripes, and 18.8 in, halfway through the 12 pixel margin before the text.
    const Case cases[] = {
        {box->left() + 0.5 * s, QColor("#3fa9ff")},
        {box->left() + 1.5 * s, QColor("#ff4d4d")},
        {box->left() + 2 * s + 0.3 * f, Qt::white},
    };
    for (const Case& c : cases) {
        const QColor got = fixtures::straight(image, c.x, 100);
        EXPECT_TRUE(fixtures::near(got, c.colour, 3)) << c.x << ": " << got.name(QColor::HexArgb).toStdString();
    }
}

TEST(Logos, DecodedOnceBoundedAndMissingFilesRetried)
{
    const std::filesystem::path dir =
        std::filesystem::path(qEnvironmentVariable("BV_TEST_TMP", "/tmp").toStdString()) / "labels_logos";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "crest.png").string();
    // An earlier run may have left the file. The first lookup must find nothing, and that miss
    // must not be remembered, or the lookup after the save would fail too.
    std::filesystem::remove(path);
    EXPECT_FALSE(Renderer::logoImage(path));

    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path)));
    const auto first = Renderer::logoImage(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(8, 4));

    // A file replaced under the same name keeps showing the first decoding.
    QImage blue(8, 4, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(path)));
    EXPECT_EQ(Renderer::logoImage(path)->pixel(0, 0), first->pixel(0, 0));

    // A huge logo is decoded no larger than it is ever drawn.
    const std::string wide = (dir / "wide.png").string();
    QImage banner(5000, 10, QImage::Format_RGB32);
    banner.fill(Qt::green);
    ASSERT_TRUE(banner.save(QString::fromStdString(wide)));
    const auto scaled = Renderer::logoImage(wide);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), 2048);

    // Drawn fitted and centred in its square.
    QImage image = fixtures::canvas(40, 40);
    {
        gfx::Context ctx(image);
        Renderer::drawLogo(ctx, path, QRectF(0, 0, 40, 40));
    }
    // The 8 × 4 logo grows to 40 × 20, so it covers the rows from 10 to 30 and row 5 stays clear.
    // It is red although the file now holds blue, because the first decoding is the one drawn.
    EXPECT_EQ(fixtures::at(image, 20, 5).alpha(), 0);
    EXPECT_TRUE(fixtures::near(fixtures::at(image, 20, 20), Qt::red, 3));
}

TEST(Labels, EveryOfferedFaceHasAStandIn)
{
    const auto& table = Renderer::fonts();
    ASSERT_EQ(table.front().name, "");
    // The first entry is passed over and needs no match; each later name must equal that of a face
    // in fonts::faces().
    for (size_t i = 1; i < table.size(); ++i) {
        bool found = false;
        for (const fonts::Face& face : fonts::faces()) found = found || table[i].name == face.name;
        EXPECT_TRUE(found) << table[i].name;
    }
}

} // namespace
