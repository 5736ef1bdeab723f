// The export self-test's look into the exported sound: a freeze has to be
// silent, and sound that plays on through it must fail the check.
#include "platform/media/audio.h"
#include "selftest/report.h"
#include "selftest/video_checks.h"
#include "support/clip_maker.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double fps = 25;
constexpr int frames = 75; // 3 s
constexpr int rate = 44100;

fs::path scratch(const std::string& name) { return support::freshFolder("selftest-video-checks", name); }

// A 3 s clip whose sound is a 440 Hz tone of `loudness` (full scale 1) from
// 1 s to 2 s and of full strength around it; without sound when negative.
fs::path clipWithSound(const fs::path& folder, double loudness)
{
    const fs::path picture = folder / "picture.mp4";
    ClipMaker::make(picture, ClipMaker::Spec{QSize(64, 48), fps, frames});
    if (loudness < 0) return picture;
    media::Pcm sound;
    sound.rate = rate;
    sound.samples.resize(std::size_t(frames / fps * rate));
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = double(i) / rate;
        const double level = t >= 1 && t < 2 ? loudness : 0.5;
        sound.samples[i] = float(level * std::sin(2 * std::numbers::pi * 440 * t));
    }
    const fs::path clip = folder / "clip.mp4";
    media::muxWithAudio(picture, sound, clip);
    return clip;
}

TEST(VideoChecks, AFreezeIsSilentOnlyWhenNoSoundPlaysThroughIt)
{
    struct Case {
        const char* name;
        double loudness; // of the tone between 1 s and 2 s
        bool silent;
        const char* line; // the start of the check's line
    };
    const Case cases[] = {
        {"silence", 0, true, "PASS  silent while frozen (peak "},
        {"a whisper", 0.004, true, "PASS  silent while frozen (peak "},
        {"sound kept soft", 0.03, false, "FAIL  silent while frozen (peak "},
        {"sound kept loud", 0.5, false, "FAIL  silent while frozen (peak "},
        {"no sound at all", -1, false, "FAIL  silent while frozen (no sound)"},
    };
    for (const Case& c : cases) {
        const fs::path clip = clipWithSound(scratch(c.name), c.loudness);
        std::ostringstream out;
        DevTools::Report report(out);
        // A little inside the quiet second, where the encoder's edges have faded.
        EXPECT_EQ(DevTools::checkSilent(report, clip, 1.2, 1.8), c.silent) << c.name;
        EXPECT_TRUE(out.str().starts_with(c.line)) << c.name << ": " << out.str();
        EXPECT_EQ(report.result(), c.silent ? 0 : 1) << c.name;
    }
}

TEST(VideoChecks, StillsTakenInOnePassAreThePicturesShownAtTheirTimes)
{
    // Long enough for a second key frame, so that a pass decodes on, seeks
    // past one, decodes on after it and goes back before it.
    constexpr int longFrames = 400;
    const fs::path clip = scratch("stills") / "clip.mp4";
    ClipMaker::make(clip, ClipMaker::Spec{QSize(64, 48), fps, longFrames});
    const std::vector<double> times{0.5, 3.0, 9.99, 10.0, 10.52, 15.9, 2.0, 0.0};
    const std::vector<QImage> stills = DevTools::stillsAt(clip, times);
    ASSERT_EQ(stills.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const int shown = int(std::floor(times[i] * fps + 1e-9));
        EXPECT_EQ(ClipMaker::indexOf(stills[i]), shown) << times[i] << " s in one pass";
        EXPECT_EQ(ClipMaker::indexOf(DevTools::stillAt(clip, times[i])), shown) << times[i] << " s alone";
    }
}

} // namespace
