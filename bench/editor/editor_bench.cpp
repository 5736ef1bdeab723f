// Opening a grainy 1080p clip until its first picture shows (the first open
// in the process apart, as it also starts the decoder libraries and threads),
// and stepping one frame forward until the new picture shows, through the
// editor as the window uses it.
#include "editor/editor.h"
#include "model/settings.h"
#include "support/grainy_clip.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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
        Editor editor;
        editor.openClip(clip);
        awaitPicture(editor, 0);
        benchmark::DoNotOptimize(editor.image()->constBits());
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

void stepOneFrameForward(benchmark::State& state)
{
    Editor editor;
    editor.openClip(fullHdClip());
    awaitPicture(editor, 0);
    const double last = editor.duration() - editor.frameStep();
    for (auto _ : state) {
        if (editor.time() >= last - 1e-9) {
            state.PauseTiming();
            const qint64 shown = editor.image()->cacheKey();
            editor.seek(0, true);
            awaitPicture(editor, shown);
            state.ResumeTiming();
        }
        const qint64 shown = editor.image()->cacheKey();
        editor.step(1);
        awaitPicture(editor, shown);
    }
}
BENCHMARK(stepOneFrameForward)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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
