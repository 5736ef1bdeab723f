/*
 * Checks the geometry that ties a video frame to the pitch: the pitch tables in metres, the
 * homography that maps one plane to another, and the calibration that builds such maps from marked
 * landmarks. A Calibration pairs each mark, a position given as a fraction of the frame, with the
 * ground position of the landmark of that id; homographies() scales the fractions to pixels and
 * solves for toImage and toGround. The made-up camera map serves as the known truth: points are
 * sent through it, a map is solved from them, and the two are compared. The tests can run in any
 * order.
 */
#include "model/calibration.h"
#include "model/homography.h"
#include "model/pitch_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

// Each coordinate is checked on its own, so a point may lie up to about 1.4 tolerances away in a
// straight line.
void expectNear(Pt got, Pt want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

// A camera-like map from ground metres to 1920 by 1080 pixels.
const Homography camera{{14.2, -3.1, 260, 0.4, 6.3, 310, 0.0008, 0.0032, 1}, 1};

} // namespace

// All values are in metres. beyond is the ground past each end line: rugby markings start at x =
// -10, while football has none.
TEST(PitchModel, Sizes)
{
    EXPECT_EQ(PitchModel::length(Sport::football), 105);
    EXPECT_EQ(PitchModel::width(Sport::football), 68);
    EXPECT_EQ(PitchModel::beyond(Sport::football), 0);
    EXPECT_EQ(PitchModel::length(Sport::rugby), 100);
    EXPECT_EQ(PitchModel::width(Sport::rugby), 70);
    EXPECT_EQ(PitchModel::beyond(Sport::rugby), 10);
}

// The indexed entries pin the order of the tables as well as their content. x runs from the left
// end to the right, and y from the far touchline at 0 to the near one.
TEST(PitchModel, LandmarkTables)
{
    const auto& football = PitchModel::landmarks(Sport::football);
    const auto& rugby = PitchModel::landmarks(Sport::rugby);
    ASSERT_EQ(football.size(), 37u);
    ASSERT_EQ(rugby.size(), 36u);
    EXPECT_EQ(football[11].id, "box-l-gf");
    EXPECT_EQ(football[24].id, "box-r-gf");
    EXPECT_EQ(football[24].name, "Right penalty area, goal line far");
    EXPECT_EQ(football[36].id, "post-r-n");
    EXPECT_EQ(rugby[0].id, "try-l-f");
    EXPECT_EQ(rugby[4].name, "Left try line, 15 m near mark");
    EXPECT_EQ(rugby[34].name, "Left posts (centre)");
    // Marks are stored by id and looked up by it, so a repeated id would leave one landmark out of
    // reach.
    for (const auto* table : {&football, &rugby}) {
        std::set<std::string> ids;
        for (const Landmark& l : *table) ids.insert(l.id);
        EXPECT_EQ(ids.size(), table->size()) << "ids are unique within a sport";
    }

    struct Case {
        Sport sport;
        const char* id;
        std::optional<Pt> p;
    };
    // The football values follow from the standard pitch: box-r-ef is (105 - 16.5, 34 - 20.16),
    // and arc-r-n lies where the 9.15 m circle round the spot at x = 94 crosses the area's edge
    // 5.5 m away, at 34 + sqrt(9.15² - 5.5²) = 41.31. An id of the other sport, or one in another
    // case, gives null.
    const Case cases[] = {
        {Sport::football, "centre", Pt{52.5, 34}},      {Sport::rugby, "centre", std::nullopt},
        {Sport::football, "half-f", Pt{52.5, 0}},       {Sport::rugby, "half-f", Pt{50, 0}},
        {Sport::football, "Centre", std::nullopt},      {Sport::football, "six-r-en", Pt{99.5, 43.16}},
        {Sport::football, "box-r-ef", Pt{88.5, 13.84}}, {Sport::football, "spot-l", Pt{11, 34}},
        {Sport::football, "arc-r-n", Pt{88.5, 41.31}},  {Sport::rugby, "10-l-15", std::nullopt},
        {Sport::rugby, "10-r-5", std::nullopt},         {Sport::rugby, "10-r-n", Pt{60, 70}},
        {Sport::rugby, "half-55", Pt{50, 55}},          {Sport::rugby, "try-r-65", Pt{100, 65}},
        {Sport::rugby, "posts-r", Pt{100, 35}},
    };
    for (const Case& c : cases) {
        const Landmark* l = PitchModel::landmark(c.sport, c.id);
        ASSERT_EQ(l != nullptr, c.p.has_value()) << c.id;
        if (l) {
            EXPECT_EQ(l->p, *c.p) << c.id;
        }
    }
}

// A marking is a line through points, drawn in order; a closed one repeats its first point at the
// end. The curves have 41 points because 40 steps need both ends.
TEST(PitchModel, Markings)
{
    const auto football = PitchModel::markings(Sport::football);
    ASSERT_EQ(football.size(), 9u);
    EXPECT_EQ(football[0].front(), football[0].back());
    for (int i : {2, 7, 8}) EXPECT_EQ(football[i].size(), 41u);
    expectNear(football[2].front(), {61.65, 34}, 1e-12);
    // The last point comes from the angle 2π, whose sine is not exactly 0 in doubles, so it gets a
    // small tolerance.
    expectNear(football[2].back(), football[2].front(), 1e-9);
    // The tolerance is 0.01 because the end angle 0.927 is rounded: 11 + 9.15 * cos(0.927) is
    // about 16.492 and not 16.5. The left arc runs from far to near and the right one from near to
    // far.
    expectNear(football[7].front(), {16.5, 26.69}, 0.01);
    expectNear(football[7].back(), {16.5, 41.31}, 0.01);
    expectNear(football[8].front(), {88.5, 41.31}, 0.01);
    expectNear(football[8].back(), {88.5, 26.69}, 0.01);
    // Each curve steps evenly between its end angles; the right arc's span is the
    // difference of its end angles as doubles, a hair under 1.854.
    struct Curve {
        std::size_t index;
        Pt centre;
        double start;
        double span;
    };
    const Curve curves[] = {
        {2, {52.5, 34}, 0, 2 * std::numbers::pi},
        {7, {11, 34}, -0.927, 1.854},
        {8, {94, 34}, 2.214592653589793, 1.8539999999999996},
    };
    for (const Curve& c : curves) {
        for (int k = 0; k <= 40; ++k) {
            // The comparison below has no tolerance, so the order of operations counts: k * (span
            // / 40) could round differently in the last bit. The right arc starts at π - 0.927.
            const double a = c.start + k * c.span / 40;
            EXPECT_EQ(football[c.index][k], (Pt{c.centre.x + 9.15 * std::cos(a), c.centre.y + 9.15 * std::sin(a)}))
                << "marking " << c.index << ", point " << k;
        }
    }

    const auto rugby = PitchModel::markings(Sport::rugby);
    ASSERT_EQ(rugby.size(), 12u);
    EXPECT_EQ(rugby[0].front(), (Pt{-10, 0}));
    EXPECT_EQ(rugby[3], (std::vector<Pt>{{40, 0}, {40, 70}}));
    EXPECT_EQ(rugby[11], (std::vector<Pt>{{0, 65}, {100, 65}}));
}

// A default Homography is the identity with a divisor of 1. apply() gives a point when sign times
// the divisor is above 1e-6, so turning the sign alone hides each point.
TEST(Homography, IdentityAndSign)
{
    const Homography id{};
    for (Pt p : {Pt{0, 0}, Pt{3.5, -2}, Pt{1e6, 7}}) {
        EXPECT_EQ(id.apply(p), p);
        EXPECT_EQ(id.w(p.x, p.y), 1);
    }
    Homography flipped = id;
    flipped.sign = -1;
    EXPECT_FALSE(flipped.apply({0.3, 0.3}).has_value());

    // The horizon: w exactly 1e-6 maps to nothing, a little more maps.
    const Homography tilt{{1, 0, 0, 0, 1, 0, 0, 1, 0}, 1};
    EXPECT_FALSE(tilt.apply({0, 1e-6}).has_value());
    EXPECT_TRUE(tilt.apply({0, 1.0001e-6}).has_value());
    // A NaN divisor fails each comparison, so the check has to be one that a point must pass, not
    // one that picks out bad values.
    EXPECT_FALSE(tilt.apply({0, std::nan("")}).has_value());
}

// Four pairs give eight equations for the eight unknowns left once the last number is fixed at 1,
// so the map is exact and fit() must agree with from(). The seven pairs are consistent, so the fit
// must find the same camera. The tolerance is relative for large entries and absolute below 1.
TEST(Homography, FromAndFitReproduceAMap)
{
    const std::vector<Pt> ground{{0, 0}, {105, 0}, {105, 68}, {0, 68}, {52.5, 34}, {88.5, 13.84}, {11, 34}};
    std::vector<Pt> image;
    image.reserve(ground.size());
    for (Pt g : ground) image.push_back(*camera.apply(g));

    const std::span<const Pt> four(ground.data(), 4);
    const std::span<const Pt> fourImage(image.data(), 4);
    const auto exact = Homography::from(four, fourImage);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(Homography::fit(four, fourImage), exact);
    const auto fitted = Homography::fit(ground, image);
    ASSERT_TRUE(fitted.has_value());
    for (const auto& h : {*exact, *fitted}) {
        EXPECT_EQ(h.m[8], 1);
        EXPECT_EQ(h.sign, 1);
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(h.m[i], camera.m[i], 1e-6 * std::max(1.0, std::abs(camera.m[i])));
    }

    const auto back = fitted->inverse();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sign, 1);
    for (Pt g : ground) expectNear(*back->apply(*fitted->apply(g)), g, 1e-8);
}

// fit() needs at least four pairs and lists of equal length, while from() takes exactly four and
// refuses five.
TEST(Homography, NothingFromBadInput)
{
    const std::vector<Pt> three{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Pt> five{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 3}};
    const std::vector<Pt> six{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 3}, {4, 4}};
    EXPECT_FALSE(Homography::fit(three, three).has_value());
    EXPECT_FALSE(Homography::fit(five, six).has_value());
    EXPECT_FALSE(Homography::from(five, five).has_value());

    // Three of the four source points on one line.
    const std::vector<Pt> collinear{{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    const std::vector<Pt> anywhere{{5, 5}, {9, 4}, {8, 12}, {3, 10}};
    EXPECT_FALSE(Homography::from(collinear, anywhere).has_value());

    // The second row is twice the first, so the determinant is 0 and there is no inverse.
    const Homography singular{{1, 2, 3, 2, 4, 6, 0, 0, 1}, 1};
    EXPECT_FALSE(singular.inverse().has_value());
}

// Fixing the last number at 1 leaves no freedom to turn the divisor positive, so its sign is
// stored beside the matrix. Here the divisor is 1 - x: at the mean source point (2.5, 1.5) it is
// -1.5 and the sign becomes -1, while at x = 0.5 it is 0.5 and the point is refused.
TEST(Homography, SignFollowsTheDivisorAtTheMeanSourcePoint)
{
    // Destination points given by a map whose divisor is negative over the source square.
    const Homography negative{{1, 0, 0, 0, 1, 0, -1, 0, 1}, -1};
    const std::vector<Pt> src{{2, 1}, {3, 1}, {3, 2}, {2, 2}};
    std::vector<Pt> dst;
    dst.reserve(src.size());
    for (Pt p : src) dst.push_back(*negative.apply(p));
    const auto h = Homography::from(src, dst);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->sign, -1);
    EXPECT_LT(h->w(2.5, 1.5), 0);
    EXPECT_TRUE(h->apply({2.5, 1.5}).has_value());
    EXPECT_FALSE(h->apply({0.5, 1.5}).has_value()); // beyond its horizon at x = 1
}

// The marks are fractions, so each is scaled by 1920 and 1080 before it is compared. Both
// directions are checked, as toGround has to undo toImage.
TEST(Calibration, StandardMapsItsLandmarksOntoItsMarks)
{
    for (Sport sport : Sport::allCases()) {
        const Calibration& c = Calibration::standard(sport);
        SCOPED_TRACE(std::string(sport.rawValue()));
        EXPECT_EQ(c.sport, sport);
        EXPECT_TRUE(c.isReady());
        const auto h = c.homographies(1920, 1080);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->toImage.sign, 1);
        for (const auto& pair : c.pairs()) {
            const Pt px{pair.frame.x * 1920, pair.frame.y * 1080};
            expectNear(*h->toImage.apply(pair.ground), px, 1e-6);
            expectNear(*h->toGround.apply(px), pair.ground, 1e-6);
        }
    }
    const auto h = Calibration::standard().homographies(1920, 1080);
    // (768, 864) is the frame position (0.4, 0.8).
    expectNear(*h->toImage.apply({105, 13.84}), {768, 864}, 1e-6);
    // The addresses must match: football is the default sport, and standard() returns one shared
    // object and not a new one per call.
    EXPECT_EQ(&Calibration::standard(Sport::football), &Calibration::standard());
}

// marks is a map ordered by id, which fixes the order of the pairs.
TEST(Calibration, PairsSkipForeignIdsInIdOrder)
{
    const auto rugby = Calibration::standard(Sport::rugby).pairs();
    ASSERT_EQ(rugby.size(), 4u);
    EXPECT_EQ(rugby[0].ground, (Pt{78, 15}));
    EXPECT_EQ(rugby[1].ground, (Pt{78, 55}));
    EXPECT_EQ(rugby[2].ground, (Pt{100, 15}));
    EXPECT_EQ(rugby[3].ground, (Pt{100, 55}));

    // Switching the sport keeps only ids both pitches share, at the new pitch's places.
    Calibration switched = Calibration::standard();
    // half-f and half-n exist for both sports, while the standard football marks on the right
    // penalty area have no rugby counterpart. The near end moves from y = 68 to y = 70, since the
    // ground position is looked up anew for the current sport.
    switched.marks["half-f"] = {0.5, 0.2};
    switched.marks["half-n"] = {0.5, 0.9};
    switched.sport = Sport::rugby;
    const auto pairs = switched.pairs();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].ground, (Pt{50, 0}));
    EXPECT_EQ(pairs[1].ground, (Pt{50, 70}));
}

// A calibration needs four marks known to its sport that give an invertible map with each landmark
// in front of the camera. Marks of another sport do not count: the foreign case holds five marks
// but only three pairs.
TEST(Calibration, NotReady)
{
    const auto marks = Calibration::standard().marks;
    struct Case {
        const char* why;
        Calibration c;
    };
    std::map<std::string, Pt> three(marks);
    three.erase("box-r-gf");
    auto foreign = three;
    foreign["22-r-15"] = {0.2, 0.2};
    foreign["try-l-f"] = {0.3, 0.2};
    // Two ground points on one frame point cannot come from a map that has an inverse.
    auto samePoint = marks;
    samePoint["box-r-gn"] = samePoint["box-r-gf"];
    // Exchanging the two goal line corners makes the four-sided figure cross itself, so the
    // divisor changes sign between the landmarks.
    auto swapped = marks;
    std::swap(swapped["box-r-gf"], swapped["box-r-gn"]);
    const Case cases[] = {
        {"no marks", Calibration(Sport::football)},
        {"three known marks", Calibration(Sport::football, three)},
        {"three known, two foreign", Calibration(Sport::football, foreign)},
        {"two marks at one point", Calibration(Sport::football, samePoint)},
        {"landmarks behind the camera", Calibration(Sport::football, swapped)},
        {"football marks on a rugby pitch", Calibration(Sport::rugby, marks)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.c.isReady()) << c.why;
        EXPECT_FALSE(c.c.homographies(1280, 720).has_value()) << c.why;
    }
    EXPECT_EQ(Calibration(Sport::football, foreign).pairs().size(), 3u);
    // The swapped marks still give an exact, invertible map: it is the sign check that refuses them.
    std::vector<Pt> g;
    std::vector<Pt> f;
    for (const auto& pair : Calibration(Sport::football, swapped).pairs()) {
        g.push_back(pair.ground);
        f.push_back({pair.frame.x * 1920, pair.frame.y * 1080});
    }
    const auto exact = Homography::from(g, f);
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(exact->inverse().has_value());
}

// Seven marks exceed the four of an exact solve, so this goes through the fit. The point compared
// at the end, the centre of the pitch, is not among the marks, which shows that the map holds away
// from them.
TEST(Calibration, MoreThanFourMarksFit)
{
    std::map<std::string, Pt> marks;
    for (const char* id : {"box-r-gf", "box-r-gn", "box-r-ef", "box-r-en", "six-r-ef", "six-r-en", "spot-r"}) {
        const Pt g = PitchModel::landmark(Sport::football, id)->p;
        const Pt px = *camera.apply(g);
        marks[id] = {px.x / 1920, px.y / 1080};
    }
    const Calibration c(Sport::football, marks);
    EXPECT_TRUE(c.isReady());
    const auto h = c.homographies(1920, 1080);
    ASSERT_TRUE(h.has_value());
    expectNear(*h->toImage.apply({52.5, 34}), *camera.apply({52.5, 34}), 1e-5);
}

// Clicks a few pixels off, as a coach's are: the fit through more than four
// of them lands the pitch nearer the truth than the clicks themselves, and
// stays within a few pixels away from them.
TEST(Calibration, ClicksAFewPixelsOffFitCloserThanTheyWere)
{
    const struct {
        const char* id;
        Pt off; // pixels
    } clicks[] = {
        {"box-r-gf", {2, -1}}, {"box-r-gn", {-3, 1}}, {"box-r-ef", {1, 2}}, {"box-r-en", {-1, -3}},
        {"six-r-ef", {3, 0}},  {"six-r-en", {0, 3}},  {"spot-r", {-2, -2}}, {"centre", {2, 2}},
    };
    // The eight offsets have a total length of about 22.5 pixels, so the limit of 0.8 times that
    // is about 18. An exact map through four clicks would carry their errors in full; here 16
    // equations share out the errors over 8 unknowns.
    std::map<std::string, Pt> marks;
    double clickError = 0;
    for (const auto& click : clicks) {
        const auto landmark = PitchModel::landmark(Sport::football, click.id);
        ASSERT_TRUE(landmark) << click.id;
        const Pt px = *camera.apply(landmark->p);
        marks[click.id] = {(px.x + click.off.x) / 1920, (px.y + click.off.y) / 1080};
        clickError += std::hypot(click.off.x, click.off.y);
    }
    const auto h = Calibration(Sport::football, marks).homographies(1920, 1080);
    ASSERT_TRUE(h.has_value());
    // The distance in pixels between where the true camera puts a ground point and where the
    // fitted map puts it.
    const auto miss = [&](Pt ground) {
        const Pt want = *camera.apply(ground);
        const Pt got = *h->toImage.apply(ground);
        return std::hypot(got.x - want.x, got.y - want.y);
    };
    double fitError = 0;
    for (const auto& click : clicks) fitError += miss(PitchModel::landmark(Sport::football, click.id)->p);
    EXPECT_LT(fitError, 0.8 * clickError);
    // Three of these four places were not clicked, so their error shows how the fit carries over
    // to the rest of the pitch.
    for (Pt ground : {Pt{52.5, 34}, Pt{80, 10}, Pt{80, 60}, Pt{100, 34}}) {
        EXPECT_LT(miss(ground), 4) << ground.x << ", " << ground.y;
    }
}

// The order of allCases() is pinned, and raw names match in their exact case.
TEST(Sport, NamesAndTitles)
{
    EXPECT_EQ(Sport::allCases()[0], Sport::football);
    EXPECT_EQ(Sport::allCases()[1], Sport::rugby);
    EXPECT_EQ(Sport(Sport::rugby).title(), "Rugby");
    EXPECT_EQ(Sport::fromRaw("football"), Sport::football);
    EXPECT_FALSE(Sport::fromRaw("Football").has_value());
    EXPECT_FALSE(Sport::fromRaw("hockey").has_value());
}
