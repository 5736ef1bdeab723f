/*
 * Holds the painted sample match to fixed numbers: the camera's matrix, where players stand, where
 * marks and drawings fall. Ground points go through the camera to pixels of a 1280 by 720 picture,
 * and marks and drawings are kept as fractions of it, so a change to the camera shifts many
 * expected values here. Painted frames are checked by single pixels, by mean difference and, when
 * repainted, for equality.
 */
#include "render/finish/board_inset.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A point as a fraction of the picture's width and height. It may exceed 1: box-r-gn has x 1.1409,
// right of the picture.
struct FractionCase {
    std::string name;
    Pt expected;
};

// Mean difference of the colour bytes of a's pixels and b's pixels moved by `shift`,
// over the part of a that b covers.
double meanDifference(const QImage& a, const QImage& b, QPoint shift)
{
    double sum = 0;
    long count = 0;
    // Only b's far edges are checked, so the shift must not be negative. For {40, 20} on 1280 by
    // 720 pictures, 1240 by 700 pixels are compared.
    for (int y = 0; y < a.height() && y + shift.y() < b.height(); ++y) {
        for (int x = 0; x < a.width() && x + shift.x() < b.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x + shift.x(), y + shift.y());
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    }
    return count > 0 ? sum / count : 0;
}

void expectNear(Pt actual, Pt expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST(SampleMatch, CameraMapsThePitchAsTheSceneIsDrawn)
{
    const Homography& h = DevTools::camera();
    const std::vector<double> expected{20.1697, -4.44942,    -928.114,    0.194234, 4.98054,
                                       108.600, 0.000114084, -0.00668936, 1};
    for (std::size_t i = 0; i < 9; ++i) {
        // A homography is the same under any common factor, so the entries are compared with the
        // last one brought to 1. The tolerance is relative since they run from 928 down to 0.0001.
        EXPECT_NEAR(h.m[i] / h.m[8], expected[i], std::abs(expected[i]) * 1e-4) << "entry " << i;
    }
    // The division above hides a sign common to all nine entries, so the sign is checked by
    // itself.
    EXPECT_EQ(h.sign, 1);

    const std::vector<std::pair<Pt, double>> scales{
        {{80, 34}, 25.70}, {{105, 34}, 25.51}, {{52.5, 0}, 20.03}, {{90, 60}, 32.93}};
    for (const auto& [ground, expectedScale] : scales) {
        EXPECT_NEAR(DevTools::scale(ground), expectedScale, 0.01) << ground.x << "," << ground.y;
    }
    // Far behind the near touchline the ground lies behind the camera.
    EXPECT_EQ(DevTools::scale({80, 300}), 10);
}

TEST(SampleMatch, PlayersRunAndSwayInTheirKits)
{
    const QColor home = QColor::fromRgbF(0.84f, 0.15f, 0.24f);
    const QColor away = QColor::fromRgbF(0.12f, 0.36f, 0.85f);
    struct FootCase {
        std::size_t player;
        double t;
        Pt foot;
        QColor kit;
    };
    // Players the sample freeze does not stand on are here too: 6, 7 and 12.
    const std::vector<FootCase> cases{
        {0, 2, {81.2, 20.4869}, home}, {0, 0, {78, 20}, home},       {5, 1, {72.4, 29.6083}, home},
        {6, 2, {75.2, 52.4869}, home}, {7, 2, {101, 33.7078}, away}, {7, 30, {101, 33.7131}, away},
        {8, 2, {97, 24.2922}, away},   {12, 2, {89, 36.2922}, away}, {13, 2, {87, 21.7078}, away},
    };
    ASSERT_EQ(DevTools::players().size(), 14u);
    // Player 0 goes from x 78 to 81.2 in two seconds, 1.6 a second, while player 7 has x 101 at
    // both 2 s and 30 s and differs only in y, by about 0.005.
    for (const FootCase& c : cases) {
        const DevTools::Player& player = DevTools::players()[c.player];
        expectNear(DevTools::foot(player, c.t), c.foot, 1e-4, "player " + std::to_string(c.player));
        EXPECT_EQ(player.kit.rgba(), c.kit.rgba()) << "player " << c.player;
    }
}

TEST(SampleMatch, CalibrationAndFreezeSitOnThePlayers)
{
    // As an example, half-f matches the ground point {52.5, 0}: the camera puts that at pixel
    // (130.0, 118.1), which over 1280 and 720 gives {0.1016, 0.1640}.
    const std::vector<FractionCase> marks{
        {"box-r-gf", {0.9586, 0.2990}}, {"box-r-gn", {1.1409, 0.8524}}, {"box-r-ef", {0.6772, 0.2948}},
        {"box-r-en", {0.7428, 0.8480}}, {"six-r-ef", {0.8950, 0.4135}}, {"six-r-en", {0.9587, 0.6590}},
        {"half-f", {0.1016, 0.1640}},
    };
    const Calibration calibration = DevTools::sampleCalibration();
    EXPECT_EQ(calibration.sport, Sport::football);
    ASSERT_EQ(calibration.marks.size(), marks.size());
    for (const FractionCase& mark : marks) {
        ASSERT_TRUE(calibration.marks.contains(mark.name)) << mark.name;
        expectNear(calibration.marks.at(mark.name), mark.expected, 1e-4, mark.name);
    }

    const Pause pause = DevTools::samplePause(2);
    const std::vector<std::vector<Pt>> points{
        {{0.8773, 0.6323}},
        {{0.6537, 0.5166}},
        {{0.8473, 0.4066}, {0.8903, 0.5093}, {0.9014, 0.6448}, {0.9141, 0.8036}},
        {{0.7838, 0.4431}, {0.8266, 0.4865}, {0.9212, 0.5536}},
        {{0.4327, 0.4625}, {0.6458, 0.7429}},
        {{0.5540, 0.3605}, {0.6745, 0.3466}, {0.8233, 0.3808}},
        {{0.8950, 0.4135}, {0.7961, 0.6570}},
        {{0.6596, 0.3752}},
        {{0.17, 0.1}},
    };
    const std::vector<Kind> kinds{Kind::highlight, Kind::spotlight, Kind::chain, Kind::arrow, Kind::arrow,
                                  Kind::run,       Kind::zone,      Kind::line,  Kind::text};
    EXPECT_EQ(pause.time, 2);
    EXPECT_EQ(pause.duration, 7);
    ASSERT_EQ(pause.drawings.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Drawing& d = pause.drawings[i];
        EXPECT_EQ(d.kind, kinds[i]) << "drawing " << i;
        ASSERT_EQ(d.points.size(), points[i].size()) << "drawing " << i;
        for (std::size_t k = 0; k < points[i].size(); ++k) {
            expectNear(d.points[k], points[i][k], 1e-4, "drawing " + std::to_string(i) + " point " + std::to_string(k));
        }
    }
    EXPECT_TRUE(pause.drawings[4].straight);
    EXPECT_EQ(pause.drawings[0].style, "dim");

    // A second freeze is the same drawing for drawing, under new ids.
    const Pause again = DevTools::samplePause(2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        Drawing copy = again.drawings[i];
        EXPECT_NE(copy.id, pause.drawings[i].id);
        // With the first id put on the copy, == is left to judge the rest.
        copy.id = pause.drawings[i].id;
        EXPECT_EQ(copy, pause.drawings[i]);
    }
}

TEST(SampleMatch, SampleFontGoesToEveryDrawingButTheHighlight)
{
    // A null value stands for the variable not being set, which must give the same as set but
    // empty.
    const std::vector<std::pair<const char*, std::string>> cases{{nullptr, ""}, {"", ""}, {"Lato-Black", "Lato-Black"}};
    for (const auto& [value, font] : cases) {
        if (value) {
            setenv("SAMPLE_FONT", value, 1);
        } else {
            unsetenv("SAMPLE_FONT");
        }
        const Pause pause = DevTools::samplePause(2);
        EXPECT_EQ(pause.drawings[0].font, "");
        for (std::size_t i = 1; i < pause.drawings.size(); ++i) {
            EXPECT_EQ(pause.drawings[i].font, font) << "drawing " << i;
        }
    }
    // The environment belongs to the whole process, and the last case leaves a font in it that
    // later freezes would pick up.
    unsetenv("SAMPLE_FONT");
}

TEST(SampleMatch, SampleBoardIsABoardOfOneMove)
{
    const auto board = BoardInset::decode(DevTools::sampleBoardJSON);
    ASSERT_TRUE(board.has_value());
    EXPECT_EQ(board->title, "High press");
    // Each list can be absent by itself even in a board that decodes, so all three are asserted
    // before use.
    ASSERT_TRUE(board->pieces && board->marks && board->steps);
    EXPECT_EQ(board->pieces->size(), 8u);
    EXPECT_EQ(board->marks->size(), 3u);
    EXPECT_EQ(board->steps->size(), 2u);
}

TEST(SampleMatch, PeopleArePaintedFarTouchlineFirstAndAtTheirFeet)
{
    // Two figures at one spot: the later of equal depth, then the nearer, covers.
    const QColor red = QColor::fromRgbF(1, 0, 0);
    const QColor blue = QColor::fromRgbF(0, 0, 1);
    const Pt spot{80, 34};
    const QPointF feet = *DevTools::picture(spot);
    // Feet at about (683.4, 375.4) and a scale of 25.70 put the shirt 1.274 * 25.70 = 32.7 px
    // higher, at pixel (683, 343).
    const QPoint shirt = (feet - QPointF(0, 0.7 * 1.82 * DevTools::scale(spot))).toPoint();

    // The first two cases differ only in list order, so equal depth must keep it. In the third,
    // red is first in the list yet shows, being 0.001 nearer the camera, far too little to move it
    // off the pixel.
    const std::vector<std::pair<std::vector<DevTools::Person>, QColor>> cases{
        {{{spot, red}, {spot, blue}}, blue},
        {{{spot, blue}, {spot, red}}, red},
        {{{{80, 34.001}, red}, {spot, blue}}, red},
    };
    for (const auto& [people, shown] : cases) {
        const QImage frame = DevTools::sampleFrame(2, people);
        EXPECT_EQ(frame.pixelColor(shirt).rgb(), shown.rgb());
    }

    // A larger canvas shows the same scene enlarged, and a pan moves it.
    const std::vector<DevTools::Person> nobody;
    const QImage bare = DevTools::sampleFrame(2, nobody);
    const QImage large = DevTools::sampleFrame(2, nobody, {}, {1920, 1080});
    ASSERT_EQ(large.size(), QSize(1920, 1080));
    EXPECT_LT(meanDifference(large.scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), bare, {}), 2.0);
    const QImage panned = DevTools::sampleFrame(2, nobody, {40, 20});
    // A pixel of the panned frame shows what lies 40 right and 20 down in the bare one. The same
    // pair unshifted must differ clearly, which proves the measure can tell a match.
    EXPECT_LT(meanDifference(panned, bare, {40, 20}), 0.5);
    EXPECT_GT(meanDifference(panned, bare, {}), 2.0);

    EXPECT_EQ(DevTools::sampleFrame(2), DevTools::sampleFrame(2));
}

TEST(SampleMatch, AReusedCanvasPaintsWhatAFreshOneDoesInItsOwnPixels)
{
    // One canvas through a clip maker's frames: a pan whose pitch is not
    // kept, the same pan again, another pan and the same again later. Each
    // must come out as a fresh picture does, whatever the canvas held
    // before, and in the canvas's own pixels, which a maker of 1080p clips
    // relies on.
    struct Step {
        double t;
        QPointF pan;
        bool pitchKept; // the step before painted the same pan
    };
    const std::vector<Step> steps{{0.5, {}, false}, {0.6, {}, true}, {0.7, {12.5, 3}, false}, {3.0, {12.5, 3}, true}};
    const std::vector<DevTools::Person> people = DevTools::playersAt(2);
    for (const QSize size : {DevTools::size, QSize(1920, 1080)}) {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        // Half-transparent magenta makes a pixel left unpainted, or blended with the old contents,
        // differ from the fresh frame.
        canvas.fill(QColor(255, 0, 255, 128));
        // constBits, unlike bits, never detaches, so the address changes only if the canvas gets
        // new pixels.
        const uchar* pixels = canvas.constBits();
        for (const Step& step : steps) {
            const QImage fresh = DevTools::sampleFrame(step.t, people, step.pan, size);
            // This has to come between the two paintings: the fresh frame leaves the pitch for
            // this pan kept, and one at {300, 300} displaces it, so paintFrame must paint its
            // pitch anew.
            if (!step.pitchKept) {
                DevTools::sampleFrame(0, {}, {300, 300}, size); // another pitch is kept meanwhile
            }
            DevTools::paintFrame(canvas, step.t, people, step.pan);
            EXPECT_EQ(canvas, fresh) << size.width() << " wide at " << step.t << " s";
            EXPECT_EQ(canvas.constBits(), pixels) << "a new picture at " << step.t << " s";
        }
    }
}

} // namespace
