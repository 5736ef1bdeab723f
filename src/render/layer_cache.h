#pragma once
// What a painting lane keeps of the layer of drawings it paints, so that a
// held freeze blends its layer as it stands and a drag paints only round the
// dragged drawing (which drawings come from where: `planRepaint`).

#include <cstddef>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include "render/layer_plan.h"
#include "render/painted_alone.h"
#include "render/schedule.h"

namespace Renderer {

class LayerCache {
public:
    // The calling lane's own.
    static LayerCache& ofThisLane();

    // Where the layer holds anything, and whether that is the kept whole
    // layer (then `image` is left as it was).
    struct Assembled {
        std::vector<QRect> used;
        bool kept = false;
    };
    // Puts the layer of `key` together on `image`, transparent and of the
    // layer's size, from what is kept and the `items` painted with
    // `paintOne`; of the pieces outside `within`, only those a kept picture
    // needs are painted.
    Assembled assemble(QImage& image, LayerKey key, const std::vector<const Item*>& items, const PaintOne& paintOne,
                       const std::optional<QRect>& within);

    // The kept whole layer (over `size`, picture pixels) ready to blend where
    // it holds anything (`used`): multiplied by the mask, when there is one,
    // once for as long as the mask stays the same.
    const QImage& kept(QSizeF size, const QImage* mask, const std::vector<QRect>& used);

private:
    // A layer as it stood after painting its first `count` drawings.
    struct Snapshot {
        bool stored = false;
        std::size_t count = 0;
        std::optional<LayerKey> key; // of the painting it was taken from
        QImage pixels;
        std::vector<QRect> pieces; // where those drawings painted

        void take(const QImage& layer, std::vector<QRect> painted, std::size_t n, const LayerKey& from);
        bool heldAt(QSize size) const { return stored && pixels.size() == size; }
    };

    // The layer with every drawing but one that changed, and the drawings
    // above that one, each kept alone.
    struct Without {
        bool stored = false;
        std::size_t changed = 0;
        std::optional<LayerKey> key; // of the painting it was made for
        QImage pixels;
        std::vector<QRect> pieces;
        std::vector<Sprite> sprites;

        bool holds(const LayerKey& painting, std::size_t at, QSize size) const;
        void paint(QSize size, const LayerKey& painting, std::size_t at, const std::vector<const Item*>& items,
                   const Snapshot* under, const PaintOne& paintOne);
        std::vector<QRect> finish(QImage& layer, const std::optional<QRect>& part,
                                  const std::vector<QRect>& reached) const;
    };

    // The whole layer multiplied by the mask it was last blended with.
    struct Masked {
        bool stored = false;
        QImage mask;
        QImage pixels;
    };

    KeptLayers facts(QSize size) const;
    void putAbove(QImage& image, const LayerKey& key, const std::vector<const Item*>& items, const PaintOne& paintOne,
                  const RepaintPlan& plan, const std::vector<QRect>& reached, std::vector<QRect>& painted);

    std::optional<LayerKey> key_; // of the last painting
    Snapshot whole_;
    Snapshot start_;
    Without without_;
    Masked masked_;
};

} // namespace Renderer
