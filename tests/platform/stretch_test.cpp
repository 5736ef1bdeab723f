// Sound slowed for the preview's slow-in: longer by the speed, at the same
// pitch, as loud, and telling which source moment each output frame plays.
#include "platform/media/stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int rate = 48000;

struct Slowed {
    std::vector<float> left;
    std::vector<std::pair<std::size_t, double>> sources; // output frame, source frame it plays
};

// One second of a stereo 1 kHz tone at level 0.5, pushed and pulled in
// uneven pieces.
Slowed stretchTone(double speed)
{
    media::Stretch stretch(2);
    stretch.setSpeed(speed);
    std::vector<float> tone(2 * rate);
    for (int i = 0; i < rate; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate));
    Slowed out;
    std::vector<float> piece(2 * 333);
    const auto take = [&] {
        double source = -1, at = 0;
        while (const std::size_t n = stretch.pull(piece.data(), 333, source, at)) {
            out.sources.push_back({out.left.size(), source});
            for (std::size_t i = 0; i < n; ++i) out.left.push_back(piece[2 * i]);
        }
    };
    for (std::size_t from = 0; from < std::size_t(rate); from += 700) {
        stretch.push(tone.data() + 2 * from, std::min<std::size_t>(700, rate - from));
        take();
    }
    stretch.finish();
    take();
    EXPECT_TRUE(stretch.done());
    return out;
}

} // namespace

TEST(Stretch, SlowsSoundWithoutChangingItsPitch)
{
    for (const double speed : {1.0, 0.8, 0.5, 0.3}) {
        SCOPED_TRACE(speed);
        const Slowed out = stretchTone(speed);
        EXPECT_NEAR(double(out.left.size()) / rate, 1.0 / speed, 0.03);

        // Rising zero crossings over the middle: the tone's frequency.
        const std::size_t from = out.left.size() / 4, to = 3 * out.left.size() / 4;
        int rises = 0;
        double energy = 0, worst = 1;
        for (std::size_t i = from; i < to; ++i) {
            rises += out.left[i - 1] < 0 && out.left[i] >= 0;
            energy += double(out.left[i]) * out.left[i];
        }
        EXPECT_NEAR(rises / (double(to - from) / rate), 1000, 15);
        EXPECT_NEAR(std::sqrt(energy / double(to - from)), 0.5 / std::sqrt(2.0), 0.03);
        // No stretch where the tone cancels itself: every millisecond keeps its level.
        for (std::size_t i = from; i + 48 < to; i += 48) {
            double ms = 0;
            for (std::size_t j = i; j < i + 48; ++j) ms += double(out.left[j]) * out.left[j];
            worst = std::min(worst, std::sqrt(ms / 48));
        }
        EXPECT_GT(worst, 0.25);

        // Each piece says which source moment it plays, within a few ms.
        for (const auto& [frame, source] : out.sources)
            EXPECT_NEAR(source, double(frame) * speed, 0.006 * rate) << frame;
    }
}

TEST(Stretch, GivesSoundAtNormalSpeedBackUnchanged)
{
    const Slowed out = stretchTone(1.0);
    ASSERT_GE(out.left.size(), std::size_t(rate));
    for (int i = 0; i < rate; ++i)
        ASSERT_NEAR(out.left[i], 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate), 1e-5) << i;
    for (const auto& [frame, source] : out.sources) EXPECT_DOUBLE_EQ(source, double(frame));
}
