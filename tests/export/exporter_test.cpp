#include "export/export_all.h"
#include "export/exporter.h"
#include "export/sound.h"

#include "model/user_failure.h"
#include "platform/graphics/context.h"
#include "platform/media/audio.h"
#include "platform/media/extractor.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"
#include "platform/media_test_support.h"
#include "render/renderer.h"
#include "support/clip_maker.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double fps = 25;
const QSize clipSize{160, 90};

fs::path scratch(const std::string& name) { return support::freshFolder("export", name); }

// A 1 s clip of 25 frames, each showing its index.
fs::path makeClip(const fs::path& folder, double toneHz = 0, int rotation = 0, QSize size = clipSize)
{
    fs::path file = folder / "clip.mp4";
    ClipMaker::make(file, {size, fps, 25, toneHz, rotation});
    return file;
}

struct Output {
    media::Info info;
    std::vector<int> indices; // -1 for a picture that shows no index
    std::vector<double> times;
};

Output readBack(const fs::path& file)
{
    Output out;
    out.info = media::probe(file);
    media::FrameReader reader(file);
    while (auto frame = reader.next()) {
        out.indices.push_back(ClipMaker::indexOf(frame->image));
        out.times.push_back(frame->time);
    }
    return out;
}

// The source index shown at each output frame: `runs` of (index, repeat).
std::vector<int> sequence(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> out;
    for (auto [index, count] : runs) {
        out.insert(out.end(), count, index);
    }
    return out;
}

std::vector<int> upTo(int from, int to)
{
    std::vector<int> out;
    for (int k = from; k <= to; ++k) {
        out.push_back(k);
    }
    return out;
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void expectOnGrid(const Output& out)
{
    for (std::size_t k = 0; k < out.times.size(); ++k) {
        ASSERT_NEAR(out.times[k], k / fps, 1e-4) << "frame " << k;
    }
}

void expectFreezes(const std::vector<Exporter::Freeze>& actual, const std::vector<Exporter::Freeze>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("freeze " + std::to_string(i));
        EXPECT_NEAR(actual[i].at, expected[i].at, 1e-9);
        EXPECT_NEAR(actual[i].hold, expected[i].hold, 1e-9);
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9);
    }
}

// Names in the folder other than the clip and the target.
std::vector<std::string> leftovers(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "clip.mp4" && name != "export.mp4") {
            names.push_back(name);
        }
    }
    return names;
}

TEST(Export, PausesFreezeOnTheirFrames)
{
    const fs::path folder = scratch("pauses");
    const fs::path clip = makeClip(folder);
    const fs::path target = folder / "export.mp4";
    {
        std::ofstream earlier(target);
        earlier << "an earlier export";
    }

    struct Case {
        const char* name;
        std::vector<Pause> pauses;
        std::vector<int> indices;
        std::vector<Exporter::Freeze> freezes;
    };
    const Case cases[] = {
        {"plain pause", {Pause(0.4, 0.6)}, joined({upTo(0, 9), sequence({{10, 16}}), upTo(11, 24)}), {{0.4, 0.9, 1.0}}},
        {"just before a frame's half",
         {Pause(0.419, 0.2)},
         joined({upTo(0, 9), sequence({{10, 6}}), upTo(11, 24)}),
         {{0.4, 0.5, 0.6}}},
        {"just after a frame's half",
         {Pause(0.421, 0.2)},
         joined({upTo(0, 10), sequence({{11, 6}}), upTo(12, 24)}),
         {{0.44, 0.54, 0.64}}},
        {"before the clip", {Pause(-1, 0.2)}, joined({sequence({{0, 6}}), upTo(1, 24)}), {{0, 0.1, 0.2}}},
        {"beyond the clip", {Pause(5, 1)}, upTo(0, 24), {}},
        {"stored out of order",
         {Pause(0.8, 0.2), Pause(0.2, 0.2)},
         joined({upTo(0, 4), sequence({{5, 6}}), upTo(6, 19), sequence({{20, 6}}), upTo(21, 24)}),
         {{0.2, 0.3, 0.4}, {1.0, 1.1, 1.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project(clip.string());
        project.pauses = c.pauses;
        std::vector<double> progress;
        const auto freezes = Exporter::exportClip(project, target, [&](double p) { progress.push_back(p); });

        expectFreezes(freezes, c.freezes);
        const Output out = readBack(target);
        EXPECT_EQ(out.indices, c.indices);
        expectOnGrid(out);
        EXPECT_EQ(out.info.size, clipSize);
        EXPECT_FALSE(out.info.hasAudio);

        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LE(progress[progress.size() - 2], 0.99);
    }
    EXPECT_TRUE(leftovers(folder).empty());
}

TEST(Export, FramesKeepTheirOwnSpacingAtAnUnusableRate)
{
    // 300 frames a second lies outside the usable rates, so the export counts
    // at 30: ten frames fall within each 30 fps frame, and each must still be
    // written at its own time.
    const fs::path folder = scratch("fast-rate");
    const fs::path clip = folder / "clip.mp4";
    ClipMaker::make(clip, {clipSize, 300, 60});
    ASSERT_EQ(media::probe(clip).fps, 30);
    Project project(clip.string());
    project.pauses = {Pause(0.025, 0.1)}; // on the 30 fps grid at 1/30 s, where the frame at 10/300 s stands

    const auto freezes = Exporter::exportClip(project, folder / "export.mp4");

    // Three held frames, 1/30 s apart, then the clip goes on from where it stood.
    const double at = 1 / 30.0;
    expectFreezes(freezes, {{at, at, at + 0.1}});
    const Output out = readBack(folder / "export.mp4");
    EXPECT_EQ(out.indices, joined({upTo(0, 9), sequence({{10, 4}}), upTo(11, 59)}));
    std::vector<double> times;
    for (int k = 0; k <= 10; ++k) {
        times.push_back(k / 300.0);
    }
    times.push_back(at + 1 / 30.0);
    times.push_back(at + 2 / 30.0);
    for (int k = 10; k <= 59; ++k) {
        times.push_back(0.1 + k / 300.0);
    }
    ASSERT_EQ(out.times.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_NEAR(out.times[k], times[k], 1e-4) << "frame " << k;
    }
}

TEST(Export, TwoPausesAtOneTimeHoldOneAfterTheOther)
{
    const fs::path folder = scratch("two-pauses");
    const fs::path clip = makeClip(folder);
    Project project(clip.string());
    Pause zoomed(0.4, 0.5);
    zoomed.zoom = 1.5;
    Pause tactics(0.4, 2);
    tactics.tactics = true;
    project.pauses = {zoomed, tactics};

    const auto freezes = Exporter::exportClip(project, folder / "export.mp4");

    // 13 held frames (12.5 rounded up), too short for the zoom-out, then 50.
    expectFreezes(freezes, {{0.4, 0.4, 0.92}, {0.92, 1.92, 2.92}});
    const Output out = readBack(folder / "export.mp4");
    ASSERT_EQ(out.indices.size(), 25u + 13 + 50);
    expectOnGrid(out);
    EXPECT_EQ(std::vector<int>(out.indices.begin(), out.indices.begin() + 10), upTo(0, 9));
    EXPECT_EQ(std::vector<int>(out.indices.end() - 15, out.indices.end()), upTo(10, 24));
}

TEST(Export, SlowInStretchesTheFramesBeforeAPause)
{
    const fs::path folder = scratch("slow-in");
    const fs::path clip = makeClip(folder);
    Project project(clip.string());
    project.slowIn = true;
    project.pauses = {Pause(0.6, 0.4)};

    const auto freezes = Exporter::exportClip(project, folder / "export.mp4");

    // The frames 0.04 s to 0.56 s before the pause are shown 1, 1, 1, 1, 1, 2,
    // 1, 2, 2, 1, 2, 3, 2 and 3 times: 9 frames more.
    expectFreezes(freezes, {{0.96, 1.26, 1.36}});
    const Output out = readBack(folder / "export.mp4");
    EXPECT_EQ(out.indices.size(), 25u + 9 + 10);
    expectOnGrid(out);
    EXPECT_EQ(std::vector<int>(out.indices.end() - 20, out.indices.end()),
              joined({sequence({{15, 11}}), upTo(16, 24)}));
}

double peak(const media::Pcm& sound, double from, double to)
{
    float largest = 0;
    const long first = std::lround(from * sound.rate) * sound.channels;
    const long last = std::min<long>(std::lround(to * sound.rate) * sound.channels, long(sound.samples.size()));
    for (long i = first; i < last; ++i) {
        largest = std::max(largest, std::abs(sound.samples[i]));
    }
    return largest;
}

TEST(Export, SoundFallsSilentDuringAHold)
{
    struct Window {
        double from;
        double to;
    };
    struct Case {
        const char* name;
        bool slowIn;
        Pause pause;
        Window before; // output seconds with the tone
        Window frozen; // output seconds of silence
        Window after;
        double length; // seconds of sound
    };
    const Case cases[] = {
        {"plain", false, Pause(0.4, 0.6), {0.05, 0.35}, {0.45, 0.95}, {1.05, 1.55}, 1.6},
        // The slow-in adds 0.36 s of picture before the pause; the sound reaches
        // the pause on time and waits for the picture as well as the freeze.
        {"slow-in", true, Pause(0.6, 0.4), {0.05, 0.55}, {0.65, 1.31}, {1.41, 1.71}, 1.76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch(std::string("sound-") + c.name);
        Project project(makeClip(folder, 440).string());
        project.slowIn = c.slowIn;
        project.pauses = {c.pause};

        Exporter::exportClip(project, folder / "export.mp4");

        EXPECT_TRUE(media::probe(folder / "export.mp4").hasAudio);
        const media::Pcm sound = media::decodeAudio(folder / "export.mp4");
        EXPECT_NEAR(sound.duration(), c.length, 0.05);
        EXPECT_GT(peak(sound, c.before.from, c.before.to), 0.3);
        EXPECT_LT(peak(sound, c.frozen.from, c.frozen.to), 0.01);
        EXPECT_GT(peak(sound, c.after.from, c.after.to), 0.3);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

TEST(Export, FollowedDrawingsStayOnThePlayingFrames)
{
    const fs::path folder = scratch("followed");
    Project project(makeClip(folder).string());
    Pause pause(0.2, 0.2);
    Drawing ring(Kind::ring, "#ff00ff", {{0.5, 0.5}});
    ring.behind = false;                              // the index blocks are no grass to paint under
    ring.tracks = {std::vector<Pt>(5, Pt{0.5, 0.5})}; // followed for five frames
    pause.drawings = {ring};
    project.pauses = {pause};

    Exporter::exportClip(project, folder / "export.mp4");

    // The frozen frame written once more after the hold and source frames 6
    // to 10 carry the ring; the frames either side of them do not, nor do the
    // held frames, which end before the ring comes in.
    media::FrameReader reader(folder / "export.mp4");
    std::vector<int> ringed;
    while (auto frame = reader.next()) {
        const int index = ClipMaker::indexOf(frame->image);
        const QImage& picture = frame->image;
        bool magenta = false;
        for (int y = 0; y < picture.height() && !magenta; ++y) {
            for (int x = 0; x < picture.width() && !magenta; ++x) {
                const QColor c = picture.pixelColor(x, y);
                magenta = c.red() > 150 && c.blue() > 150 && c.green() < 100;
            }
        }
        if (magenta) {
            ringed.push_back(index);
        }
    }
    EXPECT_EQ(ringed, upTo(5, 10));
}

// Mean difference of two pictures' colour channels, 0 to 255, over the
// whole picture or a part of it.
double difference(const QImage& a, const QImage& b, QRect part = {})
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    if (part.isNull()) {
        part = x.rect();
    }
    double sum = 0;
    for (int row = part.top(); row <= part.bottom(); ++row) {
        for (int col = part.left(); col <= part.right(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * part.width() * part.height());
}

// How far a decoded frame is from a painting and from the bare picture under
// it, over the pixels the painting changes plainly.
struct Closeness {
    double painted = 0;
    double bare = 0;
};
Closeness closeness(const QImage& frame, const QImage& painted, const QImage& bare)
{
    const QImage f = frame.convertToFormat(QImage::Format_RGB32);
    const QImage p = painted.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    const auto distance = [](QRgb u, QRgb v) {
        return std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)), std::abs(qBlue(u) - qBlue(v))});
    };
    Closeness c;
    int pixels = 0;
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            if (distance(p.pixel(x, y), b.pixel(x, y)) > 80) {
                c.painted += distance(f.pixel(x, y), p.pixel(x, y));
                c.bare += distance(f.pixel(x, y), b.pixel(x, y));
                ++pixels;
            }
        }
    }
    EXPECT_GT(pixels, 100) << "the painting changes too little to compare";
    c.painted /= std::max(pixels, 1);
    c.bare /= std::max(pixels, 1);
    return c;
}

TEST(Export, FrameAfterAHoldCarriesWhatFollowsThePause)
{
    // Frame 10 holds for ten frames and is written once more as output frame
    // 20, after which the clip plays on with the drawing that follows the
    // pause: that frame shows the drawing where it was drawn on this picture.
    const QSize size(320, 180);
    Drawing ring(Kind::ring, "#ff00ff", {{0.5, 0.6}});
    ring.size = 2.5;
    ring.tracks = {std::vector<Pt>(10, Pt{0.52, 0.6})};
    Drawing arrow(Kind::arrow, "#ff00ff", {{0.3, 0.7}, {0.7, 0.65}});
    arrow.size = 2.5;
    struct Case {
        std::string name;
        Drawing drawing;
        double stickFor;
    };
    const std::vector<Case> cases{{"followed", ring, 0}, {"sticking", arrow, -1}};
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch("after-hold-" + c.name);
        Project project(makeClip(folder, 0, 0, size).string());
        c.drawing.behind = false; // the index blocks are no grass to paint under
        Pause pause(0.4, 0.4);
        pause.drawings = {c.drawing};
        pause.stickFor = c.stickFor;
        // The camera pans a little every frame after the pause.
        pause.camera = std::vector<CameraRow>(10, CameraRow{1, 0, 0.01, 0, 1, 0, 0, 0, 1});
        project.pauses = {pause};

        Exporter::exportClip(project, folder / "export.mp4");

        media::FrameReader reader(folder / "export.mp4");
        std::vector<QImage> frames;
        while (auto frame = reader.next()) {
            frames.push_back(frame->image);
        }
        ASSERT_GT(frames.size(), 20u);
        ASSERT_EQ(ClipMaker::indexOf(frames[20]), 10);
        const QImage source = ClipMaker::picture(size, 10);
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        {
            gfx::Context ctx(painted);
            Renderer::draw(ctx,
                           {.frame = &source,
                            .size = QSizeF(size),
                            .pause = pause,
                            .broadcast = project.broadcast(),
                            .project = &project});
        }
        const Closeness after = closeness(frames[20], painted, source);
        EXPECT_GT(after.bare, 3 * after.painted) << "from the painting " << after.painted;
    }
}

TEST(Export, ABusyPauseShowsItsLastDrawingBeforeTheClipMovesOn)
{
    // Twelve drawings on the default 3 s pause: the twelfth starts at 3.10 s.
    // Lengthened as the editor lengthens it, the last held frame shows every
    // drawing fully; a project stored too short is exported as stored.
    const QSize size(320, 180);
    const fs::path folder = scratch("busy-pause");
    Project project(makeClip(folder, 0, 0, size).string());
    Pause pause(0.4, 3);
    for (int i = 0; i < 12; ++i) {
        const Pt at = i == 11 ? Pt{0.85, 0.75} : Pt{0.08 + 0.06 * i, 0.35};
        Drawing ring(Kind::ring, i == 11 ? "#00ffff" : "#ff00ff", {at});
        ring.behind = false; // the index blocks are no grass to paint under
        pause.drawings.push_back(ring);
    }
    const QImage source = ClipMaker::picture(size, 10);
    QImage everything(size, QImage::Format_ARGB32_Premultiplied);
    {
        gfx::Context ctx(everything);
        Renderer::draw(ctx,
                       {.frame = &source,
                        .size = QSizeF(size),
                        .pause = pause,
                        .broadcast = project.broadcast(),
                        .project = &project,
                        .frozen = true});
    }

    struct Case {
        std::string name;
        double duration;
        bool lastShown;
    };
    const std::vector<Case> cases{{"lengthened", Renderer::lengthToShow(pause, nullptr), true},
                                  {"as stored", 3, false}};
    ASSERT_EQ(cases[0].duration, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pause.duration = c.duration;
        project.pauses = {pause};
        Exporter::exportClip(project, folder / "export.mp4");
        const Output out = readBack(folder / "export.mp4");
        const int held = int(std::lround(c.duration * fps));
        ASSERT_EQ(int(out.indices.size()), 25 + held);
        media::FrameReader reader(folder / "export.mp4");
        QImage lastHeld;
        for (int k = 0; k <= 10 + held - 1; ++k) {
            lastHeld = reader.next()->image;
        }
        // Around the last drawing, which stands apart from the others.
        const QRect last(236, 100, 76, 72);
        const double off = difference(lastHeld, everything, last);
        EXPECT_EQ(off < 3, c.lastShown) << off;
    }
}

TEST(Export, NoSoundTrackWithoutSoundToKeep)
{
    struct Case {
        const char* name;
        double toneHz;
        bool keepSound;
    };
    const Case cases[] = {{"clip without sound", 0, true}, {"sound not kept", 440, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch(std::string("no-sound-") + (c.toneHz > 0 ? "kept" : "clip"));
        Project project(makeClip(folder, c.toneHz).string());
        project.keepSound = c.keepSound;
        project.pauses = {Pause(0.2, 0.2)};
        Exporter::exportClip(project, folder / "export.mp4");
        const Output out = readBack(folder / "export.mp4");
        EXPECT_FALSE(out.info.hasAudio);
        EXPECT_EQ(out.indices.size(), 30u);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

TEST(Export, PortraitClipIsWrittenUpright)
{
    const fs::path folder = scratch("portrait");
    // Stored as 160 by 96 and tagged to be shown turned a quarter.
    const QSize portrait{96, 160};
    Project project(makeClip(folder, 0, 90, portrait).string());
    project.pauses = {Pause(0.2, 0.2)};
    Exporter::exportClip(project, folder / "export.mp4");
    const Output out = readBack(folder / "export.mp4");
    EXPECT_EQ(out.info.size, portrait);
    EXPECT_EQ(out.info.rotation, 0);
    EXPECT_EQ(out.indices, joined({upTo(0, 4), sequence({{5, 6}}), upTo(6, 24)}));
}

TEST(Export, CancellingLeavesTheEarlierTargetAndNoFiles)
{
    const fs::path folder = scratch("cancel");
    Project project(makeClip(folder, 440).string());
    Pause pause(0.4, 2);
    Drawing label(Kind::text, "#ffffff", {{0.3, 0.3}}, "Press here");
    label.behind = false;
    pause.drawings = {label};
    project.pauses = {pause};
    const fs::path target = folder / "export.mp4";

    // Stopped while the frames are written, and once the last one is, while
    // the sound is encoded.
    for (const double stopAt : {0.3, 0.985}) {
        SCOPED_TRACE(stopAt);
        {
            std::ofstream earlier(target);
            earlier << "an earlier export";
        }
        // As the application runs it: on a worker, stopped through a token.
        std::stop_source stop;
        std::vector<double> progress;
        std::exception_ptr ended;
        std::jthread worker([&] {
            try {
                Exporter::exportClip(
                    project, target,
                    [&](double p) {
                        progress.push_back(p);
                        if (p >= stopAt) {
                            stop.request_stop();
                        }
                    },
                    stop.get_token());
            } catch (...) {
                ended = std::current_exception();
            }
        });
        worker.join();

        ASSERT_TRUE(ended);
        EXPECT_THROW(std::rethrow_exception(ended), Exporter::Cancelled);
        // Nothing more was written after the request.
        ASSERT_FALSE(progress.empty());
        EXPECT_GE(progress.back(), stopAt);
        EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [&](double p) { return p >= stopAt; }), 1);
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier export");
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

TEST(Export, UnusableInputIsRefusedWithASentence)
{
    const fs::path folder = scratch("refused");
    const fs::path clip = makeClip(folder);
    const fs::path sound = folder / "sound.m4a";
    media::Pcm tone;
    tone.rate = 44100;
    tone.samples.assign(44100 / 2, 0.25f);
    media::writeAudio(tone, sound);
    const fs::path text = folder / "notes.mp4";
    std::ofstream(text) << "not a video";

    struct Case {
        const char* name;
        fs::path clip;
        fs::path target;
        double pauseLength;
        std::string sentence; // the sentence, or its start up to the media layer's words
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"sound only", sound, folder / "a.mp4", 1, "This file has no video picture."},
        {"not a media file", text, folder / "b.mp4", 1, "Couldn't read this video ("},
        {"missing clip", folder / "gone.mp4", folder / "c.mp4", 1, "Couldn't read this video ("},
        {"target is the clip", clip, clip, 1,
         "The export can't replace the clip it is made from; choose another file."},
        {"freeze of no length", clip, folder / "d.mp4", nan,
         "A freeze in this clip has a time or length that can't be exported."},
        {"endless freeze", clip, folder / "e.mp4", 1e15,
         "A freeze in this clip has a time or length that can't be exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project(c.clip.string());
        project.pauses = {Pause(0.2, c.pauseLength)};
        try {
            Exporter::exportClip(project, c.target);
            ADD_FAILURE() << "the export went through";
        } catch (const UserFailure& failure) {
            const std::string message = failure.what();
            if (c.sentence.back() == '(') {
                EXPECT_EQ(message.substr(0, c.sentence.size()), c.sentence);
                EXPECT_EQ(message.substr(message.size() - 2), ").");
            } else {
                EXPECT_EQ(message, c.sentence);
            }
        }
        if (c.target != c.clip) {
            EXPECT_FALSE(fs::exists(c.target));
        }
    }
    EXPECT_EQ(ClipMaker::indexOf(media::FrameReader(clip).next()->image), 0); // the clip itself untouched
    std::vector<std::string> names = leftovers(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.mp4", "sound.m4a"}));
}

// An export replaces its target as a save does: through a link it writes the
// file the link names and keeps the link, a dangling one too; the new video
// takes the mode of the one it replaces; a read-only target, or a link to
// the clip, is refused and left as it was. The joined video alike.
TEST(Export, ATargetIsReplacedAsASaveReplacesIt)
{
    const fs::path folder = scratch("replaced");
    const fs::path shared = folder / "shared";
    fs::create_directories(shared);
    const fs::path clip = makeClip(folder, 440);
    const auto earlier = [](const fs::path& file, mode_t mode) {
        std::ofstream(file) << "an earlier export";
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    };
    const auto slurp = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto names = [](const fs::path& in) {
        std::vector<std::string> found = leftovers(in);
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto modeOf = [](const fs::path& file) {
        struct stat info { };
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    const std::function<void(const fs::path&)> writers[] = {
        [&](const fs::path& target) { Exporter::exportClip(Project(clip.string()), target); },
        [&](const fs::path& target) {
            Exporter::join({clip, clip}, target);
        },
    };
    for (const auto& write : writers) {
        earlier(shared / "Final.mp4", 0600);
        fs::create_symlink("shared/Final.mp4", folder / "Desk.mp4");
        fs::create_symlink(shared / "New.mp4", folder / "New.mp4");
        write(folder / "Desk.mp4");
        write(folder / "New.mp4");
        for (const char* name : {"Desk.mp4", "New.mp4"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(fs::is_symlink(folder / name));
            EXPECT_TRUE(media::probe(folder / name).hasVideo);
        }
        EXPECT_EQ(modeOf(shared / "Final.mp4"), 0600u);
        EXPECT_EQ(names(shared), (std::vector<std::string>{"Final.mp4", "New.mp4"}));

        earlier(folder / "Read-only.mp4", 0444);
        fs::create_symlink("Read-only.mp4", folder / "Read-only link.mp4");
        fs::create_symlink("clip.mp4", folder / "Clip link.mp4");
        for (const char* name : {"Read-only.mp4", "Read-only link.mp4"}) {
            SCOPED_TRACE(name);
            try {
                write(folder / name);
                ADD_FAILURE() << "replaced";
            } catch (const UserFailure& f) {
                EXPECT_TRUE(std::string(f.what()).ends_with(" there (it is read-only).")) << f.what();
            }
            EXPECT_EQ(slurp(folder / "Read-only.mp4"), "an earlier export");
            EXPECT_EQ(modeOf(folder / "Read-only.mp4"), 0444u);
        }
        EXPECT_THROW(write(folder / "Clip link.mp4"), UserFailure);
        EXPECT_TRUE(fs::is_symlink(folder / "Clip link.mp4"));
        EXPECT_EQ(ClipMaker::indexOf(media::FrameReader(clip).next()->image), 0);
        EXPECT_EQ(names(folder),
                  (std::vector<std::string>{"Clip link.mp4", "Desk.mp4", "New.mp4", "Read-only link.mp4",
                                            "Read-only.mp4", "shared"}));
        for (const char* name : {"Desk.mp4", "New.mp4", "Read-only.mp4", "Read-only link.mp4", "Clip link.mp4"}) {
            fs::remove(folder / name);
        }
        fs::remove_all(shared);
        fs::create_directories(shared);
    }
}

TEST(Export, CornerLogoIsOnPlayingFrames)
{
    const fs::path folder = scratch("logo");
    const fs::path logo = folder / "logo.png";
    QImage mark(40, 40, QImage::Format_ARGB32);
    mark.fill(QColor(255, 0, 255));
    ASSERT_TRUE(mark.save(QString::fromStdString(logo.string())));
    Project project(makeClip(folder).string());
    project.logo = logo.string();
    project.logoCorner = "tr";

    Exporter::exportClip(project, folder / "export.mp4");

    media::FrameReader reader(folder / "export.mp4");
    int frames = 0;
    while (auto frame = reader.next()) {
        ++frames;
        const QImage& picture = frame->image;
        bool magenta = false;
        for (int y = 0; y < picture.height() / 3 && !magenta; ++y) {
            for (int x = picture.width() * 2 / 3; x < picture.width() && !magenta; ++x) {
                const QColor c = picture.pixelColor(x, y);
                magenta = c.red() > 200 && c.blue() > 200 && c.green() < 60;
            }
        }
        EXPECT_TRUE(magenta) << "frame " << frames - 1;
    }
    EXPECT_EQ(frames, 25);
}

// The picture a pause froze: the first run of at least `held` equal frames.
int frozenIndex(const Output& out, int held)
{
    for (std::size_t k = 0; k + std::size_t(held) <= out.indices.size(); ++k) {
        if (std::all_of(out.indices.begin() + long(k), out.indices.begin() + long(k) + held,
                        [&](int index) { return index == out.indices[k]; })) {
            return out.indices[k];
        }
    }
    return -2;
}

TEST(Export, AGrainyClipKeepsToItsAverageBitRate)
{
    // Four seconds of fresh grain in every pixel of every frame: the
    // encoder's average-rate control alone wrote twice the rate asked for.
    const fs::path folder = scratch("grain");
    const fs::path clip = folder / "grain.mp4";
    const QSize size(1280, 720);
    commandOutput("ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=25:d=4"
                  " -vf noise=alls=24:allf=t+u,format=yuv420p -c:v libx264 -preset ultrafast -qp 14 "
                  + quoted(clip));
    ASSERT_TRUE(fs::exists(clip));
    Project project(clip.string());

    Exporter::exportClip(project, folder / "export.mp4");

    const media::Info info = media::probe(folder / "export.mp4");
    ASSERT_EQ(info.size, size);
    ASSERT_NEAR(info.duration, 4, 0.05);
    // The file is all picture but for an index of a few kilobytes.
    const double rate = double(fs::file_size(folder / "export.mp4")) * 8 / info.duration;
    const double asked = double(media::VideoWriter::bitRate(size));
    EXPECT_NEAR(rate / asked, 1, 0.1) << rate / 1e6 << " Mbit/s for " << asked / 1e6;
}

TEST(Export, UnevenlySpacedFramesFreezeThePictureTheEditorShows)
{
    // Frames 10 to 14 stand for a tenth of a second each, as a phone that
    // lowered its rate in poor light records them; the rest at 25 fps.
    const fs::path folder = scratch("variable-rate");
    ClipMaker::make(folder / "even.mp4", {clipSize, fps, 25});
    const fs::path clip = folder / "clip.mp4";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "even.mp4")
                  + " -vf \"setpts='(N*0.04+0.06*clip(N-10,0,5))/TB'\" -fps_mode vfr -video_track_timescale 90000"
                  + " -c:v libx264 -preset ultrafast " + quoted(clip));
    ASSERT_TRUE(fs::exists(clip));
    media::FrameExtractor editorFrames(clip);
    const double rate = editorFrames.info().fps;

    for (const double time : {0.47, 0.55, 0.61, 0.7, 0.84}) {
        SCOPED_TRACE(time);
        // The editor stands on the frame grid and shows the frame covering it.
        const double grid = std::round(time * rate) / rate;
        const int shown = ClipMaker::indexOf(editorFrames.extract(grid, true).image);
        ASSERT_GE(shown, 0);

        Project project(clip.string());
        project.pauses = {Pause(time, 0.4)};
        Exporter::exportClip(project, folder / "export.mp4");
        EXPECT_EQ(frozenIndex(readBack(folder / "export.mp4"), int(std::lround(0.4 * rate))), shown);
    }
}

TEST(Export, BroadcastClipFreezesAtItsOwnTimes)
{
    // The MPEG-TS muxer starts the clock at 1.4 s, as broadcast recordings do.
    const fs::path folder = scratch("broadcast");
    makeClip(folder, 440);
    const fs::path clip = folder / "clip.ts";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "clip.mp4") + " -c copy -f mpegts " + quoted(clip));
    Project project(clip.string());
    project.pauses = {Pause(0.4, 0.6)};

    const auto freezes = Exporter::exportClip(project, folder / "export.mp4");

    expectFreezes(freezes, {{0.4, 0.9, 1.0}});
    const Output out = readBack(folder / "export.mp4");
    EXPECT_EQ(out.indices, joined({upTo(0, 9), sequence({{10, 16}}), upTo(11, 24)}));
    expectOnGrid(out);
    const media::Pcm sound = media::decodeAudio(folder / "export.mp4");
    EXPECT_NEAR(sound.duration(), 1.6, 0.05);
    EXPECT_GT(peak(sound, 0.05, 0.35), 0.3);
    EXPECT_LT(peak(sound, 0.45, 0.95), 0.01);
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the packets of the file's picture ("v") or sound ("a") lie: (position, size).
std::vector<std::pair<long, long>> packetPlaces(const fs::path& file, const char* stream)
{
    const std::string places = commandOutput(std::string("ffprobe -v error -select_streams ") + stream
                                             + " -show_entries packet=pos,size -of csv=p=0 " + quoted(file));
    std::vector<std::pair<long, long>> packets;
    for (std::size_t at = 0; at < places.size();) {
        const std::size_t end = std::min(places.find('\n', at), places.size());
        const std::string line = places.substr(at, end - at);
        at = end + 1;
        // A line of side data names no packet.
        if (line.find(',') == std::string::npos) continue;
        packets.emplace_back(std::stol(line.substr(line.find(',') + 1)), std::stol(line)); // listed as size,pos
    }
    return packets;
}

TEST(Export, DamagedAndCutShortClipsAreExportedWhole)
{
    const fs::path folder = scratch("damaged");
    const fs::path clip = makeClip(folder, 440);
    const std::string bytes = bytesOf(clip);
    const std::vector<std::pair<long, long>> packets = packetPlaces(clip, "v");
    ASSERT_EQ(packets.size(), 25u);
    std::string damaged = bytes;
    for (long i = 6; i < packets[12].second; ++i) {
        damaged[std::size_t(packets[12].first + i)] = char(0x5a ^ (i * 37));
    }
    std::ofstream(folder / "damaged.mp4", std::ios::binary) << damaged;
    std::ofstream(folder / "cut.mp4", std::ios::binary) << bytes.substr(0, std::size_t(packets[18].first + 3));

    for (const char* name : {"damaged.mp4", "cut.mp4"}) {
        SCOPED_TRACE(name);
        Project project((folder / name).string());
        project.pauses = {Pause(0.2, 0.2)};
        Exporter::Shortfall shortfall;
        const auto freezes = Exporter::exportClip(project, folder / "export.mp4", {}, {}, &shortfall);
        expectFreezes(freezes, {{0.2, 0.3, 0.4}});

        // The picture runs as long as the clip; where frames are missing at
        // the end the last good one stays up, and the export says from where.
        // The sound there is, is kept.
        const bool cut = std::string(name) == "cut.mp4";
        const Output out = readBack(folder / "export.mp4");
        EXPECT_EQ(shortfall.readUpTo.has_value(), cut);
        if (cut) {
            EXPECT_NEAR(*shortfall.readUpTo, (out.indices.back() + 1) / fps, 1e-6);
        }
        EXPECT_NEAR(out.info.duration, 1.2, 0.05);
        EXPECT_NEAR(media::decodeAudio(folder / "export.mp4").duration(), cut ? 0.86 : 1.2, 0.1);
        EXPECT_EQ(std::vector<int>(out.indices.begin(), out.indices.begin() + 10),
                  joined({upTo(0, 4), sequence({{5, 5}})}));
        // 25 frames and 5 held ones, less the one or two that did not decode.
        EXPECT_GE(out.indices.size(), 28u);
        if (cut) {
            EXPECT_EQ(sequence({{out.indices.back(), 6}}), std::vector<int>(out.indices.end() - 6, out.indices.end()));
        }
    }
}

// A camera's or a recorder's sound with a few damaged frames: each copy the
// ffmpeg tool decodes is exported with its sound whole, the damaged frames
// silent in their place, as long as the picture. Sound of which nothing
// decodes stops the export with a sentence.
TEST(Export, DamagedSoundFramesAreSkippedWithSilence)
{
    const fs::path folder = scratch("damaged-sound");
    const fs::path clip = folder / "clip.mp4";
    ClipMaker::make(clip, {QSize(64, 48), fps, 75, 440}); // 3 s
    const std::string bytes = bytesOf(clip);
    const std::vector<std::pair<long, long>> packets = packetPlaces(clip, "a");
    ASSERT_GT(packets.size(), 100u);
    const auto decodes = [](const fs::path& file) {
        return commandOutput("ffmpeg -v quiet -i " + quoted(file) + " -map 0:a -f null - && echo whole") == "whole\n";
    };

    // Three damaged copies the tool decodes, from the first seeds that make them.
    int exported = 0;
    for (unsigned seed = 1; seed <= 8 && exported < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // 40 bytes changed in the sound of the middle second.
        std::mt19937 random(seed);
        std::string damaged = bytes;
        for (int k = 0; k < 40; ++k) {
            const auto& [position, size] = packets[packets.size() / 3 + random() % (packets.size() / 3)];
            damaged[std::size_t(position + long(random() % std::uint32_t(size)))] = char(random());
        }
        const fs::path copy = folder / ("damaged " + std::to_string(seed) + ".mp4");
        std::ofstream(copy, std::ios::binary) << damaged;
        if (!decodes(copy)) continue;
        ++exported;
        Project project(copy.string());
        project.pauses = {Pause(0.5, 1)};
        ASSERT_NO_THROW(Exporter::exportClip(project, folder / "export.mp4"));
        const media::Pcm sound = media::decodeAudio(folder / "export.mp4");
        EXPECT_NEAR(sound.duration(), 4, 0.1);
        EXPECT_NEAR(media::probe(folder / "export.mp4").duration, 4, 0.1);
        // The tone before the freeze and after the damage, to the end.
        EXPECT_GT(peak(sound, 0.1, 0.4), 0.3);
        EXPECT_GT(peak(sound, 3.3, 3.9), 0.3);
    }
    EXPECT_EQ(exported, 3);

    std::string silenced = bytes;
    for (const auto& [position, size] : packets) std::fill_n(silenced.begin() + position, size, '\xff');
    std::ofstream(folder / "no sound.mp4", std::ios::binary) << silenced;
    try {
        Exporter::exportClip(Project((folder / "no sound.mp4").string()), folder / "export.mp4");
        ADD_FAILURE() << "exported a clip of which no sound decodes";
    } catch (const UserFailure& failure) {
        EXPECT_TRUE(std::string(failure.what()).starts_with("Couldn't add the clip's sound to the export ("))
            << failure.what();
    }
}

// A clip whose movie header claims 49 days (its tracks say 1 s) lasts what
// its streams hold: the editor's length and the export end with the picture.
TEST(Export, AHeaderClaimingDaysDoesNotLengthenTheClip)
{
    const fs::path folder = scratch("lying-header");
    const fs::path clip = makeClip(folder, 440);
    std::string bytes = bytesOf(clip);
    const std::size_t header = bytes.find("mvhd");
    ASSERT_NE(header, std::string::npos);
    ASSERT_EQ(bytes[header + 4], 0); // version 0: 32-bit times, the duration after the time scale
    for (std::size_t i = header + 20; i < header + 24; ++i) bytes[i] = '\xff';
    std::ofstream(folder / "lying.mp4", std::ios::binary) << bytes;
    const std::string claimed =
        commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(folder / "lying.mp4"));
    ASSERT_GT(std::stod(claimed), 1e6);

    ASSERT_NEAR(media::probe(folder / "lying.mp4").duration, 1, 0.05);
    Project project((folder / "lying.mp4").string());
    project.pauses = {Pause(0.2, 0.2)};
    Exporter::exportClip(project, folder / "export.mp4");
    EXPECT_NEAR(media::probe(folder / "export.mp4").duration, 1.2, 0.05);
    EXPECT_NEAR(media::decodeAudio(folder / "export.mp4").duration(), 1.2, 0.1);
}

// A 16:9 DV clip stores 720 × 576 wide pixels. The export shows it at its
// shape, 1024 × 576 in square pixels, held frames and drawings included, so
// that every player shows it as the editor did.
TEST(Export, NonSquarePixelsAreExportedAtTheirDisplayShape)
{
    const fs::path folder = scratch("wide-pixels");
    const QSize shown{1024, 576};
    ClipMaker::make(folder / "square.mp4", {shown, fps, 10});
    const fs::path clip = folder / "dv.mp4";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "square.mp4")
                  + " -vf scale=720:576,setsar=64/45 -c:v libx264 -preset ultrafast " + quoted(clip));
    ASSERT_EQ(media::probe(clip).codedSize, QSize(720, 576));
    Project project(clip.string());
    project.pauses = {Pause(0.2, 0.2)};

    Exporter::exportClip(project, folder / "export.mp4");
    const Output out = readBack(folder / "export.mp4");
    EXPECT_EQ(out.info.size, shown);
    EXPECT_EQ(out.info.codedSize, shown);
    EXPECT_EQ(out.indices, joined({upTo(0, 4), sequence({{5, 6}}), upTo(6, 9)}));
}

// AVI as older cameras and converters write it. With B-frames its packets
// carry no presentation times: the pause freezes the frame the editor shows
// and the last frame is kept. With a picture every few tenths of a second
// (empty chunks between) under PCM sound whose length the header leaves out,
// the last picture stays up for as long as the sound plays.
TEST(Export, AviClipsFreezeTheirOwnFramesAndLastAsLongAsTheirSound)
{
    const fs::path folder = scratch("avi");
    const fs::path clip = makeClip(folder, 440);
    commandOutput("ffmpeg -v error -y -i " + quoted(clip) + " -c:v mpeg4 -bf 2 -q:v 2 -an "
                  + quoted(folder / "b-frames.avi"));
    Project project((folder / "b-frames.avi").string());
    project.pauses = {Pause(0.2, 0.2)};
    Exporter::exportClip(project, folder / "export.mp4");
    EXPECT_EQ(readBack(folder / "export.mp4").indices, joined({upTo(0, 4), sequence({{5, 6}}), upTo(6, 24)}));

    ClipMaker::make(folder / "long.mp4", {clipSize, fps, 100, 440});
    const fs::path sparse = folder / "sparse.avi";
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "long.mp4")
                  + " -vf \"select='lt(n,10)',setpts='(N*0.4+0.1*mod(N,2))/TB'\" -fps_mode vfr -enc_time_base 1/30"
                  + " -c:v mpeg4 -q:v 2 -an " + quoted(folder / "pictures.avi"));
    commandOutput("ffmpeg -v error -y -i " + quoted(folder / "pictures.avi") + " -i " + quoted(folder / "long.mp4")
                  + " -map 0:v -map 1:a -c:v copy -c:a pcm_s16le -t 4 " + quoted(sparse));
    EXPECT_NEAR(media::probe(sparse).duration, 4, 0.01);
    Exporter::exportClip(Project(sparse.string()), folder / "sparse.mp4");
    const Output out = readBack(folder / "sparse.mp4");
    EXPECT_EQ(out.indices.back(), 9);
    EXPECT_GT(out.times.back(), 4 - 2 / 30.0);
    EXPECT_NEAR(media::decodeAudio(folder / "sparse.mp4").duration(), 4, 0.05);
}

TEST(Export, TargetsThatAreNoPlainFileAreRefusedAndLeftAlone)
{
    const fs::path folder = scratch("odd-targets");
    Project project(makeClip(folder).string());
    ASSERT_EQ(::mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.mp4");
    for (const auto& [name, why] :
         {std::pair{"pipe.mp4", "it is a device or a pipe, not a file"}, std::pair{"folder.mp4", "it is a folder"}}) {
        try {
            Exporter::exportClip(project, folder / name);
            ADD_FAILURE() << "exported over " << name;
        } catch (const UserFailure& failure) {
            EXPECT_EQ(failure.what(), std::string("Couldn't save the export there (") + why + ").");
        }
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.mp4"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.mp4"));
    EXPECT_EQ(leftovers(folder).size(), 2u); // the two odd targets only
}

} // namespace

namespace {

// What `work` says when run in a child process that sees a small disk of
// `bytes` (a memory file system in a mount namespace of its own) at
// `folder`, or why no such disk could be made.
std::string onASmallDisk(const fs::path& folder, std::uintmax_t bytes, const std::function<std::string()>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        const std::string size = "size=" + std::to_string(bytes);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            said = std::string("no disk: ") + std::strerror(errno);
        } else {
            said = work();
        }
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

} // namespace

// The sound is the last thing an export writes, so a filling disk meets it
// first. Wherever in the writing it runs out, the sentence says why.
TEST(Export, AFullDiskWhileAddingTheSoundSaysWhy)
{
    const fs::path folder = scratch("full-disk");
    // Long enough for the writing to reach the disk several times on the way.
    constexpr int frames = 250;
    const fs::path clip = folder / "clip.mp4", video = folder / "picture.mp4";
    ClipMaker::make(clip, {clipSize, fps, frames, 440});
    ClipMaker::make(video, {clipSize, fps, frames});
    Exporter::addSound(clip, frames / fps, {}, video, folder / "whole.mp4");
    const std::uintmax_t whole = fs::file_size(folder / "whole.mp4");
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);

    const auto addSound = [&] {
        try {
            Exporter::addSound(clip, frames / fps, {}, video, disk / "export.mp4");
            return std::string("written");
        } catch (const UserFailure& failure) {
            return failure.message();
        }
    };
    if (const std::string said = onASmallDisk(disk, whole, addSound); said.starts_with("no disk")) {
        GTEST_SKIP() << "a small disk needs a mount namespace: " << said;
    }
    // From the first write to the last, in eight steps.
    constexpr std::uintmax_t page = 4096;
    const std::uintmax_t step = std::max(page, whole / 8 / page * page);
    for (std::uintmax_t room = page; room < whole; room += step) {
        EXPECT_EQ(onASmallDisk(disk, room, addSound),
                  "Couldn't add the clip's sound to the export (No space left on device).")
            << room << " of " << whole << " bytes";
    }
    EXPECT_EQ(onASmallDisk(disk, whole + page, addSound), "written");
}
