// Exporting a grainy 1080p30 clip with one 1 s freeze (three drawings) beside
// a plain transcode of the same clip with the same encoder settings, which
// stays in the decoder's colours as a transcoding tool does: once through the
// media layer ("transcode") and once by the ffmpeg tool itself ("tool").
// The goal is an export within 5 % of the plain transcode in processor time
// per output frame: see "cpu_ratio" (processor time of all threads, the
// steady figure when the machine is busy) and "tool_cpu_ratio"; "ratio" is
// the same in wall time.
#include "export/exporter.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"
#include "support/grainy_clip.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int clipFrames = 360; // 12 s
constexpr double pauseTime = 5;
constexpr double pauseLength = 1;

fs::path folder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    auto path = fs::path(root ? root : fs::temp_directory_path().string()) / "bv-export-bench";
    fs::create_directories(path);
    return path;
}

Project project(const fs::path& clip)
{
    Project project(clip.string());
    project.keepSound = false;
    Pause pause(pauseTime, pauseLength);
    pause.drawings = {
        Drawing(Kind::ring, "#ffe14d", {{0.52, 0.78}}),
        Drawing(Kind::arrow, "#ffffff", {{0.45, 0.75}, {0.7, 0.7}}),
        Drawing(Kind::zone, "#3fa7ff", {{0.55, 0.62}, {0.75, 0.62}, {0.78, 0.8}, {0.55, 0.82}}),
    };
    project.pauses = {pause};
    return project;
}

struct Cost {
    double wall = 0;
    double cpu = 0; // seconds of processor time, every thread (and child process) counted
    long frames = 0;
};

double processorSeconds()
{
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return total;
}

template <typename Work> Cost measure(const Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processorSeconds();
    Cost cost;
    cost.frames = work();
    cost.cpu = processorSeconds() - cpu;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return cost;
}

long framesOf(const fs::path& file)
{
    media::FrameReader reader(file);
    long n = 0;
    while (reader.nextDecoded()) ++n;
    return n;
}

// Decoder to encoder in the decoder's colours, as a transcoding tool does.
long transcode(const fs::path& source, const fs::path& target)
{
    media::FrameReader reader(source);
    media::VideoWriter writer(target, reader.size(), reader.info().fps);
    long frames = 0;
    while (auto frame = reader.nextDecoded()) {
        if (!writer.write(*frame, frame->time())) writer.write(reader.picture(*frame), frame->time());
        ++frames;
    }
    writer.finish();
    return frames;
}

// The ffmpeg tool with the writer's settings: libx264 at its default preset,
// High profile, the writer's average rate, BT.709 tags, index at the front.
long tool(const fs::path& source, const fs::path& target)
{
    const std::string command = "ffmpeg -v error -y -i '" + source.string()
        + "' -an -c:v libx264 -profile:v high -pix_fmt yuv420p -b:v "
        + std::to_string(media::VideoWriter::bitRate({1920, 1080}))
        + " -color_primaries bt709 -color_trc bt709 -colorspace bt709 -movflags +faststart '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("The ffmpeg tool failed.");
    return clipFrames;
}

// Each iteration runs the three one after the other, so all meet the same
// load on the machine; the time shown is the export's.
void exportBesidePlainTranscode(benchmark::State& state)
{
    const fs::path source = BenchClips::grainyPitch(clipFrames);
    const Project clipProject = project(source);
    Cost plain, byTool, exported;
    const auto add = [](Cost& sum, const Cost& one) {
        sum.wall += one.wall;
        sum.cpu += one.cpu;
        sum.frames += one.frames;
    };
    const auto perFrame = [](const Cost& c, double Cost::*what) { return c.*what / double(std::max(c.frames, 1L)); };
    // The spread of the processor-time ratios between iterations.
    double lowest = INFINITY, highest = 0, toolLowest = INFINITY, toolHighest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Cost p = measure([&] { return transcode(source, folder() / "plain.mp4"); });
        const Cost t = measure([&] { return tool(source, folder() / "tool.mp4"); });
        state.ResumeTiming();
        Cost e = measure([&] {
            Exporter::exportClip(clipProject, folder() / "export.mp4");
            return 0L;
        });
        state.PauseTiming();
        e.frames = framesOf(folder() / "export.mp4");
        const double r = perFrame(e, &Cost::cpu) / perFrame(p, &Cost::cpu);
        const double rt = perFrame(e, &Cost::cpu) / perFrame(t, &Cost::cpu);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        toolLowest = std::min(toolLowest, rt);
        toolHighest = std::max(toolHighest, rt);
        add(plain, p);
        add(byTool, t);
        add(exported, e);
        state.ResumeTiming();
    }
    state.counters["cpu_ratio_low"] = lowest;
    state.counters["cpu_ratio_high"] = highest;
    state.counters["tool_cpu_ratio_low"] = toolLowest;
    state.counters["tool_cpu_ratio_high"] = toolHighest;
    state.counters["plain_ms"] = 1000 * perFrame(plain, &Cost::wall);
    state.counters["export_ms"] = 1000 * perFrame(exported, &Cost::wall);
    state.counters["ratio"] = perFrame(exported, &Cost::wall) / perFrame(plain, &Cost::wall);
    state.counters["plain_cpu_ms"] = 1000 * perFrame(plain, &Cost::cpu);
    state.counters["tool_cpu_ms"] = 1000 * perFrame(byTool, &Cost::cpu);
    state.counters["export_cpu_ms"] = 1000 * perFrame(exported, &Cost::cpu);
    state.counters["cpu_ratio"] = perFrame(exported, &Cost::cpu) / perFrame(plain, &Cost::cpu);
    state.counters["tool_cpu_ratio"] = perFrame(exported, &Cost::cpu) / perFrame(byTool, &Cost::cpu);
}

BENCHMARK(exportBesidePlainTranscode)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
