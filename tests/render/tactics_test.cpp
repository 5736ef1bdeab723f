/*
 * Checks the tactics board: the flip from the camera picture to a plan of the pitch, the players
 * found in the frame, and the painted result. The amount t runs from 0 for the camera view to 1
 * for the plan, and both the blended scene and the drawing take it. The frames are synthetic, with
 * players painted through the same camera that later has to find them, so their ground points and
 * shirt colours are known exactly. Drawing tests close their graphics context before they read
 * pixels. Positions on the finished board are worked out with topDown.
 */
#include "render/finish/tactics.h"

#include "model/pitch_model.h"
#include "platform/graphics/context.h"
#include "render/synthetic_pitch.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Pause flipping(double duration, bool tactics = true)
{
    Pause pause(0, duration);
    pause.tactics = tactics;
    return pause;
}

TEST(TacticsAmount, FlipsInAndOutAtThePauseEnds)
{
    struct Case {
        double duration;
        bool tactics;
        std::optional<double> clock;
        bool showing;
        std::optional<double> t;
    };
    // A flip takes 0.9 s and is eased by x²(3 − 2x), where x is the time to the nearer end of the
    // pause divided by 0.9. In the 1.2 s pause both flips meet in the middle: 0.6 s gives x = 2/3
    // and 4/9 × 5/3 = 20/27, so the board isn't fully flat even there. With a clock the pause's
    // tactics flag decides whether there is a board; without one, showing does.
    for (const Case& c : {
             Case{6, true, 0.0, false, std::nullopt},
             Case{6, true, 0.45, false, 0.5},
             Case{6, true, 0.9, false, 1.0},
             Case{6, true, 3.0, true, 1.0},
             Case{6, true, 5.55, false, 0.5},
             Case{6, true, 6.0, false, std::nullopt},
             Case{6, true, 6.5, false, std::nullopt},
             Case{6, false, 3.0, true, std::nullopt},
             Case{6, false, std::nullopt, true, 1.0},
             Case{6, true, std::nullopt, false, std::nullopt},
             Case{1.2, true, 0.6, false, 20.0 / 27},
         }) {
        const auto t = Tactics::amount(flipping(c.duration, c.tactics), c.clock, c.showing);
        // Both must agree on being empty, or *c.t below could be read without a value.
        ASSERT_EQ(t.has_value(), c.t.has_value()) << c.duration << " " << c.clock.value_or(-1);
        if (t) {
            EXPECT_NEAR(*t, *c.t, 1e-12) << c.duration << " " << c.clock.value_or(-1);
        }
    }
}

TEST(TacticsTopDown, CentresThePitchInThePicture)
{
    struct Case {
        Sport sport;
        double scale;
        double left;
        double top;
    };
    // The width of the pitch fills 86 % of the picture's height. For football that is 9.106 pixels
    // per metre, so 105 m take 956.1 of the 1280 pixels and half of the rest, 161.94, is the left
    // margin. The top margin is 7 % of 720, or 50.4, for both sports.
    for (const Case& c :
         {Case{Sport::football, 0.86 * 720 / 68, 161.94, 50.4}, Case{Sport::rugby, 0.86 * 720 / 70, 197.71, 50.4}}) {
        const auto plan = Tactics::topDown(QSizeF(1280, 720), c.sport);
        ASSERT_TRUE(plan);
        const auto origin = plan->apply(Pt{0, 0});
        const auto far = plan->apply(Pt{10, 20});
        ASSERT_TRUE(origin && far);
        EXPECT_NEAR(origin->x, c.left, 0.01);
        EXPECT_NEAR(origin->y, c.top, 0.01);
        // Subtracting the origin removes the margins. What remains shows one scale for both axes,
        // with no turn and no mirroring.
        EXPECT_NEAR(far->x - origin->x, 10 * c.scale, 1e-6);
        EXPECT_NEAR(far->y - origin->y, 20 * c.scale, 1e-6);
    }
    EXPECT_NEAR(0.86 * 720 / 68, 9.1059, 1e-4);
    EXPECT_NEAR(0.86 * 720 / 70, 8.8457, 1e-4);
}

TEST(TacticsScene, TiltsFromTheCameraToThePlan)
{
    const QSizeF size(1280, 720);
    const auto base = synthetic::standardScene(size);
    const auto plan = *Tactics::topDown(size, Sport::football);
    for (const double t : {0.0, 0.5, 1.0}) {
        const auto sc = Tactics::scene(base, Sport::football, t);
        ASSERT_TRUE(sc) << t;
        // Four point pairs settle the whole map, so the corners are what the tilt moves in a
        // straight line from camera to plan. Points between them need not move evenly with t, and
        // the plain formula below wouldn't hold for them.
        for (const Pt corner : {Pt{0, 0}, Pt{105, 0}, Pt{105, 68}, Pt{0, 68}}) {
            const auto from = base.pixel(corner);
            const auto to = plan.apply(corner);
            const auto got = sc->pixel(corner);
            ASSERT_TRUE(from && to && got);
            EXPECT_NEAR(got->x(), from->x() + (to->x - from->x()) * t, 1e-6) << t;
            EXPECT_NEAR(got->y(), from->y() + (to->y - from->y()) * t, 1e-6) << t;
            // The inverse takes the point back to the ground.
            const auto back = sc->ground(Pt{got->x() / size.width(), got->y() / size.height()});
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->x, corner.x, 1e-6);
            EXPECT_NEAR(back->y, corner.y, 1e-6);
        }
    }
}

TEST(TacticsScene, ShowsThePlanPastHalfwayWhenACornerIsBehindTheCamera)
{
    // The near touchline lies beyond this camera's horizon (w = 1 − y / 50).
    const QSizeF size(1280, 720);
    Renderer::Scene base;
    base.size = size;
    base.H.m = {10, 0, 100, 0, 10, 100, 0, -0.02, 1};
    // The fields are filled by hand here, so Hi has to be worked out again from H. The divisor at
    // y = 68 is 1 − 1.36 = −0.36, which leaves both corners on that side without a picture point
    // to tilt from.
    base.Hi = *base.H.inverse();
    ASSERT_FALSE(base.pixel(Pt{0, 68}));
    const auto plan = *Tactics::topDown(size, Sport::football);
    for (const double t : {0.3, 0.5}) {
        EXPECT_FALSE(Tactics::scene(base, Sport::football, t)) << t;
    }
    // Past the half the plan appears at once and isn't blended: at 0.51 the corners already lie
    // where t = 1 would put them.
    for (const double t : {0.51, 0.8}) {
        const auto sc = Tactics::scene(base, Sport::football, t);
        ASSERT_TRUE(sc) << t;
        for (const Pt corner : {Pt{0, 0}, Pt{105, 68}}) {
            const auto got = sc->pixel(corner);
            ASSERT_TRUE(got) << t;
            EXPECT_NEAR(got->x(), plan.apply(corner)->x, 1e-6) << t;
            EXPECT_NEAR(got->y(), plan.apply(corner)->y, 1e-6) << t;
        }
    }
}

// Two players in red and blue on plain grass, seen by the standard camera.
struct TwoPlayers {
    QImage frame = synthetic::grassFrame({1280, 720});
    Renderer::Scene scene = synthetic::standardScene(QSizeF(1280, 720));
    Pt redGround{95, 25};
    Pt blueGround{92, 45};
    QColor red{208, 32, 32};
    QColor blue{32, 64, 208};

    // The members are initialised before this body runs, so the grass is there to paint on. Frame
    // and scene are both 1280 × 720, which makes a scene pixel a frame pixel.
    TwoPlayers()
    {
        synthetic::paintPlayer(frame, scene, redGround, red);
        synthetic::paintPlayer(frame, scene, blueGround, blue);
    }
};

TEST(TacticsPlayers, FindsOneDotPerPlayerInShirtColours)
{
    const TwoPlayers match;
    const auto dots = Tactics::players(match.frame, match.scene, Sport::football);
    ASSERT_EQ(dots.size(), 2u);
    // Dots come in raster order of the blobs: the higher player first.
    const auto& [first, second] = std::pair{dots[0], dots[1]};
    // The pair holds copies of the two dots and lives as long as the reference bound to it.
    // Telling them apart by colour lets the checks below hold in either order.
    const bool redFirst = first.color == match.red.name().toStdString();
    const Tactics::Dot& red = redFirst ? first : second;
    const Tactics::Dot& blue = redFirst ? second : first;
    // 208 is d0 and 32 is 20 in hex, so the colour has to be exactly the painted shirt, with no
    // legs or grass mixed in.
    EXPECT_EQ(red.color, "#d02020");
    EXPECT_EQ(blue.color, "#2040d0");
    // The tolerance of 0.6 m is the width of a painted player.
    EXPECT_NEAR(red.ground.x, match.redGround.x, 0.6);
    EXPECT_NEAR(red.ground.y, match.redGround.y, 0.6);
    EXPECT_NEAR(blue.ground.x, match.blueGround.x, 0.6);
    EXPECT_NEAR(blue.ground.y, match.blueGround.y, 0.6);

    EXPECT_TRUE(Tactics::players(synthetic::grassFrame({1280, 720}), match.scene, Sport::football).empty());
}

TEST(TacticsPlayers, RemembersTheLastFramePictureAndCamera)
{
    // A frame over a buffer the test can repaint without the picture noticing.
    TwoPlayers match;
    std::vector<uchar> bytes(match.frame.constBits(), match.frame.constBits() + match.frame.sizeInBytes());
    // QImage doesn't copy a buffer handed to it, so bytes has to outlive frame. Writing straight
    // into bytes bypasses QImage, and the image keeps its cache key.
    const QImage frame(bytes.data(), 1280, 720, match.frame.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    const auto dots = Tactics::players(frame, match.scene, Sport::football);
    ASSERT_EQ(dots.size(), 2u);

    const QImage grass = synthetic::grassFrame({1280, 720});
    std::copy(grass.constBits(), grass.constBits() + grass.sizeInBytes(), bytes.begin());
    // The buffer holds plain grass by now, so two dots can only be the remembered ones.
    EXPECT_EQ(Tactics::players(frame, match.scene, Sport::football), dots);
    // Another picture object or another camera computes again.
    EXPECT_TRUE(Tactics::players(frame.copy(), match.scene, Sport::football).empty());
    Renderer::Scene moved = match.scene;
    moved.H.m[2] += 1;
    EXPECT_TRUE(Tactics::players(frame, moved, Sport::football).empty());
}

// A player farther up the pitch, straight behind another, stays a player of
// his own: only parts that touch or nearly touch are joined.
TEST(TacticsPlayers, APlayerStraightBehindAnotherKeepsHisOwnDot)
{
    TwoPlayers match;
    const QColor yellow(224, 200, 32);
    // Straight up the picture from the red player's feet, two of his heights.
    const QPointF redFoot = *match.scene.pixel(match.redGround);
    // The red player fills the first of the two heights, which leaves about one height of grass up
    // to the other player's feet.
    const double rise = 2 * 1.8 * match.scene.scale(match.redGround);
    // ground() takes shares of the picture, hence the division by its width and height.
    const auto behind = match.scene.ground(Pt{redFoot.x() / 1280, (redFoot.y() - rise) / 720});
    ASSERT_TRUE(behind);
    synthetic::paintPlayer(match.frame, match.scene, *behind, yellow);
    const auto dots = Tactics::players(match.frame, match.scene, Sport::football);
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(std::count_if(dots.begin(), dots.end(), [&](const Tactics::Dot& d) { return d.color == "#e0c820"; }), 1);
}

TEST(TacticsPlayers, JoinsAPlayerCutInTwoByALine)
{
    // A white line across the middle leaves two parts each under 0.9 m tall:
    // only joined do they make a person.
    TwoPlayers match;
    const Pt ground = match.redGround;
    const QPointF foot = *match.scene.pixel(ground);
    const double s = match.scene.scale(ground);
    // 0.9 m is half the player's height. The even row lets the 4 pixel line cover whole rows of a
    // half-size copy, and at 2 m wide it sticks out on both sides of the 0.6 m player.
    const int middle = 2 * int(std::lround((foot.y() - 0.9 * s) / 2));
    QPainter(&match.frame).fillRect(QRect(int(foot.x() - s), middle - 2, int(2 * s), 4), Qt::white);

    const auto dots = Tactics::players(match.frame, match.scene, Sport::football);
    const auto red = std::find_if(dots.begin(), dots.end(), [](const Tactics::Dot& d) { return d.color == "#d02020"; });
    // The iterator is dereferenced next, so a missing dot has to end the test here.
    ASSERT_NE(red, dots.end());
    EXPECT_NEAR(red->ground.x, ground.x, 0.6);
    EXPECT_NEAR(red->ground.y, ground.y, 0.6);
    // Red counts once in spite of the cut, and blue is the other dot.
    EXPECT_EQ(dots.size(), 2u);
}

TEST(TacticsPlayers, JoinsLegsOneColumnWideToTheShirtAbove)
{
    // A far player: at half size each leg is one column wide, and a light
    // band (shorts, a line) parts the legs from the shirt. The shirt alone is
    // too short for a person, a leg alone too narrow.
    QImage frame = synthetic::grassFrame({1280, 720});
    const Renderer::Scene scene = synthetic::standardScene(QSizeF(1280, 720));
    const Pt ground{95, 25};
    const QPointF foot = *scene.pixel(ground);
    const double s = scene.scale(ground);
    const auto even = [](double v) { return int(2 * std::lround(v / 2)); };
    // This leaves 0.8 m of shirt, from 1.0 to 1.8 m above the ground.
    const int bottom = even(foot.y()), top = even(foot.y() - 1.8 * s), shirtBottom = even(foot.y() - 1.0 * s);
    const int left = even(foot.x() - 0.3 * s), right = even(foot.x() + 0.3 * s);
    {
        // The painter has to be gone before the frame is searched, so it gets a scope of its own.
        QPainter painter(&frame);
        painter.fillRect(QRect(left, top, right - left, shirtBottom - top), QColor(208, 32, 32));
        painter.fillRect(QRect(left, shirtBottom, right - left, 4), Qt::white);
        // left and right are even, so each leg starts on an even column and its 2 pixels become
        // exactly one column at half size. From an odd column it would smear over two.
        for (const int leg : {left + 2, right - 4})
            painter.fillRect(QRect(leg, shirtBottom + 4, 2, bottom - shirtBottom - 4), QColor(20, 20, 20));
    }
    const auto dots = Tactics::players(frame, scene, Sport::football);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].color, "#d02020");
    // This shows that the legs were joined. Taken from the lower edge of the shirt, a metre up,
    // the ground point would lie farther up the pitch.
    EXPECT_NEAR(dots[0].ground.x, ground.x, 0.6);
    EXPECT_NEAR(dots[0].ground.y, ground.y, 0.6);
}

TEST(TacticsDraw, PaintsTheBoardWithADotPerPlayer)
{
    const TwoPlayers match;
    Pause pause = flipping(6);
    // The board is painted on a copy because the untouched frame is still needed to find the
    // players.
    QImage picture = match.frame.copy();
    {
        gfx::Context ctx(picture);
        Tactics::draw(ctx, &match.frame, match.scene, pause, 1.0, {});
    }
    const auto plan = *Tactics::topDown(QSizeF(1280, 720), Sport::football);
    for (const auto& [ground, shirt] :
         {std::pair{match.redGround, match.red}, std::pair{match.blueGround, match.blue}}) {
        // The dot's centre is its ground point on the plan, in the shirt colour.
        const auto found = Tactics::players(match.frame, match.scene, Sport::football);
        // A plain name for the lambda: clang before 16 cannot capture a structured binding.
        const std::string shirtName = shirt.name().toStdString();
        const auto dot =
            std::find_if(found.begin(), found.end(), [&](const Tactics::Dot& d) { return d.color == shirtName; });
        ASSERT_NE(dot, found.end());
        const auto centre = plan.apply(dot->ground);
        ASSERT_TRUE(centre);
        EXPECT_EQ(picture.pixelColor(int(std::lround(centre->x)), int(std::lround(centre->y))), shirt);
        // Where the player stood in the camera picture is now board.
        const auto before = *match.scene.pixel(ground);
        EXPECT_NE(picture.pixelColor(before.toPoint() - QPoint(0, 8)), shirt);
    }
    // The surround is the board's dark colour, the pitch middle its green.
    const QColor surround = picture.pixelColor(5, 5);
    // The pitch begins at about (161.9, 50.4) on the plan, so pixel (5, 5) lies well outside it.
    EXPECT_NEAR(surround.red(), 0.05 * 255, 1);
    EXPECT_NEAR(surround.green(), 0.08 * 255, 1);
    EXPECT_NEAR(surround.blue(), 0.07 * 255, 1);
    const auto middle = *plan.apply(Pt{40, 20});
    const QColor green = picture.pixelColor(int(middle.x), int(middle.y));
    // The point (40, 20) is clear of the halfway line and the centre circle. Green exceeds red
    // there by 0.28 × 255 ≈ 71 on a light stripe and by 0.25 × 255 ≈ 64 on a dark one, so 40
    // leaves room for either.
    EXPECT_GT(green.green(), green.red() + 40);
}

TEST(TacticsDraw, SurroundFadesInFasterThanTheFlip)
{
    // Over a white picture the surround is sRGB (0.05, 0.08, 0.07) at alpha
    // min(1.4 t, 1): opaque from t = 5/7 on.
    const QSizeF size(640, 360);
    const auto base = synthetic::standardScene(size);
    for (const double t : {0.25, 0.5, 5.0 / 7, 1.0}) {
        QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        {
            gfx::Context ctx(picture);
            Tactics::draw(ctx, nullptr, base, flipping(6), t, {});
        }
        // At t = 0.5 the alpha is 0.7, and red comes out at 255 × (0.05 × 0.7 + 0.3) ≈ 85. The
        // last two amounts both give alpha 1.
        const double a = std::min(1.4 * t, 1.0);
        const QColor got = picture.pixelColor(2, 2);
        EXPECT_NEAR(got.red(), 255 * (0.05 * a + 1 - a), 1) << t;
        EXPECT_NEAR(got.green(), 255 * (0.08 * a + 1 - a), 1) << t;
        EXPECT_NEAR(got.blue(), 255 * (0.07 * a + 1 - a), 1) << t;
    }
}

TEST(TacticsDraw, StripesTheFieldFromTheLeftGoalLine)
{
    // Light stripes on the even twelfths (football) or tenths (rugby) of the
    // length, the first one at the left goal line: 6 and 5 of them.
    const QSizeF size(1280, 720);
    const auto base = synthetic::standardScene(size);
    const QColor light = QColor::fromRgbF(0.14f, 0.42f, 0.24f);
    const QColor dark = QColor::fromRgbF(0.11f, 0.36f, 0.2f);
    for (const auto& [sport, stripes] : {std::pair{Sport(Sport::football), 12}, std::pair{Sport(Sport::rugby), 10}}) {
        Pause pause = flipping(6);
        pause.calibration.sport = sport;
        QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        {
            gfx::Context ctx(picture);
            // At t = 1 the corners sit on the plan whatever camera they came from, so one base
            // scene serves both sports.
            Tactics::draw(ctx, nullptr, base, pause, 1, {});
        }
        const auto plan = *Tactics::topDown(size, sport);
        const double length = PitchModel::length(sport);
        const double width = PitchModel::width(sport);
        for (int i = 0; i < stripes; ++i) {
            // 0.3 of the way into a stripe is clear of its borders, where neighbouring colours
            // could blend.
            const auto p = *plan.apply(Pt{(i + 0.3) * length / stripes, 0.3 * width});
            const QColor got = picture.pixelColor(int(p.x), int(p.y));
            const QColor want = i % 2 == 0 ? light : dark;
            EXPECT_NEAR(got.green(), want.green(), 2) << sport.rawValue() << " " << i;
            EXPECT_NEAR(got.red(), want.red(), 2) << sport.rawValue() << " " << i;
        }
    }
}

namespace flat {

QImage board(const Renderer::Scene& base, const Pause& pause, const std::vector<Drawing>& drawings)
{
    QImage picture(base.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    std::vector<Renderer::Item> items;
    for (const Drawing& d : drawings) {
        // The item holds only the drawing's address, so d must be a reference into the caller's
        // vector. A copy would be gone after each round of the loop. The 1 shows the drawing fully
        // in.
        items.push_back({&d, 1});
    }
    gfx::Context ctx(picture);
    Tactics::draw(ctx, nullptr, base, pause, 1, items);
    return picture;
}

TEST(TacticsDraw, LaysEveryDrawingFlatOnTheBoard)
{
    const QSizeF size(640, 360);
    const auto base = synthetic::standardScene(size);
    // Drawings store their points as shares of the camera picture, so ground metres go through the
    // camera first.
    const auto at = [&](double x, double y) {
        const QPointF p = *base.pixel(Pt{x, y});
        return Pt{p.x() / size.width(), p.y() / size.height()};
    };
    // The three rise from the ground in different ways: the arrow by its height, the wall by style
    // and height, the text by its style alone.
    Drawing lofted(Kind::arrow, "#ff4d4d", {at(90, 20), at(100, 40)});
    lofted.height = 4;
    Drawing wall(Kind::chain, "#3fa9ff", {at(92, 25), at(96, 45)});
    wall.style = "wall";
    wall.height = 2;
    Drawing standing(Kind::pitchText, "#ffffff", {at(95, 34)}, "PRESS");
    standing.style = "standing";

    const Pause pause(0);
    const QImage empty = board(base, pause, {});
    for (const Drawing& tall : {lofted, wall, standing}) {
        Drawing laid = tall;
        laid.height = 0;
        // Builds the flat twin by hand. The arrow keeps its style because only its height lifts
        // it.
        laid.style = tall.kind == Kind::chain ? "line" : tall.kind == Kind::pitchText ? "flat" : tall.style;
        const QImage flatBoard = board(base, pause, {laid});
        // Without this check two boards that both left the drawing out would pass as equal.
        EXPECT_NE(flatBoard, empty) << tall.kind.rawValue();
        EXPECT_EQ(board(base, pause, {tall}), flatBoard) << tall.kind.rawValue();
    }
}

} // namespace flat

} // namespace
