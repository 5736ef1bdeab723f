// The grass mask of one 1080p frame, made once per frozen frame and for every
// held freeze of an export.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "model/calibration.h"
#include "render/grass_mask.h"
#include "render/scene.h"
#include "render/silhouette.h"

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
    for (auto _ : state)
        benchmark::DoNotOptimize(GrassMask::make(frame));
}
BENCHMARK(grassMask1080p)->Unit(benchmark::kMillisecond);

// The mask that keeps players in front of standing drawings, made at every
// painted frame that has such drawings.
void notPlayers1080p(benchmark::State& state)
{
    const QImage mask = *GrassMask::make(matchFrame());
    const auto h = Calibration::standard().homographies(1920, 1080);
    const Renderer::Scene scene{QSizeF(1920, 1080), h->toImage, h->toGround, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(Renderer::notPlayers(mask, scene, Sport::football));
}
BENCHMARK(notPlayers1080p)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
