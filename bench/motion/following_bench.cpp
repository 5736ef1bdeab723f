// Following three players, and the camera, through 5 s of grainy, compressed
// 1080p50 (the synthetic tracking clip: runners crossing while the camera
// pans and zooms). Real time is 5 s; the counters give frames a second and
// how many times faster than real time each job runs. Following is measured
// beside the ffmpeg tool decoding the same 5 s ("decode_ratio": following's
// wall time over the tool's) and decoding and scaling it to the follower's
// 1280-wide BGRA pictures ("scale_ratio"), each iteration running all three
// one after the other so that all meet the same load on the machine.
// The clip is made once and kept in $BV_BENCH_TMP/bv-motion-bench (made
// again when the benchmark is rebuilt).
#include "motion/camera_path.h"
#include "motion/tracker.h"
#include "selftest/sample_match.h"
#include "selftest/tracking_clip.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// The stretch followed: from the clip's start to just before the cut.
constexpr double from = 0;
constexpr double to = TrackerTest::cutAt - 0.5 / TrackerTest::fps;
constexpr double stretch = TrackerTest::cutAt - from;

const std::filesystem::path& clip()
{
    static const std::filesystem::path file = [] {
        const char* root = std::getenv("BV_BENCH_TMP");
        auto folder =
            std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "bv-motion-bench";
        std::filesystem::create_directories(folder);
        auto path = folder / "tracking.mp4";
        // A rebuilt benchmark may make the clip differently: a clip older
        // than the program is made again.
        std::error_code missing;
        const auto made = std::filesystem::last_write_time(path, missing);
        if (missing || made < std::filesystem::last_write_time("/proc/self/exe")) {
            TrackerTest::makeClip(path);
        }
        return path;
    }();
    return file;
}

// A box 1.2 m wide and 2 m tall standing on each of the first three people.
std::vector<QRectF> boxes()
{
    std::vector<QRectF> result;
    const auto people = TrackerTest::people(from);
    for (std::size_t i = 0; i < 3; ++i) {
        const Pt foot = people[i].first;
        const QPointF q = DevTools::picture(foot).value_or(QPointF());
        const double s = DevTools::scale(foot);
        const double w = 1.2 * s / DevTools::size.width(), h = 2 * s / DevTools::size.height();
        result.emplace_back(q.x() / DevTools::size.width() - w / 2, q.y() / DevTools::size.height() - h, w, 1.06 * h);
    }
    return result;
}

// Seconds of processor time of the whole process (every thread): on a busy
// machine this, divided by the cores, bounds what an idle one would take.
double processSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void report(benchmark::State& state, std::size_t frames, double cpu)
{
    state.counters["process_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = double(frames);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime"] = benchmark::Counter(stretch, benchmark::Counter::kIsIterationInvariantRate);
}

// Seconds of wall time `work` takes.
template <typename Work> double wallSeconds(const Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ffmpeg tool decoding the followed stretch of the clip, through `filters`
// when given, into nothing.
void tool(const std::string& filters)
{
    const std::string command = "ffmpeg -v error -nostdin -i '" + clip().string() + "' -t " + std::to_string(stretch)
        + (filters.empty() ? "" : " -vf " + filters) + " -an -f null -";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("The ffmpeg tool could not decode the benchmark's clip.");
    }
}

void followThreePlayers(benchmark::State& state)
{
    const auto& file = clip();
    const auto b = boxes();
    std::size_t frames = 0;
    double decoded = 0, scaled = 0, followed = 0;
    const double cpu = processSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        decoded += wallSeconds([] { tool(""); });
        scaled += wallSeconds([] { tool("scale=" + std::to_string(Tracker::maxWidth) + ":-2,format=bgra"); });
        state.ResumeTiming();
        followed += wallSeconds([&] { frames = Tracker::followAll(file, from, to, b, {}).front().feet.size(); });
    }
    report(state, frames, processSeconds() - cpu);
    state.counters["decode_ratio"] = followed / decoded;
    state.counters["scale_ratio"] = followed / scaled;
}
BENCHMARK(followThreePlayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void cameraPath(benchmark::State& state)
{
    const auto& file = clip();
    std::size_t frames = 0;
    const double cpu = processSeconds();
    for (auto _ : state) {
        frames = CameraPath::analyse(file, from, to, {}).size();
    }
    report(state, frames, processSeconds() - cpu);
}
BENCHMARK(cameraPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
