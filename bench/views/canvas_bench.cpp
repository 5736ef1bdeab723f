// Repainting the picture canvas: a 1080p frame of the sample match with the
// sample freeze (every drawing, the grass mask, the labels) must fit one
// 60 fps frame, and so must each step of dragging a drawing.
#include "editor/editor.h"
#include "platform/graphics/context.h"
#include "render/renderer.h"
#include "selftest/sample_freeze.h"
#include "support/grainy_clip.h"
#include "views/canvas/canvas_view.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace {

const QSize hd(1920, 1080);
constexpr double freezeAt = 0.5;

// An editor standing on the sample freeze of a one-second 1080p clip, with
// its picture and grass mask loaded, and a canvas on it.
struct Stage {
    std::unique_ptr<Editor> editor;
    std::unique_ptr<CanvasView> canvas;

    Stage()
    {
        editor = std::make_unique<Editor>();
        editor->openClip(BenchClips::grainySample(freezeAt));
        editor->mutate(std::nullopt, [](Project& p) { p.pauses = {DevTools::samplePause(freezeAt)}; });
        editor->seek(freezeAt, true);
        for (int i = 0; i < 10000 && !(editor->image() && editor->mask()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        if (!editor->image() || !editor->mask()) std::abort();
        canvas = std::make_unique<CanvasView>(*editor);
    }
    ~Stage()
    {
        canvas.reset();
        editor.reset();
    }
};

Stage& stage()
{
    static Stage s;
    return s;
}

QImage target(QSize view, double dpr)
{
    QImage image(view * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

// Arguments: view width, height, device pixel ratio × 10.
void repaint(benchmark::State& state)
{
    Stage& s = stage();
    const QSize view(int(state.range(0)), int(state.range(1)));
    s.canvas->resize(view);
    QImage image = target(view, double(state.range(2)) / 10);
    for (auto _ : state) {
        s.canvas->paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same with nothing kept: painting into two targets in turn, each repaint
// paints the whole picture again, as after any change.
void fullRepaint(benchmark::State& state)
{
    Stage& s = stage();
    const QSize view(int(state.range(0)), int(state.range(1)));
    s.canvas->resize(view);
    QImage images[2] = {target(view, double(state.range(2)) / 10), target(view, double(state.range(2)) / 10)};
    int turn = 0;
    for (auto _ : state) {
        QImage& image = images[turn++ % 2];
        s.canvas->paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One step of dragging a drawing (the one at the sample freeze's first arrow's
// start, the arrow itself unless one lies over it): the move goes through
// the editor as the pointer does, then the canvas repaints what changed.
void dragRepaint(benchmark::State& state)
{
    Stage& s = stage();
    const QSize view(int(state.range(0)), int(state.range(1)));
    s.canvas->resize(view);
    QImage image = target(view, double(state.range(2)) / 10);
    const auto pause = s.editor->activePause();
    const auto arrow = std::find_if(pause->drawings.begin(), pause->drawings.end(),
                                    [](const Drawing& d) { return d.kind == Kind::arrow; });
    const QRectF r = s.canvas->frameRect();
    auto viewPoint = [&](Pt n) { return QPointF(r.left() + n.x * r.width(), r.top() + n.y * r.height()); };
    const QPointF start = viewPoint(arrow->points.front());
    s.editor->setTool(std::nullopt);
    s.canvas->mouse({CanvasMouse::Kind::press, start, 1});
    if (!s.editor->selected()) state.SkipWithError("the press picked no drawing");
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ % 40 < 20 ? 1 : -1) * 2.0;
        const QPointF at = start + QPointF(dx * (step % 20), 0);
        s.canvas->mouse({CanvasMouse::Kind::drag, at, 1});
        s.canvas->paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    s.canvas->mouse({CanvasMouse::Kind::release, start, 1});
}

// The renderer alone on the same freeze at the frame's own size: what the
// canvas adds on top of it is the difference.
void rendererAlone(benchmark::State& state)
{
    Stage& s = stage();
    QImage image(hd, QImage::Format_ARGB32_Premultiplied);
    const Pause pause = *s.editor->activePause();
    const Project& project = *s.editor->project();
    for (auto _ : state) {
        gfx::Context ctx(image);
        Renderer::draw(ctx,
                       {.frame = &*s.editor->image(),
                        .size = QSizeF(hd),
                        .pause = pause,
                        .mask = &*s.editor->mask(),
                        .broadcast = project.broadcast(),
                        .project = &project,
                        .frozen = true});
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(rendererAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// The window's first size (1069 by 694), the same on a 2x screen, and a
// canvas large enough to show the frame pixel for pixel. A repaint of the
// same picture into the same target finds it already there.
BENCHMARK(repaint)
    ->Args({1069, 694, 10})
    ->Args({1069, 694, 20})
    ->Args({1948, 1108, 10})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(fullRepaint)
    ->Args({1069, 694, 10})
    ->Args({1069, 694, 20})
    ->Args({1948, 1108, 10})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(dragRepaint)
    ->Args({1069, 694, 10})
    ->Args({1069, 694, 20})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Fixed counts, for counting instructions under callgrind: (count of 7 −
// count of 3) / 4 is one repaint after the first ones have filled the caches.
BENCHMARK(repaint)->Args({1069, 694, 10})->Args({1069, 694, 20})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(repaint)->Args({1069, 694, 10})->Args({1069, 694, 20})->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRepaint)->Args({1069, 694, 10})->Args({1069, 694, 20})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRepaint)->Args({1069, 694, 10})->Args({1069, 694, 20})->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(dragRepaint)->Args({1069, 694, 20})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(dragRepaint)->Args({1069, 694, 20})->Iterations(7)->Unit(benchmark::kMillisecond);
