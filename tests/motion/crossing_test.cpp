// Followed players crossed by others, nearer to the camera (in front of
// them) or farther (behind), in the other kit or in their own, and caught in
// crowds: every followed player stays within a few pixels of his feet in
// every frame to the end, or, where others hide him for longer than anyone
// is carried unseen, in every frame up to there, his track ending after it
// rather than going on with someone else.
#include "motion/crossing_scenes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace Crossings {

void PrintTo(const Scene& s, std::ostream* out) { *out << s.name; }

} // namespace Crossings

namespace {

class CrossingTest : public testing::TestWithParam<Crossings::Scene> { };

TEST_P(CrossingTest, TheFollowerStaysOnHisFeet)
{
    const Crossings::Scene& s = GetParam();
    const auto clip = support::freshFolder("motion-crossing", s.name) / "crossing.mp4";
    Crossings::writeClip(s, clip);
    const auto outcomes = Crossings::follow(s, clip);
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const Crossings::Outcome& o = outcomes[k];
        const std::string who = "player " + std::to_string(k + 1);
        RecordProperty(who + " worst_px", std::to_string(o.worst));
        RecordProperty(who + " mean_px", std::to_string(o.mean));
        RecordProperty(who + " frames", std::to_string(o.followed));
        std::cout << s.name << ", " << who << ": followed " << o.followed << " of " << o.frames << " frames, worst "
                  << o.worst << " px of 1280, mean " << o.mean << "\n";
        EXPECT_GE(o.followed, o.owed) << who;
        EXPECT_LT(o.worst, Crossings::footAllowed) << who;
    }
}

std::vector<Crossings::Scene> scenes(const std::string& prefix)
{
    std::vector<Crossings::Scene> out;
    for (const Crossings::Scene& s : Crossings::table()) {
        if (s.name.starts_with(prefix)) {
            out.push_back(s);
        }
    }
    return out;
}

std::string nameOf(const testing::TestParamInfo<Crossings::Scene>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Opponents, CrossingTest, testing::ValuesIn(scenes("opponent")), nameOf);
INSTANTIATE_TEST_SUITE_P(Teammates, CrossingTest, testing::ValuesIn(scenes("teammate")), nameOf);
INSTANTIATE_TEST_SUITE_P(Crowds, CrossingTest, testing::ValuesIn(scenes("crowd")), nameOf);

} // namespace
