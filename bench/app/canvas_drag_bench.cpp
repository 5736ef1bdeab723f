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
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr double freezeAt = 0.5;
// The canvas at the window's first size, in points.
const QSize canvasPoints(1069, 694);
// The drawings of the sample freeze.
const int sampleDrawings = int(DevTools::samplePause(freezeAt).drawings.size());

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
    // A canvas point that picks the sample freeze's drawing `index`: the
    // nearest to its first point, on a grid 2 points apart, that the
    // canvas's own hit test gives to it. Found once: a drag ends where it
    // began and a recolour moves nothing, so it stays where it was.
    std::optional<QPointF> pressPoint(std::size_t index)
    {
        const auto found = pressPoints.find(index);
        if (found != pressPoints.end()) return found->second;
        return pressPoints[index] = searchPressPoint(index);
    }
    std::map<std::size_t, std::optional<QPointF>> pressPoints;

    std::optional<QPointF> searchPressPoint(std::size_t index) const
    {
        const Pause* pause = delegate->editor().activePause();
        if (!pause || index >= pause->drawings.size()) return std::nullopt;
        const Drawing& drawing = pause->drawings[index];
        const QRectF r = canvas().frameRect();
        // Whole points, as the window hands the canvas whole points.
        const QPointF first =
            QPointF(r.left() + drawing.points.front().x * r.width(), r.top() + drawing.points.front().y * r.height())
                .toPoint();
        constexpr double gap = 2;
        for (int ring = 0; ring * gap < r.width(); ++ring) {
            for (int i = -ring; i <= ring; ++i) {
                for (const QPointF step : {QPointF(i, -ring), QPointF(i, ring), QPointF(-ring, i), QPointF(ring, i)}) {
                    const QPointF at = first + step * gap;
                    if (r.contains(at) && canvas().hit(at) == drawing.id) return at;
                }
            }
        }
        return std::nullopt;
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

// The stage with drawing `index` of the sample freeze picked by a press
// (held) or a click; none, with the benchmark skipped, when that failed.
Stage* picked(benchmark::State& state, QTest::MouseAction action, std::size_t index, QPointF& at)
{
    Stage& s = stage();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return nullptr;
    }
    const std::optional<QPointF> press = s.pressPoint(index);
    if (!press) {
        state.SkipWithError("no point of the picture picks that drawing");
        return nullptr;
    }
    at = *press;
    s.delegate->editor().setSelected(std::nullopt);
    drain();
    QTest::mouseEvent(action, s.window(), Qt::LeftButton, {}, s.inWindow(at));
    drain();
    if (!s.delegate->editor().selected()) {
        state.SkipWithError("the press picked no drawing");
        return nullptr;
    }
    state.SetLabel(std::string(s.delegate->editor().selectedDrawing()->kind.rawValue()));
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

// One step: the pointer, button held on the drawing, moves 2 points sideways
// and back, and the window catches up.
void dragStep(benchmark::State& state)
{
    QPointF start;
    Stage* chosen = picked(state, QTest::MousePress, std::size_t(state.range(0)), start);
    if (!chosen) return;
    Stage& s = *chosen;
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

// One step: with the drawing selected, a click on the next colour swatch.
void recolourStep(benchmark::State& state)
{
    QPointF at;
    Stage* chosen = picked(state, QTest::MouseClick, std::size_t(state.range(0)), at);
    if (!chosen) return;
    Stage& s = *chosen;
    const auto& swatches = s.delegate->colourButtons();
    const int before = s.counter.paints;
    const int refreshesBefore = s.refreshes;
    const double mainStart = threadMilliseconds();
    std::size_t next = 0;
    for (auto _ : state) {
        Button* swatch = swatches[next++ % swatches.size()];
        const QPoint centre = swatch->mapTo(s.delegate->window(), swatch->rect().center());
        QTest::mouseClick(s.window(), Qt::LeftButton, {}, centre);
        drain();
    }
    report(state, s, s.counter.paints - before, s.refreshes - refreshesBefore, mainStart);
}

// Each of the sample freeze's drawings in turn (the label names its kind):
// what a step repaints, and so what it costs, depends on what is moved.
void eachDrawing(benchmark::internal::Benchmark* b)
{
    b->DenseRange(0, sampleDrawings - 1)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(1);
}

} // namespace

BENCHMARK(dragStep)->Apply(eachDrawing);
BENCHMARK(recolourStep)->Apply(eachDrawing);
