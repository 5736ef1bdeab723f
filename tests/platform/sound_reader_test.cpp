// Preview sound: reading a clip's sound from a moment, and a player that
// keeps working where no sound output exists.
#include "platform/desktop/preview_sound.h"
#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/player.h"
#include "platform/media/sound_reader.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"
#include "support/gapped_sound.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Reads everything from `start` on; returns the first channel as floats.
std::vector<double> readFrom(const std::filesystem::path& file, double start)
{
    media::SoundReader reader(file, start, 48000, 2);
    std::vector<float> piece(2 * 500);
    std::vector<double> left;
    while (const std::size_t frames = reader.read(piece.data(), 500)) {
        for (std::size_t i = 0; i < frames; ++i) left.push_back(piece[2 * i]);
    }
    return left;
}

double loudness(const std::vector<double>& samples, double from, double to)
{
    double sum = 0;
    long count = 0;
    for (long i = long(from * 48000); i < std::min(long(to * 48000), long(samples.size())); ++i, ++count) {
        sum += samples[std::size_t(i)] * samples[std::size_t(i)];
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

} // namespace

TEST(SoundReader, ReadsFromTheMomentAsked)
{
    const ScratchFolder folder;
    // Half a second of tone, then half a second of silence.
    media::Pcm sound{44100, 1, {}};
    sound.samples.resize(44100);
    for (std::size_t i = 0; i < 22050; ++i) {
        sound.samples[i] = float(0.4 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
    }
    const auto file = folder / "half.m4a";
    media::writeAudio(sound, file);

    const std::vector<double> whole = readFrom(file, 0);
    EXPECT_NEAR(double(whole.size()) / 48000, 1.0, 0.03);
    EXPECT_GT(loudness(whole, 0.05, 0.45), 0.2);
    EXPECT_LT(loudness(whole, 0.55, 0.95), 0.01);

    const std::vector<double> late = readFrom(file, 0.6);
    EXPECT_NEAR(double(late.size()) / 48000, 0.4, 0.03);
    EXPECT_LT(loudness(late, 0, 0.35), 0.01);

    const std::vector<double> middle = readFrom(file, 0.25);
    EXPECT_GT(loudness(middle, 0.02, 0.2), 0.2);
    EXPECT_LT(loudness(middle, 0.3, 0.7), 0.01);

    ClipMaker::make(folder / "silent.mp4", {.size = {64, 48}, .fps = 25, .frames = 10});
    EXPECT_THROW(media::SoundReader(folder / "silent.mp4", 0, 48000, 2), media::Error);
}

// Preview plays the sound where its time stamps put it, from the start or
// from any moment: a late start and a gap are silent and the sound after them
// keeps in step with the picture.
TEST(SoundReader, PlaysEveryPieceOfSoundAtItsTimeStamp)
{
    struct Case {
        const char* name;
        GappedSound::Spec spec;
        double start;
        std::vector<GappedSound::Window> windows; // seconds after the moment read from
    };
    const GappedSound::Spec late = GappedSound::lateStart(), gap = GappedSound::gapInTheMiddle(),
                            overlap = GappedSound::overlaps();
    const Case cases[] = {
        {"late start", late, 0, {{0, 0.48, false}, {0.52, 1.48, true}, {1.52, 1.95, false}}},
        {"late start, from a moment", late, 0.3, {{0, 0.18, false}, {0.22, 1.18, true}, {1.22, 1.6, false}}},
        {"gap", gap, 0, {{0.02, 0.5, true}, {0.53, 0.79, false}, {0.83, 1.3, true}, {1.34, 1.95, false}}},
        {"gap, from a moment before it",
         gap,
         0.3,
         {{0, 0.2, true}, {0.23, 0.49, false}, {0.53, 1.0, true}, {1.04, 1.6, false}}},
        {"overlap", overlap, 0, {{0.02, 0.89, true}, {0.96, 1.9, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder(std::string("SoundReader-") + c.name);
        GappedSound::make(folder / "clip.mp4", c.spec);
        const std::vector<double> left = readFrom(folder / "clip.mp4", c.start);
        GappedSound::expectWindows(media::Pcm{48000, 1, std::vector<float>(left.begin(), left.end())}, c.windows);
    }
}

// Sound that switches between stereo and mono (and its rate with it) reads
// through every switch in every container a recording comes in, each second
// at full level on both channels and the whole as long as it was recorded.
TEST(SoundReader, FollowsTheSoundThroughChangesOfLayoutAndRate)
{
    struct Case {
        const char* file;
        int monoRate;
    };
    for (const Case c :
         {Case{"clip.mkv", 48000}, Case{"clip.ts", 48000}, Case{"clip.mp4", 48000}, Case{"clip.mkv", 44100}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.monoRate));
        const ScratchFolder folder(std::string("SoundReader-changing-") + c.file);
        makeChangingSound(folder / c.file, c.monoRate);
        media::SoundReader reader(folder / c.file, 0, 48000, 2);
        std::vector<float> piece(2 * 500);
        std::vector<double> left, right;
        while (const std::size_t frames = reader.read(piece.data(), 500)) {
            for (std::size_t i = 0; i < frames; ++i) {
                left.push_back(piece[2 * i]);
                right.push_back(piece[2 * i + 1]);
            }
        }
        EXPECT_NEAR(double(left.size()) / 48000, 4.0, 0.1);
        for (double second = 0; second < 4; ++second) {
            SCOPED_TRACE(second);
            // A sine at 1/8 has an RMS of 0.088.
            EXPECT_NEAR(loudness(left, second + 0.1, second + 0.9), 0.088, 0.01);
            EXPECT_NEAR(loudness(right, second + 0.1, second + 0.9), 0.088, 0.01);
        }
    }
}

// With or without a sound output, a clip with sound plays at rate 1, and
// moves on through slow-in rates and seeks while playing.
TEST(SoundReader, PlayerPlaysAClipWithSoundAtEveryRate)
{
    const ScratchFolder folder;
    const auto file = folder / "tone.mp4";
    ClipMaker::make(file, {.size = {64, 48}, .fps = 25, .frames = 25, .toneHz = 440});
    media::VideoPlayer player(std::make_unique<media::PreviewSound>());
    player.setSource(file, {});
    player.seek(0);
    // Each wait lasts its full time however busy the machine is; the last one
    // ends as soon as playing has moved on, or after a time no loaded machine
    // takes, since decoding may lag the clock there.
    const auto runFor = [](int ms, const std::function<bool()>& done = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && !(done && done())) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    player.play();
    runFor(300);
    player.setRate(0.5);
    player.seek(0.2);
    player.setRate(1);
    // The clock can pass a time before the picture for it is decoded.
    runFor(10000, [&] { return player.currentTime() > 0.25 && !player.frame().isNull(); });
    EXPECT_GT(player.currentTime(), 0.25);
    player.pause();
    EXPECT_FALSE(player.frame().isNull());
}
