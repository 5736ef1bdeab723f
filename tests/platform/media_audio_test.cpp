/*
 * Sends generated tones and numbered clips through the media writers and checks what the readers
 * give back. Each test works in its own scratch folder: it makes its inputs there, writes, muxes
 * or joins them, then reads the result again by decoding or probing. Sound is compared by level or
 * by mean error within a tolerance, because the codec is lossy, while pictures are identified by
 * the index the clip maker can read out of them. The last test instead watches the lock on the
 * output file, probing it from a forked process while the writers run.
 */
#include "platform/files/hidden_files.h"
#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/info.h"
#include "platform/media/join.h"
#include "platform/media/reader.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Mono sine with a peak of 0.4, so its root mean square is 0.4 / √2, about 0.283. The level limits
// in the tests below rest on that figure.
media::Pcm tone(double seconds, double hz, int rate = 44100)
{
    media::Pcm pcm{rate, 1, {}};
    pcm.samples.resize(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = float(0.4 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return pcm;
}

// Root mean square of the first channel over [from, to) seconds.
double loudness(const media::Pcm& pcm, double from, double to)
{
    double sum = 0;
    long count = 0;
    // Samples are interleaved, so frame i of the first channel sits at i * channels. The end is
    // clamped to the frames there are, which lets a range run past the end of the sound.
    for (long i = long(from * pcm.rate); i < std::min(long(to * pcm.rate), pcm.frames()); ++i, ++count)
        sum += double(pcm.samples[std::size_t(i * pcm.channels)]) * pcm.samples[std::size_t(i * pcm.channels)];
    // A range holding no frames gives 0 instead of dividing by zero.
    return count ? std::sqrt(sum / double(count)) : 0;
}

} // namespace

TEST(MediaAudio, AacRoundTripKeepsTheSound)
{
    const ScratchFolder folder;
    const auto file = folder / "tone.m4a";
    const media::Pcm original = tone(1.0, 440);
    media::writeAudio(original, file);

    const media::Pcm decoded = media::decodeAudio(file);
    EXPECT_EQ(decoded.rate, 44100);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(decoded.duration(), 1.0, 0.03);
    // Same samples in the same places, up to the codec's loss.
    double error = 0;
    long count = 0;
    // At 44100 Hz this covers 0.1 s to 0.9 s, leaving out both ends, where the decoded length may
    // differ by up to 0.03 s.
    for (long i = 4410; i < 39690; ++i, ++count)
        error += std::pow(double(decoded.samples[std::size_t(i)]) - original.samples[std::size_t(i)], 2);
    // The limit catches displaced sound as well as coding loss: a shift of just two samples at 440
    // Hz would already give an error of about 0.035.
    EXPECT_LT(std::sqrt(error / double(count)), 0.02);

    const media::Pcm converted = media::decodeAudio(file, 48000, 2);
    EXPECT_EQ(converted.rate, 48000);
    EXPECT_EQ(converted.channels, 2);
    EXPECT_NEAR(converted.duration(), 1.0, 0.03);
    // Mono sound plays at full level on both channels.
    EXPECT_NEAR(loudness(converted, 0.1, 0.9), 0.4 / std::sqrt(2.0), 0.02);
    for (long i = 0; i < converted.frames(); i += 997)
        ASSERT_EQ(converted.samples[std::size_t(2 * i)], converted.samples[std::size_t(2 * i + 1)]);
}

TEST(MediaAudio, SoundBesideCopiedPicture)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "picture.mp4", {.size = {64, 48}, .fps = 25, .frames = 25});
    // Half a second of sound, then half a second of silence.
    media::Pcm sound = tone(1.0, 880);
    // At 44100 samples the zeros begin at sample 22050. The level checks below stay 0.05 s clear
    // of that edge, where a lossy codec can smear the tone.
    std::fill(sound.samples.begin() + std::ptrdiff_t(sound.samples.size() / 2), sound.samples.end(), 0.0f);
    media::muxWithAudio(folder / "picture.mp4", sound, folder / "both.mp4");

    const media::Info info = media::probe(folder / "both.mp4");
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    media::FrameReader reader(folder / "both.mp4");
    int k = 0;
    while (auto frame = reader.next()) EXPECT_EQ(ClipMaker::indexOf(frame->image), k++);
    EXPECT_EQ(k, 25);
    const media::Pcm back = media::decodeAudio(folder / "both.mp4");
    EXPECT_GT(loudness(back, 0.05, 0.45), 0.2);
    EXPECT_LT(loudness(back, 0.55, 0.95), 0.01);

    // A clip made without a tone has no sound track, and decoding its sound is an error, not an
    // empty result.
    EXPECT_THROW(media::decodeAudio(folder / "picture.mp4"), media::Error);
}

TEST(MediaAudio, JoinCopiesPicturesAndPlacesSound)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "a.mp4", {.size = {64, 48}, .fps = 25, .frames = 10});
    ClipMaker::make(folder / "b.mp4", {.size = {64, 48}, .fps = 25, .frames = 15, .toneHz = 440});
    ClipMaker::make(folder / "wide.mp4", {.size = {96, 48}, .fps = 25, .frames = 5});
    EXPECT_EQ(media::join({folder / "a.mp4", folder / "b.mp4"}, folder / "joined.mp4"), media::JoinKind::copied);

    media::FrameReader reader(folder / "joined.mp4");
    int k = 0;
    while (auto frame = reader.next()) {
        // The index starts again with the second file: frame 10 of the joined clip shows picture 0
        // and frame 24 shows picture 14, while the times run on without a gap.
        EXPECT_EQ(ClipMaker::indexOf(frame->image), k < 10 ? k : k - 10) << k;
        EXPECT_NEAR(frame->time, k / 25.0, 1e-6);
        ++k;
    }
    EXPECT_EQ(k, 25);
    // The first file has no sound: silence, then the second file's tone.
    const media::Pcm sound = media::decodeAudio(folder / "joined.mp4");
    // The first file lasts 10 / 25 = 0.4 s, so the silent window ends just before the join and the
    // loud one starts just after it.
    EXPECT_LT(loudness(sound, 0.02, 0.38), 0.01);
    EXPECT_GT(loudness(sound, 0.45, 0.95), 0.2);

    // Another picture size cannot share the track: the pictures are encoded again.
    EXPECT_EQ(media::join({folder / "a.mp4", folder / "wide.mp4"}, folder / "mixed.mp4"), media::JoinKind::encoded);
    // The first file decides the picture size of the result.
    EXPECT_EQ(media::probe(folder / "mixed.mp4").size, QSize(64, 48));
}

namespace {

// Whether another process finds `file` locked, as a sweep from another
// window would.
bool lockedElsewhere(const std::filesystem::path& file)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // A flock lock belongs to an open file description, so the child must open the file
        // itself: the descriptor inherited from the parent shares the parent's lock and would not
        // conflict. Leaving by _exit keeps the child from running the test program's exit
        // handlers.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// An export's sound stage and a join write into the working file their
// export made and holds: it stays locked all the while, so a save from
// another window into the same folder never takes it.
TEST(MediaAudio, WritersKeepTheWorkingFileTheyAreHandedLocked)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "a.mp4", {.size = {64, 48}, .fps = 25, .frames = 10});
    ClipMaker::make(folder / "b.mp4", {.size = {64, 48}, .fps = 25, .frames = 10, .toneHz = 440});
    ClipMaker::make(folder / "wide.mp4", {.size = {96, 48}, .fps = 25, .frames = 5});
    const media::Pcm sound = tone(0.4, 880);
    using Write = std::function<void(const std::filesystem::path&, const std::function<void(double)>&)>;
    struct Case {
        const char* name;
        Write write;
    };
    const Case cases[] = {
        {"sound beside the picture",
         [&](const auto& target, const auto& progress) {
             media::PcmSource source(sound);
             media::muxWithAudio(folder / "a.mp4", &source, target, progress);
         }},
        {"joined by copying",
         [&](const auto& target, const auto& progress) {
             media::join({folder / "a.mp4", folder / "b.mp4"}, target, progress);
         }},
        {"joined by encoding",
         [&](const auto& target, const auto& progress) {
             media::join({folder / "a.mp4", folder / "wide.mp4"}, target, progress);
         }},
        {"joined by encoding, with sound",
         [&](const auto& target, const auto& progress) {
             media::join({folder / "b.mp4", folder / "wide.mp4"}, target, progress);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HiddenFiles::File working(folder.path(), ".mp4", "Couldn't write the export");
        // Checked before writing, since the counts below mean something only if the lock was held
        // to begin with.
        ASSERT_TRUE(lockedElsewhere(working.path()));
        int checks = 0, unlocked = 0;
        c.write(working.path(), [&](double) {
            ++checks;
            // The file is opened by its path each time, so a writer that put a new, unlocked file
            // in its place would be noticed too.
            if (!lockedElsewhere(working.path())) ++unlocked;
        });
        // Without a single progress report the unlocked count would stay 0 and prove nothing.
        EXPECT_GT(checks, 0);
        EXPECT_EQ(unlocked, 0);
        // Looks once more after the writer has returned, to cover what it does after its last
        // progress report, such as closing the file.
        EXPECT_TRUE(lockedElsewhere(working.path()));
        EXPECT_TRUE(media::probe(working.path()).hasVideo);
    }
}
