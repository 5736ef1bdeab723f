// The tactics board of a held 1080p frame: finding the players once, then
// every frame of the flip painting the tilting board with its dots and a few
// flattened drawings.

#include "platform/graphics/context.h"
#include "render/finish/tactics.h"
#include "render/synthetic_pitch.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <random>

namespace {

// Members are initialised in the order they are declared, and the frame and scene both need size
// first. Since items point into pause.drawings, leave that vector alone once built, and construct
// a Held in place instead of copying it.
struct Held {
    QSize size{1920, 1080};
    QImage frame = synthetic::grassFrame(size);
    Renderer::Scene scene = synthetic::standardScene(QSizeF(size));
    Pause pause{0, 6};
    std::vector<Renderer::Item> items;

    Held()
    {
        pause.tactics = true;
        // paintPlayer changes the frame and returns the point the drawings are then pinned to, so
        // they sit on painted players.
        const Pt a = synthetic::paintPlayer(frame, scene, Pt{95, 25}, QColor(208, 32, 32));
        const Pt b = synthetic::paintPlayer(frame, scene, Pt{92, 45}, QColor(32, 64, 208));
        const Pt c = synthetic::paintPlayer(frame, scene, Pt{80, 35}, QColor(32, 64, 208));
        pause.drawings = {Drawing(Kind::zone, "#3fa9ff", {a, b, c}), Drawing(Kind::ring, "#ffe14d", {a}),
                          Drawing(Kind::arrow, "#ff4d4d", {b, c})};
        // Addresses are taken only after the vector is complete; growing it later could move the
        // drawings.
        for (const Drawing& d : pause.drawings) {
            items.push_back({&d, 1});
        }
    }
};

void BM_TacticsFindPlayers(benchmark::State& state)
{
    const Held held;
    for (auto _ : state) {
        state.PauseTiming();
        const QImage picture = held.frame.copy(); // a new picture: nothing cached for it
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tactics::players(picture, held.scene, Sport::football));
    }
}
BENCHMARK(BM_TacticsFindPlayers)->Unit(benchmark::kMillisecond);

// A shadowed, noisy pitch: thousands of dark specks the join step must sort out.
void BM_TacticsFindPlayersSpeckled(benchmark::State& state)
{
    const Held held;
    QImage speckled = held.frame.copy();
    {
        // A fixed seed repeats the same specks from run to run. The block ends the painter before
        // the picture is copied.
        std::mt19937 random(1);
        QPainter painter(&speckled);
        for (int i = 0; i < 5000; ++i) {
            // Clearing the lowest bit gives even coordinates, 1371 becoming 1370. The limits keep
            // even the largest speck, 6 by 12, inside the frame.
            const int x = int(random() % 1900) & ~1;
            const int y = int(random() % 1060) & ~1;
            painter.fillRect(x, y, 2 + 2 * int(random() % 3), 2 + 2 * int(random() % 6),
                             QColor(30, 28, 20 + int(random() % 60)));
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QImage picture = speckled.copy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tactics::players(picture, held.scene, Sport::football));
    }
}
BENCHMARK(BM_TacticsFindPlayersSpeckled)->Unit(benchmark::kMillisecond);

void BM_TacticsFlipFrame(benchmark::State& state)
{
    const Held held;
    QImage target = held.frame.copy();
    double t = 0.1;
    for (auto _ : state) {
        gfx::Context ctx(target);
        Tactics::draw(ctx, &held.frame, held.scene, held.pause, t, held.items);
        // Rounding leaves the ninth value a hair under 0.9, so a tenth frame just below 1 is
        // painted before t returns to 0.1.
        t = t > 0.9 ? 0.1 : t + 0.1;
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TacticsFlipFrame)->Unit(benchmark::kMillisecond);

} // namespace
