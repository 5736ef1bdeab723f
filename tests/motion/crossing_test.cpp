// Followed players crossed by others, nearer to the camera (in front of
// them) or farther (behind), in the other kit or in their own, and caught in
// crowds: every followed player stays within a few pixels of his feet in
// every frame to the end, or, where others hide him for longer than anyone
// is carried unseen, in every frame up to there, his track ending after it
// rather than going on with someone else. The pictures are painted in memory
// and read as a clip's decoded pictures are; crossing_clips_test follows a
// few of the scenes through compressed clips.
#include "motion/crossing_scenes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CrossingTest : public testing::TestWithParam<Crossings::Scene> { };

TEST_P(CrossingTest, TheFollowerStaysOnHisFeet)
{
    const Crossings::Scene& s = GetParam();
    Motion::GridFrames frames(Crossings::paintedFrames(s), Crossings::start, s.seconds);
    Crossings::expectOnHisFeet(
        s, Crossings::judge(s, Tracker::followAll(frames, Crossings::start, s.seconds, Crossings::boxes(s), {})));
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
