/*
 * Puts a layer of drawings together from pictures kept by earlier paintings and from items painted
 * now. `assemble` asks `planRepaint` what can be taken over, copies the start snapshot, puts the
 * remaining drawings over it from the bottom up, and leaves those above a changed drawing to
 * `putAbove`. The steps report the rectangles they went over, and these pieces bound what is
 * copied, blended or masked later. A kept picture counts only while its `stored` flag is set,
 * which happens last, once the picture is complete. `kept` reads the whole layer, so it belongs
 * after an `assemble` that returned `kept` as true.
 */
#include "render/layer_cache.h"

#include <utility>

#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/layer_pixels.h"

namespace Renderer {

using namespace LayerPixels;

namespace {

// Paints the item alone and puts it over the layer within `part`; the pieces
// it went over.
std::vector<QRect> putAlone(QImage& layer, const QTransform& view, const Item& item, const PaintOne& paintOne,
                            const std::optional<QRect>& part)
{
    Alone alone = Alone::paint(layer.size(), view, item, paintOne);
    std::vector<QRect> shown = piecesWithin(alone.pieces, part);
    // The item's picture is as large as the layer, so its origin is zero and the same rectangles
    // serve for both.
    putOver(alone.pixels, {}, layer, shown);
    alone.clear();
    return shown;
}

void append(std::vector<QRect>& to, const std::vector<QRect>& pieces)
{
    to.insert(to.end(), pieces.begin(), pieces.end());
}

} // namespace

LayerCache& LayerCache::ofThisLane() { return gfx::callerLocal<LayerCache, struct LayerCaches>(); }

void LayerCache::Snapshot::take(const QImage& layer, std::vector<QRect> painted, std::size_t n, const LayerKey& from)
{
    // Dropped first, so that the return below on a null picture leaves a snapshot that `heldAt`
    // refuses.
    stored = false;
    if (pixels.size() != layer.size()) pixels = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return;
    pieces = gfx::disjointCover(std::move(painted));
    // Only the pieces are copied into a picture that may be reused or freshly allocated. Outside
    // `pieces` its pixels are stale or undefined and must not be read.
    copyPieces(layer, pixels, pieces);
    count = n;
    key = from;
    stored = true;
}

bool LayerCache::Without::holds(const LayerKey& painting, std::size_t at, QSize size) const
{
    // The drawing at `at` itself is not compared. With five drawings and `at` 2, drawings 0 and 1
    // must match through `sharedStart`, 3 and 4 through `sameAfter`, and 2 may differ.
    return stored && changed == at && pixels.size() == size && key && painting.sharedStart(*key) >= at
        && painting.sameAfter(*key, at);
}

// Made from the layer as it stands under the changed drawing (none: nothing
// is under it).
void LayerCache::Without::paint(QSize size, const LayerKey& painting, std::size_t at,
                                const std::vector<const Item*>& items, const Snapshot* under, const PaintOne& paintOne)
{
    // Stays false on the early returns below, so `holds` fails and `putAbove` falls back to
    // painting the items one by one.
    stored = false;
    if (pixels.size() == size) {
        clearPieces(pixels, pieces);
    } else {
        auto made = gfx::bitmap(QSizeF(size));
        if (!made) return;
        pixels = std::move(*made);
    }
    std::vector<QRect> all;
    if (under) {
        copyPieces(under->pixels, pixels, under->pieces);
        all = under->pieces;
    }
    // `at` must be a valid index, or this unsigned subtraction wraps. With five items and `at` 2
    // there are two sprites: sprite 0 for item 3 and sprite 1 for item 4.
    sprites.resize(items.size() - at - 1);
    for (std::size_t i = at + 1; i < items.size(); ++i) {
        Alone alone = Alone::paint(size, painting.view, *items[i], paintOne);
        if (alone.pixels.isNull()) return;
        sprites[i - at - 1].take(alone);
        putOver(alone.pixels, {}, pixels, alone.pieces);
        all.insert(all.end(), alone.pieces.begin(), alone.pieces.end());
        alone.clear();
    }
    pieces = gfx::disjointCover(std::move(all));
    changed = at;
    key = painting;
    stored = true;
}

// Finishes the layer, which holds the drawings up to the changed one, within
// `part`: the drawings above are put over it where the changed one painted
// (`reached`), and the rest is taken from here. Returns the pieces it went
// over.
std::vector<QRect> LayerCache::Without::finish(QImage& layer, const std::optional<QRect>& part,
                                               const std::vector<QRect>& reached) const
{
    // Only here can the drawings above differ from the kept picture, because the changed drawing
    // now lies beneath them and has to show through.
    QRegion changedArea = regionOf(reached);
    if (part) changedArea &= *part;
    for (const Sprite& sprite : sprites) {
        if (!changedArea.intersects(sprite.reach)) continue;
        std::vector<QRect> there;
        for (const QRect& area : changedArea) {
            for (const QRect& piece : sprite.pieces) {
                // The rectangles of a QRegion do not overlap, so cutting a piece along them does
                // not blend it twice over one pixel.
                const QRect both = area & piece;
                if (!both.isEmpty()) there.push_back(both);
            }
        }
        sprite.putOnto(layer, there);
    }
    std::vector<QRect> shown = piecesWithin(pieces, part);
    // The copy replaces pixels instead of blending, so the changed area is left out; copying there
    // would erase the changed drawing.
    const QRegion rest = regionOf(shown) - changedArea;
    copyPieces(pixels, layer, std::vector<QRect>(rest.begin(), rest.end()));
    return shown;
}

KeptLayers LayerCache::facts(QSize size) const
{
    // The keys are handed out as pointers into this cache, so the result must be used before any
    // of its snapshots or `key_` is replaced.
    KeptLayers facts;
    facts.last = key_ ? &*key_ : nullptr;
    facts.whole = whole_.heldAt(size);
    if (start_.heldAt(size) && start_.key) facts.start = KeptLayers::Start{start_.count, &*start_.key};
    if (without_.stored && without_.pixels.size() == size && without_.key)
        facts.without = KeptLayers::Without{without_.changed, &*without_.key};
    return facts;
}

// Puts the drawings above the changed one over the layer: from the layer
// kept without it, made now when it is not kept, or else each alone.
void LayerCache::putAbove(QImage& image, const LayerKey& key, const std::vector<const Item*>& items,
                          const PaintOne& paintOne, const RepaintPlan& plan, const std::vector<QRect>& reached,
                          std::vector<QRect>& painted)
{
    const std::size_t at = *plan.changed;
    // The snapshot is checked again here because `assemble` may have just taken it, and that can
    // fail. It must hold exactly the drawings below `at`; for the first drawing there are none, so
    // no snapshot is needed.
    if (!plan.withoutKept && (at == 0 || (start_.heldAt(image.size()) && start_.count == at)))
        without_.paint(image.size(), key, at, items, at == 0 ? nullptr : &start_, paintOne);
    // Also false when the making above gave up, which leads to the loop below.
    if (without_.holds(key, at, image.size())) {
        append(painted, without_.finish(image, plan.part, reached));
        return;
    }
    for (std::size_t i = plan.upTo; i < items.size(); ++i)
        append(painted, putAlone(image, key.view, *items[i], paintOne, plan.part));
}

LayerCache::Assembled LayerCache::assemble(QImage& image, LayerKey key, const std::vector<const Item*>& items,
                                           const PaintOne& paintOne, const std::optional<QRect>& within)
{
    const RepaintPlan plan = planRepaint(facts(image.size()), key, within);
    if (plan.reuseWhole) return {whole_.pieces, true};
    const std::optional<QRect>& part = plan.part;
    std::vector<QRect> painted;
    // Copying replaces what is there, so it comes before any drawing is put over the image.
    if (plan.from > 0) {
        painted = piecesWithin(start_.pieces, part);
        copyPieces(start_.pixels, image, painted);
    }
    auto& beside = gfx::callerLocal<std::vector<Sprite>, struct UpperSprites>();
    std::optional<gfx::Aside> besidePainting;
    // With five drawings to paint from 0 and no snapshot, `besideFrom` is 3: drawings 0 to 2 are
    // painted in the loop below, while 3 and 4 go into `beside` at 0 and 1.
    if (plan.besideFrom < plan.upTo) {
        // Grown before the painting beside starts, as a resize during it could move the sprites
        // being written. It is not shrunk, so entries past this plan's count may be left from
        // earlier paintings.
        if (beside.size() < plan.upTo - plan.besideFrom) beside.resize(plan.upTo - plan.besideFrom);
        besidePainting.emplace(0, [&] {
            for (std::size_t i = plan.besideFrom; i < plan.upTo; ++i) {
                Alone alone = Alone::paint(image.size(), key.view, *items[i], paintOne);
                beside[i - plan.besideFrom].take(alone);
                alone.clear();
            }
        });
    }
    std::vector<QRect> reached; // by the changed drawing
    for (std::size_t i = plan.from; i < plan.upTo; ++i) {
        // Taken before drawing `i` goes over the image, so image and `painted` cover exactly the
        // first `i` drawings, which becomes the snapshot's `count`.
        if (plan.snapshotAt == i) start_.take(image, painted, i, key);
        std::vector<QRect> shown;
        if (i < plan.besideFrom) {
            shown = putAlone(image, key.view, *items[i], paintOne, part);
        } else {
            // Must come before the first read of `beside`. The upper drawings then go over in
            // their own order, whichever were painted first.
            if (i == plan.besideFrom) besidePainting->finish();
            const Sprite& upper = beside[i - plan.besideFrom];
            shown = piecesWithin(upper.pieces, part);
            upper.putOnto(image, shown);
        }
        append(painted, shown);
        // Moved only after `append` has read it.
        if (plan.changed == i) reached = std::move(shown);
    }
    if (plan.changed) putAbove(image, key, items, paintOne, plan, reached, painted);
    Assembled out{gfx::disjointCover(std::move(painted)), false};
    // Both belong to the previous painting; the masked picture is derived from the whole one, so
    // they are dropped together.
    whole_.stored = false;
    masked_.stored = false;
    // `keepWhole` means the key equals the last one, so `key_` already holds it and needs no
    // update in that case.
    if (plan.keepWhole)
        whole_.take(image, out.used, items.size(), key);
    else
        key_ = std::move(key);
    return out;
}

const QImage& LayerCache::kept(QSizeF size, const QImage* mask, const std::vector<QRect>& used)
{
    if (!mask || mask->isNull()) return whole_.pixels;
    // Neither `size` nor `used` is compared, so both must stay the same between calls for one
    // whole layer.
    if (!masked_.stored || !sameBytes(masked_.mask, *mask)) {
        if (masked_.pixels.size() != whole_.pixels.size())
            masked_.pixels = QImage(whole_.pixels.size(), QImage::Format_ARGB32_Premultiplied);
        // Starts from the unmasked pixels again, so a new mask is not multiplied on top of the old
        // one.
        copyPieces(whole_.pixels, masked_.pixels, used);
        gfx::multiplyByMask(masked_.pixels, *mask, QRectF(0, 0, size.width(), size.height()), used);
        masked_.mask = *mask;
        masked_.stored = true;
    }
    return masked_.pixels;
}

} // namespace Renderer
