// Camera motion between two frames: corners, the patch search, the robust fit.
#include "motion/camera_path.h"
#include "motion/cut_test.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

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
    for (const auto& spot : grayOf(textured({200, 100})).spots()) {
        EXPECT_TRUE(spot.x() >= 15 && spot.x() < 185 && spot.y() >= 15 && spot.y() < 85);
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
