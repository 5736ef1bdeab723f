// Peak memory of exporting a long match beside a short clip of the same kind
// (320x180 picture, 48 kHz stereo sound, one 3 s freeze at 30 s): the sound
// and the picture are both read, placed and written a piece at a time, so the
// peaks should differ by less than 50 MB however long the match. Each export
// runs in a child process of its own (this program, started again with
// --export), whose peak resident size the system reports when it ends:
// "peak_1min_MB", "peak_45min_MB" and their "difference_MB". The same for
// joining two such exports (--join), which copies their pictures and lays
// their sound end to end.
#include "export/export_all.h"
#include "export/exporter.h"
#include "platform/media/info.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int shortMinutes = 1;
constexpr int longMinutes = 45;
// A low frame rate keeps the long clip quick to make and to export; the
// picture's share of memory does not grow with the length either way.
constexpr int clipFps = 5;
constexpr double pauseTime = 30;
constexpr double pauseLength = 3;

fs::path folder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    auto path = fs::path(root ? root : fs::temp_directory_path().string()) / "bv-long-match-bench";
    fs::create_directories(path);
    return path;
}

// A clip of `minutes` with a tone under it, made once and kept for later runs.
fs::path clip(int minutes)
{
    fs::path file = folder() / ("match-" + std::to_string(minutes) + "min.mp4");
    if (fs::exists(file)) return file;
    const fs::path making = folder() / ('.' + file.filename().string());
    const std::string command = "ffmpeg -v error -y -f lavfi -i color=c=green:s=320x180:r=" + std::to_string(clipFps)
        + " -f lavfi -i sine=f=440:sample_rate=48000 -t " + std::to_string(minutes * 60)
        + " -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4 '" + making.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("The ffmpeg tool could not make the benchmark's clip.");
    fs::rename(making, file);
    return file;
}

struct Peak {
    double megabytes = 0;
    double seconds = 0;
};

// Runs this program with `work` and `files` in a child process; returns its
// peak resident size. The last file is the one written.
Peak inChild(const char* work, const std::vector<fs::path>& files)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args{self, work};
    for (const fs::path& file : files) args.push_back(file.string());
    const fs::path& target = files.back();
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("Couldn't start the exporting process.");
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("Writing " + target.filename().string() + " failed.");
    if (!media::probe(target).hasAudio) throw std::runtime_error(target.filename().string() + " has no sound.");
    Peak peak;
    peak.megabytes = double(usage.ru_maxrss) / 1024; // the system counts kilobytes
    peak.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return peak;
}

void exportPeakMemoryOfALongMatch(benchmark::State& state)
{
    const fs::path shortClip = clip(shortMinutes);
    const fs::path longClip = clip(longMinutes);
    Peak shortPeak, longPeak;
    for (auto _ : state) {
        shortPeak = inChild("--export", {shortClip, folder() / "export-short.mp4"});
        longPeak = inChild("--export", {longClip, folder() / "export-long.mp4"});
    }
    state.counters["peak_1min_MB"] = shortPeak.megabytes;
    state.counters["peak_45min_MB"] = longPeak.megabytes;
    state.counters["difference_MB"] = longPeak.megabytes - shortPeak.megabytes;
    state.counters["export_1min_s"] = shortPeak.seconds;
    state.counters["export_45min_s"] = longPeak.seconds;
}

BENCHMARK(exportPeakMemoryOfALongMatch)->Unit(benchmark::kSecond)->Iterations(1);

void joinPeakMemoryOfTwoLongMatches(benchmark::State& state)
{
    const fs::path shortExport = folder() / "export-short.mp4";
    const fs::path longExport = folder() / "export-long.mp4";
    if (!fs::exists(shortExport)) inChild("--export", {clip(shortMinutes), shortExport});
    if (!fs::exists(longExport)) inChild("--export", {clip(longMinutes), longExport});
    Peak shortPeak, longPeak;
    for (auto _ : state) {
        shortPeak = inChild("--join", {shortExport, shortExport, folder() / "joined-short.mp4"});
        longPeak = inChild("--join", {longExport, longExport, folder() / "joined-long.mp4"});
    }
    state.counters["peak_2x1min_MB"] = shortPeak.megabytes;
    state.counters["peak_2x45min_MB"] = longPeak.megabytes;
    state.counters["difference_MB"] = longPeak.megabytes - shortPeak.megabytes;
    state.counters["join_2x1min_s"] = shortPeak.seconds;
    state.counters["join_2x45min_s"] = longPeak.seconds;
}

BENCHMARK(joinPeakMemoryOfTwoLongMatches)->Unit(benchmark::kSecond)->Iterations(1);

// The child's work: one export of the clip with its freeze, or a join.
int childWork(int argc, char** argv)
{
    try {
        if (argc == 4 && std::strcmp(argv[1], "--export") == 0) {
            Project project(argv[2]);
            project.pauses = {Pause(pauseTime, pauseLength)};
            Exporter::exportClip(project, argv[3]);
        } else {
            Exporter::join({argv[2], argv[3]}, argv[4]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if ((argc == 4 && std::strcmp(argv[1], "--export") == 0) || (argc == 5 && std::strcmp(argv[1], "--join") == 0)) {
        QGuiApplication app(argc, argv);
        return childWork(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
