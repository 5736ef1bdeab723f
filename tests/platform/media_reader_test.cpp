#include "platform/media/extractor.h"
#include "platform/media/reader.h"

#include "platform/media_test_support.h"
#include "support/clip_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr double fps = 25;

// One clip shared by the suite, long enough for a second key frame (the
// encoder puts one every 250 frames) between which the extractor must seek.
class MediaClip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder("MediaClip");
        ClipMaker::make(*folder / "clip.mp4", {.size = {64, 48}, .fps = fps, .frames = frames});
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static std::filesystem::path clip() { return *folder / "clip.mp4"; }

    static constexpr int frames = 260;
    static inline ScratchFolder* folder = nullptr;
};

} // namespace

TEST_F(MediaClip, ReaderDeliversEveryFrameInOrder)
{
    media::FrameReader reader(clip());
    EXPECT_EQ(reader.size(), QSize(64, 48));
    // Every picture is kept: later decoding must not write into kept ones.
    std::vector<media::Frame> kept;
    while (auto frame = reader.next()) kept.push_back(*frame);
    ASSERT_EQ(int(kept.size()), frames);
    for (int k = 0; k < frames; ++k) {
        EXPECT_NEAR(kept[k].time, k / fps, 1e-6);
        EXPECT_EQ(kept[k].image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(ClipMaker::indexOf(kept[k].image), k);
    }
    EXPECT_EQ(qAlpha(kept[7].image.pixel(5, 5)), 255);
    EXPECT_FALSE(reader.next());
}

// Pictures handed out one after another never look like the same image to
// caches keyed by QImage::cacheKey(), even when their memory is reused.
TEST_F(MediaClip, EveryFrameIsANewImage)
{
    std::set<qint64> keys;
    media::FrameReader reader(clip(), {.end = 1});
    while (auto frame = reader.next()) keys.insert(frame->image.cacheKey());
    EXPECT_EQ(keys.size(), 25u);
    media::FrameExtractor extractor(clip());
    for (const int k : {3, 4, 5, 5}) keys.insert(extractor.extract(k / fps, true).image.cacheKey());
    EXPECT_EQ(keys.size(), 28u); // asking again for the frame just given gives that same picture
}

TEST_F(MediaClip, ReaderRangeAndReducedSize)
{
    const struct {
        double start, end;
        int maxWidth;
        int first, last;
        QSize size;
    } cases[] = {
        {0.13, 0.30, 0, 3, 7, {64, 48}},  // starts with the frame shown at 0.13 s
        {0.12, 0.32, 32, 3, 7, {32, 24}}, // a frame starting at the end is left out
        {1.5, 100, 0, 37, frames - 1, {64, 48}},
        {5.08, 5.2, 0, 127, 129, {64, 48}}, // just before a key frame (the encoder put one at 128)
        {9.97, 100, 0, 249, frames - 1, {64, 48}},
        {-1, 0.05, 0, 0, 1, {64, 48}},
    };
    for (const auto& c : cases) {
        media::FrameReader reader(clip(), {.start = c.start, .end = c.end, .maxWidth = c.maxWidth});
        EXPECT_EQ(reader.size(), c.size);
        int expected = c.first;
        while (auto frame = reader.next()) {
            EXPECT_EQ(frame->image.size(), c.size);
            EXPECT_EQ(ClipMaker::indexOf(frame->image), expected) << c.start;
            EXPECT_NEAR(frame->time, expected / fps, 1e-6);
            ++expected;
        }
        EXPECT_EQ(expected, c.last + 1) << c.start;
    }
}

TEST_F(MediaClip, ExactExtractionInAnyOrder)
{
    media::FrameExtractor extractor(clip());
    std::vector<int> order(frames);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // A random quarter of the frames, back and forth across both key frames.
    order.resize(frames / 4);
    for (const int k : order) {
        const media::Frame frame = extractor.extract(k / fps, true);
        EXPECT_EQ(ClipMaker::indexOf(frame.image), k);
        EXPECT_NEAR(frame.time, k / fps, 1e-6);
    }
    // Times between frames, before the first and after the last.
    const struct {
        double t;
        int k;
    } cases[] = {{0.5 / fps, 0}, {10.9 / fps, 10}, {-2, 0}, {100, frames - 1}, {30 / fps, 30}, {29.99 / fps, 29}};
    for (const auto& c : cases) EXPECT_EQ(ClipMaker::indexOf(extractor.extract(c.t, true).image), c.k) << c.t;
}

// A picture fetched after a seek is decoded on its own and the frame threads
// are brought up to it afterwards, fully, partly or not at all before the
// next request: the seek's picture and the steps on from it are the very
// frames a plain decode gives, byte for byte.
TEST_F(MediaClip, StepsOnFromASeekGiveThePlainDecodesFrames)
{
    std::vector<QImage> plain;
    media::FrameReader reader(clip());
    while (auto frame = reader.next()) plain.push_back(frame->image);
    ASSERT_EQ(int(plain.size()), frames);

    const struct {
        int seek;     // frame sought
        int prepared; // packets the preparation may read (-1: all it wants)
        bool exact;
    } cases[] = {
        {0, -1, true},  {1, 3, true},   {2, 0, true},  {3, 2, true},     {128, -1, true}, {130, 1, true},
        {131, 6, true}, {60, -1, true}, {0, 0, false}, {129, -1, false}, {258, -1, true},
    };
    for (const auto& c : cases) {
        media::FrameExtractor extractor(clip());
        const media::Frame sought = extractor.extract(c.seek / fps, c.exact);
        const int first = int(std::lround(sought.time * fps));
        ASSERT_EQ(sought.image, plain[first]) << c.seek;
        int calls = 0;
        extractor.prepareToStepOn([&] { return c.prepared < 0 || calls++ < c.prepared; });
        EXPECT_EQ(extractor.extract(sought.time, true).image.cacheKey(), sought.image.cacheKey()) << c.seek;
        for (int k = first + 1; k < std::min(first + 6, frames); ++k) {
            const media::Frame step = extractor.extract(k / fps, true);
            EXPECT_NEAR(step.time, k / fps, 1e-6) << c.seek;
            EXPECT_EQ(step.image, plain[k]) << c.seek << " then " << k;
        }
    }
}

TEST_F(MediaClip, StepsOnAsAMovingPictureFromTheFrameItStandsOn)
{
    std::vector<QImage> plain;
    media::FrameReader reader(clip());
    while (auto frame = reader.next()) plain.push_back(frame->image);
    ASSERT_EQ(int(plain.size()), frames);

    const struct {
        int before;   // frame shown first, its preparation cut short after 2 packets; -1: none
        int seek;     // frame it stands on when the picture starts to move
        int prepared; // packets its preparation may read first (-1: all it wants)
    } cases[] = {
        {-1, 60, -1}, {-1, 60, 0}, {-1, 60, 7}, {90, 60, 3}, {20, 60, -1}, {-1, 0, 1}, {-1, 130, 2}, {-1, 257, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seek);
        media::FrameExtractor extractor(clip());
        EXPECT_FALSE(extractor.standsAt(0)) << "nothing fetched yet";
        if (c.before >= 0) {
            extractor.extract(c.before / fps, true);
            int calls = 0;
            extractor.prepareToStepOn([&] { return calls++ < 2; });
        }
        const media::Frame sought = extractor.extract(c.seek / fps, true);
        int calls = 0;
        extractor.prepareToStepOn([&] { return c.prepared < 0 || calls++ < c.prepared; });
        EXPECT_TRUE(extractor.standsAt(c.seek / fps));
        EXPECT_FALSE(extractor.standsAt((c.seek + 1) / fps));
        extractor.prepareToStepOn([] { return true; });
        for (int k = c.seek + 1; k < std::min(c.seek + 6, frames); ++k) {
            const std::optional<media::Frame> step = extractor.stepOn();
            ASSERT_TRUE(step) << k;
            EXPECT_NEAR(step->time, k / fps, 1e-6) << k;
            EXPECT_EQ(step->image, plain[k]) << k;
        }
    }
    media::FrameExtractor atTheEnd(clip());
    atTheEnd.extract((frames - 1) / fps, true);
    EXPECT_FALSE(atTheEnd.stepOn()) << "nothing after the last frame";
}

namespace {

// A short 720p clip, with pictures large enough to have their memory reused,
// and copies of its pictures as the reader gives them.
class MediaLargePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder("MediaLargePictures");
        ClipMaker::make(clip(), {.size = {1280, 720}, .fps = 25, .frames = 4});
        media::FrameReader reader(clip());
        while (auto frame = reader.next()) plain.push_back(frame->image.copy());
    }
    static void TearDownTestSuite()
    {
        plain.clear();
        delete folder;
        folder = nullptr;
    }
    static std::filesystem::path clip() { return *folder / "720p.mp4"; }

    static inline ScratchFolder* folder = nullptr;
    static inline std::vector<QImage> plain;
};

} // namespace

// Pictures converted without the scaler's threads (the first, and the
// extractor's until it is prepared for stepping) and with them give the same
// bytes.
TEST_F(MediaLargePictures, FirstPictureConvertsAsTheOthers)
{
    ASSERT_EQ(plain.size(), 4u);
    for (const int k : {1, 2}) {
        media::FrameExtractor extractor(clip());
        EXPECT_EQ(extractor.extract(k / 25.0, true).image, plain[std::size_t(k)]) << k;
        extractor.prepareToStepOn([] { return true; });
        EXPECT_EQ(extractor.extract((k + 1) / 25.0, true).image, plain[std::size_t(k + 1)]) << k;
    }
}

// Memory of large pictures that are gone is reused for the next ones; the
// pictures still held, of every extractor before, stay as they were.
TEST_F(MediaLargePictures, HeldPicturesStayWhileLaterOnesReuseMemory)
{
    ASSERT_EQ(plain.size(), 4u);
    std::vector<std::pair<int, QImage>> held;
    for (const int k : {2, 0, 3, 1, 2, 3}) {
        media::FrameExtractor extractor(clip());
        held.emplace_back(k, extractor.extract(k / 25.0, true).image);
        // Stepping on converts into the extractor's other pictures.
        extractor.prepareToStepOn([] { return true; });
        if (k + 1 < 4) {
            EXPECT_EQ(extractor.extract((k + 1) / 25.0, true).image, plain[std::size_t(k + 1)]) << k;
        }
    }
    for (const auto& [k, image] : held) EXPECT_EQ(image, plain[std::size_t(k)]) << k;
}

TEST_F(MediaClip, InexactExtractionStaysWithinTolerance)
{
    media::FrameExtractor extractor(clip());
    for (const double t : {1.9, 0.3, 2.2, 1.0, 0.0}) {
        const media::Frame frame = extractor.extract(t, false);
        EXPECT_LE(std::abs(frame.time - t), media::FrameExtractor::tolerance + 1e-9) << t;
        EXPECT_EQ(ClipMaker::indexOf(frame.image), int(std::lround(frame.time * fps))) << t;
    }
}

// Widths that are not a multiple of the converter's block size, upright and
// stored turned, at full and reduced size: every picture decodes to its index
// and nothing is written outside the pictures.
TEST(MediaOddWidths, ReaderAndExtractorDecodeEveryWidth)
{
    const ScratchFolder folder;
    const struct {
        QSize display;
        int rotation;
    } cases[] = {
        {{90, 160}, 0}, {{160, 90}, 90}, {{94, 64}, 0},  {{98, 50}, 270}, {{100, 70}, 180}, {{162, 90}, 0},
        {{90, 90}, 90}, {{66, 40}, 0},   {{40, 66}, 90}, {{91, 57}, 0},   {{57, 91}, 90}, // odd sides are written one
                                                                                          // pixel smaller
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.display.width()) + "x" + std::to_string(c.display.height()) + "r"
            + std::to_string(c.rotation);
        const auto file = folder / (name + ".mp4");
        ClipMaker::make(file, {.size = c.display, .fps = 25, .frames = 3, .rotation = c.rotation});
        for (const int maxWidth : {0, 46, 82}) {
            media::FrameReader reader(file, {.maxWidth = maxWidth});
            std::vector<media::Frame> kept;
            while (auto frame = reader.next()) kept.push_back(*frame);
            ASSERT_EQ(kept.size(), 3u) << name;
            for (int k = 0; k < 3; ++k) {
                const QSize stored(c.display.width() & ~1, c.display.height() & ~1);
                EXPECT_EQ(kept[k].image.size(), media::scaledSize(stored, maxWidth)) << name;
                EXPECT_EQ(ClipMaker::indexOf(kept[k].image), k) << name << " at most " << maxWidth;
            }
        }
        media::FrameExtractor extractor(file);
        for (const int k : {2, 0, 1}) EXPECT_EQ(ClipMaker::indexOf(extractor.extract(k / 25.0, true).image), k) << name;
    }
}
