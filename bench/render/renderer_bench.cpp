// Painting speed of the frame renderer at 1080p: the canvas repaints a whole
// picture with its drawings within one 60 fps frame.
#include <benchmark/benchmark.h>

#include <QPainter>

#include "model/pause.h"
#include "model/project.h"
#include "platform/graphics/context.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"

namespace {

// The scene, the painted frame and the canvas are all made at this size, and at() divides by it,
// so a drawing's fractions land on the same pixels in all three.
const QSizeF hd(1920, 1080);

// Turns a ground point into the fraction of the frame that a drawing's points are stored as: the
// scene projects it to a pixel, which is then divided by the frame size. Pixel (960, 270) becomes
// (0.5, 0.25). The projection is dereferenced directly, so pass only ground points that the scene
// can project.
Pt at(const Renderer::Scene& scene, Pt ground)
{
    const QPointF p = *scene.pixel(ground);
    return {p.x() / hd.width(), p.y() / hd.height()};
}

// Grass with a dozen upright players.
QImage matchFrame(const Renderer::Scene& scene)
{
    QImage frame(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(40, 120, 50));
    QPainter painter(&frame);
    for (int i = 0; i < 12; ++i) {
        // x grows by 3 per player while y cycles through five rows, so i = 7 stands at (91, 16).
        const Pt g{70.0 + 3 * i, 8.0 + 4 * (i % 5)};
        const QPointF foot = *scene.pixel(g);
        // The scale is taken at the player's own feet, so each figure is sized for the spot where
        // it stands. The red part reaches from 1.8 to 0.7 above the foot and the dark part from
        // 0.7 down to it, which leaves no gap.
        const double s = scene.scale(g);
        painter.fillRect(QRectF(foot.x() - 0.3 * s, foot.y() - 1.8 * s, 0.6 * s, 1.1 * s), QColor(200, 30, 30));
        painter.fillRect(QRectF(foot.x() - 0.3 * s, foot.y() - 0.7 * s, 0.6 * s, 0.7 * s), QColor(20, 20, 20));
    }
    return frame;
}

// Points are fractions of the frame, as at() returns them. A null style keeps whatever the Drawing
// constructor set.
Drawing make(Kind kind, std::vector<Pt> points, const char* style = nullptr)
{
    Drawing d(kind, "#ffe14d", std::move(points), "Player");
    if (style) d.style = style;
    d.together = true; // every drawing comes in at once, so all are mid-animation
    return d;
}

// Four rounds of five drawings make twenty, each round 8 further along x, from 65 to 89. Zones
// alternate between box and oval.
Pause groundPause(const Renderer::Scene& s)
{
    Pause pause(0, 8);
    for (int i = 0; i < 4; ++i) {
        const double x = 65 + 8 * i;
        pause.drawings.push_back(make(Kind::ring, {at(s, {x, 10})}));
        pause.drawings.push_back(make(Kind::arrow, {at(s, {x, 20}), at(s, {x + 6, 24}), at(s, {x + 10, 30})}));
        pause.drawings.push_back(make(Kind::run, {at(s, {x, 35}), at(s, {x + 8, 40})}));
        pause.drawings.push_back(make(Kind::zone, {at(s, {x, 44}), at(s, {x + 6, 52})}, i % 2 ? "oval" : "box"));
        pause.drawings.push_back(make(Kind::chain, {at(s, {x, 12}), at(s, {x + 3, 18}), at(s, {x + 6, 14})}, "area"));
    }
    pause.drawings.front().together = false;
    return pause;
}

// The order of this list is relied on elsewhere: BM_OneKind picks its kind by index, and
// BM_FullDrawEditing selects index 4, the box zone. Insert or remove an entry and both measure
// something else.
Pause fullPause(const Renderer::Scene& s)
{
    Pause pause(0, 8);
    const std::vector<std::pair<Kind, const char*>> kinds{
        {Kind::ring, nullptr},    {Kind::spotlight, nullptr}, {Kind::arrow, nullptr},     {Kind::run, nullptr},
        {Kind::zone, "box"},      {Kind::link, nullptr},      {Kind::line, nullptr},      {Kind::text, nullptr},
        {Kind::pen, nullptr},     {Kind::chain, "wall"},      {Kind::highlight, nullptr}, {Kind::pitchText, "standing"},
        {Kind::counter, "stand"}, {Kind::moved, "replay"},    {Kind::ring, nullptr},      {Kind::zone, "oval"},
        {Kind::arrow, nullptr},   {Kind::pitchText, nullptr}, {Kind::chain, "area"},      {Kind::text, nullptr},
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // x repeats after 12 drawings and y after 5, so no two of the twenty start at the same
        // spot; i = 13 starts at (73, 20).
        const double x = 70 + 3 * double(i % 12);
        const double y = 8 + 4 * double(i % 5);
        Drawing d =
            make(kinds[i].first, {at(s, {x, y}), at(s, {x + 5, y + 6}), at(s, {x + 9, y + 2})}, kinds[i].second);
        // Index 3 is the run and 16 the second arrow.
        if (i == 3 || i == 16) d.height = 2; // lofted
        pause.drawings.push_back(d);
    }
    pause.drawings.front().together = false;
    return pause;
}

// The loop shared by the benchmarks with a fixed clock. The canvas is painted over without being
// cleared, and the context is built inside the loop, so its cost is counted. The frame and mask
// are only borrowed and stay the same objects through all passes.
void paint(benchmark::State& state, const Pause& pause, const QImage& frame, const QImage* mask, double clock)
{
    QImage canvas(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        gfx::Context ctx(canvas);
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = hd,
                        .pause = pause,
                        .mask = mask,
                        .clock = clock,
                        .broadcast = true,
                        .frozen = true});
        // Keeps the compiler from treating the painted pixels as unused.
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

void BM_GroundDrawings(benchmark::State& state)
{
    // Scene, frame and mask are made before the loop and so stay out of the measured time.
    const auto scene = *Renderer::scene(Pause(0), hd, true);
    const QImage frame = matchFrame(scene);
    const auto mask = GrassMask::make(frame);
    paint(state, groundPause(scene), frame, &*mask, 0.65);
}
// The process CPU time counts every thread, so work handed to other threads shows up; real time
// decides how many passes are run.
BENCHMARK(BM_GroundDrawings)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_FullDraw(benchmark::State& state)
{
    const auto scene = *Renderer::scene(Pause(0), hd, true);
    const QImage frame = matchFrame(scene);
    const auto mask = GrassMask::make(frame);
    paint(state, fullPause(scene), frame, &*mask, 0.65);
}
BENCHMARK(BM_FullDraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// Fixed counts, for counting instructions under callgrind: the first draws
// load fonts and fill caches, so (count of 7 − count of 3) / 4 is one draw of
// a held freeze.
BENCHMARK(BM_FullDraw)->Iterations(3)->Unit(benchmark::kMillisecond);
// Start-up cost sits in both totals and cancels out: 100 units for 3 draws and 180 for 7 give (180
// − 100) / 4 = 20 a draw.
BENCHMARK(BM_FullDraw)->Iterations(7)->Unit(benchmark::kMillisecond);

// A playing freeze while its drawings come in: every frame has a new clock,
// so nothing painted is the same as in the frame before.
void BM_FullDrawAnimating(benchmark::State& state)
{
    const auto scene = *Renderer::scene(Pause(0), hd, true);
    const QImage frame = matchFrame(scene);
    const auto mask = GrassMask::make(frame);
    const Pause pause = fullPause(scene);
    QImage canvas(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    int frameIndex = 0;
    for (auto _ : state) {
        // Runs from 0.36 to about 0.93 in steps of a sixtieth of a second, then starts over at the
        // 36th frame.
        const double clock = 0.36 + (frameIndex++ % 35) / 60.0; // within the drawings' appear time
        gfx::Context ctx(canvas);
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = hd,
                        .pause = pause,
                        .mask = &*mask,
                        .clock = clock,
                        .broadcast = true,
                        .frozen = true});
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_FullDrawAnimating)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Gives all twenty drawings the kind and style found at one index, leaving their points and
// heights alone, so the kinds can be compared on equal layouts. Argument 4 paints twenty box
// zones.
void BM_OneKind(benchmark::State& state)
{
    const auto scene = *Renderer::scene(Pause(0), hd, true);
    const QImage frame = matchFrame(scene);
    const auto mask = GrassMask::make(frame);
    Pause pause = fullPause(scene);
    // Copied out first, because the loop below overwrites the drawing they are read from.
    const Kind kind = pause.drawings[std::size_t(state.range(0))].kind;
    const std::string style = pause.drawings[std::size_t(state.range(0))].style;
    for (auto& d : pause.drawings) {
        d.kind = kind;
        d.style = style;
    }
    state.SetLabel(std::string(kind.rawValue()));
    paint(state, pause, frame, &*mask, 0.65);
}
// DenseRange includes both ends, so 19 must stay the last index of the list in fullPause; a larger
// argument would index past the drawings.
BENCHMARK(BM_OneKind)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Paints with one drawing selected and passes no clock, so that field keeps its default. The
// selected id has to come from this same pause.
void BM_FullDrawEditing(benchmark::State& state)
{
    const auto scene = *Renderer::scene(Pause(0), hd, true);
    const QImage frame = matchFrame(scene);
    const auto mask = GrassMask::make(frame);
    QImage canvas(hd.toSize(), QImage::Format_ARGB32_Premultiplied);
    const Pause pause = fullPause(scene);
    for (auto _ : state) {
        gfx::Context ctx(canvas);
        Renderer::draw(ctx,
                       {.frame = &frame,
                        .size = hd,
                        .pause = pause,
                        .mask = &*mask,
                        .selected = pause.drawings[4].id,
                        .broadcast = true,
                        .frozen = true});
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_FullDrawEditing)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
