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
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double fps = 25;
constexpr int frames = 50;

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
    const long tenth = sound.rate / 10;
    for (long i = 0; i < tenth; ++i) {
        early += std::abs(sound.samples[std::size_t(i)]);
    }
    EXPECT_GT(early / double(tenth), 0.1);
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
                                              "-of csv=p=0 "
                                              + quoted(folder / "clip.mp4"));
    std::vector<std::pair<long, long>> places;
    for (std::size_t at = 0; at < packets.size();) {
        const std::size_t end = packets.find('\n', at);
        const std::string line = packets.substr(at, end - at);
        places.emplace_back(std::stol(line.substr(line.find(',') + 1)), std::stol(line)); // listed as size,pos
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
        while (reader.next()) { }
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

// Where a clip cut short can be read up to is known when it opens, from its
// index and its size, and is where reading it through ends: the end of the
// last picture decoded. A whole file, however its index and pictures are
// laid out, is not taken for one cut short.
TEST(MediaClips, HowFarAClipCutShortCanBeReadIsKnownWhenItOpens)
{
    const ScratchFolder folder;
    ClipMaker::make(folder / "own.mp4", {.size = {64, 48}, .fps = fps, .frames = 150});
    // Reordered pictures (B-frames), as cameras and other encoders write them.
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "own.mp4")
                  + " -c:v libx264 -bf 3 -g 50 -movflags +faststart " + quoted(folder / "reordered.mp4"));
    // The index after the pictures, and an index in pieces between them.
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "own.mp4") + " -c copy " + quoted(folder / "late.mp4"));
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "own.mp4")
                  + " -c copy -movflags empty_moov+default_base_moof -frag_duration 500000 "
                  + quoted(folder / "fragmented.mp4"));

    for (const char* whole : {"own.mp4", "reordered.mp4", "late.mp4", "fragmented.mp4"}) {
        media::FrameExtractor extractor(folder / whole);
        EXPECT_FALSE(extractor.readableUntil()) << whole;
    }
    for (const char* name : {"own.mp4", "reordered.mp4"}) {
        const std::string bytes = bytesOf(folder / name);
        const std::size_t pictures = bytes.find("mdat");
        ASSERT_NE(pictures, std::string::npos);
        for (const double part : {0.3, 0.5, 0.8}) {
            const fs::path cut = folder / ("cut-" + std::string(name));
            std::ofstream(cut, std::ios::binary)
                << bytes.substr(0, pictures + std::size_t(double(bytes.size() - pictures) * part));
            double readUpTo = 0;
            {
                media::FrameReader reader(cut);
                while (const auto frame = reader.next()) readUpTo = std::max(readUpTo, frame->time + 1 / fps);
            }
            media::FrameExtractor extractor(cut);
            ASSERT_TRUE(extractor.readableUntil()) << name << " " << part;
            EXPECT_NEAR(*extractor.readableUntil(), readUpTo, 1e-6) << name << " " << part;
            EXPECT_NEAR(extractor.info().duration, 6, 0.05);
            // Finding it left the extractor at the start.
            EXPECT_EQ(ClipMaker::indexOf(extractor.extract(0, true).image), 0);
        }
    }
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
        EXPECT_EQ(media::ff::h264Slices(input->streams[packet->stream_index]->codecpar, packet.get()), slices) << file;
    }
    for (const fs::path& file : {mp4, ts}) {
        std::vector<QImage> plain;
        media::FrameReader reader(file);
        while (auto frame = reader.next()) plain.push_back(frame->image);
        ASSERT_EQ(plain.size(), 12u) << file;
        media::FrameExtractor extractor(file);
        for (const int k : {0, 2, 1, 3, 4, 11}) {
            const media::Frame frame = extractor.extract(k / fps, true);
            EXPECT_EQ(frame.image, plain[std::size_t(k)]) << file << " frame " << k;
            if (k == 1) extractor.prepareToStepOn([] { return true; });
        }
    }
}

namespace {

// A stream's first time stamp in seconds, as the file says it.
double startOf(const fs::path& file, AVMediaType type)
{
    const media::ff::InputPtr input = media::ff::openInput(file);
    const AVStream* stream = input->streams[media::ff::firstStream(input.get(), type)];
    return stream->start_time * av_q2d(stream->time_base);
}

// How far two pictures of one size differ: the mean over their pixels of the
// largest difference of a colour.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return sum / (double(a.width()) * a.height());
}

} // namespace

// WebM and Matroska from phones and downloads: VP9 or AV1 pictures starting a
// few milliseconds in, Opus sound starting as far before 0. Every frame is
// there, the first one included, whichever way it is asked for.
TEST(MediaClips, WebmAndMatroskaShowTheirFirstFrame)
{
    const ScratchFolder folder;
    constexpr int count = 12;
    ClipMaker::make(folder / "clip.mp4", {.size = {64, 48}, .fps = fps, .frames = count, .toneHz = 440});
    for (const auto& [name, codec] : {std::pair{"clip.webm", "libvpx-vp9"}, {"clip.mkv", "libaom-av1 -cpu-used 8"}}) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        commandOutput("ffmpeg -v error -y -i " + quoted(folder / "clip.mp4") + " -c:v " + codec + " -c:a libopus -g 5 "
                      + quoted(file));
        ASSERT_TRUE(fs::exists(file));
        ASSERT_GT(startOf(file, AVMEDIA_TYPE_VIDEO), 0);
        ASSERT_LT(startOf(file, AVMEDIA_TYPE_AUDIO), 0);

        const Read all = readAll(file);
        ASSERT_EQ(all.indices.size(), std::size_t(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(all.indices[std::size_t(k)], k);
            EXPECT_NEAR(all.times[std::size_t(k)], k / fps, 1e-3);
        }
        // The first picture of an opened clip, then back to it from later
        // on, exactly and within the tolerance of scrubbing.
        media::FrameExtractor extractor(file);
        for (const auto& [t, index] : std::vector<std::pair<double, int>>{{0, 0}, {0.3, 7}, {0, 0}, {0.44, 11}}) {
            EXPECT_EQ(ClipMaker::indexOf(extractor.extract(t, true).image), index) << "at " << t;
        }
        const int near = ClipMaker::indexOf(extractor.extract(0.02, false).image);
        EXPECT_GE(near, 0);
        EXPECT_LE(near / fps, 0.02 + media::FrameExtractor::tolerance);
        EXPECT_EQ(readAll(file, {.start = 0.2}).indices.front(), 5);
    }
}

// DV and HDV store pictures in pixels that are not square: 720 × 576 for a
// 16:9 picture, 1440 × 1080 for 1920 × 1080. They are delivered at the shape
// they are shown in.
TEST(MediaClips, NonSquarePixelsAreDeliveredAtTheirDisplayShape)
{
    const ScratchFolder folder;
    struct Case {
        const char* name;
        QSize display, stored;
        const char* aspect;
        const char* codec;
    };
    for (const Case& c : {Case{"dv.mp4", {1024, 576}, {720, 576}, "64/45", "libx264"},
                          Case{"dv.avi", {1024, 576}, {720, 576}, "64/45", "mpeg4 -q:v 2"},
                          Case{"hdv.mp4", {1920, 1080}, {1440, 1080}, "4/3", "libx264"}}) {
        SCOPED_TRACE(c.name);
        const fs::path square = folder / "square.mp4", file = folder / c.name;
        ClipMaker::make(square, {.size = c.display, .fps = fps, .frames = 3});
        commandOutput("ffmpeg -v error -y -i " + quoted(square) + " -vf scale=" + std::to_string(c.stored.width()) + ":"
                      + std::to_string(c.stored.height()) + ",setsar=" + c.aspect + " -c:v " + c.codec + " "
                      + quoted(file));
        ASSERT_TRUE(fs::exists(file));

        const media::Info info = media::probe(file);
        EXPECT_EQ(info.codedSize, c.stored);
        EXPECT_EQ(info.size, c.display);
        media::FrameReader reader(file);
        EXPECT_EQ(reader.size(), c.display);
        const std::optional<media::Frame> first = reader.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->image.size(), c.display);
        EXPECT_LT(meanDifference(first->image, ClipMaker::picture(c.display, 0)), 12);
        media::FrameExtractor extractor(file);
        const media::Frame frame = extractor.extract(2 / fps, true);
        EXPECT_EQ(frame.image.size(), c.display);
        EXPECT_EQ(ClipMaker::indexOf(frame.image), 2);
        EXPECT_LT(meanDifference(frame.image, ClipMaker::picture(c.display, 2)), 12);
    }
}

// AVI counts time in frames. A time between two frames is shown by the
// earlier one, there as in every other container. With B-frames its packets
// carry no presentation times and the decoder hands each frame out a packet
// late, the last ones with no time at all: every frame still comes at its
// own time.
TEST(MediaClips, AviTimesBetweenFramesGiveTheFrameShownThen)
{
    const ScratchFolder folder;
    constexpr int count = 20;
    ClipMaker::make(folder / "clip.mp4", {.size = {64, 48}, .fps = fps, .frames = count});
    for (const char* codec : {"mpeg4", "mjpeg", "mpeg4 -bf 2"}) {
        SCOPED_TRACE(codec);
        const fs::path file = folder / (std::to_string(std::strlen(codec)) + ".avi");
        commandOutput("ffmpeg -v error -y -i " + quoted(folder / "clip.mp4") + " -c:v " + codec + " -q:v 2 -g 6 "
                      + quoted(file));
        ASSERT_TRUE(fs::exists(file));
        const Read all = readAll(file);
        ASSERT_EQ(all.indices.size(), std::size_t(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(all.indices[std::size_t(k)], k);
            EXPECT_NEAR(all.times[std::size_t(k)], k / fps, 1e-6) << "frame " << k;
        }
        media::FrameExtractor extractor(file);
        // Requests in every order: stepping on, going back, seeking far.
        for (const int k : {0, 1, 2, 9, 3, 17, 18, 12, 19}) {
            for (const double within : {0.0, 0.3, 0.5, 0.7, 0.95}) {
                const double t = (k + within) / fps;
                const media::Frame frame = extractor.extract(t, true);
                EXPECT_EQ(ClipMaker::indexOf(frame.image), k) << "at " << t;
                EXPECT_NEAR(frame.time, k / fps, 1e-6) << "at " << t;
            }
        }
        for (const double start : {0.07, 0.5, 0.52}) {
            EXPECT_EQ(readAll(file, {.start = start}).indices.front(), int(start * fps)) << "from " << start;
        }
        EXPECT_EQ(readAll(file, {.end = 0.41}).indices.size(), 11u);
    }
}
