// Clips as coaches have them: broadcast streams whose clock does not start at
// 0, frames at uneven spacing, damaged and cut-short files. Each is made at
// run time from an indexed clip with the ffmpeg tool.

#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/extractor.h"
#include "platform/media/ffmpeg.h"
#include "platform/media/reader.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double fps = 25;
constexpr int frames = 50;

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

struct Read {
    std::vector<int> indices;
    std::vector<double> times;
};

Read readAll(const fs::path& file, media::FrameReader::Options options = {})
{
    Read read;
    media::FrameReader reader(file, options);
    while (auto frame = reader.next()) {
        read.indices.push_back(ClipMaker::indexOf(frame->image));
        read.times.push_back(frame->time);
    }
    return read;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(MediaClips, BroadcastStreamStartsAtItsFirstFrame)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "clip.mp4", {.size = {64, 48}, .fps = fps, .frames = frames, .toneHz = 440});
    // The MPEG-TS muxer starts its clock at 1.4 s, as broadcast recordings do.
    const fs::path ts = folder / "clip.ts";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "clip.mp4") + " -c copy -f mpegts " + quoted(ts));
    ASSERT_TRUE(fs::exists(ts));

    const media::Info info = media::probe(ts);
    EXPECT_NEAR(info.duration, frames / fps, 1.5 / fps);

    const Read all = readAll(ts);
    ASSERT_EQ(all.indices.size(), std::size_t(frames));
    for (int k = 0; k < frames; ++k) {
        ASSERT_EQ(all.indices[std::size_t(k)], k);
        ASSERT_NEAR(all.times[std::size_t(k)], k / fps, 1e-4) << "frame " << k;
    }
    // A range starting mid-clip begins at the frame shown then.
    EXPECT_EQ(readAll(ts, {.start = 0.5}).indices.front(), 12);

    media::FrameExtractor extractor(ts);
    for (const auto& [t, index] : std::vector<std::pair<double, int>>{{0.5, 12}, {0, 0}, {1.9, 47}, {1.99, 49}}) {
        const media::Frame frame = extractor.extract(t, true);
        EXPECT_EQ(ClipMaker::indexOf(frame.image), index) << "at " << t;
        EXPECT_NEAR(frame.time, index / fps, 1e-4) << "at " << t;
    }

    // The sound starts with the picture, not 1.4 s of silence later.
    const media::Pcm sound = media::decodeAudio(ts);
    EXPECT_NEAR(sound.duration(), frames / fps, 0.1);
    double early = 0;
    for (long i = 0; i < sound.rate / 10; ++i) {
        early += std::abs(sound.samples[std::size_t(i)]);
    }
    EXPECT_GT(early / (sound.rate / 10), 0.1);
}

TEST(MediaClips, DamagedAndCutShortClipsGiveEveryFrameThatDecodes)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "clip.mp4", {.size = {64, 48}, .fps = fps, .frames = frames});
    const std::string bytes = bytesOf(folder / "clip.mp4");
    const std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);

    // One packet in the middle overwritten with noise, past its length and
    // header, as a bad sector or a dropped network packet leaves it.
    const std::string packets = commandOutput("ffprobe -v error -select_streams v -show_entries packet=pos,size "
                                              "-of csv=p=0 " + quoted(folder / "clip.mp4"));
    std::vector<std::pair<long, long>> places;
    for (std::size_t at = 0; at < packets.size();) {
        const std::size_t end = packets.find('\n', at);
        const std::string line = packets.substr(at, end - at);
        places.emplace_back(std::stol(line.substr(line.find(',') + 1)), std::stol(line));  // listed as size,pos
        at = end == std::string::npos ? packets.size() : end + 1;
    }
    ASSERT_EQ(places.size(), std::size_t(frames));
    std::string damaged = bytes;
    const auto [pos, size] = places[20];
    for (long i = 6; i < size; ++i) {
        damaged[std::size_t(pos + i)] = char(0x5a ^ (i * 37));
    }
    std::ofstream(folder / "damaged.mp4", std::ios::binary) << damaged;
    std::ofstream(folder / "cut.mp4", std::ios::binary) << bytes.substr(0, std::size_t(places[40].first + 3));

    // The damage spoils the pictures after it up to the next key frame, but
    // every frame is still there at its time.
    const Read fromDamaged = readAll(folder / "damaged.mp4");
    ASSERT_GE(fromDamaged.indices.size(), std::size_t(frames - 2));
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(fromDamaged.indices[std::size_t(k)], k);
    }
    EXPECT_NEAR(fromDamaged.times.back(), (frames - 1) / fps, 1e-4);
    {
        media::FrameReader reader(folder / "damaged.mp4");
        while (reader.next()) {
        }
        EXPECT_FALSE(reader.cutShort());
    }

    media::FrameReader cut(folder / "cut.mp4");
    std::vector<int> cutIndices;
    while (auto frame = cut.next()) {
        cutIndices.push_back(ClipMaker::indexOf(frame->image));
    }
    EXPECT_TRUE(cut.cutShort());
    ASSERT_GE(cutIndices.size(), 30u);
    EXPECT_LE(cutIndices.size(), 45u);
    // Frames whose packets lie past the cut are missing; the others come in order.
    for (std::size_t k = 0; k < 30; ++k) {
        ASSERT_EQ(cutIndices[k], int(k));
    }
    EXPECT_TRUE(std::is_sorted(cutIndices.begin(), cutIndices.end()));

    // Past the cut the extractor stands on the last frame there is.
    media::FrameExtractor extractor(folder / "cut.mp4");
    EXPECT_EQ(ClipMaker::indexOf(extractor.extract(1.9, true).image), cutIndices.back());
}

TEST(MediaClips, NamesAreFilesAndOnlyPlainFilesAreOpened)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "a:b.mp4", {.size = {64, 48}, .fps = fps, .frames = 5});
    ASSERT_EQ(::mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.mp4");

    // A relative name with a colon is a file in the current folder, not a protocol.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    EXPECT_EQ(media::probe("a:b.mp4").size, QSize(64, 48));
    EXPECT_EQ(readAll("a:b.mp4").indices.size(), 5u);
    fs::current_path(before);

    // A pipe would block the read until something writes to it.
    for (const char* name : {"pipe.mp4", "folder.mp4"}) {
        SCOPED_TRACE(name);
        try {
            media::probe(folder / name);
            ADD_FAILURE() << "opened";
        } catch (const media::Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string(name) == "pipe.mp4" ? "it is a device or a pipe, not a file" : "it is a folder");
        }
        EXPECT_THROW(media::FrameExtractor(folder / name), media::Error);
    }
}

// Cameras cut each picture into slices. The picture a seek is for is then
// decoded on several threads, in MP4 and in MPEG-TS alike, and it is the very
// frame a plain decode gives.
TEST(MediaClips, PicturesCutIntoSlicesAreTheFramesOfAPlainDecode)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "plain.mp4", {.size = {160, 128}, .fps = fps, .frames = 12});
    const fs::path mp4 = folder / "sliced.mp4", ts = folder / "sliced.ts";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "plain.mp4")
                  + " -c:v libx264 -x264-params slices=4:bframes=2 -pix_fmt yuv420p " + quoted(mp4));
    commandOutput("ffmpeg -v error -y -i " + quoted(mp4) + " -c copy -f mpegts " + quoted(ts));
    for (const auto& [file, slices] : {std::pair{folder / "plain.mp4", 1}, {mp4, 4}, {ts, 4}}) {
        const media::ff::InputPtr input = media::ff::openInput(file);
        const media::ff::PacketPtr packet = media::ff::makePacket();
        ASSERT_TRUE(media::ff::readPacket(input.get(), packet.get())) << file;
        EXPECT_EQ(media::ff::h264Slices(input->streams[packet->stream_index]->codecpar, packet.get()), slices)
            << file;
    }
    for (const fs::path& file : {mp4, ts}) {
        std::vector<QImage> plain;
        media::FrameReader reader(file);
        while (auto frame = reader.next())
            plain.push_back(frame->image);
        ASSERT_EQ(plain.size(), 12u) << file;
        media::FrameExtractor extractor(file);
        for (const int k : {0, 2, 1, 3, 4, 11}) {
            const media::Frame frame = extractor.extract(k / fps, true);
            EXPECT_EQ(frame.image, plain[std::size_t(k)]) << file << " frame " << k;
            if (k == 1)
                extractor.prepareToStepOn([] { return true; });
        }
    }
}
