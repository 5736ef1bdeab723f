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

// Whether a drawing goes into the layer of ground drawings behind players.
bool inGroundLayer(const Drawing& d)
{
    return (d.kind.isGround() || (d.kind == Kind::moved && d.showArrow)) && d.behind;
}

// Whether a drawing goes into the layer of standing drawings behind players,
// which there is only with a mask to clip it by.
bool inStandingLayer(const Drawing& d, const QImage* mask) { return mask && d.behind && isStandingKind(d); }

// The drawings that show at the clock, in the order they are painted in:
// zones and lines first, the others keeping their stored order.
std::vector<Item> inPaintingOrder(std::vector<Item> items)
{
    std::stable_partition(items.begin(), items.end(), [](const Item& it) { return sortsFirst(*it.drawing); });
    return items;
}

// The drawings of `items` that `goes` picks.
template <typename Goes> std::vector<const Item*> picked(const std::vector<Item>& items, Goes goes)
{
    std::vector<const Item*> out;
    for (const Item& it : items) {
        if (goes(*it.drawing)) out.push_back(&it);
    }
    return out;
}

// The layers of drawings painted on lanes beside the picture under them, as
// they need nothing of it: the ground drawings behind players, the standing
// ones behind players, and the labels, in the target's pixels.
struct Layers {
    static constexpr int groundLane = 0, standingLane = 1, labelLane = 2;
    Layer ground, standing, labels;

    // Starts painting the layers that hold any drawing.
    void start(gfx::Context& ctx, const Request& asked, const Scene& sc, const std::vector<Item>& items)
    {
        const std::vector<const Item*> behind = picked(items, inGroundLayer);
        const std::vector<const Item*> standingBehind =
            picked(items, [&](const Drawing& d) { return inStandingLayer(d, asked.mask); });
        const std::vector<const Item*> labelled = picked(items, hasLabel);
        // Known now, the parts of the layers a repaint of part of the picture
        // shows are all of them that need putting together.
        ground.within = standing.within = shownPart(ctx.painter());
        if (!labelled.empty()) {
            // The target's own pixels, past any pixel ratio it is painted at.
            const QTransform view = ctx.painter().deviceTransform();
            labels.inTargetPixels = true;
            ctx.save();
            enterTargetPixels(ctx);
            labels.within = shownPart(ctx.painter());
            ctx.restore();
            startLayer(
                labels, QSizeF(ctx.target().size()), labelLane, keyOf(sc, asked.pause, labelled, view), labelled,
                [&scene = sc](gfx::Context& lc, const Item& it) { upright(lc, scene, *it.drawing, it.p, true); });
        }
        if (!behind.empty()) {
            startLayer(ground, asked.size, groundLane, keyOf(sc, asked.pause, behind), behind,
                       [&scene = sc, &pause = asked.pause](gfx::Context& lc, const Item& it) {
                           Renderer::ground(lc, scene, *it.drawing, it.p, pause);
                       });
        }
        if (!standingBehind.empty()) {
            startLayer(
                standing, asked.size, standingLane, keyOf(sc, asked.pause, standingBehind), standingBehind,
                [&scene = sc](gfx::Context& lc, const Item& it) { upright(lc, scene, *it.drawing, it.p, false); });
        }
    }
};

// What the picture under the drawings is painted from; without a mask or a
// scene nothing is lifted or highlighted.
Under::Inputs underOf(const Request& asked, const QImage* mask, const Scene* sc, const std::vector<Item>& items)
{
    return {asked.frame, asked.size, asked.pause, mask, asked.project, asked.clock, asked.frozen, sc, items};
}

// The freeze-in transition and the corner logo, over everything.
void finish(gfx::Context& ctx, const Request& asked)
{
    if (!asked.project) return;
    if (asked.clock && asked.frozen)
        Finish::transition(ctx, asked.size, *asked.project, *asked.clock, accentOf(asked.pause));
    Finish::bug(ctx, asked.size, asked.project);
}

// Paints the picture asked for, layer by layer from the bottom up (the
// painting order of docs/ARCHITECTURE.md).
void compose(gfx::Context& ctx, const Request& asked)
{
    const Pause& pause = asked.pause;
    const QSizeF size = asked.size;

    // The zoom, up to the labels.
    ctx.save();
    if (asked.clock) ctx.concat(zoomTransform(pause, *asked.clock, size));

    // The scene: a pause not lined up shows no drawings.
    const std::optional<Scene> sc = scene(pause, size, asked.broadcast);
    const std::vector<Item> none;
    if (!sc) {
        paintUnder(ctx, underOf(asked, nullptr, nullptr, none));
        ctx.restore();
        finish(ctx, asked);
        return;
    }

    // The schedule.
    const std::vector<Item> items = inPaintingOrder(schedule(pause, &*sc, asked.clock));

    // The tactics plan, in the place of the drawings.
    if (asked.frozen) {
        if (const auto t = Tactics::amount(pause, asked.clock, asked.tacticsView)) {
            paintUnder(ctx, underOf(asked, nullptr, &*sc, none));
            Tactics::draw(ctx, asked.frame, *sc, pause, *t, items);
            ctx.restore();
            finish(ctx, asked);
            return;
        }
    }

    // The layers begun, painted beside the picture under the drawings.
    Layers layers;
    layers.start(ctx, asked, *sc, items);

    // The picture under the drawings; lifting players gives the working mask.
    const Under under = UnderCache::ofThisThread().paint(ctx, underOf(asked, asked.mask, &*sc, items));
    const QImage* workingMask = under.liftedGrass ? &*under.liftedGrass : asked.mask;

    // Ground drawings behind players, clipped by the working mask.
    composite(ctx, layers.ground, size, workingMask);

    // Ground drawings in front.
    for (const Item& it : items) {
        if (it.drawing->kind.isGround() && !it.drawing->behind) ground(ctx, *sc, *it.drawing, it.p, pause);
    }

    // Arrivals of replayed moved players.
    for (const Item& it : items) {
        if (it.drawing->kind == Kind::moved && it.drawing->style == "replay") arrival(ctx, *sc, *it.drawing, it.p);
    }

    // Lifted players at their new places.
    if (!under.lifted.empty()) paintLifted(ctx, under.lifted, size);

    // Standing drawings behind players, clipped by the not-players mask.
    if (layers.standing.painting)
        composite(ctx, layers.standing, size, notPlayersFor(*workingMask, *sc, pause.calibration.sport));

    // Standing drawings in front, and without a mask those behind players.
    for (const Item& it : items) {
        if (!inStandingLayer(*it.drawing, asked.mask)) upright(ctx, *sc, *it.drawing, it.p, false);
    }

    // Labels.
    composite(ctx, layers.labels, size, nullptr);

    // The zoom ends.
    ctx.restore();

    // Board insets.
    for (const Item& it : items) {
        if (it.drawing->kind == Kind::inset)
            BoardInset::draw(ctx, *it.drawing, it.p, asked.clock, pause.duration, size);
    }

    // The selection outline.
    if (asked.selected) {
        if (const Drawing* found = pause.drawing(*asked.selected)) selection(ctx, *sc, *found);
    }

    finish(ctx, asked);
}

} // namespace

void draw(gfx::Context& ctx, const Request& asked)
{
    gfx::paintInline([&] { compose(ctx, asked); });
}

} // namespace Renderer
