// Opening a grainy 1080p clip until its first picture shows (the first open
// in the process apart, as it also starts the decoder libraries and threads),
// and stepping one frame forward until the new picture shows, through the
// editor as the window uses it. The first step after opening is timed apart:
// the decoder gets ready for stepping while the first picture is looked at.
#include "editor/editor.h"
#include "model/settings.h"
#include "support/grainy_clip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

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

void openAndShowFirstFrame(benchmark::State& state)
{
    const auto clip = fullHdClip();
    for (auto _ : state) {
        auto editor = std::make_unique<Editor>();
        editor->openClip(clip);
        awaitPicture(*editor, 0);
        benchmark::DoNotOptimize(editor->image()->constBits());
        // Closing waits for the decoder's work in flight, which no coach waits
        // for when a picture shows.
        state.PauseTiming();
        editor.reset();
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
        editor.reset();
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
    Settings::setTesting(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
