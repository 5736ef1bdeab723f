// A player followed through pictures a decoder spoils on the way, while an
// opponent passes behind him as in the crossing table. A frame missing from
// the clip must not end his track: he stays on his feet to the end. A frame
// lost to grey differs from the one before as a camera cut does: his track
// ends there, on his feet up to it, rather than going on from a picture
// with nobody in it.
#include "motion/crossing_scenes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The frame missing: the two players meet around frame 41.
constexpr int missingAt = 34;

struct Trouble {
    const char* name;
    // Spoils picture k in place; false drops it.
    std::function<bool(QImage&, int)> spoil;
    // The spoilt frame his track ends at, if it does.
    int endsAt = 0;
};

// A frame lost to grey before the players come close.
constexpr int greyAt = 20;

const Trouble troubles[] = {
    {"a_frame_missing", [](QImage&, int k) { return k != missingAt; }},
    {"a_grey_frame",
     [](QImage& image, int k) {
         if (k == greyAt) {
             image.fill(QColor(128, 128, 128));
         }
         return true;
     },
     greyAt},
};

void PrintTo(const Trouble& trouble, std::ostream* out) { *out << trouble.name; }

// The scene's pictures with the trouble put in as they are handed out.
Motion::GridFrames::Source spoilt(Motion::GridFrames::Source source, const Trouble& trouble)
{
    const auto k = std::make_shared<int>(0);
    source.next = [next = source.next, spoil = trouble.spoil, k]() -> std::optional<media::Frame> {
        while (auto frame = next()) {
            if (spoil(frame->image, (*k)++)) {
                return frame;
            }
        }
        return std::nullopt;
    };
    return source;
}

class SpoiltFramesTest : public testing::TestWithParam<Trouble> { };

TEST_P(SpoiltFramesTest, TheFollowerStaysOnHisFeet)
{
    const Trouble& trouble = GetParam();
    Crossings::Scene s = Crossings::pair("passed_behind", {82, 30}, {1, 0}, 1.8, -1.0, true);
    if (trouble.endsAt > 0) {
        s.runners[0].coveredFrom = double(trouble.endsAt) / TrackerTest::fps;
    }
    Motion::GridFrames frames(spoilt(Crossings::paintedFrames(s), trouble), Crossings::start, s.seconds);
    const auto results = Tracker::followAll(frames, Crossings::start, s.seconds, Crossings::boxes(s), {});
    const auto outcomes = Crossings::judge(s, results);
    Crossings::expectOnHisFeet(s, outcomes);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].lost, trouble.endsAt > 0);
    if (trouble.endsAt > 0) {
        EXPECT_EQ(outcomes[0].followed, outcomes[0].owed) << "followed past the spoilt frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Troubles, SpoiltFramesTest, testing::ValuesIn(troubles),
                         [](const testing::TestParamInfo<Trouble>& info) { return std::string(info.param.name); });

} // namespace
