#pragma once
// The picture under the drawings: the frame, the freeze background, moved
// players lifted out of the frame with their holes filled, and the
// highlights; and what a painting thread keeps of it while a still picture
// is edited.

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSizeF>

#include "model/project.h"
#include "platform/graphics/context.h"
#include "render/players/lifted.h"
#include "render/scene.h"
#include "render/schedule.h"

namespace Renderer {

// What the picture under the drawings is painted from, and what later steps
// need of the lifting.
struct Under {
    struct Inputs {
        const QImage* frame;
        QSizeF size;
        const Pause& pause;
        const QImage* mask; // none: nothing is lifted or highlighted
        const Project* project;
        std::optional<double> clock;
        bool frozen;
        const Scene* scene; // none: nothing is lifted or highlighted
        const std::vector<Item>& items;
    };

    std::vector<Lifted> lifted;
    // The mask that says where players now stand, when any was lifted.
    std::optional<QImage> liftedGrass;
};

// Paints the picture under the drawings, as it is asked for.
Under paintUnder(gfx::Context& ctx, const Under::Inputs& in);

// The picture under the drawings as it was last painted into a target, kept
// in the target's pixels. A picture painted the same twice in a row is kept
// (dragging or recolouring a drawing over a freeze leaves it as it was);
// moving video and a running clock never repeat one, so they keep and copy
// nothing.
class UnderCache {
public:
    // The calling thread's own.
    static UnderCache& ofThisThread();

    // Paints the picture under the drawings, or copies it from what is kept.
    Under paint(gfx::Context& ctx, const Under::Inputs& in);

private:
    // Everything the picture is painted from, where it lands in the target,
    // and the drawings that paint into it.
    struct Key {
        qint64 frame = 0;
        qint64 mask = 0;
        QSizeF size;
        QRect area;
        Scene scene;
        std::string background;
        std::vector<Pt> focus;
        std::vector<Drawing> drawings;
        std::vector<double> progress;

        bool operator==(const Key&) const = default;
    };

    static Key keyOf(const Under::Inputs& in, const QRect& area);
    bool frameOpaque(const QImage& frame);
    bool fit(QSize size);
    std::optional<Under> paintPartAside(gfx::Context& ctx, const Under::Inputs& in, const QRect& area,
                                        const QRect& shown);

    std::optional<Key> last_; // of the last painting, kept or not
    bool stored_ = false;
    QImage pixels_;
    Under under_;
    // Whether the frame of that key is opaque, once known.
    qint64 opaqueFrame_ = 0;
    bool frameOpaque_ = false;
};

} // namespace Renderer
