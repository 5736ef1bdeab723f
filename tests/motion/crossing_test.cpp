// A followed player crossed by another, nearer to the camera (in front of
// him) or farther (behind him), on run-time clips of grainy, compressed
// 1080p50 seen by the sample match's fixed camera: an opponent in the other
// kit at 0.5, 1.0 and 1.7 metres, and a teammate in the same kit at 1.7.
#include "motion/tracker.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The two run at each other and meet in the middle of the clip.
constexpr double seconds = 1.8, start = 0.1, meet = 0.9;
constexpr double speed = 4; // metres a second, each
constexpr Pt meeting{82, 30};
// Picture units of 1280 the followed feet may stray from his own.
constexpr double footAllowed = 8;

struct Crossing {
    const char* name;
    double nearer; // metres nearer to the camera than the followed player; negative: farther
    bool teammate;
};

void PrintTo(const Crossing& c, std::ostream* out) { *out << c.name; }

Pt followed(double t) { return {meeting.x + speed * (t - meet), meeting.y}; }

class CrossingTest : public testing::TestWithParam<Crossing> { };

TEST_P(CrossingTest, TheFollowerStaysOnHisFeet)
{
    const Crossing c = GetParam();
    const QColor kit = TrackerTest::red();
    const QColor other = c.teammate ? TrackerTest::red() : TrackerTest::blue();
    const auto crosser = [&](double t) { return Pt{meeting.x - speed * (t - meet), meeting.y + c.nearer}; };

    const auto clip = support::freshFolder("motion-crossing", c.name) / "crossing.mp4";
    TrackerTest::writeClip(clip, int(std::lround(seconds * TrackerTest::fps)), [&](QImage& image, int k) {
        const double t = double(k) / TrackerTest::fps;
        TrackerTest::paintRunners(image, t, {}, {{followed(t), kit}, {crosser(t), other}});
    });

    // A box 1.2 m wide and 2 m tall standing on him, as a coach draws it.
    const auto units = [](Pt ground) { return DevTools::picture(ground).value_or(QPointF()); };
    const QPointF foot = units(followed(start));
    const double s = DevTools::scale(followed(start));
    const double w = 1.2 * s, h = 2 * s;
    const QRectF box((foot.x() - w / 2) / DevTools::size.width(), (foot.y() - h) / DevTools::size.height(),
                     w / DevTools::size.width(), 1.06 * h / DevTools::size.height());
    const auto result = Tracker::follow(clip, start, seconds, box, {});

    const int frames = int(std::lround((seconds - start) * TrackerTest::fps)) - 1;
    double worst = 0;
    for (int i = 0; i < int(result.feet.size()); ++i) {
        const double t = start + double(i + 1) / TrackerTest::fps;
        const Pt f = result.feet[std::size_t(i)];
        const QPointF truth = units(followed(t)) - foot;
        const double dx = (f.x - result.origin.x) * DevTools::size.width() - truth.x();
        const double dy = (f.y - result.origin.y) * DevTools::size.height() - truth.y();
        worst = std::max(worst, std::hypot(dx, dy));
    }
    RecordProperty("worst_px", std::to_string(worst));
    RecordProperty("frames", std::to_string(result.feet.size()));
    std::cout << c.name << ": followed " << result.feet.size() << " of " << frames << " frames, worst " << worst
              << " px of 1280\n";
    if (c.teammate) {
        // The kit cannot tell teammates apart: what happens is reported, not held to.
        return;
    }
    EXPECT_GE(int(result.feet.size()), frames - 1);
    EXPECT_LT(worst, footAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Opponents, CrossingTest,
    testing::Values(Crossing{"opponent_0_5m_nearer", 0.5, false}, Crossing{"opponent_1_0m_nearer", 1.0, false},
                    Crossing{"opponent_1_7m_nearer", 1.7, false}, Crossing{"opponent_0_5m_farther", -0.5, false},
                    Crossing{"opponent_1_0m_farther", -1.0, false}, Crossing{"opponent_1_7m_farther", -1.7, false}),
    [](const testing::TestParamInfo<Crossing>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Teammates, CrossingTest,
                         testing::Values(Crossing{"teammate_1_7m_nearer", 1.7, true},
                                         Crossing{"teammate_1_7m_farther", -1.7, true}),
                         [](const testing::TestParamInfo<Crossing>& info) { return std::string(info.param.name); });

} // namespace
