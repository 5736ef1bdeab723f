#pragma once
// Tiny synthetic match pictures for the finish and tactics suites: plain grass
// with upright players painted where the camera of a lined-up pause puts them.

#include "model/pause.h"
#include "render/scene.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace synthetic {

inline const QColor grass(40, 120, 50);
inline const QColor legs(30, 30, 30);

inline QImage grassFrame(QSize size)
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(grass);
    return frame;
}

// The standard football line-up seen in a picture of `size`.
inline Renderer::Scene standardScene(QSizeF size) { return *Renderer::scene(Pause(0), size, true); }

// Paints a player 1.8 m tall and 0.6 m wide standing at `ground`: shirt over the
// top 60 %, dark legs below, edges on even pixels so a half-size copy keeps
// the colours pure. Returns the foot point in normalised picture units.
inline Pt paintPlayer(QImage& frame, const Renderer::Scene& scene, Pt ground, const QColor& shirt)
{
    const QPointF foot = *scene.pixel(ground);
    const double s = scene.scale(ground);
    const auto even = [](double v) { return 2 * std::lround(v / 2); };
    const long height = even(1.8 * s);
    const long width = even(0.6 * s);
    const long left = even(foot.x() - width / 2.0);
    const long bottom = even(foot.y());
    const long top = bottom - height;
    const long shirtBottom = top + even(0.6 * height);
    QPainter painter(&frame);
    painter.fillRect(QRect(int(left), int(top), int(width), int(shirtBottom - top)), shirt);
    painter.fillRect(QRect(int(left), int(shirtBottom), int(width), int(bottom - shirtBottom)), legs);
    return Pt{foot.x() / frame.width(), foot.y() / frame.height()};
}

} // namespace synthetic
