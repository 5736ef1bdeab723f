/*
 * Draws the layer above the canvas while the video moves: the drawings being followed or, failing
 * those, the project's corner logo alone. paintEvent clears a kept image, has paint fill it and
 * copies it to the widget only when paint reports something to show. Editor and picture rectangle
 * are asked of the canvas each time, so no playback state is held here.
 */
#include "views/canvas/follow_overlay.h"

#include "editor/editor.h"
#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/finish/finish.h"
#include "render/renderer.h"
#include "views/canvas/canvas_view.h"
#include "views/canvas/picture_space.h"

#include <QPainter>

#include <cmath>

FollowOverlay::FollowOverlay(CanvasView* canvas) : QWidget(canvas), canvas_(canvas)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

bool FollowOverlay::paint(QImage& target) const
{
    if (!canvas_) return false;
    Editor& editor = canvas_->editor();
    if (!editor.videoMoving()) return false;
    const std::optional<Pause> following = editor.followingNow();
    const Project* project = editor.project();
    // With nothing to follow only the logo could show, which takes a project, a logo and a corner
    // other than "off".
    if (!following && (!project || project->logoCorner == "off" || project->logo.empty())) return false;
    const QRectF frame = canvas_->frameRect();
    if (frame.isEmpty()) return false;

    gfx::paintInline([&] {
        gfx::Context ctx(target);
        const QSizeF size = PictureSpace::enter(ctx, frame);
        if (!following)
            Finish::bug(ctx, size, project);
        else
            Renderer::draw(ctx,
                           {.size = size,
                            .pause = *following,
                            .broadcast = project ? project->broadcast() : true,
                            .project = project});
    });
    return true;
}

void FollowOverlay::paintEvent(QPaintEvent*)
{
    // Most of the time the video stands still and the overlay is empty.
    if (!canvas_ || !canvas_->editor().videoMoving()) return;
    const double dpr = devicePixelRatioF();
    // Rounded up to cover a fractional edge: 801 points at ratio 1.25 make 1001.25, so 1002
    // pixels.
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (backing_.size() != pixels) backing_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    backing_.setDevicePixelRatio(dpr);
    // The image is reused between paints; unfilled, it would keep the previous frame's drawings.
    backing_.fill(Qt::transparent);
    if (!paint(backing_)) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), backing_);
}
