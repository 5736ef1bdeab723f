// Stored numbers far outside what the inspector offers (a hand-edited or
// damaged project file) still paint a sane picture in normal time, and the
// stored values are kept as they are.

#include "ground_fixture.h"
#include "render/renderer.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace groundfixture;

// Painting every kind once at these values took minutes inside the painter,
// or overflowed it. A painting takes milliseconds; the bound is far enough
// above that for a machine busy with a parallel build and suite to stay
// under it, and far enough below a runaway to tell the two apart.
constexpr double runawaySeconds = 30;

std::vector<Drawing> everyKind(const Renderer::Scene& scene)
{
    const Pt a = at(scene, {-10, 0}), b = at(scene, {0, 8}), c = at(scene, {10, 0}), d = at(scene, {0, -8});
    std::vector<Drawing> drawings;
    for (const Kind kind : Kind::allCases()) {
        Drawing drawing(kind, "#ffe14d", {a, b, c, d}, "Press here");
        drawing.style = kind == Kind::chain ? "wall" : kind == Kind::pitchText ? "standing" : drawing.style;
        drawings.push_back(drawing);
    }
    return drawings;
}

struct Hostile {
    const char* name;
    std::function<void(Pause&, Drawing&)> apply;
};

TEST(HostileValues, AnyStoredNumberPaintsInNormalTime)
{
    const double huge = 1e5, largest = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Hostile cases[] = {
        {"size 1e5", [&](Pause&, Drawing& d) { d.size = huge; }},
        {"size 100", [&](Pause&, Drawing& d) { d.size = 100; }},
        {"height 1e5", [&](Pause&, Drawing& d) { d.height = huge; }},
        {"height 1e308", [&](Pause&, Drawing& d) { d.height = largest; }},
        {"text size 1e5", [&](Pause&, Drawing& d) { d.textSize = huge; }},
        {"zoom 1e308", [&](Pause& p, Drawing&) { p.zoom = largest; }},
        {"size nan", [&](Pause&, Drawing& d) { d.size = nan; }},
        {"angle 1e308", [&](Pause&, Drawing& d) { d.angle = largest; }},
    };
    const QImage frame = plain(QColor(40, 120, 50));
    QImage mask(960, 540, QImage::Format_Grayscale8);
    mask.fill(255);
    for (int y = 200; y < 300; ++y)
        for (int x = 400; x < 460; ++x) mask.scanLine(y)[x] = 0;
    for (const bool broadcast : {false, true}) {
        const Renderer::Scene scene = standard(broadcast);
        for (const Hostile& c : cases) {
            for (Drawing drawing : everyKind(scene)) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::string(drawing.kind.rawValue())
                             + (broadcast ? ", broadcast" : ""));
                Pause pause(0, 6);
                c.apply(pause, drawing);
                pause.drawings = {drawing};
                const Pause stored = pause;
                QImage image = plain(Qt::black);
                const auto start = std::chrono::steady_clock::now();
                for (const std::optional<double> clock : {std::optional<double>(2.0), std::optional<double>()}) {
                    gfx::Context ctx(image);
                    Renderer::draw(ctx,
                                   {.frame = &frame,
                                    .size = hd,
                                    .pause = pause,
                                    .mask = &mask,
                                    .clock = clock,
                                    .broadcast = broadcast,
                                    .frozen = true});
                }
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                EXPECT_LT(seconds, runawaySeconds);
                if (std::string(c.name).find("nan") == std::string::npos) {
                    EXPECT_EQ(pause, stored);
                }
            }
        }
    }
}

} // namespace
