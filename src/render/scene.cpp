/*
 * Builds the two maps of a lined-up pause from its calibration and sends points through them.
 * Normalised points are multiplied by the picture size first, because both maps work in picture
 * pixels. A point that cannot be mapped comes back as nothing, so callers must test the result.
 */
#include "render/scene.h"

#include <cmath>

#include "model/colour.h"
#include "model/pause.h"

namespace Renderer {

namespace {

// Pixels per metre assumed where the map cannot measure it.
constexpr double fallbackScale = 10;

} // namespace

std::optional<Pt> Scene::ground(Pt normalised) const
{
    return Hi.apply({normalised.x * size.width(), normalised.y * size.height()});
}

std::optional<QPointF> Scene::pixel(Pt ground) const
{
    const auto p = H.apply(ground);
    if (!p) return std::nullopt;
    return QPointF(p->x, p->y);
}

QPointF Scene::framePixel(Pt normalised) const { return {normalised.x * size.width(), normalised.y * size.height()}; }

double Scene::scale(Pt g) const
{
    const auto c = H.apply(g);
    if (!c) return fallbackScale;
    // Steps one metre along each ground axis and keeps the longer pixel distance, so 12 and 30
    // give 30. Still negative means neither neighbour could be mapped.
    double best = -1;
    for (Pt n : {Pt{g.x + 1, g.y}, Pt{g.x, g.y + 1}}) {
        if (const auto q = H.apply(n)) best = std::max(best, std::hypot(q->x - c->x, q->y - c->y));
    }
    return best < 0 ? fallbackScale : best;
}

std::optional<Scene> scene(const Pause& pause, QSizeF size, bool broadcast)
{
    const auto pair = pause.calibration.homographies(size.width(), size.height());
    if (!pair) return std::nullopt;
    return Scene{size, pair->toImage, pair->toGround, broadcast};
}

QColor color(std::string_view hex, double alpha)
{
    const Rgba c = Colour::hex(hex, alpha);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

} // namespace Renderer
