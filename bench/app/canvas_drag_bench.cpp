// Dragging and recolouring a drawing in the real window, as a coach's hand
// does it: the main window with its canvas at its first size, the sample
// freeze on a grainy 1080p clip, and mouse events handed to the window as the
// desktop hands them. A step is one mouse move (or one click on a colour)
// and everything the main thread then does before it would wait again: the
// edit, the window's refresh and the paints. Run it at the scale factor of
// the screen to measure (QT_SCALE_FACTOR=2 for most coaches' laptops); the
// counters say which it was and how loaded the machine was.
#include "app/app_delegate.h"

#include "selftest/sample_freeze.h"
#include "support/event_loop.h"
#include "support/grainy_clip.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr double freezeAt = 0.5;
// The canvas at the window's first size, in points.
const QSize canvasPoints(1069, 694);

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

using BenchEvents::drain;
using BenchEvents::waitFor;

// The window standing on the sample freeze, the canvas at its first size,
// nothing selected and the select tool on.
struct Stage {
    std::unique_ptr<AppDelegate> delegate;
    PaintCounter counter;
    int refreshes = 0; // of the window's controls
    std::string error;

    Stage()
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->reveal = [](const std::vector<std::filesystem::path>&) {};
        delegate->ask = [](const QString&, const QString&, const QStringList&) { return -1; };
        delegate->launch();
        delegate->open(BenchClips::grainySample(freezeAt));
        Editor& editor = delegate->editor();
        if (!waitFor([&] { return editor.project() != nullptr; }, 20)) {
            error = "the clip did not open";
            return;
        }
        editor.mutate(std::nullopt, [](Project& p) { p.pauses = {DevTools::samplePause(freezeAt)}; });
        editor.seek(freezeAt, true);
        if (!waitFor([&] { return editor.image() && editor.mask(); }, 20)) {
            error = "the freeze's picture and mask did not arrive";
            return;
        }
        QMainWindow* window = delegate->window();
        CanvasView* canvas = delegate->canvas();
        window->resize(window->size() + canvasPoints - canvas->size());
        if (!waitFor([&] { return canvas->size() == canvasPoints; }, 5)) {
            error = "the canvas did not take its first size";
            return;
        }
        editor.setTool(std::nullopt);
        editor.setSelected(std::nullopt);
        canvas->installEventFilter(&counter);
        QObject::connect(delegate.get(), &AppDelegate::refreshed, [this] { ++refreshes; });
        drain();
    }

    CanvasView& canvas() const { return *delegate->canvas(); }
    QWindow* window() const { return delegate->window()->windowHandle(); }
    // A canvas point in the window's own points.
    QPoint inWindow(QPointF canvasPoint) const { return canvas().mapTo(delegate->window(), canvasPoint.toPoint()); }
    // Where the sample freeze's first arrow starts, in canvas points.
    QPointF arrowStart() const
    {
        const auto pause = delegate->editor().activePause();
        const auto arrow = std::find_if(pause->drawings.begin(), pause->drawings.end(),
                                        [](const Drawing& d) { return d.kind == Kind::arrow; });
        const QRectF r = canvas().frameRect();
        return {r.left() + arrow->points.front().x * r.width(), r.top() + arrow->points.front().y * r.height()};
    }
};

// Made on first use and gone with the application object, which the
// window's widgets need to the last.
Stage& stage()
{
    static std::unique_ptr<Stage> s;
    if (!s) {
        s = std::make_unique<Stage>();
        qAddPostRoutine([] { s.reset(); });
    }
    return *s;
}

// The stage with the arrow picked by a press (held) or a click on its start;
// none, with the benchmark skipped, when that failed.
Stage* pickedArrow(benchmark::State& state, QTest::MouseAction action)
{
    Stage& s = stage();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return nullptr;
    }
    QTest::mouseEvent(action, s.window(), Qt::LeftButton, {}, s.inWindow(s.arrowStart()));
    drain();
    if (!s.delegate->editor().selected()) {
        state.SkipWithError("the press picked no drawing");
        return nullptr;
    }
    return &s;
}

// CPU time of the calling thread, in milliseconds.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The counters of a run: canvas paints, window refreshes and main-thread CPU
// per step (the painting itself runs on Qt's pool; the CPU column counts
// every thread), the screen's scale and the machine's load.
void report(benchmark::State& state, const Stage& s, int paints, int refreshes, double mainStart)
{
    state.counters["main_thread_cpu_ms"] =
        benchmark::Counter(threadMilliseconds() - mainStart, benchmark::Counter::kAvgIterations);
    state.counters["canvas_paints_per_step"] = benchmark::Counter(double(paints), benchmark::Counter::kAvgIterations);
    state.counters["refreshes_per_step"] = benchmark::Counter(double(refreshes), benchmark::Counter::kAvgIterations);
    state.counters["scale"] = s.canvas().devicePixelRatioF();
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

// One step: the pointer, button held, moves 2 points along the arrow's start
// and back, and the window catches up.
void dragStep(benchmark::State& state)
{
    Stage* picked = pickedArrow(state, QTest::MousePress);
    if (!picked) return;
    Stage& s = *picked;
    const QPointF start = s.arrowStart();
    const int before = s.counter.paints;
    const int refreshesBefore = s.refreshes;
    const double mainStart = threadMilliseconds();
    int step = 0;
    for (auto _ : state) {
        const double dx = (step % 40 < 20 ? 1 : -1) * 2.0 * (step % 20);
        ++step;
        QTest::mouseMove(s.window(), s.inWindow(start + QPointF(dx, 0)));
        drain();
    }
    report(state, s, s.counter.paints - before, s.refreshes - refreshesBefore, mainStart);
    QTest::mouseRelease(s.window(), Qt::LeftButton, {}, s.inWindow(start));
    drain();
}

// One step: with the arrow selected, a click on the next colour swatch.
void recolourStep(benchmark::State& state)
{
    Stage* picked = pickedArrow(state, QTest::MouseClick);
    if (!picked) return;
    Stage& s = *picked;
    const auto& swatches = s.delegate->colourButtons();
    const int before = s.counter.paints;
    const int refreshesBefore = s.refreshes;
    const double mainStart = threadMilliseconds();
    std::size_t next = 0;
    for (auto _ : state) {
        Button* swatch = swatches[next++ % swatches.size()];
        const QPoint at = swatch->mapTo(s.delegate->window(), swatch->rect().center());
        QTest::mouseClick(s.window(), Qt::LeftButton, {}, at);
        drain();
    }
    report(state, s, s.counter.paints - before, s.refreshes - refreshesBefore, mainStart);
}

} // namespace

BENCHMARK(dragStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2);
BENCHMARK(recolourStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2);
