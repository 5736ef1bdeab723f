// Camera motion between two frames: corners, the patch search, the robust fit.
#include "motion/camera_path.h"
#include "motion/cut_test.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>

namespace {

// A grey picture with random blocks: corners everywhere.
QImage textured(QSize size, int shift = 0, unsigned seed = 7)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<int> blocks(std::size_t((size.width() + 200) / 6 + 1) * std::size_t(size.height() / 6 + 1));
    for (int& b : blocks) {
        b = level(random);
    }
    const int across = (size.width() + 200) / 6 + 1;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int v = blocks[std::size_t((y / 6) * across + (x + shift) / 6)];
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

CameraPath::Gray grayOf(const QImage& image) { return CameraPath::Gray(*Tracker::Frame::make(image)); }

} // namespace

TEST(CameraMotion, SpotsNeedTextureAndRoom)
{
    QImage flat(QSize(200, 100), QImage::Format_ARGB32_Premultiplied);
    flat.fill(qRgb(90, 90, 90));
    const struct {
        const char* name;
        QImage image;
        bool any;
    } cases[] = {
        {"uniform", flat, false},
        {"40 pixels high", textured({200, 40}), false},
        {"41 pixels high", textured({200, 41}), true},
        {"41 by 41", textured({41, 41}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!grayOf(c.image).spots().empty(), c.any) << c.name;
    }
    // At most one in each cell of 20 by 20 pixels from the margin, so that
    // they spread over the picture rather than bunch on its busiest corner.
    std::set<std::pair<int, int>> cells;
    for (const auto& spot : grayOf(textured({200, 100})).spots()) {
        EXPECT_TRUE(spot.x() >= 15 && spot.x() < 185 && spot.y() >= 15 && spot.y() < 85);
        EXPECT_TRUE(cells.insert({(int(spot.x()) - 15) / 20, (int(spot.y()) - 15) / 20}).second)
            << spot.x() << ", " << spot.y();
    }
}

TEST(CameraMotion, PatchSearchNeedsRoomAndTexture)
{
    // Searching a picture for its own patches: found wherever there is room.
    const auto picture = grayOf(textured({120, 80}));
    const struct {
        const char* name;
        QPointF near;
        bool found;
    } cases[] = {
        {"13 from the left edge", {13.4, 40}, false},      {"14 from the left edge", {13.6, 40}, true},
        {"14 from the right edge", {120 - 14, 40}, false}, {"15 from the right edge", {120 - 15, 40}, true},
        {"14 from the bottom", {40, 80 - 14}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture.find(picture, c.near, c.near).has_value(), c.found) << c.name;
    }
    EXPECT_FALSE(picture.find(picture, {40, 40}, {std::nan(""), 40}));
    const QPointF at(40, 40);
    const auto self = picture.find(picture, at, at);
    ASSERT_TRUE(self);
    EXPECT_LT(std::hypot(self->x() - at.x(), self->y() - at.y()), 0.5);

    QImage flat(QSize(120, 80), QImage::Format_ARGB32_Premultiplied);
    flat.fill(qRgb(90, 90, 90));
    EXPECT_FALSE(picture.find(grayOf(flat), at, at));
}

TEST(CameraMotion, FollowFindsAShift)
{
    // The later picture shows everything 4 pixels further left.
    const auto key = grayOf(textured({320, 180}));
    const auto later = grayOf(textured({320, 180}, 4));
    std::mt19937 random(1);
    const auto m = CameraPath::follow(key, key.spots(), later, CameraPath::Matrix::identity(), random);
    ASSERT_TRUE(m);
    for (const QPointF p : {QPointF(50, 50), QPointF(280, 150)}) {
        const QPointF q = CameraPath::map(*m, p);
        EXPECT_NEAR(q.x(), p.x() - 4, 0.05);
        EXPECT_NEAR(q.y(), p.y(), 0.05);
    }

    // Eleven spots are too few to fit.
    auto spots = key.spots();
    spots.resize(11);
    EXPECT_FALSE(CameraPath::follow(key, spots, later, CameraPath::Matrix::identity(), random));
}

// The later picture of FollowFindsAShift as a camera or a decoder may spoil
// it: grain of its own, a change of exposure, a little blur, half of it lost
// to a damaged slice, or all of it lost. The shift must still be found where
// enough of the picture is left, and nothing be made of a picture with none.
TEST(CameraMotion, FollowThroughSpoiltPictures)
{
    const auto key = grayOf(textured({320, 180}));
    const auto spoilt = [](const std::function<int(const QImage&, int, int)>& level) {
        const QImage sharp = textured({320, 180}, 4);
        QImage out(sharp.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const int v = std::clamp(level(sharp, x, y), 0, 255);
                out.setPixel(x, y, qRgb(v, v, v));
            }
        }
        return out;
    };
    const auto at = [](const QImage& image, int x, int y) {
        return qGray(image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1)));
    };
    std::mt19937 grain(3);
    std::uniform_int_distribution<int> speck(-18, 18);
    const struct {
        const char* name;
        std::function<int(const QImage&, int, int)> level;
        bool found;
    } cases[] = {
        {"grain", [&](const QImage& i, int x, int y) { return at(i, x, y) + speck(grain); }, true},
        {"brighter", [&](const QImage& i, int x, int y) { return at(i, x, y) * 4 / 5 + 60; }, true},
        {"darker", [&](const QImage& i, int x, int y) { return at(i, x, y) * 3 / 4; }, true},
        {"blurred",
         [&](const QImage& i, int x, int y) {
             int sum = 0;
             for (int j = -1; j <= 1; ++j) {
                 for (int k = -1; k <= 1; ++k) {
                     sum += at(i, x + k, y + j);
                 }
             }
             return sum / 9;
         },
         true},
        {"lower half lost", [&](const QImage& i, int x, int y) { return y < 90 ? at(i, x, y) : 128; }, true},
        {"all lost", [](const QImage&, int, int) { return 128; }, false},
    };
    for (const auto& c : cases) {
        std::mt19937 random(1);
        const auto m =
            CameraPath::follow(key, key.spots(), grayOf(spoilt(c.level)), CameraPath::Matrix::identity(), random);
        ASSERT_EQ(m.has_value(), c.found) << c.name;
        if (!m) {
            continue;
        }
        for (const QPointF p : {QPointF(50, 50), QPointF(280, 50), QPointF(50, 150), QPointF(280, 150)}) {
            const QPointF q = CameraPath::map(*m, p);
            EXPECT_NEAR(q.x(), p.x() - 4, 0.2) << c.name << " at " << p.x() << ", " << p.y();
            EXPECT_NEAR(q.y(), p.y(), 0.2) << c.name << " at " << p.x() << ", " << p.y();
        }
    }
}

// Pitch lines across the top of the picture and squares of grain-like blocks
// below them; the ground is shown moved by `shift`. Along the lines the
// encoder's ringing makes a texture of its own, which stays where its blocks
// are whatever the ground does.
QImage linesAndSquares(QPoint shift)
{
    QImage image(QSize(320, 180), QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 255), ringing(-20, 20);
    std::vector<int> blocks(std::size_t(60 * 35));
    for (int& b : blocks) {
        b = level(random);
    }
    std::vector<int> ring(std::size_t(80));
    for (int& r : ring) {
        r = ringing(random);
    }
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int gx = x - shift.x(), gy = y - shift.y(); // the ground point shown here
            int v = 100;
            for (const int line : {20, 44, 68}) {
                if (std::abs(gy - line) <= 1) {
                    v = 210;
                }
                if (std::abs(gy - line) <= 4) {
                    v += ring[std::size_t(x / 4)];
                }
            }
            for (const int left : {30, 140, 250}) {
                if (gx >= left && gx < left + 40 && gy >= 105 && gy < 150) {
                    v = blocks[std::size_t((gy / 6) * 60 + gx / 6)];
                }
            }
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

TEST(CameraMotion, SpotsOnLinesCountOnlyAcrossThem)
{
    // The lines outnumber the squares, and their patches are matched where the
    // ringing stays, not where the ground went: they must not carry the map.
    const auto key = grayOf(linesAndSquares({0, 0}));
    const auto later = grayOf(linesAndSquares({3, 2}));
    const auto spots = key.spots();
    const auto onLines = std::count_if(spots.begin(), spots.end(), [](const QPointF& s) { return s.y() < 90; });
    ASSERT_GT(onLines, std::ptrdiff_t(spots.size()) - onLines);
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        const auto m = CameraPath::follow(key, spots, later, CameraPath::Matrix::identity(), random);
        ASSERT_TRUE(m) << seed;
        for (const QPointF p : {QPointF(40, 30), QPointF(280, 30), QPointF(160, 130)}) {
            const QPointF q = CameraPath::map(*m, p);
            EXPECT_NEAR(q.x(), p.x() + 3, 0.2) << seed;
            EXPECT_NEAR(q.y(), p.y() + 2, 0.2) << seed;
        }
    }

    // A patch on a line weighs nothing along it; a corner weighs in every direction.
    const CameraPath::Grip line = key.grip(QPointF(160, 44)), corner = key.grip(QPointF(150, 115));
    EXPECT_LT(line.weigh(1, 0), 0.05);
    EXPECT_NEAR(line.weigh(0, 1), 1, 0.05);
    EXPECT_GT(corner.weakest(), 0.1);
}

// Matches as a real clip gives them: a camera that pans and zooms a little,
// most spots found within grain of where they went, some on players running
// their own way, a few matched somewhere else altogether. The map must still
// put the grass where the camera shows it, or, where too few matches agree,
// be refused rather than guessed.
TEST(CameraMotion, TheFitKeepsToTheGrassThroughGrainAndStrayMatches)
{
    CameraPath::Matrix camera;
    camera.m = {1.015, 0.004, -9.5, -0.003, 1.012, 4.2, 1.2e-5, -0.8e-5, 1};
    const QPointF grass[] = {{40, 40}, {1240, 40}, {640, 360}, {40, 680}, {1240, 680}};
    enum class Stray { none, one, runners, most };
    const struct {
        const char* name;
        double grain; // each match lies up to this far off (pixels, each way)
        Stray stray;  // which matches are not on the grass
        bool fits;
        double allowed; // pixels the mapped grass may lie off
    } cases[] = {
        {"exact", 0, Stray::none, true, 0.01},
        {"grain of half a pixel", 0.5, Stray::none, true, 0.5},
        {"one match 40 pixels off", 0, Stray::one, true, 0.01},
        {"one match off, grain", 0.4, Stray::one, true, 0.5},
        {"a third on runners", 0.4, Stray::runners, true, 0.5},
        {"fewer than a quarter on the grass", 0.4, Stray::most, false, 0},
    };
    for (const auto& c : cases) {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> off(-c.grain, c.grain), anywhere(0, 1280);
        std::vector<Pt> from, to;
        for (int k = 0; k < 60; ++k) {
            const int column = k % 10, row = k / 10;
            const QPointF a(60 + column * 128, 50 + row * 120);
            QPointF b = CameraPath::map(camera, a);
            const bool runner = c.stray == Stray::runners && k % 3 == 1;
            if (runner) {
                b += QPointF(6, -3); // running across the grass, all one way
            }
            if ((c.stray == Stray::one && k == 27) || (c.stray == Stray::most && k % 5 != 0)) {
                b = QPointF(anywhere(random), anywhere(random) * 0.56);
            }
            from.push_back({a.x(), a.y()});
            to.push_back({b.x() + off(random), b.y() + off(random)});
        }
        const auto m = CameraPath::robustFit(from, to, random);
        ASSERT_EQ(m.has_value(), c.fits) << c.name;
        if (!m) {
            continue;
        }
        for (const QPointF p : grass) {
            const QPointF want = CameraPath::map(camera, p), got = CameraPath::map(*m, p);
            EXPECT_LT(std::hypot(got.x() - want.x(), got.y() - want.y()), c.allowed)
                << c.name << " at " << p.x() << ", " << p.y();
        }
    }
}

TEST(CameraMotion, EnoughPairsMustAgree)
{
    const struct {
        std::size_t pairs, agreeing;
        bool enough;
    } cases[] = {
        {12, 10, true}, {39, 9, false},   {39, 10, true},  {40, 10, true},
        {40, 9, false}, {100, 24, false}, {100, 25, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraPath::enoughAgreement(c.pairs, c.agreeing), c.enough) << c.pairs << " " << c.agreeing;
    }
}

TEST(CameraMotion, CutTestComparesWithTheRunningMean)
{
    const struct {
        std::vector<double> before;
        double d;
        bool cut;
    } cases[] = {
        {{}, 7, false},
        {{}, 7.01, true},
        {{2, 4}, 13.2, false},
        {{2, 4}, 13.21, true},
    };
    for (const auto& c : cases) {
        Motion::CutTest test;
        for (double d : c.before) {
            ASSERT_FALSE(test.cut(d));
        }
        EXPECT_EQ(test.cut(c.d), c.cut) << c.d;
    }
}
