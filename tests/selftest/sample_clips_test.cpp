/*
 * Makes the sample clips, logo and project in scratch folders and reads them back through the
 * media, image and project readers, so what is judged is the file on disk. Video frames are held
 * against the same scene painted afresh at their time, sound by its loudness in chosen stretches.
 * The tracking clip needs no file: its formulas and one painted frame are checked. The last tests
 * look at the folder itself, at what a maker refuses, spares or clears away.
 */
#include "model/project_json.h"
#include "model/user_failure.h"
#include "model/uuid.h"
#include "platform/files/project_file.h"
#include "platform/media/audio.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) { return support::freshFolder("selftest-sample-clips", name); }

// Reads every third pixel both ways and averages over the three colours, so the result runs from 0
// to 255. b must be at least as large as a. A picture of no pixels gives 0 / 0, which no EXPECT_LT
// accepts.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int pixels = 0;
    for (int y = 0; y < a.height(); y += 3) {
        for (int x = 0; x < a.width(); x += 3) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++pixels;
        }
    }
    return sum / (3.0 * pixels);
}

// Root mean square of the samples between two times.
double level(const media::Pcm& sound, double from, double to)
{
    double sum = 0;
    long n = 0;
    // The frame number serves as the index into the samples, which holds for one channel only;
    // that is why the caller decodes to mono. At 44100 Hz, 0.25 s is sample 11025.
    for (long i = long(from * sound.rate); i < long(to * sound.rate) && i < sound.frames(); ++i, ++n) {
        sum += double(sound.samples[std::size_t(i)]) * sound.samples[std::size_t(i)];
    }
    // A stretch past the end of the sound reads as silence: it passes a check for quiet but fails
    // one for a beep.
    return n > 0 ? std::sqrt(sum / n) : 0;
}

struct ClipCase {
    double seconds;
    int fps;
    int frames;
};

TEST(SampleClips, ClipHoldsTheSceneFrameByFrame)
{
    const fs::path file = scratch("clip") / "sample.mp4";
    // The frame count is truncated, and a second call replaces the file.
    for (const ClipCase& c : {ClipCase{0.299, 30, 8}, ClipCase{0.4, 10, 4}}) {
        // 0.299 s at 30 a second is 8.97 frames, kept as 8 where rounding would give 9. The
        // four-frame file comes second, so frames left over from the first would break its count.
        DevTools::makeSample(file, c.seconds, c.fps);
        const media::Info info = media::probe(file);
        EXPECT_TRUE(info.hasVideo);
        EXPECT_FALSE(info.hasAudio);
        EXPECT_EQ(info.size, QSize(1280, 720));
        EXPECT_NEAR(info.fps, c.fps, 0.01);

        media::FrameReader reader(file);
        int count = 0;
        while (const auto frame = reader.next()) {
            // Time is counted, not taken from the frame, so one dropped or doubled frame puts the
            // later ones out of step.
            const double t = double(count) / c.fps;
            EXPECT_NEAR(frame->time, t, 1e-3) << "frame " << count;
            EXPECT_LT(meanDifference(frame->image, DevTools::sampleFrame(t)), 3.0) << "frame " << count;
            ++count;
        }
        EXPECT_EQ(count, c.frames) << c.seconds << " s at " << c.fps;
    }
}

TEST(SampleClips, ClipWithSoundBeepsAtTheStartOfEverySecond)
{
    // Six seconds at 44100 samples a second.
    EXPECT_EQ(DevTools::sampleTone().size(), 264600u);

    const fs::path folder = scratch("sound");
    const fs::path file = folder / "sample-sound.mp4";
    DevTools::makeSampleWithSound(file);
    EXPECT_TRUE(fs::exists(folder / "pic-only.mp4"));
    EXPECT_TRUE(fs::exists(folder / "tone.m4a"));

    const media::Info info = media::probe(file);
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    const media::Pcm sound = media::decodeAudio(file, 44100, 1);
    EXPECT_LE(sound.duration(), 6.0 + 0.03);
    for (int second = 0; second < 6; ++second) {
        EXPECT_GT(level(sound, second + 0.03, second + 0.12), 0.2) << "beep at " << second << " s";
        EXPECT_LT(level(sound, second + 0.25, second + 0.9), 0.01) << "silence after " << second << " s";
    }
}

TEST(SampleClips, TestLogoIsAShieldOnClearGround)
{
    const fs::path file = scratch("logo") / "test-logo.png";
    ASSERT_TRUE(DevTools::makeTestLogo(file));
    const QImage logo(QString::fromStdString(file.string()));
    ASSERT_EQ(logo.size(), QSize(256, 256));
    // The last two points lie on the middle column, so the shield must also stop short of the top
    // and bottom edges.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255), QPoint(128, 5), QPoint(128, 250)}) {
        EXPECT_EQ(qAlpha(logo.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    const QColor band = logo.pixelColor(128, 128);
    EXPECT_EQ(band.alpha(), 255);
    EXPECT_NEAR(band.redF(), 0.5, 0.01);
    EXPECT_NEAR(band.greenF(), 0.72, 0.01);
    EXPECT_NEAR(band.blueF(), 1.0, 0.01);
    // Shield colour above the band, gold edge on the flat top.
    EXPECT_NEAR(logo.pixelColor(128, 60).redF(), 0.48, 0.01);
    EXPECT_NEAR(logo.pixelColor(128, 20).greenF(), 0.84, 0.01);
}

TEST(SampleClips, SampleProjectOpensAsOneClipWithTheSampleFreeze)
{
    // Neither level exists yet, so the maker has to create the whole path.
    const fs::path folder = scratch("project") / "made" / "here";
    const fs::path file = DevTools::makeSampleProject(folder);
    EXPECT_EQ(file, fs::absolute(folder / "sample.bvell"));

    const ProjectFile::Contents contents = ProjectFile::load(file);
    ASSERT_EQ(contents.clips.size(), 1u);
    const Project& project = contents.clips[0];
    EXPECT_EQ(fs::path(project.clipPath), fs::absolute(folder / "sample.mp4"));
    EXPECT_TRUE(fs::exists(project.clipPath));
    ASSERT_EQ(project.pauses.size(), 1u);
    EXPECT_EQ(project.pauses[0].time, 2);
    EXPECT_EQ(project.pauses[0].duration, 7);
    EXPECT_EQ(project.pauses[0].drawings.size(), 9u);
    EXPECT_EQ(project.pauses[0].calibration, DevTools::sampleCalibration());
    EXPECT_NEAR(media::probe(project.clipPath).duration, 6.0, 0.05);
}

TEST(TrackingClip, TruthFollowsTheCameraAndTheRunner)
{
    struct CameraCase {
        double t;
        QPointF pan;
        double zoom;
    };
    // The expected values fit a pan of 40 px and a zoom of 0.05 a second from 1 s on: at 4.999 s
    // that is 3.999 * 40 = 159.96 and 1 + 3.999 * 0.05 = 1.19995. The last two times pin the cut
    // to 5 s.
    for (const CameraCase& c : {CameraCase{0.5, {0, 0}, 1}, CameraCase{1.0, {0, 0}, 1}, CameraCase{3.0, {80, 0}, 1.1},
                                CameraCase{4.999, {159.96, 0}, 1.19995}, CameraCase{5.0, {-260, 170}, 1}}) {
        EXPECT_NEAR(TrackerTest::pan(c.t).x(), c.pan.x(), 1e-9) << c.t;
        EXPECT_NEAR(TrackerTest::pan(c.t).y(), c.pan.y(), 1e-9) << c.t;
        EXPECT_NEAR(TrackerTest::zoom(c.t), c.zoom, 1e-9) << c.t;
        const Pt truth = TrackerTest::truth(c.t);
        const QPointF pixel = TrackerTest::truthPixel(TrackerTest::target(c.t), c.t);
        EXPECT_NEAR(truth.x * 1280, pixel.x(), 1e-9) << c.t;
        EXPECT_NEAR(truth.y * 720, pixel.y(), 1e-9) << c.t;
    }
    EXPECT_EQ(TrackerTest::target(1.0), (Pt{80, 30}));

    // The unzoomed frame shows the red runner's shirt where the panned camera puts him.
    const double t = 2.0;
    const QImage frame = TrackerTest::frame(t);
    ASSERT_EQ(frame.size(), QSize(1920, 1080));
    const Pt foot = TrackerTest::target(t);
    // From the foot's place in the 1280 by 720 picture, take off the pan, then go up 0.7 * 1.82 =
    // 1.274 ground units at the foot's scale. The enlarging by 1.5 comes last because pan and
    // scale are in pixels of the smaller picture.
    const QPointF shirt =
        (*DevTools::picture(foot) - TrackerTest::pan(t) - QPointF(0, 0.7 * 1.82 * DevTools::scale(foot))) * 1.5;
    EXPECT_EQ(frame.pixelColor(shirt.toPoint()).rgb(), TrackerTest::red().rgb());
}

} // namespace

TEST(SampleClips, TargetsThatAreNoPlainFileAreRefusedAndLeftAlone)
{
    const fs::path folder = scratch("refused");
    // Opening a pipe for writing waits for a reader, so a maker that tried it would hang here; it
    // has to look at the kind of file first.
    ASSERT_EQ(::mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
    fs::create_directory(folder / "empty.mp4");
    struct Case {
        fs::path target;
        std::string sentence;
    };
    const Case cases[] = {
        {folder / "pipe.mp4",
         "Couldn't write the sample clip " + (folder / "pipe.mp4").string()
             + " (it is a device or a pipe, not a file)."},
        {folder / "empty.mp4",
         "Couldn't write the sample clip " + (folder / "empty.mp4").string() + " (it is a folder)."},
        {"", "No file name was given."},
    };
    for (const Case& c : cases) {
        try {
            DevTools::makeSample(c.target, 0.1, 10);
            ADD_FAILURE() << "wrote " << c.target;
        } catch (const UserFailure& failure) {
            EXPECT_EQ(failure.what(), c.sentence);
        }
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.mp4"));
    EXPECT_TRUE(fs::is_directory(folder / "empty.mp4"));
    // Nothing of the attempts is left behind.
    std::vector<std::string> names;
    // The listing has no set order, hence the sort below, and it includes dot files, so a hidden
    // part file would show up.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.mp4", "pipe.mp4"}));
}

// Three things decide what goes: a name of a dot and a UUID, a video or sound extension, and age.
// Each spared file differs from the stale ones in just one of them.
TEST(SampleClips, HiddenFilesOfAKilledMakerGoTheNextTimeTheFolderIsWritten)
{
    const fs::path folder = scratch("stale");
    const auto hidden = [&](const char* extension) { return folder / ('.' + Uuid::make().string() + extension); };
    const fs::path stale = hidden(".mp4"), staleSound = hidden(".m4a"), fresh = hidden(".mp4");
    const fs::path others[] = {folder / ".notes.mp4", folder / ('.' + Uuid::make().string() + ".txt")};
    // The length 12 is given because the text begins with zero bytes; without it the string would
    // end at the first and be empty.
    for (const fs::path& file : {stale, staleSound, fresh, others[0], others[1]}) {
        // The first box a video or sound file starts with, then the rest cut short.
        std::ofstream(file, std::ios::binary) << std::string("\0\0\0 ftypisom", 12) << "part of a clip";
    }
    // Killed two minutes ago; `fresh` may still be being written.
    const struct utimbuf old {
        std::time(nullptr) - 120, std::time(nullptr) - 120
    };
    // The two others are aged as well, so only their names can save them.
    for (const fs::path& file : {stale, staleSound, others[0], others[1]}) {
        ASSERT_EQ(::utime(file.c_str(), &old), 0);
    }

    DevTools::makeSample(folder / "sample.mp4", 0.1, 10);

    EXPECT_TRUE(fs::exists(folder / "sample.mp4"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleSound));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(others[0]));
    EXPECT_TRUE(fs::exists(others[1]));
}
