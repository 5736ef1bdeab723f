/*
 * Checks the arithmetic that stretches a clip around its pauses on export. A pause becomes a whole
 * number of held frames, and that count, not the requested duration, fixes where the freeze ends.
 * Holds cut the clip's sound into stretches, each placed later by the time held so far, and
 * PlacedSound plays them with silence between. The last test takes a freeze record through JSON
 * and back.
 */
#include "export/freeze_json.h"
#include "export/sound.h"
#include "export/timeline.h"
#include "model/user_failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Exporter::Freeze;
using Exporter::Hold;
using Exporter::SoundSegment;

TEST(ExportTimeline, HeldFramesAndFreezeRecords)
{
    struct Case {
        const char* name;
        double duration;
        double zoom;
        bool tactics;
        double fps;
        int frames;
        Freeze record; // for a freeze starting at 1.0
    };
    // The count is duration times fps, rounded, and at least 1: 0.06 s at 25 fps is 1.5, so 2
    // frames. The end is the start plus frames / fps, and hold precedes it by 0.1 s plain, 0.9 s
    // zoomed or 1 s with tactics, which wins over zoom. Hold never falls before the start: zoomed
    // for 0.5 s, 1.5 - 0.9 becomes 1.
    const Case cases[] = {
        {"plain", 2, 1, false, 25, 50, {1, 2.9, 3}},
        {"zoomed", 3, 1.5, false, 30, 90, {1, 3.1, 4}},
        {"zoom at the threshold", 3, 1.01, false, 30, 90, {1, 3.9, 4}},
        {"tactics", 3, 1, true, 30, 90, {1, 3.0, 4}},
        {"zoomed tactics", 3, 2, true, 30, 90, {1, 3.0, 4}},
        {"shorter than its closing", 0.5, 2, false, 30, 15, {1, 1, 1.5}},
        {"a hundredth of a second", 0.01, 1, false, 30, 1, {1, 1, 1 + 1 / 30.0}},
        {"half a frame rounds away from zero", 0.5, 1, false, 5, 3, {1, 1.5, 1.6}},
        {"one and a half frames", 0.06, 1, false, 25, 2, {1, 1, 1.08}},
        {"negative", -2, 1, false, 25, 1, {1, 1, 1.04}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause sits at 4 but the record is asked for at 1, so its start must come from the
        // argument.
        Pause pause(4, c.duration);
        pause.zoom = c.zoom;
        pause.tactics = c.tactics;
        const int frames = Exporter::heldFrames(pause, c.fps);
        EXPECT_EQ(frames, c.frames);
        const Freeze record = Exporter::freezeRecord(pause, 1, frames, c.fps);
        EXPECT_NEAR(record.at, c.record.at, 1e-9);
        EXPECT_NEAR(record.hold, c.record.hold, 1e-9);
        EXPECT_NEAR(record.end, c.record.end, 1e-9);
    }
}

TEST(ExportTimeline, PausesThatCannotBeExportedAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double time;
        double duration;
        bool refused;
    };
    const Case cases[] = {
        {1, 3, false},   {-5, 3, false}, {1e6, 3, false}, {1, Exporter::longestFreeze, false},
        {nan, 3, true},  {inf, 3, true}, {1, nan, true},  {1, inf, true},
        {1, 1e12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + ", duration " + std::to_string(c.duration));
        // The case under test comes second, so a check that stopped at the first pause would miss
        // it.
        const std::vector<Pause> pauses{Pause(0.5, 1), Pause(c.time, c.duration)};
        if (c.refused) {
            EXPECT_THROW(Exporter::checkPauses(pauses), UserFailure);
        } else {
            EXPECT_NO_THROW(Exporter::checkPauses(pauses));
        }
    }
}

TEST(ExportTimeline, SlowInCarriesTheRemainderOfAFrame)
{
    // At speed 0.4 a source frame is worth 1 / 0.4 = 2.5 output frames: the first step gives 2 and
    // carries 0.5, the next reaches 3 and carries nothing. Without the carry, six steps would give
    // 12 frames, not 15.
    double carry = 0;
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        const auto step = Exporter::slowInStep(0.4, carry);
        counts.push_back(step.count);
        carry = step.carry;
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(Exporter::slowInStep(1, 0).count, 1);
    EXPECT_EQ(Exporter::slowInStep(0.3, 0.9).count, 4);

    Project project("clip.mp4");
    project.pauses = {Pause(1, 2), Pause(50, 3)}; // the second lies beyond the clip and still counts
    EXPECT_DOUBLE_EQ(Exporter::progressEstimate(project, 10), 15);
    project.slowIn = true;
    EXPECT_DOUBLE_EQ(Exporter::progressEstimate(project, 10), 15.9);
}

TEST(SoundSegments, SkipEachHold)
{
    struct Case {
        const char* name;
        std::vector<Hold> holds;
        std::vector<SoundSegment> segments;
    };
    // A segment is a clip range and its place in the output, its start plus the holds so far:
    // after {4, 3} sound resumes at 4 + 3 = 7. A stretch of a hundredth of a second or less is
    // dropped, yet the next still starts where it ended, so later sound keeps its place. Hold
    // times are clamped to the clip: -1 acts as 0.
    const Case cases[] = {
        {"no holds", {}, {{0, 10, 0}}},
        {"one hold", {{4, 3}}, {{0, 4, 0}, {4, 10, 7}}},
        {"slow-in before the hold", {{4, 3.2}}, {{0, 4, 0}, {4, 10, 7.2}}},
        {"hold at the start", {{0, 2}}, {{0, 10, 2}}},
        {"hold before the clip", {{-1, 2}}, {{0, 10, 2}}},
        {"sound too short to keep", {{0.005, 2}}, {{0.005, 10, 2.005}}},
        {"exactly a hundredth", {{0.01, 2}}, {{0.01, 10, 2.01}}},
        {"just over a hundredth", {{0.011, 2}}, {{0, 0.011, 0}, {0.011, 10, 2.011}}},
        {"two holds at one time", {{4, 1}, {4, 2}}, {{0, 4, 0}, {4, 10, 7}}},
        {"hold beyond the clip", {{4, 1}, {12, 2}}, {{0, 4, 0}, {4, 10, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = Exporter::soundSegments(c.holds, 10);
        ASSERT_EQ(segments.size(), c.segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].start, c.segments[i].start, 1e-12);
            EXPECT_NEAR(segments[i].end, c.segments[i].end, 1e-12);
            EXPECT_NEAR(segments[i].at, c.segments[i].at, 1e-12);
        }
    }
}

TEST(SoundSegments, PlaceTheSoundWithSilenceBetween)
{
    // Ten samples a second make the arithmetic readable: sample k holds k + 1.
    media::Pcm clip;
    clip.rate = 10;
    clip.channels = 2;
    for (int k = 0; k < 10; ++k) {
        clip.samples.push_back(float(k + 1));
        clip.samples.push_back(float(-(k + 1)));
    }
    // The second stretch starts at output sample 5 and the first ends after three, so samples 3
    // and 4 are silent.
    const std::vector<SoundSegment> segments{{0, 0.3, 0}, {0.3, 1.0, 0.5}};
    media::PcmSource source(clip);
    Exporter::PlacedSound placed(source, segments);
    EXPECT_EQ(placed.rate(), 10);
    EXPECT_EQ(placed.channels(), 2);
    // Handed out in pieces that straddle the stretches' ends.
    std::vector<float> left;
    std::vector<float> piece(std::size_t{2} * 4);
    while (const std::size_t frames = placed.read(piece.data(), 4)) {
        for (std::size_t i = 0; i < frames; ++i) {
            left.push_back(piece[2 * i]);
            // Right is the negated left, so channels that swap or slip show up; silence passes
            // because -0.0 equals 0.0.
            EXPECT_EQ(piece[2 * i + 1], -piece[2 * i]);
        }
    }
    EXPECT_EQ(left, (std::vector<float>{1, 2, 3, 0, 0, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(FreezeJson, ReadsExactlyThreeNumbers)
{
    const Freeze freeze{2, 5.9, 6};
    EXPECT_EQ(ExportJson::readFreeze(ExportJson::write(freeze)), freeze);
    EXPECT_EQ(ExportJson::write(freeze).dump(), R"({"at":2.0,"end":6.0,"hold":5.9})");

    const auto read = [](const char* text) { return ExportJson::readFreeze(nlohmann::json::parse(text)); };
    EXPECT_EQ(read(R"({"at": 1, "hold": 1.5, "end": 2, "note": "x"})"), (Freeze{1, 1.5, 2}));
    // Each text is valid JSON, so the failure comes from readFreeze, not the parser.
    for (const char* bad : {R"({"at": 1, "end": 2})", R"({"at": "1", "hold": 1.5, "end": 2})", "[1, 1.5, 2]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(bad), UserFailure);
    }
    // JSON has no NaN and nlohmann::json would dump it as null, so write has to refuse it.
    EXPECT_THROW(ExportJson::write(Freeze{0, std::nan(""), 1}), UserFailure);
}

} // namespace
