// Finding a player in a frame: the grass test, the feet under a box, the
// shirt colour and how much of a box shows it.
#include "motion/tracker_frame.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr QRgb grass = qRgb(60, 140, 60);
constexpr QRgb shirt = qRgb(200, 30, 40);

QImage pitch(QSize size = {160, 120})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(grass);
    return image;
}

// A player 10 pixels wide whose body covers rows top to bottom (inclusive).
void player(QImage& image, int left, int top, int bottom, QRgb kit = shirt)
{
    QPainter p(&image);
    p.fillRect(QRect(left, top, 10, bottom - top + 1), QColor(20, 20, 20));
    p.fillRect(QRect(left, top + 8, 10, 14), QColor(kit));
}

Tracker::Frame frameOf(const QImage& image) { return *Tracker::Frame::make(image); }

} // namespace

TEST(PlayerFinding, FeetLieOnTheLowerEdgeOfTheGrownBlob)
{
    QImage image = pitch();
    player(image, 50, 40, 79);
    const auto frame = frameOf(image);
    const QRectF box(45, 38, 20, 44);
    const auto found = frame.feet(box, box.size(), box.width());
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->foot.y(), 79 + 2);
    EXPECT_DOUBLE_EQ(found->foot.x(), 55);
    EXPECT_DOUBLE_EQ(found->body, 12); // ten pixels, grown by one on each side

    // Against a reference so tall that the blob is at most 0.45 of it.
    EXPECT_FALSE(frame.feet(box, QSizeF(20, 100), box.width()));
}

// Boxes drawn round him as loosely as a coach draws them: the feet are his
// wherever in the box he stands, also where its middle falls on the grass
// beside him.
TEST(PlayerFinding, FeetUnderALooselyDrawnBox)
{
    QImage image = pitch();
    player(image, 50, 40, 79);
    const auto frame = frameOf(image);
    const struct {
        const char* name;
        QRectF box;
    } cases[] = {
        {"round him", QRectF(45, 38, 20, 44)},
        {"its middle on his left edge", QRectF(40, 36, 20, 44)},
        {"its middle on the grass to his right", QRectF(53, 40, 20, 44)},
        {"its middle on the grass to his left", QRectF(36, 38, 20, 44)},
    };
    for (const auto& c : cases) {
        const auto found = frame.feet(c.box, c.box.size(), c.box.width());
        ASSERT_TRUE(found) << c.name;
        EXPECT_DOUBLE_EQ(found->foot.x(), 55) << c.name;
        EXPECT_DOUBLE_EQ(found->foot.y(), 79 + 2) << c.name;
    }
}

TEST(PlayerFinding, NoFeetWhereThereIsNoSinglePlayer)
{
    QImage touching = pitch();
    player(touching, 50, 40, 79);
    player(touching, 60, 40, 79, qRgb(30, 60, 200));
    QImage empty = pitch();
    const struct {
        const char* name;
        const QImage& image;
        QRectF box;
        double widest;
    } cases[] = {
        {"plain grass", empty, QRectF(45, 38, 20, 44), 20},
        {"two players touching", touching, QRectF(50, 38, 20, 44), 12},
        {"outside the frame", empty, QRectF(400, 38, 20, 44), 20},
        {"cut to three pixels by the edge", empty, QRectF(-24, 38, 20, 44), 20},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(frameOf(c.image).feet(c.box, c.box.size(), c.widest)) << c.name;
    }
}

TEST(PlayerFinding, ShirtColourAndItsShare)
{
    QImage image = pitch();
    player(image, 50, 40, 79);
    const auto frame = frameOf(image);
    const QRectF box(45, 38, 20, 44);

    const auto colour = frame.shirt(box);
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, (Tracker::RGB{200, 30, 40}));

    const auto same = frame.match(*colour, box);
    ASSERT_TRUE(same);
    EXPECT_GT(same->share, 0.3);
    EXPECT_EQ(same->colour, *colour);

    // Far from every shirt pixel: no share, and the colour given back unchanged.
    const Tracker::RGB blue{30, 60, 200};
    const auto other = frame.match(blue, box);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->share, 0);
    EXPECT_EQ(other->colour, blue);

    // On plain grass there are fewer than six shirt pixels.
    EXPECT_FALSE(frame.shirt(QRectF(100, 38, 20, 44)));
    EXPECT_FALSE(frame.match(blue, QRectF(100, 38, 20, 44)));
}

TEST(PlayerFinding, WithoutGreenishBorderTheGrassIsTakenAsDefault)
{
    // A grey picture: no border pixel is greenish, so everything is judged
    // against (60, 120, 60); grey (128, 128, 128) lies 101 away and is solid.
    QImage image(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(128, 128, 128));
    const auto solid = frameOf(image).solid(QRectF(2, 2, 10, 10));
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->rect, QRect(2, 2, 10, 10));
    EXPECT_TRUE(std::all_of(solid->mask.begin(), solid->mask.end(), [](auto v) { return v == 1; }));
}

TEST(PlayerFinding, ContainsIsStrict)
{
    const QImage image = pitch({100, 50});
    const auto frame = frameOf(image);
    const struct {
        QPointF p;
        double margin;
        bool inside;
    } cases[] = {
        {{50, 25}, 0, true},      {{0, 0}, 0, false},     {{-9.99, 25}, 10, true}, {{-10, 25}, 10, false},
        {{109.99, 25}, 10, true}, {{110, 25}, 10, false}, {{50, 60}, 10, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.contains(c.p, c.margin), c.inside) << c.p.x() << "," << c.p.y() << " margin " << c.margin;
    }
}

TEST(PlayerFinding, FiguresAreEveryoneStandingInAnArea)
{
    QImage image = pitch();
    player(image, 20, 40, 79);                                  // alone
    player(image, 70, 40, 79);                                  // two touching:
    player(image, 80, 44, 83, qRgb(30, 60, 200));               // one wider figure
    QPainter(&image).fillRect(QRect(120, 70, 6, 6), Qt::white); // a ball
    const auto figures = frameOf(image).figures(QRectF(2, 20, 150, 80), QSizeF(20, 44));
    ASSERT_EQ(figures.size(), 2u);
    // Each is measured as the feet under a box are.
    ASSERT_TRUE(figures[0].foot);
    EXPECT_EQ(*figures[0].foot, QPointF(25, 81));
    EXPECT_DOUBLE_EQ(figures[0].body, 12);
    EXPECT_EQ(figures[0].bounds, QRectF(19, 39, 12, 42));
    EXPECT_DOUBLE_EQ(figures[1].body, 22);
    EXPECT_EQ(figures[1].bounds, QRectF(69, 39, 22, 46));
}

TEST(PlayerFinding, PlayersMerelyTouchingAreFiguresOfTheirOwn)
{
    // Two players two pixels apart touch once the mask is grown: each stays a
    // figure of his own, measured alone, and a leg cut off by grass goes with
    // the player in whose columns it stands. A streak of grass across a
    // player's legs, or a pitch line running past him, makes no second figure.
    const struct {
        const char* name;
        void (*paint)(QImage&);
        std::size_t figures;
        std::vector<QPointF> feet; // of the figures, left to right
    } cases[] = {
        {"two pixels apart",
         [](QImage& image) {
             player(image, 20, 40, 79);
             player(image, 32, 36, 75);
         },
         2,
         {{25, 81}, {37, 77}}},
        {"his leg cut off beside the other",
         [](QImage& image) {
             player(image, 20, 40, 79);
             player(image, 32, 40, 68);
             QPainter(&image).fillRect(QRect(31, 70, 5, 10), QColor(20, 20, 20));
         },
         2,
         {{25, 81}, {34, 81}}},
        {"grass across his legs",
         [](QImage& image) {
             player(image, 20, 36, 83);
             QPainter(&image).fillRect(QRect(20, 60, 10, 1), QColor(grass));
         },
         1,
         {{25, 85}}},
        {"a line beside him",
         [](QImage& image) {
             {
                 QPainter p(&image);
                 p.setPen(QPen(Qt::white, 2));
                 p.drawLine(QPointF(28, 30), QPointF(14, 100));
             }
             player(image, 30, 40, 79);
         },
         1,
         {}},
    };
    for (const auto& c : cases) {
        QImage image = pitch();
        c.paint(image);
        const auto figures = frameOf(image).figures(QRectF(2, 20, 150, 90), QSizeF(20, 44));
        EXPECT_EQ(figures.size(), c.figures) << c.name;
        if (c.feet.empty()) {
            continue;
        }
        std::vector<QPointF> feet;
        feet.reserve(figures.size());
        for (const auto& figure : figures) {
            feet.push_back(figure.foot.value_or(QPointF(-1, -1)));
        }
        std::sort(feet.begin(), feet.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
        EXPECT_EQ(feet, c.feet) << c.name;
    }
}
