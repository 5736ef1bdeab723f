#pragma once
// Small scenes and pictures for the renderer's tests.

#include <QColor>
#include <QImage>

#include "render/scene.h"

namespace fixtures {

// A camera straight above the pitch: `k` pixels per metre everywhere, the
// ground origin at picture pixel (ox, oy).
inline Renderer::Scene topDown(double w, double h, double k, double ox = 0, double oy = 0, bool broadcast = false)
{
    Renderer::Scene s;
    s.size = QSizeF(w, h);
    s.H.m = {k, 0, ox, 0, k, oy, 0, 0, 1};
    s.Hi.m = {1 / k, 0, -ox / k, 0, 1 / k, -oy / k, 0, 0, 1};
    s.broadcast = broadcast;
    return s;
}

inline QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

inline bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline QColor at(const QImage& image, double x, double y)
{
    return QColor::fromRgba(image.pixel(int(x), int(y))).toRgb();
}

// The premultiplied pixel as straight colour, for comparing translucent paint.
inline QColor straight(const QImage& image, double x, double y)
{
    return QColor::fromRgba(qUnpremultiply(image.pixel(int(x), int(y))));
}

} // namespace fixtures
