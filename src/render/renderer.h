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

// What one picture is asked for: the pause at clock, over frame, at size
// (picture pixels). Read with designated initialisers, so that a call says
// what it asks; what it leaves out is off.
struct Request {
    // None: only the overlay is painted, over what the context holds.
    const QImage* frame = nullptr;
    QSizeF size;
    const Pause& pause;
    // The grass mask, stretched over the picture. None: players are not kept
    // in front, and none is lifted or highlighted.
    const QImage* mask = nullptr;
    // Seconds since the pause began. None: the pause is being edited,
    // everything shows and nothing zooms.
    std::optional<double> clock{};
    // The drawing outlined as selected.
    std::optional<Uuid> selected{};
    // The broadcast look.
    bool broadcast = false;
    // The clip's freeze background, freeze-in transition and corner logo.
    const Project* project = nullptr;
    // The held freeze of the pause rather than a frame of the running clip:
    // only then do the freeze background, the tactics flip and the
    // transition show.
    bool frozen = false;
    // The editor shows the tactics board.
    bool tacticsView = false;
};

// Paints the picture asked for. The context's user space must be picture
// pixels, origin top left; its state is the same on return as on entry.
void draw(gfx::Context& ctx, const Request& asked);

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
