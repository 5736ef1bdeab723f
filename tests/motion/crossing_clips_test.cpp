// A few of the crossing scenes compressed into clips and followed from the
// file, as a coach's clip is: the follower must find the players through the
// blocks and the texture the encoder paints into the grass, and the clip's
// frames through its decoder. The encoder's choices change with its threads
// and its rate, so every scene is encoded its own way.
#include "motion/crossing_scenes.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace {

struct ClipScene {
    Crossings::Scene scene;
    media::Compression compression;
};

class CrossingClipTest : public testing::TestWithParam<ClipScene> { };

TEST_P(CrossingClipTest, TheFollowerStaysOnHisFeet)
{
    const Crossings::Scene& s = GetParam().scene;
    const auto clip = support::freshFolder("motion-crossing", s.name) / "crossing.mp4";
    Crossings::writeClip(s, clip, GetParam().compression);
    Crossings::expectOnHisFeet(
        s, Crossings::judge(s, Tracker::followAll(clip, Crossings::start, s.seconds, Crossings::boxes(s), {})));
}

// An opponent running past, a teammate walking close in front, a bunch, and
// a crossing while the camera pans, each with an encoder of its own: from
// one thread to as many as a machine of six cores gives it, at the clip's
// low rate or a higher one.
std::vector<ClipScene> scenes()
{
    constexpr std::int64_t rate = TrackerTest::clipBitRate;
    const std::vector<std::pair<std::string, media::Compression>> chosen{
        {"opponent_0_5m_nearer", {.averageBitRate = rate, .threads = 1}},
        {"teammate_0_5m_nearer_brisk_along", {.averageBitRate = rate, .threads = 2}},
        {"crowd_four_bunched", {.averageBitRate = rate, .threads = 9}},
        {"crowd_teammate_while_panning", {.averageBitRate = 4'000'000, .threads = 4}},
    };
    std::vector<ClipScene> out;
    for (const Crossings::Scene& s : Crossings::table()) {
        const auto found = std::find_if(chosen.begin(), chosen.end(), [&](const auto& c) { return c.first == s.name; });
        if (found != chosen.end()) {
            out.push_back({s, found->second});
        }
    }
    return out;
}

std::string nameOf(const testing::TestParamInfo<ClipScene>& info) { return info.param.scene.name; }

void PrintTo(const ClipScene& c, std::ostream* out) { *out << c.scene.name; }

INSTANTIATE_TEST_SUITE_P(Clips, CrossingClipTest, testing::ValuesIn(scenes()), nameOf);

} // namespace
