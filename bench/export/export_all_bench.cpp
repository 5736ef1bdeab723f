// Exporting three clips joined into one video beside exporting the same three
// clips alone. The join copies the exports' packets and lays their sound out
// once, so the joined export should cost at most 10 % more: see "alone_ms",
// "joined_ms" and "ratio" (wall time), or "cpu_ratio" (processor time of all
// threads, the steadier figure when the machine is busy).
#include "export/export_all.h"
#include "export/exporter.h"
#include "platform/media/audio.h"
#include "support/grainy_clip.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

namespace fs = std::filesystem;

constexpr int clipFrames = 150; // 5 s at 30 fps
constexpr int sampleRate = 48000;

fs::path folder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    fs::path path = fs::path(root ? root : fs::temp_directory_path().string()) / "bv-export-all-bench";
    fs::create_directories(path);
    return path;
}

// The grainy pitch with a steady tone under it, so the join has sound to lay out.
fs::path clipWithSound()
{
    fs::path file = folder() / "pitch-with-sound.mp4";
    if (fs::exists(file)) {
        return file;
    }
    media::Pcm tone{sampleRate, 2, {}};
    const int frames = int(std::lround(clipFrames / 30.0 * sampleRate));
    for (int i = 0; i < frames; ++i) {
        const auto value = float(0.3 * std::sin(2 * std::numbers::pi * 440 * i / sampleRate));
        tone.samples.push_back(value);
        tone.samples.push_back(value);
    }
    media::muxWithAudio(BenchClips::grainyPitch(clipFrames), tone, file);
    return file;
}

std::vector<Project> projects()
{
    std::vector<Project> clips;
    for (const double at : {1.0, 2.0, 3.0}) {
        Project project(clipWithSound().string());
        Pause pause(at, 1);
        pause.drawings = {Drawing(Kind::ring, "#ffe14d", {{0.52, 0.78}}),
                          Drawing(Kind::arrow, "#ffffff", {{0.45, 0.75}, {0.7, 0.7}})};
        project.pauses = {pause};
        clips.push_back(project);
    }
    return clips;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each iteration exports the clips alone and then joined, so both meet the
// same load on the machine; the time shown is the joined export's.
void joinedBesideAlone(benchmark::State& state)
{
    const std::vector<Project> clips = projects();
    double alone = 0, joined = 0, aloneCpu = 0, joinedCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double cpu = processorSeconds();
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < clips.size(); ++i) {
            Exporter::exportClip(clips[i], folder() / ("alone-" + std::to_string(i) + ".mp4"));
        }
        alone += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        aloneCpu += processorSeconds() - cpu;
        state.ResumeTiming();
        cpu = processorSeconds();
        start = std::chrono::steady_clock::now();
        Exporter::exportAll(clips, std::nullopt, folder() / "joined.mp4");
        joined += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        joinedCpu += processorSeconds() - cpu;
    }
    state.counters["alone_ms"] = benchmark::Counter(alone * 1000, benchmark::Counter::kAvgIterations);
    state.counters["joined_ms"] = benchmark::Counter(joined * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = joined / alone;
    state.counters["cpu_ratio"] = joinedCpu / aloneCpu;
}

BENCHMARK(joinedBesideAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
