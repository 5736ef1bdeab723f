#pragma once
// Finding players in a frozen frame from colour alone: the silhouette of the
// player standing at a foot point, its tight bounds, and the mask that is
// black on every player standing on the pitch.

#include <optional>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct Sport;
namespace Renderer {
struct Scene;
}

namespace Renderer {

// A player's silhouette: the search window in picture pixels (whole pixels,
// inside the picture) and a Grayscale8 mask exactly as large, 255 on the
// player and 0 elsewhere.
struct Silhouette {
    QRectF rect;
    QImage mask;
};

// The silhouette of the one player whose feet are at `foot` (picture pixels of
// a picture of `size`, into which the frame is drawn scaled); `scale` is the
// pixels per metre on the ground there. Nothing when no player is found.
std::optional<Silhouette> playerShape(const QImage& frame, QPointF foot, double scale, QSizeF size);

// The tight bounding rectangle of that silhouette, in picture pixels.
std::optional<QRectF> playerBounds(const QImage& frame, QPointF foot, double scale, QSizeF size);

// A Grayscale8 mask of the grass mask's size: 0 on players standing on the
// pitch (non-grass inside the pitch outline grown by 3 m), 255 elsewhere,
// with a softened edge. Nothing for an empty mask.
std::optional<QImage> notPlayers(const QImage& grassMask, const Scene& scene, Sport sport);

} // namespace Renderer
