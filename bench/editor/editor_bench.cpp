// Opening a grainy 1080p clip until its first picture shows (the first open
// in the process apart, as it also starts the decoder libraries and threads),
// and stepping one frame forward until the new picture shows, through the
// editor as the window uses it. The first step after opening is timed apart:
// the decoder gets ready for stepping while the first picture is looked at.
// Opening is compared with what the decoder library alone needs to give the
// clip's first picture.
#include "editor/editor.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "support/grainy_clip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

std::filesystem::path fullHdClip()
{
    static const std::filesystem::path file = BenchClips::grainyPitch(120);
    return file;
}

// Runs the event loop until the editor shows a picture other than `before`.
void awaitPicture(const Editor& editor, qint64 before)
{
    while (!editor.image() || editor.image()->cacheKey() == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Closes an editor and waits for its decoding jobs, which stop at their next
// packet once it is gone.
void closeEditor(std::unique_ptr<Editor> editor)
{
    editor.reset();
    QThreadPool::globalInstance()->waitForDone();
}

void openAndShowFirstFrame(benchmark::State& state)
{
    const auto clip = fullHdClip();
    for (auto _ : state) {
        auto editor = std::make_unique<Editor>();
        editor->openClip(clip);
        awaitPicture(*editor, 0);
        benchmark::DoNotOptimize(editor->image()->constBits());
        // Closing, and the work the closed editor still has in flight, are
        // no part of the next opening: no coach opens clips that fast.
        state.PauseTiming();
        closeEditor(std::move(editor));
        state.ResumeTiming();
    }
}
// Registered first, so its one open is the first of the process.
BENCHMARK(openAndShowFirstFrame)
    ->Name("firstOpenInProcess")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(openAndShowFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The reference for opening: the file opened from its header, a decoder on
// one thread, the first key frame decoded and drained, as a player built on
// the library at its most direct would show it (left in YUV).
void keyFrameDecodedAlone(benchmark::State& state)
{
    const std::string url = "file:" + fullHdClip().string();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, url.c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("The clip could not be opened.");
            return;
        }
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodecParameters* parameters = index >= 0 ? format->streams[index]->codecpar : nullptr;
        const AVCodec* codec = parameters ? avcodec_find_decoder(parameters->codec_id) : nullptr;
        AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool shown = false;
        if (decoder && avcodec_parameters_to_context(decoder, parameters) >= 0) {
            decoder->thread_count = 1;
            if (avcodec_open2(decoder, codec, nullptr) >= 0) {
                while (av_read_frame(format, packet) >= 0 && packet->stream_index != index) av_packet_unref(packet);
                shown = avcodec_send_packet(decoder, packet) >= 0 && avcodec_send_packet(decoder, nullptr) >= 0
                    && avcodec_receive_frame(decoder, frame) >= 0;
                benchmark::DoNotOptimize(frame->data[0]);
            }
        }
        state.PauseTiming();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("The clip's first picture could not be decoded.");
            return;
        }
    }
}
BENCHMARK(keyFrameDecodedAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void stepOnce(Editor& editor)
{
    const qint64 shown = editor.image()->cacheKey();
    editor.step(1);
    awaitPicture(editor, shown);
}

// Runs the event loop for a while, as a coach looking at the picture.
void lookFor(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void stepOneFrameForward(benchmark::State& state)
{
    Editor editor;
    editor.openClip(fullHdClip());
    awaitPicture(editor, 0);
    stepOnce(editor);
    const double last = editor.duration() - editor.frameStep();
    for (auto _ : state) {
        if (editor.time() >= last - 1e-9) {
            state.PauseTiming();
            const qint64 shown = editor.image()->cacheKey();
            editor.seek(0, true);
            awaitPicture(editor, shown);
            stepOnce(editor);
            state.ResumeTiming();
        }
        stepOnce(editor);
    }
}
BENCHMARK(stepOneFrameForward)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The first step after the first picture shows, at once or after looking at
// the picture for the argument's milliseconds.
void firstStepAfterOpening(benchmark::State& state)
{
    const auto clip = fullHdClip();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>();
        editor->openClip(clip);
        awaitPicture(*editor, 0);
        lookFor(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        stepOnce(*editor);
        state.PauseTiming();
        closeEditor(std::move(editor));
        state.ResumeTiming();
    }
}
BENCHMARK(firstStepAfterOpening)
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    StoredSettings::setTesting(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
