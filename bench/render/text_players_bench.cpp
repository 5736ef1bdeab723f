// The per-frame costs of boxes of text and of the not-players mask in a
// 1080p repaint: name tags over players, text labels, and the mask that keeps
// players in front of standing drawings.
#include <benchmark/benchmark.h>

#include <QPainter>

#include "model/calibration.h"
#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/players/grass_mask.h"
#include "render/players/silhouette.h"
#include "render/scene.h"
#include "render/standing/labels.h"

namespace {

const QSizeF hd(1920, 1080);

Renderer::Scene standardScene(bool broadcast)
{
    const auto h = Calibration::standard().homographies(1920, 1080);
    return Renderer::Scene{hd, h->toImage, h->toGround, broadcast};
}

QImage matchFrame()
{
    QImage frame(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(40, 140, 60));
    QPainter p(&frame);
    for (int i = 0; i < 22; ++i)
        p.fillRect(100 + i * 80, 400 + (i % 5) * 100, 24, 80, i % 2 ? QColor(200, 30, 40) : QColor(240, 240, 240));
    return frame;
}

// Eight tagged rings spread over the pitch, as a coach marks a back four and
// the forwards facing them.
std::vector<Drawing> taggedRings(const Renderer::Scene& scene)
{
    const char* names[] = {"Left back", "Nine", "Keeper", "Ten", "Right wing", "Six", "Eight", "Striker"};
    std::vector<Drawing> out;
    for (int i = 0; i < 8; ++i) {
        const QPointF foot = *scene.pixel(Pt{60.0 + 4 * i, 10.0 + 5 * (i % 4)});
        Drawing d(Kind::ring, "#ffe14d", {{foot.x() / hd.width(), foot.y() / hd.height()}}, names[i]);
        d.color2 = "#7b1e3a";
        out.push_back(d);
    }
    return out;
}

void nameTags(benchmark::State& state)
{
    const auto scene = standardScene(state.range(0) != 0);
    auto rings = taggedRings(scene);
    if (state.range(0) == 2)
        for (Drawing& d : rings) d.box = "primary", d.color2.clear();
    QImage canvas(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    for (auto _ : state) {
        gfx::Context ctx(canvas);
        for (const Drawing& d : rings) {
            const QPointF foot = scene.framePixel(d.points.front());
            Renderer::nameTag(ctx, scene, d, 1, foot - QPointF(0, 40));
        }
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetLabel(state.range(0) ? "broadcast" : "classic");
}
BENCHMARK(nameTags)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Hit testing asks for every tag's rectangle at each mouse move.
void tagRects(benchmark::State& state)
{
    const auto scene = standardScene(true);
    const auto rings = taggedRings(scene);
    for (auto _ : state)
        for (const Drawing& d : rings) benchmark::DoNotOptimize(Renderer::tagRect(scene, d));
}
BENCHMARK(tagRects)->Unit(benchmark::kMicrosecond);

// The not-players mask made afresh, as when moved players change the grass
// mask at every frame (a held freeze reuses the compositor's kept one).
void notPlayersNewMask(benchmark::State& state)
{
    QImage mask = *GrassMask::make(matchFrame());
    const auto scene = standardScene(true);
    for (auto _ : state) {
        mask.bits()[0] ^= 1; // a new picture for every caller that keys on it
        benchmark::DoNotOptimize(Renderer::notPlayers(mask, scene, Sport::football));
    }
}
BENCHMARK(notPlayersNewMask)->Unit(benchmark::kMillisecond);

} // namespace
