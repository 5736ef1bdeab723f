#pragma once
// Moved players: cutting the player of a moved-player drawing out of the
// frame, filling the hole he leaves, the grass mask that tells later layers
// where he now stands, and painting the cut-out at its new place.

#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct Drawing;
namespace Renderer {
struct Scene;
}
namespace gfx {
class Context;
}

namespace Renderer {

struct Lifted {
    QRectF box;                 // the silhouette's rectangle in the frame, picture pixels
    QImage shape;               // Grayscale8 silhouette over box
    QImage cut;                 // the player's own pixels over box, transparent elsewhere
    QPointF from;               // foot where he stands in the frame
    QPointF to;                 // where the copy's foot is drawn now
    double ratio = 1;           // pixels per metre at the copy over those at the start
    bool ghost = true;          // the player in the frame stays visible
    double alpha = 1;           // opacity factor of the copy
    std::optional<QColor> glow; // glow colour around the copy
    bool shadow = true;         // contact shadow under the copy's feet
    std::vector<Lifted> echoes; // trailing copies behind a "replay" runner

    // The rectangle the cut is drawn into: the box scaled about the foot,
    // which lands on `to`.
    QRectF target() const;

    bool operator==(const Lifted& o) const;
};

// The lifted player of a moved-player drawing at appear progress p, or
// nothing (fewer than two points, no path, no player at the first point, a
// point behind the camera).
std::optional<Lifted> lift(const QImage& frame, const Scene& scene, const Drawing& drawing, double p);

// The frame with each non-ghost player's hole filled from the pixels left and
// right of it, row by row; the frame itself when no player leaves a hole. The
// last few are kept, so a freeze held over many pictures is filled, and its
// background blurred, once.
QImage filledFrame(const QImage& frame, const std::vector<Lifted>& lifted, QSizeF size);

// The grass mask with each non-ghost player's old place made grass and every
// copy's new place made not-grass. With no lifted players, `mask` itself.
QImage liftedMask(const QImage& mask, const std::vector<Lifted>& lifted, QSizeF size);

// Paints the copies (each runner's echoes first) with contact shadow,
// opacity and glow.
void paintLifted(gfx::Context& ctx, const std::vector<Lifted>& lifted, QSizeF size);

} // namespace Renderer
