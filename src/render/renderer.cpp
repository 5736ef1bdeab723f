#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <QPainter>

#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/finish/board_inset.h"
#include "render/finish/finish.h"
#include "render/finish/tactics.h"
#include "render/ground/ground.h"
#include "render/ground/moved.h"
#include "render/layer_cache.h"
#include "render/layer_pixels.h"
#include "render/players/silhouette.h"
#include "render/selection.h"
#include "render/standing/upright.h"
#include "render/under_cache.h"

namespace Renderer {

namespace {

constexpr const char* accentColour = "#c8f03a";
constexpr double raisedAbove = 0.05;

bool sortsFirst(const Drawing& d) { return d.kind == Kind::zone || d.kind == Kind::line; }

std::string_view accentOf(const Pause& pause)
{
    return pause.drawings.empty() ? std::string_view(accentColour) : std::string_view(pause.drawings.front().color);
}

// Picture-sized layers are kept for each thread that paints and reused: a
// call clears only what it painted, which spares allocating and clearing 8 MB
// twice a frame. Every layer is fully transparent between uses.
QImage* scratchLayer(QSizeF size, int which)
{
    auto& layers = gfx::callerLocal<std::array<QImage, gfx::Aside::lanes>, struct ScratchLayers>();
    QImage& layer = layers[std::size_t(which)];
    const QSize whole(int(std::min(std::floor(size.width()), 1e9)), int(std::min(std::floor(size.height()), 1e9)));
    if (layer.isNull() || layer.size() != whole) {
        auto made = gfx::bitmap(size);
        if (!made) return nullptr;
        layer = std::move(*made);
    }
    return &layer;
}

// A transparent layer painted apart from the picture, then composited onto
// it. Layers of drawings that players stay in front of are picture-sized and
// clipped by a grey mask stretched over the picture (when there is one); the
// labels' layer is the size of the target and painted in its pixels, so they
// stay as sharp as when painted straight on it. Only the parts of the layer
// that hold anything are gone over: a line across the pitch and a ring by the
// camera need not make the whole box between them multiplied, moved and
// cleared.
struct Layer {
    QImage* image = nullptr;
    std::vector<QRect> used;
    std::unique_ptr<gfx::Aside> painting;
    bool inTargetPixels = false;
    // The part of the layer the target's clip lets through, when known
    // before the layer is painted: only that part is put together there.
    std::optional<QRect> within;
    // Set when the layer is the same as at its last compositing, and so is
    // taken from what was kept of it instead of being painted again.
    LayerCache* reused = nullptr;
};

LayerKey keyOf(const Scene& scene, const Pause& pause, const std::vector<const Item*>& items,
               const QTransform& view = {})
{
    LayerKey key{scene, pause.calibration.sport, {}, {}, view};
    for (const Item* it : items) {
        key.drawings.push_back(*it->drawing);
        key.progress.push_back(it->p);
    }
    return key;
}

// The layer's drawings need nothing of the picture, so they are painted
// beside the frame, the lifted players and the highlights; `which` is also
// the lane.
void startLayer(Layer& layer, QSizeF size, int which, LayerKey key, std::vector<const Item*> items, PaintOne paintOne)
{
    layer.image = scratchLayer(size, which);
    if (!layer.image) return;
    layer.painting = std::make_unique<gfx::Aside>(
        which, [&layer, key = std::move(key), items = std::move(items), paintOne = std::move(paintOne)]() mutable {
            LayerCache& cache = LayerCache::ofThisLane();
            LayerCache::Assembled made = cache.assemble(*layer.image, std::move(key), items, paintOne, layer.within);
            layer.used = std::move(made.used);
            layer.reused = made.kept ? &cache : nullptr;
        });
}

// The layer's pixels ready to blend: kept ones as they stand, or multiplied
// by the mask once for as long as the mask stays the same; painted ones
// multiplied in place where they are to be blended (`shown`).
const QImage& clipped(Layer& layer, QSizeF size, const QImage* mask, const std::vector<QRect>& shown)
{
    if (layer.reused) return layer.reused->kept(size, mask, layer.used);
    if (mask && !mask->isNull())
        gfx::multiplyByMask(*layer.image, *mask, QRectF(0, 0, size.width(), size.height()), shown);
    return *layer.image;
}

// The rectangle (user pixels) round what the painter's clip lets through,
// when user pixels are whole target pixels; none otherwise.
std::optional<QRect> shownPart(QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    const bool whole = device.type() <= QTransform::TxTranslate && device.dx() == std::round(device.dx())
        && device.dy() == std::round(device.dy());
    if (!whole || !painter.hasClipping()) return std::nullopt;
    return painter.clipRegion().boundingRect();
}

// Makes the context's user pixels the target's own, past any pixel ratio it
// is painted at.
void enterTargetPixels(gfx::Context& ctx)
{
    ctx.resetTransform();
    ctx.concat(ctx.painter().deviceTransform().inverted());
}

void composite(gfx::Context& ctx, Layer& layer, QSizeF size, const QImage* mask)
{
    if (!layer.painting) return;
    layer.painting->finish();
    if (layer.used.empty()) return;
    ctx.save();
    if (layer.inTargetPixels) enterTargetPixels(ctx);
    // A repaint of part of the picture blends (and masks) only that part.
    const std::vector<QRect> shown = LayerPixels::piecesWithin(layer.used, shownPart(ctx.painter()));
    const QImage& pixels = clipped(layer, size, mask, shown);
    for (const QRect& piece : shown) ctx.drawImage(pixels, QRectF(piece), QRectF(piece));
    ctx.restore();
    if (!layer.reused) LayerPixels::clearPieces(*layer.image, layer.used);
    layer.used.clear();
    layer.reused = nullptr;
}

// The not-players mask depends only on the working mask, the camera and the
// sport, which stay the same over a held freeze while the clock runs; one
// result is kept per painting thread (the canvas and each export task have their own)
// and reused while they stay the same. The working mask is compared by
// content, as lifting players makes a new one every frame.
const QImage* notPlayersFor(const QImage& workingMask, const Scene& sc, Sport sport)
{
    struct Kept {
        QImage mask;
        Scene scene;
        Sport sport;
        std::optional<QImage> result;
    };
    auto& kept = gfx::callerLocal<std::optional<Kept>, struct KeptNotPlayers>();
    if (!kept || kept->sport != sport || !(kept->scene.H == sc.H) || kept->scene.size != sc.size
        || !LayerPixels::sameBytes(kept->mask, workingMask))
        kept = Kept{workingMask, sc, sport, notPlayers(workingMask, sc, sport)};
    return kept->result ? &*kept->result : nullptr;
}

void finish(gfx::Context& ctx, QSizeF size, const Pause& pause, std::optional<double> clock, const Project* project,
            bool frozen)
{
    if (!project) return;
    if (clock && frozen) Finish::transition(ctx, size, *project, *clock, accentOf(pause));
    Finish::bug(ctx, size, project);
}

} // namespace

bool isStandingKind(const Drawing& d)
{
    switch (d.kind) {
    case Kind::spotlight:
    case Kind::pen:
    case Kind::counter:
        return true;
    case Kind::arrow:
    case Kind::run:
        return d.height > raisedAbove;
    case Kind::chain:
        return d.style == "wall";
    case Kind::pitchText:
        return d.style == "standing";
    default:
        return false;
    }
}

void image(gfx::Context& ctx, const QImage& frame, QSizeF size)
{
    ctx.save();
    ctx.setInterpolation(gfx::Interpolation::high);
    ctx.drawImage(frame, QRectF(0, 0, size.width(), size.height()));
    ctx.restore();
}

std::optional<QImage> offscreenImage(QSizeF size, const std::function<void(gfx::Context&)>& body, gfx::Pixels pixels)
{
    auto layer = gfx::bitmap(size, pixels);
    if (!layer) return std::nullopt;
    {
        gfx::Context ctx(*layer);
        body(ctx);
    }
    return layer;
}

namespace {

void compose(gfx::Context& ctx, const Request& asked)
{
    const QImage* frame = asked.frame;
    const QSizeF size = asked.size;
    const Pause& pause = asked.pause;
    const QImage* mask = asked.mask;
    const std::optional<double> clock = asked.clock;
    const std::optional<Uuid> selected = asked.selected;
    const Project* project = asked.project;
    const bool frozen = asked.frozen;
    // 1-2: zoom.
    ctx.save();
    if (clock) ctx.concat(zoomTransform(pause, *clock, size));

    // 3: the scene; a pause not lined up shows no drawings.
    const std::optional<Scene> sc = scene(pause, size, asked.broadcast);
    const std::vector<Item> none;
    if (!sc) {
        paintUnder(ctx, Under::Inputs{frame, size, pause, nullptr, project, clock, frozen, nullptr, none});
        ctx.restore();
        finish(ctx, size, pause, clock, project, frozen);
        return;
    }

    // 6-7: schedule, zones and lines first.
    std::vector<Item> items = schedule(pause, &*sc, clock);
    std::stable_partition(items.begin(), items.end(), [](const Item& it) { return sortsFirst(*it.drawing); });

    // 8: the tactics road, over the frame and the freeze background.
    if (frozen) {
        if (const auto t = Tactics::amount(pause, clock, asked.tacticsView)) {
            paintUnder(ctx, Under::Inputs{frame, size, pause, nullptr, project, clock, frozen, &*sc, none});
            Tactics::draw(ctx, frame, *sc, pause, *t, items);
            ctx.restore();
            finish(ctx, size, pause, clock, project, frozen);
            return;
        }
    }

    // 11 and 15, begun: ground drawings behind players, and standing ones
    // behind them when there is a mask to clip them by, are painted into
    // their layers meanwhile.
    std::vector<const Item*> behind;
    for (const Item& it : items) {
        const Drawing& d = *it.drawing;
        if ((d.kind.isGround() || (d.kind == Kind::moved && d.showArrow)) && d.behind) behind.push_back(&it);
    }
    auto standingBehind = [&](const Drawing& d) { return d.behind && isStandingKind(d); };
    const bool clipStanding = mask != nullptr;
    std::vector<const Item*> standing;
    if (clipStanding) {
        for (const Item& it : items) {
            if (standingBehind(*it.drawing)) standing.push_back(&it);
        }
    }
    // 17, begun: labels, in the target's pixels.
    std::vector<const Item*> labelled;
    for (const Item& it : items) {
        if (hasLabel(*it.drawing)) labelled.push_back(&it);
    }
    // Known now, the parts of the layers a repaint of part of the picture
    // shows are all of them that need putting together.
    Layer groundLayer, standingLayer, labelLayer;
    groundLayer.within = standingLayer.within = shownPart(ctx.painter());
    if (!labelled.empty()) {
        // The target's own pixels, past any pixel ratio it is painted at.
        const QTransform view = ctx.painter().deviceTransform();
        labelLayer.inTargetPixels = true;
        ctx.save();
        enterTargetPixels(ctx);
        labelLayer.within = shownPart(ctx.painter());
        ctx.restore();
        startLayer(labelLayer, QSizeF(ctx.target().size()), 2, keyOf(*sc, pause, labelled, view), labelled,
                   [&](gfx::Context& lc, const Item& it) { upright(lc, *sc, *it.drawing, it.p, true); });
    }
    if (!behind.empty()) {
        startLayer(groundLayer, size, 0, keyOf(*sc, pause, behind), behind,
                   [&](gfx::Context& lc, const Item& it) { ground(lc, *sc, *it.drawing, it.p, pause); });
    }
    if (!standing.empty()) {
        startLayer(standingLayer, size, 1, keyOf(*sc, pause, standing), standing,
                   [&](gfx::Context& lc, const Item& it) { upright(lc, *sc, *it.drawing, it.p, false); });
    }

    // 2, 4-5, 9 and 10: the picture under the drawings, with moved players
    // lifted out of the frame and their holes filled, and the highlights.
    const Under under = UnderCache::ofThisThread().paint(
        ctx, Under::Inputs{frame, size, pause, mask, project, clock, frozen, &*sc, items});
    const std::vector<Lifted>& lifted = under.lifted;
    const QImage* workingMask = under.liftedGrass ? &*under.liftedGrass : mask;

    // 11: ground drawings behind players, clipped by the working mask.
    composite(ctx, groundLayer, size, workingMask);

    // 12: ground drawings in front.
    for (const Item& it : items) {
        if (it.drawing->kind.isGround() && !it.drawing->behind) ground(ctx, *sc, *it.drawing, it.p, pause);
    }

    // 13: arrivals.
    for (const Item& it : items) {
        if (it.drawing->kind == Kind::moved && it.drawing->style == "replay") arrival(ctx, *sc, *it.drawing, it.p);
    }

    // 14: lifted players at their new places.
    if (!lifted.empty()) paintLifted(ctx, lifted, size);

    // 15-16: standing drawings, those behind players clipped by the not-players mask.
    if (standingLayer.painting)
        composite(ctx, standingLayer, size, notPlayersFor(*workingMask, *sc, pause.calibration.sport));
    for (const Item& it : items) {
        if (clipStanding && standingBehind(*it.drawing)) continue;
        upright(ctx, *sc, *it.drawing, it.p, false);
    }

    // 17: labels.
    composite(ctx, labelLayer, size, nullptr);

    // 18: the zoom ends.
    ctx.restore();

    // 19: board insets.
    for (const Item& it : items) {
        if (it.drawing->kind == Kind::inset) BoardInset::draw(ctx, *it.drawing, it.p, clock, pause.duration, size);
    }

    // 20: the selection outline.
    if (selected) {
        if (const Drawing* found = pause.drawing(*selected)) selection(ctx, *sc, *found);
    }

    // 21: transition and corner logo.
    finish(ctx, size, pause, clock, project, frozen);
}

} // namespace

void draw(gfx::Context& ctx, const Request& asked)
{
    gfx::paintInline([&] { compose(ctx, asked); });
}

} // namespace Renderer
