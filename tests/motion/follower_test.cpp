// One player followed from frame to frame: where he starts, how far a
// candidate may lie from where he was heading, how long he is carried
// unseen, and the smoothing of the results.
#include "motion/tracker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr QRgb grass = qRgb(60, 140, 60);

QImage pitch()
{
    QImage image(QSize(320, 200), QImage::Format_ARGB32_Premultiplied);
    image.fill(grass);
    return image;
}

// The box of a player 20 by 40 pixels whose bottom centre stands at (100, 100).
const QRectF start(90, 60, 20, 40);

// An object-tracker result that puts the guess for the feet at `feet`.
Tracker::ObjectTracker::Observation seenAt(const Tracker::Follower& f, QPointF feet)
{
    return {QRectF(feet.x() - f.size().width() / 2, feet.y() - f.size().height(), f.size().width(), f.size().height()),
            1};
}

} // namespace

TEST(Follower, CoastLimitFollowsTheFrameRate)
{
    const std::pair<double, int> cases[] = {{25, 30}, {50, 60}, {30, 36}, {0, 36}, {300, 36}, {1.5, 2}, {241, 36}};
    for (const auto& [fps, frames] : cases) {
        EXPECT_EQ(Tracker::coastLimit(fps), frames) << fps;
    }
}

TEST(Follower, StartsAtTheBottomCentreWhenNoFeetAreFound)
{
    const QImage image = pitch();
    const auto frame = *Tracker::Frame::make(image);
    Tracker::Follower f(start, 30);
    f.start(frame);
    EXPECT_EQ(f.origin(), QPointF(100, 100));
    EXPECT_EQ(f.offset(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(f.body(), 0.6 * 20);
    EXPECT_FALSE(f.kit());

    // A player standing in the box keeps the offset between his feet and its bottom centre.
    QImage withPlayer = pitch();
    QPainter(&withPlayer).fillRect(QRect(96, 64, 8, 32), QColor(200, 30, 40));
    const auto seen = *Tracker::Frame::make(withPlayer);
    Tracker::Follower g(start, 30);
    g.start(seen);
    EXPECT_EQ(g.origin(), QPointF(100, 97));
    EXPECT_EQ(g.offset(), QPointF(0, -3));
    EXPECT_DOUBLE_EQ(g.body(), 10);
    ASSERT_TRUE(g.kit());
}

TEST(Follower, ACandidateMustLieWithinTheRadiusOfThePrediction)
{
    // Radius: (0.3 + 0.12 × gap) box heights, the box 40 pixels tall.
    const struct {
        int hidden;   // frames carried before the candidate comes
        double ahead; // candidate distance from the prediction, in box heights
        bool accepted;
    } cases[] = {
        {0, 0.41, true},
        {0, 0.43, false},
        {2, 0.65, true},
        {2, 0.67, false},
    };
    const QImage image = pitch();
    const auto frame = *Tracker::Frame::make(image);
    for (const auto& c : cases) {
        Tracker::Follower f(start, 30);
        f.start(frame);
        for (int n = 0; n < c.hidden; ++n) {
            f.decide(frame, n, std::nullopt);
        }
        const QPointF candidate = f.lastGood() + QPointF(c.ahead * 40, 0);
        f.decide(frame, c.hidden, seenAt(f, candidate));
        EXPECT_EQ(f.lastGoodIndex() == c.hidden, c.accepted) << c.hidden << " " << c.ahead;
        ASSERT_EQ(f.feet().size(), std::size_t(c.hidden + 1));
        EXPECT_EQ(f.feet().back(), c.accepted ? candidate : f.lastGood()) << c.hidden << " " << c.ahead;
    }
}

TEST(Follower, HiddenFramesAreBridgedOrTheFollowerIsLost)
{
    const QImage image = pitch();
    const auto frame = *Tracker::Frame::make(image);

    // Found again within the coast limit: a straight line over the hidden frames.
    Tracker::Follower found(start, 2);
    found.start(frame);
    found.decide(frame, 0, std::nullopt);
    found.decide(frame, 1, std::nullopt);
    found.decide(frame, 2, seenAt(found, QPointF(106, 100)));
    ASSERT_EQ(found.feet().size(), 3u);
    EXPECT_EQ(found.feet()[0], QPointF(102, 100));
    EXPECT_EQ(found.feet()[1], QPointF(104, 100));
    EXPECT_FALSE(found.lost());
    // The first acceptance after carried frames gets 0.4 of its raw velocity.
    EXPECT_EQ(found.velocity(), QPointF(0.4 * 2, 0));

    // Hidden for longer than the coast limit: lost, keeping nothing carried.
    Tracker::Follower gone(start, 2);
    gone.start(frame);
    for (int n = 0; n < 3; ++n) {
        gone.decide(frame, n, std::nullopt);
    }
    EXPECT_TRUE(gone.lost());
    EXPECT_TRUE(gone.feet().empty());

    // Carried out of the picture by more than his width: lost then, long
    // before the coast limit. He starts at the left edge and steps 14 pixels
    // left a frame.
    Tracker::Follower out(QRectF(0, 60, 20, 40), 30);
    out.start(frame);
    out.decide(frame, 0, seenAt(out, QPointF(-4, 100)));
    ASSERT_EQ(out.velocity(), QPointF(-14, 0));
    out.decide(frame, 1, std::nullopt);
    EXPECT_FALSE(out.lost());
    EXPECT_EQ(out.feet().back(), QPointF(-18, 100));
    out.decide(frame, 2, std::nullopt);
    EXPECT_TRUE(out.lost());
    EXPECT_EQ(out.feet().size(), 1u);
}

TEST(Follower, VelocityIsRawAtFirstThenBlended)
{
    const QImage image = pitch();
    const auto frame = *Tracker::Frame::make(image);
    Tracker::Follower f(start, 30);
    f.start(frame);
    f.decide(frame, 0, seenAt(f, QPointF(105, 100)));
    EXPECT_EQ(f.velocity(), QPointF(5, 0));
    f.decide(frame, 1, seenAt(f, QPointF(105, 100)));
    EXPECT_EQ(f.velocity(), QPointF(0.6 * 5, 0));
}

TEST(Follower, SmoothingWeighsNeighboursOneTwoThreeTwoOne)
{
    const QPointF origin(0, 0);
    const std::vector<QPointF> feet{{10, 0}, {20, 0}, {30, 0}, {40, 0}};
    const auto out = Tracker::smoothed(origin, feet);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].x(), (2 * 0 + 3 * 10 + 2 * 20 + 1 * 30) / 8.0);
    EXPECT_DOUBLE_EQ(out[1].x(), (0 + 2 * 10 + 3 * 20 + 2 * 30 + 40) / 9.0);
    EXPECT_DOUBLE_EQ(out[3].x(), (20 + 2 * 30 + 3 * 40) / 6.0);
    EXPECT_TRUE(Tracker::smoothed(origin, {}).empty());
}

TEST(Follower, APlayerCrossingInFrontDoesNotTakeOver)
{
    // Ours in red; another in blue crosses just in front of him (lower in the
    // picture). The feet under the tracked box are the other's, and his shirt
    // area still shows some red, but less than ours does.
    const QColor red(200, 30, 40), blue(30, 90, 210);
    QImage first = pitch();
    QPainter(&first).fillRect(QRect(96, 64, 8, 32), red);
    Tracker::Follower f(start, 30);
    f.start(*Tracker::Frame::make(first));
    ASSERT_EQ(f.origin(), QPointF(100, 97));

    QImage crossing = pitch();
    {
        QPainter p(&crossing);
        p.fillRect(QRect(96, 64, 8, 32), red);
        p.fillRect(QRect(100, 76, 8, 24), blue);
    }
    const auto frame = *Tracker::Frame::make(crossing);
    // The fixture as meant: his feet are found under our box, close enough to
    // be taken, and his shirt area shows more than the 30 % of red that would do.
    const auto foot = frame.feet(f.boxAt(f.origin()), f.size(), 17);
    ASSERT_TRUE(foot);
    ASSERT_LT(std::hypot(foot->foot.x() - 100, foot->foot.y() - 97), 0.18 * 40);
    const auto theirs = frame.match(*f.kit(), f.boxAt(foot->foot));
    const auto ours = frame.match(*f.kit(), f.boxAt(f.origin()));
    ASSERT_TRUE(theirs && ours);
    ASSERT_GT(theirs->share, 0.3);
    ASSERT_GT(ours->share, theirs->share);

    f.decide(frame, 0, seenAt(f, f.origin() - f.offset()));
    EXPECT_EQ(f.lastGoodIndex(), 0);
    EXPECT_EQ(f.lastGood(), QPointF(100, 97));
}

TEST(Follower, APlayerCoveredByAnotherKitIsCarriedOnHisPath)
{
    // Ours in red; another in blue stands in front of him, so that only a
    // strip of red shows at his left. Neither the other's feet nor the strip
    // of red is where he is: he is carried where he was heading.
    const QColor red(200, 30, 40), blue(30, 90, 210);
    QImage first = pitch();
    QPainter(&first).fillRect(QRect(96, 64, 8, 32), red);

    QImage covered = pitch();
    {
        QPainter p(&covered);
        p.fillRect(QRect(96, 64, 8, 32), red);
        p.fillRect(QRect(99, 66, 10, 32), blue);
    }
    const auto frame = *Tracker::Frame::make(covered);
    const struct {
        const char* name;
        std::optional<QPointF> seen; // where the object tracker puts his feet
    } cases[] = {{"the tracker on the other", QPointF(104, 99)}, {"the tracker lost", std::nullopt}};
    for (const auto& c : cases) {
        Tracker::Follower g(start, 30);
        g.start(*Tracker::Frame::make(first));
        ASSERT_EQ(g.origin(), QPointF(100, 97));
        g.decide(frame, 0, c.seen ? std::optional(seenAt(g, *c.seen)) : std::nullopt);
        EXPECT_EQ(g.lastGoodIndex(), -1) << c.name;
        ASSERT_EQ(g.feet().size(), 1u) << c.name;
        EXPECT_EQ(g.feet().back(), QPointF(100, 97)) << c.name;
    }
}

namespace {

// Players 8 by 32 pixels (left and top of each), the nearer ones (lower)
// painted last: a head, the shirt and dark legs.
QImage players(std::vector<std::pair<QPoint, QColor>> standing)
{
    std::sort(standing.begin(), standing.end(), [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
    QImage image = pitch();
    QPainter p(&image);
    for (const auto& [at, kit] : standing) {
        p.fillRect(QRect(at, QSize(8, 6)), QColor(200, 150, 120));
        p.fillRect(QRect(at + QPoint(0, 6), QSize(8, 12)), kit);
        p.fillRect(QRect(at + QPoint(0, 18), QSize(8, 14)), QColor(30, 30, 30));
    }
    return image;
}

const QColor red(200, 30, 40);

} // namespace

TEST(Follower, ATeammateCrossingIsLeftToGoHisWay)
{
    // Ours walks right, a teammate in the same kit walks left a little in
    // front of him (or behind); they meet, cover each other and part.
    for (const int nearer : {4, -4}) {
        const auto scene = [&](int k) {
            return players({{QPoint(96 + k, 64), red}, {QPoint(136 - k, 64 + nearer), red}});
        };
        QImage image = scene(0);
        Tracker::Follower f(start, 30);
        f.start(*Tracker::Frame::make(image));
        ASSERT_EQ(f.origin(), QPointF(100, 97));
        for (int n = 0; n < 50; ++n) {
            image = scene(n + 1);
            f.step(*Tracker::Frame::make(image), n);
        }
        EXPECT_FALSE(f.lost()) << nearer;
        EXPECT_EQ(f.lastGoodIndex(), 49) << nearer;
        EXPECT_LT(std::hypot(f.lastGood().x() - (100 + 50), f.lastGood().y() - 97), 2) << nearer;
    }
}

TEST(Follower, TwoHeCannotBeToldApartFromEndHisTrack)
{
    // Ours walks into a teammate standing still; out of the bunch come two
    // players, one either side of where he was heading. Neither path says
    // which is ours: the track ends at the last frame he was sure of.
    const auto scene = [](int k) {
        const int ours = 96 + 2 * k;
        if (ours < 134) {
            return players({{QPoint(ours, 64), red}, {QPoint(130, 64), red}});
        }
        return players({{QPoint(ours - 6, 64), red}, {QPoint(ours + 6, 64), red}});
    };
    QImage image = scene(0);
    Tracker::Follower f(start, 10);
    f.start(*Tracker::Frame::make(image));
    int sure = -1;
    for (int n = 0; n < 40 && !f.lost(); ++n) {
        image = scene(n + 1);
        f.step(*Tracker::Frame::make(image), n);
        if (f.lastGoodIndex() == n) {
            sure = n;
        }
    }
    EXPECT_TRUE(f.lost());
    ASSERT_EQ(int(f.feet().size()), sure + 1);
    // Every point he kept is where he was.
    for (int n = 0; n <= sure; ++n) {
        EXPECT_LT(std::abs(f.feet()[std::size_t(n)].x() - (100 + 2 * (n + 1))), 2) << n;
    }
    // He was followed up to the bunch, not beyond it.
    EXPECT_GE(sure, 8);
    EXPECT_LT(100 + 2 * (sure + 1), 134 + 4);
}

TEST(PathFilter, LearnsAPaceAndGrowsLessSureUnseen)
{
    Tracker::PathFilter path({0, 0}, 40);
    for (int k = 1; k <= 30; ++k) {
        path.predict();
        path.correct(QPointF(2 * k, 0));
    }
    path.predict();
    const double sure = path.reach();
    QPointF ahead;
    for (int k = 0; k < 10; ++k) {
        ahead = path.predict();
    }
    EXPECT_NEAR(ahead.x(), 2 * 41, 1);
    EXPECT_NEAR(ahead.y(), 0, 0.5);
    EXPECT_GT(path.reach(), sure);
}
