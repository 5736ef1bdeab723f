#pragma once
// What of a layer of drawings is painted again and what is taken from what
// its lane kept of the paintings before: a choice made from what is kept and
// what is asked alone, so that it can be held without painting.

#include <cstddef>
#include <optional>
#include <vector>

#include <QRect>
#include <QTransform>

#include "model/calibration.h"
#include "model/drawing.h"
#include "render/scene.h"

namespace Renderer {

// Everything a layer paints from: its drawings at their progress on one
// scene, the pitch (all that ground drawings read of their pause), and the
// transform to the layer's pixels.
struct LayerKey {
    Scene scene;
    Sport sport;
    std::vector<Drawing> drawings;
    std::vector<double> progress;
    QTransform view;

    bool operator==(const LayerKey&) const = default;

    // How many drawings from the first on are those of `other`, at the same
    // progress; none when the scene, the pitch or the view differ.
    std::size_t sharedStart(const LayerKey& other) const;

    // Whether the drawings after the one at `at` are those of `other`, at the
    // same progress, on the same scene, pitch and view.
    bool sameAfter(const LayerKey& other, std::size_t at) const;
};

// What a lane keeps of its layer, as far as the choice goes; each picture
// counts only when kept at the size of the layer asked for.
struct KeptLayers {
    // The key of the last painting; none before the first.
    const LayerKey* last = nullptr;
    // The whole layer of the last painting.
    bool whole = false;
    // The layer as it stood after its first `count` drawings, in the painting of `key`.
    struct Start {
        std::size_t count = 0;
        const LayerKey* key = nullptr;
    };
    std::optional<Start> start{};
    // The layer with every drawing of the painting of `key` but the one at `changed`.
    struct Without {
        std::size_t changed = 0;
        const LayerKey* key = nullptr;
    };
    std::optional<Without> without{};
};

// How a layer is put together. A layer painted the same as the time before
// is kept whole: a held freeze, once its drawings are all in, then blends it
// instead of painting it for every frame. When a painting differs from the
// one before from some drawing on (the one being dragged, say), the layer as
// it stood before that drawing is kept, and the next paintings paint only
// from there. When only that drawing differs and some lie above it, the
// layer without it is kept too: where the drawing does not paint, the layer
// is that as it stands; where it does, the drawings above it, kept alone,
// are put over it.
struct RepaintPlan {
    // The kept whole layer is the one asked for: nothing is painted.
    bool reuseWhole = false;
    // The drawings before this one come from the start snapshot.
    std::size_t from = 0;
    // The drawings from `from` up to (not including) this one are painted.
    std::size_t upTo = 0;
    // Those from here up to `upTo` are painted beside, at the same time.
    std::size_t besideFrom = 0;
    // The start snapshot is taken just before this drawing is put over.
    std::optional<std::size_t> snapshotAt{};
    // The one drawing that changed: those above it come from the layer
    // without it (made now unless `withoutKept`).
    std::optional<std::size_t> changed{};
    bool withoutKept = false;
    // Only this part of the layer is put together (it is all that will be
    // shown); all of it without one.
    std::optional<QRect> part{};
    // The same painting came twice in a row: the whole layer is kept.
    bool keepWhole = false;

    bool operator==(const RepaintPlan&) const = default;
};

// The plan for painting the layer of `asked`, of which `within` will be
// shown (all of it without one), with what is kept.
RepaintPlan planRepaint(const KeptLayers& kept, const LayerKey& asked, std::optional<QRect> within);

} // namespace Renderer
