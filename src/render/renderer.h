#pragma once
// The one call that paints a picture with a pause's drawings: the frame, the
// freeze background, the drawings in perspective with players kept in front,
// labels, board insets, the selection outline, the transition and the logo.

#include <functional>
#include <optional>

#include <QImage>
#include <QSizeF>

#include "model/project.h"
#include "model/uuid.h"
#include "platform/graphics/context.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

// Paints one picture of size (picture pixels; the context's user space must
// be picture pixels, origin top left) for the pause at clock (nothing: being
// edited, everything shown, no zoom). frame and mask may be null: without a
// frame only the overlay is painted over what the context holds; without a
// mask players are not kept in front. The context's state is the same on
// return as on entry.
void draw(gfx::Context& ctx, const QImage* frame, QSizeF size, const Pause& pause, const QImage* mask,
          std::optional<double> clock, std::optional<Uuid> selected, bool broadcast, const Project* project,
          bool frozen, bool tacticsView);

// Paints a bare frame stretched over (0, 0, size), smoothly resampled.
void image(gfx::Context& ctx, const QImage& frame, QSizeF size);

// A layer of ⌊size⌋ pixels, transparent (black for rgb and grey), painted by
// body in picture pixels; nothing when the bitmap cannot be made.
std::optional<QImage> offscreenImage(QSizeF size, const std::function<void(gfx::Context&)>& body,
                                     gfx::Pixels pixels = gfx::Pixels::argbPremultiplied);

// Whether a drawing goes into the clipped standing layer when it stays
// behind players.
bool isStandingKind(const Drawing& drawing);

} // namespace Renderer
