#pragma once
// The canvas and its overlay hand the renderer the screen's own pixels of
// the picture rectangle: the renderer lays everything out for the size it
// is given, so the picture is sharp at any pixel ratio and costs what is
// shown, not what the clip holds.

#include "platform/graphics/context.h"

#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace PictureSpace {

// The picture's size in device pixels for a rectangle of view points.
inline QSizeF size(const QRectF& frame, double dpr)
{
    return {double(std::lround(frame.width() * dpr)), double(std::lround(frame.height() * dpr))};
}

// Clips the context to the picture rectangle (view points) and moves it into
// device pixels with the origin at the rectangle's top left; returns the
// picture's size in those pixels.
inline QSizeF enter(gfx::Context& ctx, const QRectF& frame)
{
    const double dpr = ctx.target().devicePixelRatio();
    ctx.clipToRect(frame);
    ctx.translate(frame.left(), frame.top());
    ctx.scale(1 / dpr, 1 / dpr);
    return size(frame, dpr);
}

} // namespace PictureSpace
