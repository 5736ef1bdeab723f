// Exporting a clip with one freeze beside the plain decode-and-encode of the
// same clip through the media layer with the same encoder settings. The goal
// is an export within 15 % of the plain copy: see "plain_ms" and "export_ms",
// or the "ratio" counter (wall time) and "cpu_ratio" (processor time of all
// threads, the steadier figure when the machine is busy).
#include "export/exporter.h"
#include "platform/media_info.h"
#include "platform/media_reader.h"
#include "platform/media_writer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

constexpr QSize fullHd{1920, 1080};
constexpr double fps = 30;
constexpr int clipFrames = 360;  // 12 s
constexpr double pauseTime = 5;
constexpr double pauseLength = 1;

fs::path folder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    auto path = fs::path(root ? root : fs::temp_directory_path().string()) / "bv-export-bench";
    fs::create_directories(path);
    return path;
}

// A grassy pitch with grain and players, panning slowly, so the encoder and
// the grass mask have real work.
fs::path clip()
{
    const fs::path file = folder() / "pitch1080p30.mp4";
    if (fs::exists(file)) {
        return file;
    }
    QImage pitch(fullHd.width() + clipFrames * 2, fullHd.height(), QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-10, 10);
    for (int y = 0; y < pitch.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pitch.scanLine(y));
        for (int x = 0; x < pitch.width(); ++x) {
            const int stripe = (x / 160) % 2 == 0 ? 12 : -12;
            const int g = 120 + stripe + int(20 * std::cos(y * 0.004)) + grain(random);
            row[x] = qRgb(std::clamp(g / 3, 0, 255), std::clamp(g, 0, 255), std::clamp(g / 4, 0, 255));
        }
    }
    media::VideoWriter writer(file, fullHd, fps);
    QImage frame(fullHd, QImage::Format_ARGB32_Premultiplied);
    for (int k = 0; k < clipFrames; ++k) {
        QPainter painter(&frame);
        painter.drawImage(QPoint(0, 0), pitch, QRect(k * 2, 0, fullHd.width(), fullHd.height()));
        for (int p = 0; p < 14; ++p) {
            const int x = (130 * p + 3 * k * (p % 3 + 1)) % fullHd.width();
            const int y = 380 + 45 * (p % 7);
            painter.fillRect(QRect(x, y, 22, 70), p % 2 ? QColor(220, 30, 40) : QColor(240, 240, 250));
        }
        painter.end();
        writer.write(frame, k / fps);
    }
    writer.finish();
    return file;
}

Project project()
{
    Project project(clip().string());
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

// Seconds of processor time of the whole process, all threads: steadier than
// wall time on a busy machine.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double plainCopy(const fs::path& source, const fs::path& target)
{
    const auto start = std::chrono::steady_clock::now();
    media::FrameReader reader(source);
    media::VideoWriter writer(target, reader.size(), reader.info().fps);
    while (auto frame = reader.next()) {
        writer.write(frame->image, frame->time);
    }
    writer.finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double exportClip(const Project& project, const fs::path& target)
{
    const auto start = std::chrono::steady_clock::now();
    Exporter::exportClip(project, target);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the plain copy and the export one after the other, so
// both meet the same load on the machine; the time shown is the export's.
void exportBesidePlainCopy(benchmark::State& state)
{
    const Project clipProject = project();
    const fs::path source = clip();
    double plain = 0;
    double exported = 0;
    double plainCpu = 0;
    double exportCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double cpu = processorSeconds();
        plain += plainCopy(source, folder() / "plain.mp4");
        plainCpu += processorSeconds() - cpu;
        state.ResumeTiming();
        cpu = processorSeconds();
        exported += exportClip(clipProject, folder() / "export.mp4");
        exportCpu += processorSeconds() - cpu;
    }
    state.counters["plain_ms"] = benchmark::Counter(plain * 1000, benchmark::Counter::kAvgIterations);
    state.counters["export_ms"] = benchmark::Counter(exported * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = exported / plain;
    state.counters["cpu_ratio"] = exportCpu / plainCpu;
}

BENCHMARK(exportBesidePlainCopy)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
