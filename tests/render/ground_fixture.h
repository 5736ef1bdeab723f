#pragma once
// The standard football line-up at 1920 × 1080, and moving between ground
// metres and the normalised picture points drawings store.

#include <gtest/gtest.h>

#include <QImage>

#include "model/drawing.h"
#include "model/pause.h"
#include "render/scene.h"

namespace groundfixture {

inline const QSizeF hd(1920, 1080);

inline Renderer::Scene standard(bool broadcast = false)
{
    // value() rather than *: a broken line-up then fails the test that met it
    // instead of taking the whole suite down.
    return Renderer::scene(Pause(0), hd, broadcast).value();
}

// The normalised picture point of a ground point.
inline Pt at(const Renderer::Scene& scene, Pt ground)
{
    const QPointF p = scene.pixel(ground).value();
    return {p.x() / scene.size.width(), p.y() / scene.size.height()};
}

inline QPoint pixelOf(const Renderer::Scene& scene, Pt ground) { return scene.pixel(ground).value().toPoint(); }

inline QImage plain(QColor colour = QColor(60, 60, 60), QSizeF size = hd)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

inline int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace groundfixture
