// Cost of the sample material: one scene picture, one tracking-clip frame
// and a short sample clip and the whole tracking clip through the encoder.
#include "selftest/sample_clips.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Time moves on by a thirtieth of a second per pass, so the average covers successive pictures
// instead of one moment.
void sceneFrame(benchmark::State& state)
{
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DevTools::sampleFrame(t));
        t += 1.0 / 30;
    }
}
BENCHMARK(sceneFrame)->Unit(benchmark::kMillisecond);

void trackingFrame(benchmark::State& state)
{
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TrackerTest::frame(t));
        t += 1.0 / 50;
    }
}
BENCHMARK(trackingFrame)->Unit(benchmark::kMillisecond);

// Every pass writes to the same path, and the file is removed after the loop, where the clock has
// stopped.
void sampleClipSecond(benchmark::State& state)
{
    const auto file = std::filesystem::temp_directory_path() / "bv-bench-sample.mp4";
    for (auto _ : state) {
        DevTools::makeSample(file, 1.0, 30);
    }
    std::filesystem::remove(file);
}
// A fixed count replaces the library's own search for one, which would repeat the encoding until
// enough time had passed.
BENCHMARK(sampleClipSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

void trackingClip(benchmark::State& state)
{
    const auto file = std::filesystem::temp_directory_path() / "bv-bench-tracking.mp4";
    for (auto _ : state) {
        TrackerTest::makeClip(file);
    }
    std::filesystem::remove(file);
}
// With a single pass, any first-use cost is part of the figure.
BENCHMARK(trackingClip)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
