// The grass mask of one 1080p frame, made once per frozen frame and for every
// held freeze of an export. The not-players mask made from it is measured
// with the other per-frame costs in text_players_bench.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "render/players/grass_mask.h"

namespace {

QImage matchFrame()
{
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(40, 140, 60));
    QPainter p(&frame);
    p.fillRect(0, 0, 1920, 200, QColor(90, 90, 100)); // stand
    for (int i = 0; i < 22; ++i)
        p.fillRect(100 + i * 80, 400 + (i % 5) * 100, 24, 80, i % 2 ? QColor(200, 30, 40) : QColor(240, 240, 240));
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, 700, 1920, 650);
    return frame;
}

void grassMask1080p(benchmark::State& state)
{
    const QImage frame = matchFrame();
    for (auto _ : state) benchmark::DoNotOptimize(GrassMask::make(frame));
}
BENCHMARK(grassMask1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
