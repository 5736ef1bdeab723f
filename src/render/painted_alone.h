#pragma once
// Each drawing of a layer is painted alone, on a layer of its own, and put
// over the drawings under it. A layer is then the same however it was put
// together: whole, from a snapshot, or round a dragged drawing. Blending a
// group of drawings painted together over others would round a few shades
// apart from putting them over one by one where translucent edges, shadows
// and tags meet.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

#include "platform/graphics/context.h"
#include "render/schedule.h"

namespace Renderer {

// Paints one drawing of a layer on a context in the layer's pixels.
using PaintOne = std::function<void(gfx::Context&, const Item&)>;

// A drawing painted alone on a layer of the calling lane's own, transparent
// again once it is cleared. A drawing that painted much through scratch
// layers the last time (its shadows and glows) is painted in bands of rows
// at once, all but the first beside: cut by a clip, every drawing paints
// inside it what it paints whole, so the layer is the same to the bit.
struct Alone {
    QImage& pixels; // null when the layer cannot be made
    std::vector<QRect> pieces;

    static Alone paint(QSize size, const QTransform& view, const Item& item, const PaintOne& paintOne);
    void clear();
};

// A drawing painted alone, kept apart.
struct Sprite {
    QRect reach; // in layer pixels
    std::vector<QRect> pieces;
    QImage pixels; // of reach, over `memory`
    std::unique_ptr<quint32[]> memory;
    std::size_t capacity = 0;

    // Takes what the drawing painted alone holds; its memory is kept for the
    // next drawing, as most are about as large.
    void take(const Alone& alone);
    // Puts the drawing over `layer` where (layer pixels) it painted.
    void putOnto(QImage& layer, const std::vector<QRect>& where) const;
};

} // namespace Renderer
