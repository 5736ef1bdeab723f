/*
 * Checks the rules for frame rate, picture size and bit rate against tables of worked values, then
 * checks what probing tells about real clips. Those clips are made by ClipMaker in a scratch
 * folder, some are repackaged by the ffmpeg command, and media::probe and media::FrameReader then
 * read them back. ClipMaker::indexOf recovers a frame's number from its pixels, so order and
 * orientation are judged by the picture itself. The clip tests share no state, but those that run
 * ffmpeg need the command installed.
 */
#include "platform/media/error.h"
#include "platform/media/ffmpeg.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

TEST(MediaRules, UsableFrameRate)
{
    // Rates from 1.5 to 240 are kept here, while 1, 241, zero, negative and NaN all fall back to
    // 30. NaN appears only as input, since EXPECT_EQ on a NaN result could never pass.
    const struct {
        double nominal, used;
    } cases[] = {{0, 30},    {1, 30},   {1.5, 1.5}, {25, 25}, {29.97, 29.97},
                 {240, 240}, {241, 30}, {300, 30},  {-5, 30}, {NAN, 30}};
    for (const auto& c : cases) EXPECT_EQ(media::usableFrameRate(c.nominal), c.used) << c.nominal;
}

TEST(MediaRules, ScaledSize)
{
    // The width is a ceiling: 400 stays 400 under 640, and 0 sets no limit. Height follows the
    // ratio, 1280 * 640 / 720 = 1137.8 giving 1138. Odd sides go up to even even when nothing is
    // reduced, so 401x301 becomes 402x302.
    const struct {
        QSize display;
        int maxWidth;
        QSize scaled;
    } cases[] = {
        {{1920, 1080}, 640, {640, 360}},   {{720, 1280}, 640, {640, 1138}}, {{400, 300}, 640, {400, 300}},
        {{1920, 1080}, 1280, {1280, 720}}, {{401, 301}, 640, {402, 302}},   {{1920, 1080}, 0, {1920, 1080}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(media::scaledSize(c.display, c.maxWidth), c.scaled) << c.display.width() << "x" << c.display.height();
}

TEST(MediaRules, BitRate)
{
    // The rate grows with the pixel count from 10 Mbit/s at 1920x1080: 1280x720 has 4/9 of the
    // pixels and gets 4'444'444. In proportion 640x480 would get about 1.48 million, but it is
    // held up at 4 million.
    const struct {
        QSize size;
        std::int64_t rate;
    } cases[] = {
        {{1920, 1080}, 10'000'000}, {{1280, 720}, 4'444'444}, {{640, 480}, 4'000'000}, {{3840, 2160}, 40'000'000}};
    for (const auto& c : cases) EXPECT_EQ(media::VideoWriter::bitRate(c.size), c.rate) << c.size.width();
}

TEST(MediaProbe, ReadsSizeRateDurationAndTracks)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "silent.mp4", {.size = {64, 48}, .fps = 25, .frames = 10});
    ClipMaker::make(folder / "tone.mp4", {.size = {64, 48}, .fps = 30, .frames = 9, .toneHz = 440});

    const media::Info silent = media::probe(folder / "silent.mp4");
    EXPECT_TRUE(silent.hasVideo);
    EXPECT_FALSE(silent.hasAudio);
    EXPECT_EQ(silent.size, QSize(64, 48));
    EXPECT_NEAR(silent.nominalFps, 25, 1e-9);
    EXPECT_NEAR(silent.duration, 0.4, 1e-3);

    const media::Info tone = media::probe(folder / "tone.mp4");
    EXPECT_TRUE(tone.hasVideo);
    EXPECT_TRUE(tone.hasAudio);
    EXPECT_NEAR(tone.fps, 30, 1e-9);
    // Nine frames at 30 fps last 0.3 s; the sound may miss that by a tenth, a far looser bound
    // than the picture's millisecond above.
    EXPECT_NEAR(tone.audioDuration, 0.3, 0.03);
    EXPECT_EQ(silent.audioDuration, 0);
}

// A clip stored turned and tagged with a display rotation probes at its
// display size and reads upright, whichever way it was turned.
TEST(MediaProbe, RotationIsApplied)
{
    const ScratchFolder folder;
    for (const int rotation : {0, 90, 180, 270}) {
        const auto file = folder / ("turned" + std::to_string(rotation) + ".mp4");
        ClipMaker::make(file, {.size = {96, 64}, .fps = 25, .frames = 3, .rotation = rotation});
        const media::Info info = media::probe(file);
        EXPECT_EQ(info.rotation, rotation);
        EXPECT_EQ(info.size, QSize(96, 64)) << rotation;
        // Only 90 and 270 leave a remainder here, so only they are stored with the sides swapped.
        EXPECT_EQ(info.codedSize, rotation % 180 ? QSize(64, 96) : QSize(96, 64)) << rotation;
        media::FrameReader reader(file);
        int k = 0;
        while (auto frame = reader.next()) {
            EXPECT_EQ(frame->image.size(), QSize(96, 64));
            EXPECT_EQ(ClipMaker::indexOf(frame->image), k++) << rotation;
        }
        // Catches a reader that stops early, which the checks inside the loop would not notice.
        EXPECT_EQ(k, 3);
        // The library's own tool turns the picture the same way, so the
        // rotation is read as every player reads it, not only as we write it.
        const std::string bgra =
            commandOutput("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt bgra -");
        // This must stop the test: the QImage below wraps these 24576 bytes without copying them,
        // so shorter output would be read past its end.
        ASSERT_EQ(bgra.size(), 96u * 64 * 4) << rotation;
        const QImage shown(reinterpret_cast<const uchar*>(bgra.data()), 96, 64, QImage::Format_ARGB32);
        EXPECT_EQ(ClipMaker::indexOf(shown), 0) << rotation;
    }
}

// MP4 and MOV files are probed from their header alone, without decoding a
// frame; what they tell must be what decoding the start would have.
TEST(MediaProbe, ContainerTellsWhatDecodingWould)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "tone.mp4", {.size = {64, 48}, .fps = 30, .frames = 9, .toneHz = 440});
    ClipMaker::make(folder / "turned.mp4", {.size = {96, 64}, .fps = 25, .frames = 3, .rotation = 90});
    const std::string tone = (folder / "tone.mp4").string();
    // Copying the streams changes only the container, so the same pictures and sound are probed in
    // each wrapping.
    commandOutput("ffmpeg -v error -i '" + tone + "' -c copy '" + (folder / "tone.mov").string() + "'");
    commandOutput("ffmpeg -v error -i '" + tone + "' -c copy -output_ts_offset 10 '" + (folder / "late.mp4").string()
                  + "'");
    commandOutput("ffmpeg -v error -i '" + tone + "' -c copy '" + (folder / "tone.ts").string() + "'");
    for (const char* name : {"tone.mp4", "turned.mp4", "tone.mov", "late.mp4", "tone.ts"}) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        // The output of the ffmpeg commands is not looked at, so a copy that was never made shows
        // up here.
        ASSERT_TRUE(std::filesystem::exists(file));
        const media::Info decoded = media::ff::infoOf(media::ff::openInput(file, media::ff::Probing::decode).get());
        EXPECT_EQ(media::probe(file), decoded);
        media::FrameReader reader(file);
        EXPECT_EQ(reader.info(), decoded);
        const auto first = reader.next();
        ASSERT_TRUE(first);
        // Holds for late.mp4 too, whose timestamps were shifted by 10 s: times count from the
        // clip's own start.
        EXPECT_EQ(first->time, 0);
    }
}

TEST(MediaProbe, BadFilesGiveADescription)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "whole.mp4", {.size = {64, 48}, .frames = 40});
    std::string bytes;
    {
        std::ifstream in(folder / "whole.mp4", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The index comes first: a copy cut inside it cannot be read.
    const std::size_t pictures = bytes.find("mdat");
    // Without a match, npos / 2 would exceed the file's length and substr would copy the whole
    // clip, leaving nothing cut.
    ASSERT_NE(pictures, std::string::npos);
    std::ofstream(folder / "cut index.mp4", std::ios::binary) << bytes.substr(0, pictures / 2);
    std::ofstream(folder / "notes.mp4") << "These are a coach's notes, not a video.\n";

    for (const char* name : {"missing.mp4", "notes.mp4", "cut index.mp4"}) {
        try {
            media::FrameReader reader(folder / name);
            // The error may come from opening or from a later read, so the file is drained before
            // the test calls it a failure.
            while (reader.next()) { }
            ADD_FAILURE() << name << " was read without an error";
        } catch (const media::Error& error) {
            EXPECT_GT(std::string(error.what()).size(), 5u) << name;
        }
    }
    EXPECT_THROW(media::probe(folder / "notes.mp4"), media::Error);
}
