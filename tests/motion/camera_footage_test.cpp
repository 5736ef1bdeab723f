// The camera followed through footage as cameras and broadcasters compress
// it: the first seconds of the synthetic tracking clip (a pan and a zoom over
// a pitch with its lines), encoded with the encoder's own settings at a low
// rate, which paint texture of their own into the grass and along the lines
// that stays with the encoder's blocks while the picture moves under them.
#include "motion/camera_path.h"
#include "selftest/tracking_clip.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A second and a half of pan and zoom after the freeze.
constexpr double clipSeconds = 2.5;
constexpr int followable = int((clipSeconds - TrackerTest::pauseAt) * TrackerTest::fps) - 1;
// Picture units of 1280 that drawings kept on the pitch may stray.
constexpr double worstAllowed = 8, meanAllowed = 3;

class CameraFootage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clip = support::freshFolder("motion", "camera-footage") / "footage.mp4";
        TrackerTest::makeClip(clip, clipSeconds);
    }

    static std::filesystem::path clip;
};

std::filesystem::path CameraFootage::clip;

TEST_F(CameraFootage, DrawingsStayOnTheGrassWhateverTheRandomSamples)
{
    for (const std::uint32_t seed : {2u, 4u}) {
        SCOPED_TRACE(seed);
        const auto rows = CameraPath::analyse(clip, TrackerTest::pauseAt, clipSeconds, {}, {}, seed);
        EXPECT_GE(int(rows.size()), followable - 1);
        const auto error = TrackerTest::cameraError(rows, followable);
        EXPECT_LT(error.worst, worstAllowed);
        EXPECT_LT(error.mean, meanAllowed);
    }
}

} // namespace
