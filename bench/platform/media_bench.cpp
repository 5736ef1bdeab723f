// Decoding and encoding speed of the media layer at 1080p. Compare with the
// media library's own command-line tool on the same clip (see the figures
// printed as counters):
//   ffmpeg -i <clip> -f null -
//   ffmpeg -f rawvideo -pix_fmt bgra -s 1920x1080 -r 25 -i <frames> -c:v libx264 -profile:v high
//          -pix_fmt yuv420p -b:v 10000000 -movflags +faststart <out>.mp4
// The clip and the written files are kept in $BV_BENCH_TMP/bv-media-bench.
#include "platform/media/extractor.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr QSize fullHd{1920, 1080};
constexpr double fps = 25;
constexpr int clipFrames = 100;

std::filesystem::path folder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    auto path = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "bv-media-bench";
    std::filesystem::create_directories(path);
    return path;
}

// Pictures with gradients, edges and grain, so the encoder has real work.
std::vector<QImage> pictures(int count)
{
    std::vector<QImage> result;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int k = 0; k < count; ++k) {
        QImage image(fullHd, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int g = 90 + int(40 * std::sin((x + 8 * k) * 0.01) + 30 * std::cos(y * 0.013)) + grain(random);
                row[x] = qRgb(std::clamp(g / 2, 0, 255), std::clamp(g + 40, 0, 255), std::clamp(g / 3, 0, 255));
            }
        }
        QPainter painter(&image);
        for (int p = 0; p < 12; ++p)
            painter.fillRect(QRect(150 * p + 6 * k, 300 + 40 * (p % 5), 30, 80), QColor(230, 30 + 15 * p, 40));
        result.push_back(image);
    }
    return result;
}

std::filesystem::path clip()
{
    auto file = folder() / "clip1080.mp4";
    if (!std::filesystem::exists(file)) {
        const auto frames = pictures(8);
        media::VideoWriter writer(file, fullHd, fps);
        for (int k = 0; k < clipFrames; ++k) writer.write(frames[std::size_t(k) % frames.size()], k / fps);
        writer.finish();
    }
    return file;
}

void decode(benchmark::State& state)
{
    const auto file = clip();
    const int maxWidth = int(state.range(0));
    int64_t frames = 0;
    for (auto _ : state) {
        media::FrameReader reader(file, {.maxWidth = maxWidth});
        while (auto frame = reader.next()) {
            benchmark::DoNotOptimize(frame->image.constBits());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(decode)->Arg(0)->Arg(1280)->Arg(640)->Unit(benchmark::kMillisecond)->UseRealTime();

void encode(benchmark::State& state)
{
    const auto frames = pictures(8);
    const auto file = folder() / "encoded.mp4";
    int64_t written = 0;
    for (auto _ : state) {
        media::VideoWriter writer(file, fullHd, fps);
        for (int k = 0; k < clipFrames; ++k) writer.write(frames[std::size_t(k) % frames.size()], k / fps);
        writer.finish();
        written += clipFrames;
    }
    state.counters["fps"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}
BENCHMARK(encode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void encodeHeld(benchmark::State& state)
{
    const auto frames = pictures(1);
    const auto file = folder() / "held.mp4";
    int64_t written = 0;
    for (auto _ : state) {
        media::VideoWriter writer(file, fullHd, fps);
        const auto held = writer.hold(frames.front());
        for (int k = 0; k < clipFrames; ++k) writer.write(held, k / fps);
        writer.finish();
        written += clipFrames;
    }
    state.counters["fps"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}
BENCHMARK(encodeHeld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Read and write again, as an export does for frames without drawings.
// Compare: ffmpeg -i <clip> -c:v libx264 -profile:v high -pix_fmt yuv420p -b:v 10000000 <out>.mp4
void transcode(benchmark::State& state)
{
    const auto file = clip();
    int64_t written = 0;
    for (auto _ : state) {
        media::FrameReader reader(file);
        media::VideoWriter writer(folder() / "transcoded.mp4", reader.size(), reader.info().fps);
        while (auto frame = reader.next()) {
            writer.write(frame->image, frame->time);
            ++written;
        }
        writer.finish();
    }
    state.counters["fps"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}
BENCHMARK(transcode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The colour conversion alone, the largest fixed cost of a written frame.
void convert(benchmark::State& state)
{
    const auto frames = pictures(1);
    media::VideoWriter writer(folder() / "convert.mp4", fullHd, fps);
    for (auto _ : state) benchmark::DoNotOptimize(writer.hold(frames.front()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(convert)->Unit(benchmark::kMillisecond)->UseRealTime();

void extractExact(benchmark::State& state)
{
    const auto file = clip();
    media::FrameExtractor extractor(file);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> frame(0, clipFrames - 1);
    for (auto _ : state) benchmark::DoNotOptimize(extractor.extract(frame(random) / fps, true).time);
}
BENCHMARK(extractExact)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a clip for single pictures, whole (0) and cut short (1): the first
// 30 % of its pictures, its index whole. Finding how far the one cut short
// can be read looks at the index and reads the last packets there are,
// without decoding them; compare the two.
void openClip(benchmark::State& state)
{
    std::filesystem::path file = clip();
    if (state.range(0) != 0) {
        const std::filesystem::path whole = file;
        file = folder() / "cut1080.mp4";
        if (!std::filesystem::exists(file)) {
            std::ifstream in(whole, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            const std::size_t pictures = bytes.find("mdat");
            std::ofstream(file, std::ios::binary) << bytes.substr(0, pictures + (bytes.size() - pictures) * 3 / 10);
        }
    }
    for (auto _ : state) {
        media::FrameExtractor extractor(file);
        benchmark::DoNotOptimize(extractor.readableUntil());
    }
}
BENCHMARK(openClip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
