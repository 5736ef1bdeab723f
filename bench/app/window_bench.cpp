// The window as a coach meets it: from start to the sample project's first
// picture in the window, and how long the main thread is kept from its events
// while an export runs behind the progress sheet.
#include "app/app_delegate.h"

#include "selftest/sample_freeze.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The sample project (a 6-second 1280 × 720 match clip with a freeze), made once.
const fs::path& sampleProject()
{
    static QTemporaryDir dir;
    static const fs::path project = DevTools::makeSampleProject(fs::path(dir.path().toStdString()));
    return project;
}

using BenchEvents::waitFor;

std::unique_ptr<AppDelegate> quietDelegate()
{
    auto delegate = std::make_unique<AppDelegate>();
    delegate->checkUpdatesOnLaunch = false;
    delegate->reveal = [](const std::vector<fs::path>&) {};
    delegate->ask = [](const QString&, const QString&, const QStringList&) { return -1; };
    return delegate;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    const fs::path& project = sampleProject();
    for (auto _ : state) {
        auto delegate = quietDelegate();
        delegate->openOnLaunch = project;
        delegate->launch();
        if (!waitFor([&] { return delegate->editor().image().has_value(); }, 10)) {
            state.SkipWithError("no picture arrived");
            break;
        }
        // The picture on screen: the window painted once with it.
        benchmark::DoNotOptimize(delegate->content()->grab());
    }
}
BENCHMARK(BM_StartToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The longest stretch the main thread spent away from its event loop while
// the sample clip was exported, as seen by a 5 ms timer.
void BM_LongestMainThreadFrameDuringExport(benchmark::State& state)
{
    const fs::path& project = sampleProject();
    QTemporaryDir out;
    auto delegate = quietDelegate();
    delegate->openOnLaunch = project;
    delegate->launch();
    waitFor([&] { return delegate->editor().image().has_value(); }, 10);
    double longest = 0;
    for (auto _ : state) {
        const fs::path target = fs::path(out.path().toStdString()) / "export.mp4";
        delegate->runExport(*delegate->editor().project(), target);
        QElapsedTimer gap;
        gap.start();
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double late = double(gap.nsecsElapsed()) / 1e6 - 5.0;
            longest = std::max(longest, late);
            gap.restart();
        });
        probe.start();
        waitFor([&] { return !delegate->busy(); }, 120);
        probe.stop();
    }
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_LongestMainThreadFrameDuringExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
