/*
 * Encodes small generated pictures with media::VideoWriter into a scratch folder and checks the
 * result from two sides: what ffprobe and ffmpeg say about the file, and what media::FrameReader
 * decodes from it. ClipMaker draws pictures that carry a number and reads it back from a decoded
 * frame, so order can be checked although the coding is lossy. A writer takes pictures at rising
 * times, then finish(). Wherever a FrameReader opens the written file, the writer sat in an inner
 * block and is gone by then.
 */
#include "platform/media/error.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// ffprobe's key=value lines for the first video stream.
std::string streamFacts(const std::filesystem::path& file)
{
    return commandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                         "stream=codec_name,profile,pix_fmt,color_space,color_primaries,color_transfer,"
                         "width,height,nb_frames -of default=nw=1 '"
                         + file.string() + "'");
}

// The first frame's planes as stored (Y, then U, then V), read by ffmpeg
// without any colour conversion.
std::string storedPlanes(const std::filesystem::path& file)
{
    return commandOutput("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
}

} // namespace

// Colours are stored with the BT.709 matrix in limited range, as the stream
// is tagged, and read back as they were written.
TEST(MediaWriter, ColoursAreStoredAsBt709)
{
    const ScratchFolder folder;
    // Grass worked through: 0.2126·40 + 0.7152·140 + 0.0722·60 is about 113, and 16 + 113·219/255
    // gives Y = 113. With the BT.601 weights the same colour would come out near 103, far outside
    // the tolerance of 2, so a wrong matrix shows.
    const struct {
        QRgb colour;
        int y, u, v; // BT.709 limited range
    } cases[] = {
        {qRgb(40, 140, 60), 113, 103, 87},    // grass
        {qRgb(230, 180, 150), 178, 110, 151}, // skin
    };
    for (const auto& c : cases) {
        const auto file = folder / "colour.mp4";
        QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(c.colour);
        {
            media::VideoWriter writer(file, picture.size(), 25);
            writer.write(picture, 0);
            writer.finish();
        }
        const std::string planes = storedPlanes(file);
        // A full Y plane of 3072 bytes and two quarter planes of 768 make 4608. A wrong size must
        // stop the test, since the indexing below relies on it.
        ASSERT_EQ(planes.size(), 64u * 48 * 3 / 2);
        // Through unsigned char, because a plain char may be signed and would turn 178 into -78.
        const auto at = [&](std::size_t i) { return int(static_cast<unsigned char>(planes[i])); };
        EXPECT_NEAR(at(24 * 64 + 32), c.y, 2) << std::hex << c.colour;
        // U starts after the 3072 bytes of Y and its rows are 32 wide, so the middle of the
        // picture, row 12 and column 16, is byte 3472; V starts 768 after U, at 3840.
        EXPECT_NEAR(at(64 * 48 + 12 * 32 + 16), c.u, 2) << std::hex << c.colour;
        EXPECT_NEAR(at(64 * 48 * 5 / 4 + 12 * 32 + 16), c.v, 2) << std::hex << c.colour;

        media::FrameReader reader(file);
        const QRgb back = reader.next()->image.pixel(32, 24);
        EXPECT_NEAR(qRed(back), qRed(c.colour), 3) << std::hex << c.colour;
        EXPECT_NEAR(qGreen(back), qGreen(c.colour), 3) << std::hex << c.colour;
        EXPECT_NEAR(qBlue(back), qBlue(c.colour), 3) << std::hex << c.colour;
    }
}

TEST(MediaWriter, RoundTripKeepsFramesTimesAndSettings)
{
    const ScratchFolder folder;
    const auto file = folder / "out.mp4";
    // Uneven times, and an odd size that is written one pixel smaller.
    const double times[] = {0, 0.04, 0.2, 0.24, 0.28, 1.0};
    {
        media::VideoWriter writer(file, {65, 49}, 25);
        EXPECT_EQ(writer.size(), QSize(64, 48));
        // Pictures come in at the size asked for, 65 × 49; the writer itself drops the odd column
        // and row.
        for (int k = 0; k < 6; ++k) writer.write(ClipMaker::picture({65, 49}, k), times[k]);
        writer.finish();
    }
    const media::Info info = media::probe(file);
    EXPECT_EQ(info.size, QSize(64, 48));
    EXPECT_FALSE(info.hasAudio);
    // The last frame keeps its length of one frame at 25 fps.
    EXPECT_NEAR(info.duration, 1.04, 1e-3);
    media::FrameReader reader(file);
    int k = 0;
    while (auto frame = reader.next()) {
        ASSERT_LT(k, 6);
        EXPECT_NEAR(frame->time, times[k], 1e-6);
        EXPECT_EQ(ClipMaker::indexOf(frame->image), k);
        ++k;
    }
    EXPECT_EQ(k, 6);

    // nb_frames=6 also shows that gaps are not filled with repeats: the one from 0.28 to 1.0 spans
    // 18 frame lengths at 25 fps.
    const std::string facts = streamFacts(file);
    for (const char* fact : {"codec_name=h264", "profile=High", "pix_fmt=yuv420p", "color_space=bt709",
                             "color_primaries=bt709", "color_transfer=bt709", "width=64", "height=48", "nb_frames=6"})
        EXPECT_NE(facts.find(fact), std::string::npos) << fact << " not in\n" << facts;
}

TEST(MediaWriter, HeldPictureIsWrittenManyTimes)
{
    const ScratchFolder folder;
    const auto file = folder / "held.mp4";
    {
        media::VideoWriter writer(file, {64, 48}, 30);
        writer.write(ClipMaker::picture({64, 48}, 1), 0);
        const media::VideoWriter::Held held = writer.hold(ClipMaker::picture({64, 48}, 2));
        for (int k = 1; k <= 30; ++k) writer.write(held, k / 30.0);
        writer.write(ClipMaker::picture({64, 48}, 3), 31 / 30.0);
        writer.finish();
    }
    media::FrameReader reader(file);
    std::vector<int> indices;
    while (auto frame = reader.next()) indices.push_back(ClipMaker::indexOf(frame->image));
    // One picture, 30 held ones and one more make 32 frames; the first and last are then set to
    // their own numbers.
    std::vector<int> expected(32, 2);
    expected.front() = 1;
    expected.back() = 3;
    EXPECT_EQ(indices, expected);
    EXPECT_NEAR(media::probe(file).duration, 32 / 30.0, 1e-3);
}

TEST(MediaWriter, RefusesWhatItCannotWrite)
{
    const ScratchFolder folder;
    EXPECT_THROW(media::VideoWriter(folder / "no such folder" / "out.mp4", {64, 48}, 25), media::Error);
    // Odd sizes lose a pixel, so 1 × 1 would leave no picture at all.
    EXPECT_THROW(media::VideoWriter(folder / "tiny.mp4", {1, 1}, 25), media::Error);

    media::VideoWriter writer(folder / "out.mp4", {64, 48}, 25);
    const QImage picture = ClipMaker::picture({64, 48}, 0);
    writer.write(picture, 0);
    // Times must rise strictly: both the same time again and an earlier one are refused.
    EXPECT_THROW(writer.write(picture, 0), media::Error);
    EXPECT_THROW(writer.write(picture, -0.2), media::Error);
    // 0.1 is a valid next time, so the format here, and the size below, are the sole grounds for
    // refusal.
    EXPECT_THROW(writer.write(picture.convertToFormat(QImage::Format_RGB888), 0.1), media::Error);
    EXPECT_THROW(writer.write(picture.scaled(32, 24), 0.1), media::Error);
    // A refused picture leaves the writer usable; this one ends the clip at 0.3 + 0.04 = 0.34 s.
    writer.write(picture, 0.3);
    writer.finish();
    EXPECT_NEAR(media::probe(folder / "out.mp4").duration, 0.34, 1e-3);
}

// Pictures narrower than the scaler's blocks are written whole and in
// their own colour.
TEST(MediaWriter, TinyPicturesAreWritten)
{
    const ScratchFolder folder;
    for (const QSize size : {QSize(2, 2), QSize(6, 4), QSize(7, 3), QSize(16, 2)}) {
        const auto file = folder / "tiny.mp4";
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(qRgb(200, 60, 30));
        {
            media::VideoWriter writer(file, size, 25);
            writer.write(picture, 0);
            writer.write(picture, 0.04);
            writer.finish();
        }
        media::FrameReader reader(file);
        int frames = 0;
        while (auto frame = reader.next()) {
            ++frames;
            // Clearing the lowest bit rounds down to even: 7 × 3 is stored as 6 × 2.
            EXPECT_EQ(frame->image.size(), QSize(size.width() & ~1, size.height() & ~1));
            const QRgb back = frame->image.pixel(frame->image.width() - 1, frame->image.height() - 1);
            EXPECT_NEAR(qRed(back), 200, 12) << size.width();
            EXPECT_NEAR(qGreen(back), 60, 12) << size.width();
            EXPECT_NEAR(qBlue(back), 30, 12) << size.width();
        }
        EXPECT_EQ(frames, 2) << size.width();
    }
}

// Decoded frames go to the encoder unconverted only when they are what the
// video holds; what the decoder said about them (a key frame's type) must not
// steer the encoder.
TEST(MediaWriter, DecodedFramesGoInAsTheyAreOnlyWhenTheyMatch)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "made.mp4", {.size = {64, 48}, .fps = 25, .frames = 12});
    ClipMaker::make(folder / "turned.mp4", {.size = {64, 48}, .fps = 25, .frames = 12, .rotation = 90});
    // -g 1 makes every frame of the copy a key frame, which gives the flag count at the end its
    // meaning.
    const auto recode = [&](const char* name, const std::string& options) {
        commandOutput("ffmpeg -v error -i '" + (folder / "made.mp4").string() + "' -c:v libx264 -g 1 " + options + " '"
                      + (folder / name).string() + "'");
        return folder / name;
    };
    // Rows are evaluated from top to bottom, so bt709.mp4 exists by the time the second row names
    // it.
    const struct {
        std::filesystem::path file;
        int maxWidth;
        bool asIs;
    } cases[] = {
        {recode("bt709.mp4", "-pix_fmt yuv420p -colorspace bt709 -color_range tv"), 0, true},
        {folder / "bt709.mp4", 32, false}, // reduced
        {recode("bt601.mp4", "-pix_fmt yuv420p -colorspace smpte170m"), 0, false},
        {recode("full.mp4", "-pix_fmt yuvj420p -colorspace bt709"), 0, false},
        {recode("444.mp4", "-pix_fmt yuv444p -colorspace bt709"), 0, false},
        {folder / "turned.mp4", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + (c.maxWidth ? " reduced" : ""));
        const auto out = folder / "out.mp4";
        int frames = 0;
        {
            media::FrameReader reader(c.file, {.maxWidth = c.maxWidth});
            media::VideoWriter writer(out, {64, 48}, 25);
            while (auto frame = reader.nextDecoded()) {
                // write() tells whether it took the decoded frame. On false it has stored nothing,
                // so the same time can be used again for the converted picture without being
                // refused as a repeat.
                EXPECT_EQ(writer.write(*frame, frame->time()), c.asIs);
                // Scaling brings the reduced picture, at most 32 wide, back to the 64 × 48 the
                // writer expects.
                if (!c.asIs) writer.write(reader.picture(*frame).scaled(64, 48), frame->time());
                ++frames;
            }
            writer.finish();
        }
        ASSERT_EQ(frames, 12);
        media::FrameReader back(out);
        for (int k = 0; k < 12; ++k) {
            const auto frame = back.next();
            ASSERT_TRUE(frame);
            EXPECT_EQ(ClipMaker::indexOf(frame->image), k);
        }
        // Every source frame is a key frame; the copy has the encoder's own.
        const std::string flags = commandOutput(
            "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + out.string() + "'");
        // ffprobe prints a K for each key frame. Types carried over from a recoded source would
        // give 12.
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 'K'), 1) << flags;
    }
}
