// A few of the crossing scenes compressed into clips and followed from the
// file, as a coach's clip is: the follower must find the players through the
// blocks and the texture the encoder paints into the grass, and the clip's
// frames through its decoder.
#include "motion/crossing_scenes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class CrossingClipTest : public testing::TestWithParam<Crossings::Scene> { };

TEST_P(CrossingClipTest, TheFollowerStaysOnHisFeet)
{
    const Crossings::Scene& s = GetParam();
    const auto clip = support::freshFolder("motion-crossing", s.name) / "crossing.mp4";
    Crossings::writeClip(s, clip);
    Crossings::expectOnHisFeet(
        s, Crossings::judge(s, Tracker::followAll(clip, Crossings::start, s.seconds, Crossings::boxes(s), {})));
}

// An opponent running past, a teammate walking close in front, a bunch, and
// a crossing while the camera pans.
std::vector<Crossings::Scene> scenes()
{
    const std::vector<std::string> names{"opponent_0_5m_nearer", "teammate_0_5m_nearer_brisk_along",
                                         "crowd_four_bunched", "crowd_teammate_while_panning"};
    std::vector<Crossings::Scene> out;
    for (const Crossings::Scene& s : Crossings::table()) {
        if (std::find(names.begin(), names.end(), s.name) != names.end()) {
            out.push_back(s);
        }
    }
    return out;
}

std::string nameOf(const testing::TestParamInfo<Crossings::Scene>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Clips, CrossingClipTest, testing::ValuesIn(scenes()), nameOf);

} // namespace
