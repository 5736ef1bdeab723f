// The camera followed through footage as other encoders write it: the first
// seconds of the synthetic tracking clip (a pan and a zoom over a pitch with
// its lines), painted once and encoded by the ffmpeg tool from its pictures,
// as a coach's clips come from broadcasters, club cameras, phones and screen
// recorders. The encoder's choices change with its threads and its rate
// control, and low rates paint texture of their own into the grass and along
// the lines that stays with the encoder's blocks while the picture moves
// under them: the camera must be followed on every encode, whatever the
// random samples of the fit.
#include "motion/camera_path.h"
#include "platform/media_test_support.h"
#include "selftest/tracking_clip.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two seconds of pan and zoom after the freeze: on these encodes the first
// wrong fit taken on came 1.4 s after it.
constexpr double clipSeconds = 3;
constexpr int frames = int(clipSeconds * TrackerTest::fps);
constexpr int followable = frames - int(TrackerTest::pauseAt * TrackerTest::fps) - 1;
// Picture units of 1280 that drawings kept on the pitch may stray.
constexpr double worstAllowed = 8, meanAllowed = 3;

std::string rawVideo()
{
    return "-f rawvideo -s " + std::to_string(TrackerTest::canvas.width()) + "x"
        + std::to_string(TrackerTest::canvas.height()) + " -r " + std::to_string(TrackerTest::fps);
}

class CameraFootage : public testing::Test {
protected:
    // The frames are painted once and kept as the ffmpeg tool turns them
    // into the encoder's colours (BT.601, untagged), which every encode of
    // the table then reads.
    static void SetUpTestSuite()
    {
        folder = support::freshFolder("motion", "camera-footage");
        const std::string command = "ffmpeg -v error -y " + rawVideo() + " -pix_fmt bgra -i - " + rawVideo()
            + " -pix_fmt yuv420p " + quoted(painted());
        std::unique_ptr<FILE, int (*)(FILE*)> tool(popen(command.c_str(), "w"), pclose);
        ASSERT_TRUE(tool);
        TrackerTest::paintClip(frames, [&](const QImage& picture, int) {
            for (int y = 0; y < picture.height(); ++y) {
                std::fwrite(picture.constScanLine(y), 4, std::size_t(picture.width()), tool.get());
            }
        });
        ASSERT_EQ(pclose(tool.release()), 0);
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove(painted(), ignored);
    }

    static std::filesystem::path painted() { return folder / "painted.yuv"; }

    // The painted frames encoded with libx264 and `options`.
    static std::filesystem::path encoded(const std::string& name, const std::string& options)
    {
        const auto file = folder / (name + ".mp4");
        const std::string command = "ffmpeg -v error -y " + rawVideo() + " -pix_fmt yuv420p -i " + quoted(painted())
            + " -c:v libx264 " + options + " " + quoted(file);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    static std::filesystem::path folder;
};

std::filesystem::path CameraFootage::folder;

// Encodes that differ only in the encoder's threads, its rate control, its
// preset or its tuning; on each, two to four seeds of five once took a wrong fit on and
// carried drawings 13 to 100 px off the pitch.
TEST_F(CameraFootage, DrawingsStayOnTheGrassOnEveryEncodeWhateverTheRandomSamples)
{
    struct Encode {
        std::string name;
        std::string options;
    };
    const std::vector<Encode> encodes{
        {"2-5-mbit-1-thread", "-b:v 2.5M -threads 1"},
        {"2-5-mbit-6-threads", "-b:v 2.5M -threads 6"},
        {"4-mbit-8-threads", "-b:v 4M -threads 8"},
        {"quality-23-3-threads", "-crf 23 -threads 3"},
        {"veryfast-3-threads", "-b:v 2.5M -preset veryfast -threads 3"},
        {"film-2-threads", "-b:v 2.5M -tune film -threads 2"},
    };
    for (const Encode& encode : encodes) {
        const auto clip = encoded(encode.name, encode.options);
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
            SCOPED_TRACE(encode.name + ", seed " + std::to_string(seed));
            const auto rows = CameraPath::analyse(clip, TrackerTest::pauseAt, clipSeconds, {}, {}, seed);
            EXPECT_GE(int(rows.size()), followable - 1);
            const auto error = TrackerTest::cameraError(rows, followable);
            EXPECT_LT(error.worst, worstAllowed);
            EXPECT_LT(error.mean, meanAllowed);
        }
    }
}

} // namespace
