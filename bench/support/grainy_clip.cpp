/*
 * Makes noisy 1080p clips on disk, and one noisy picture, for benchmarks to read. Each clip
 * function first looks for its finished file and returns that if it exists. Otherwise it writes
 * under a name starting with a dot and renames at the end, so the final name appears only once
 * writing has completed. Changes to the painting do not alter the names, so delete the kept files
 * to see them.
 */
#include "support/grainy_clip.h"

#include "platform/media/audio.h"
#include "platform/media/writer.h"
#include "selftest/sample_match.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

namespace BenchClips {

namespace {

constexpr int width = 1920, height = 1080;
constexpr double fps = 30;
constexpr int grain = 14;      // ± levels of fresh noise a pixel and frame
constexpr int panPerFrame = 2; // pixels

// A quick generator: noise for two million pixels a frame must not take
// longer than encoding them.
struct XorShift {
    // The state must never be zero, since shifts and xors of zero stay zero. Each paintPitch call
    // starts from this same value and so repeats the same noise.
    std::uint32_t state = 2463534242u;
    std::uint32_t operator()()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// BV_BENCH_TMP moves the folder; without it the system's temporary directory is used. An existing
// folder is fine, while a failure to create one throws.
std::filesystem::path benchFolder()
{
    const char* root = std::getenv("BV_BENCH_TMP");
    auto folder = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "bv-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

// Writes the pitch's frames into `partial`.
void paintPitch(const std::filesystem::path& partial, int frames, double rate, media::Compression compression)
{
    {
        media::VideoWriter writer(partial, QSize(width, height), rate, 0, compression);
        QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
        XorShift random;
        for (int k = 0; k < frames; ++k) {
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
                // The light falls from 18 at the top row to its lowest near row 785, then rises
                // again.
                const int light = int(18 * std::cos(y * 0.004));
                for (int x = 0; x < width; ++x) {
                    // Stripes are 160 pixels wide and slide left by 2 a frame, so light and dark
                    // have traded places after 80 frames.
                    const int stripe = ((x + k * panPerFrame) / 160) % 2 == 0 ? 12 : -12;
                    // The remainder is 0 to 28, giving −14 to 14. It is cast before the
                    // subtraction because an unsigned result would wrap below zero.
                    const int n = int(random() % (2 * grain + 1)) - grain;
                    const int g = 118 + stripe + light + n;
                    row[x] = qRgb(std::clamp(g / 3 + n / 2, 0, 255), std::clamp(g, 0, 255),
                                  std::clamp(g / 4 + n / 2, 0, 255));
                }
            }
            QPainter painter(&frame);
            for (int p = 0; p < 14; ++p) {
                const int x = (130 * p + 3 * k * (p % 3 + 1)) % width;
                const int y = 380 + 45 * (p % 7);
                painter.fillRect(x, y, 22, 44, p % 2 ? QColor(220, 30, 40) : QColor(240, 240, 250));
                painter.fillRect(x + 2, y + 44, 18, 30, QColor(25, 25, 30));
            }
            // The painter must let go of the frame before it is written and before the next pass
            // fills it through scanLine.
            painter.end();
            writer.write(frame, k / rate);
        }
        writer.finish();
    }
}

} // namespace

std::filesystem::path grainyPitch(int frames)
{
    const auto folder = benchFolder();
    auto file = folder / ("grainy-pitch-1080p30-" + std::to_string(frames) + ".mp4");
    if (std::filesystem::exists(file)) return file;
    const auto partial = folder / ('.' + file.filename().string());
    paintPitch(partial, frames, fps, {});
    std::filesystem::rename(partial, file);
    return file;
}

std::filesystem::path grainyCamera()
{
    constexpr double cameraFps = 25;
    constexpr int frames = 200;
    constexpr double toneHz = 440;
    const auto folder = benchFolder();
    auto file = folder / "grainy-camera-1080p25-8mbit.mp4";
    if (std::filesystem::exists(file)) return file;
    const auto picture = folder / ".grainy-camera-picture.mp4";
    paintPitch(picture, frames, cameraFps, media::Compression{8'000'000, 0});
    media::Pcm sound{48000, 1, {}};
    // 200 frames at 25 fps last 8 seconds, which makes 384,000 samples, so sound and picture end
    // together.
    sound.samples.resize(std::size_t(frames / cameraFps * sound.rate));
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = float(0.3 * std::sin(2 * std::numbers::pi * toneHz * double(i) / sound.rate));
    const auto partial = folder / ('.' + file.filename().string());
    media::muxWithAudio(picture, sound, partial);
    // The silent picture is only an intermediate, no longer needed once the muxed file has been
    // written.
    std::filesystem::remove(picture);
    std::filesystem::rename(partial, file);
    return file;
}

QImage grainySampleFrame(double at)
{
    // The exact size ignores the aspect ratio to match the writer, and the 32-bit format is what
    // lets the loop below treat a row as QRgb values.
    QImage frame = DevTools::sampleFrame(at)
                       .scaled(QSize(width, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-10, 10);
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // One value shifts all three channels, so the grain changes brightness rather than
            // colour, except where a channel is clamped.
            const int g = noise(random);
            row[x] = qRgb(clamp(qRed(row[x]) + g), clamp(qGreen(row[x]) + g), clamp(qBlue(row[x]) + g));
        }
    }
    return frame;
}

// Writes one still picture 30 times, so unlike in grainyPitch the grain stands still between
// frames. The name holds whole milliseconds: 1.5 gives 1500, and times within the same millisecond
// share a file.
std::filesystem::path grainySample(double at)
{
    const auto folder = benchFolder();
    auto file = folder / ("grainy-sample-1080p30-" + std::to_string(int(at * 1000)) + ".mp4");
    if (std::filesystem::exists(file)) return file;
    const auto partial = folder / ('.' + file.filename().string());
    {
        media::VideoWriter writer(partial, QSize(width, height), fps);
        const QImage frame = grainySampleFrame(at);
        for (int k = 0; k < int(fps); ++k) writer.write(frame, k / fps);
        writer.finish();
    }
    std::filesystem::rename(partial, file);
    return file;
}

} // namespace BenchClips
