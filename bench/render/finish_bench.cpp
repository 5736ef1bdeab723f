// The freeze background of a held 1080p frame: the first paint blurs the frame
// and cuts out the focused players; repaints of the same frame reuse both.

#include "platform/graphics/context.h"
#include "render/finish/finish.h"
#include "render/synthetic_pitch.h"

#include <benchmark/benchmark.h>

namespace {

struct Freeze {
    QSize size{1920, 1080};
    QImage frame = synthetic::grassFrame(size);
    Renderer::Scene scene = synthetic::standardScene(QSizeF(size));
    Pause pause{0, 6};

    Freeze()
    {
        const Pt a = synthetic::paintPlayer(frame, scene, Pt{95, 25}, QColor(208, 32, 32));
        const Pt b = synthetic::paintPlayer(frame, scene, Pt{92, 45}, QColor(32, 64, 208));
        pause.drawings = {Drawing(Kind::ring, "#ffe14d", {a}), Drawing(Kind::ring, "#ffe14d", {b})};
    }

    void paint(const QImage& picture, QImage& target) const
    {
        gfx::Context ctx(target);
        Finish::background(ctx, picture, QSizeF(size), pause, "both", 2.0, &scene);
    }
};

void BM_FreezeFinishFirstPaint(benchmark::State& state)
{
    const Freeze freeze;
    QImage target = freeze.frame.copy();
    for (auto _ : state) {
        state.PauseTiming();
        const QImage picture = freeze.frame.copy(); // a new picture: nothing cached for it
        state.ResumeTiming();
        freeze.paint(picture, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FreezeFinishFirstPaint)->Unit(benchmark::kMillisecond);

void BM_FreezeFinishRepaint(benchmark::State& state)
{
    const Freeze freeze;
    QImage target = freeze.frame.copy();
    freeze.paint(freeze.frame, target);
    for (auto _ : state) {
        freeze.paint(freeze.frame, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FreezeFinishRepaint)->Unit(benchmark::kMillisecond);

} // namespace
