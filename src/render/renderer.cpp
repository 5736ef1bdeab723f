#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "render/finish/board_inset.h"
#include "render/finish/finish.h"
#include "render/finish/tactics.h"
#include "render/ground/ground.h"
#include "render/ground/moved.h"
#include "render/players/highlights.h"
#include "render/players/lifted.h"
#include "render/players/silhouette.h"
#include "render/selection.h"
#include "render/standing/upright.h"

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

struct KeptLayer;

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
    KeptLayer* reused = nullptr;
};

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
    std::size_t sharedStart(const LayerKey& other) const
    {
        if (!(scene == other.scene) || sport != other.sport || view != other.view) return 0;
        const std::size_t most = std::min(drawings.size(), other.drawings.size());
        std::size_t n = 0;
        while (n < most && progress[n] == other.progress[n] && drawings[n] == other.drawings[n]) ++n;
        return n;
    }

    // Whether the drawings after the one at `at` are those of `other`, at the
    // same progress, on the same scene, pitch and view.
    bool sameAfter(const LayerKey& other, std::size_t at) const
    {
        if (!(scene == other.scene) || sport != other.sport || view != other.view
            || drawings.size() != other.drawings.size())
            return false;
        for (std::size_t i = at + 1; i < drawings.size(); ++i) {
            if (progress[i] != other.progress[i] || !(drawings[i] == other.drawings[i])) return false;
        }
        return true;
    }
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

// A layer as it stood after painting its first `count` drawings.
struct Snapshot {
    bool stored = false;
    std::size_t count = 0;
    std::optional<LayerKey> key; // of the painting it was taken from
    QImage pixels;
    std::vector<QRect> pieces; // where those drawings painted

    void take(const QImage& layer, std::vector<QRect> painted, std::size_t n, const LayerKey& from);
};

void copyPieces(const QImage& from, QImage& to, const std::vector<QRect>& pieces)
{
    for (const QRect& piece : pieces) {
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::memcpy(reinterpret_cast<quint32*>(to.scanLine(y)) + piece.left(),
                        reinterpret_cast<const quint32*>(from.constScanLine(y)) + piece.left(),
                        std::size_t(piece.width()) * 4);
    }
}

// Copies the pixels of `area` (a rectangle of `to`) from `from`, where they
// start at `fromAt`.
void copyArea(const QImage& from, QPoint fromAt, QImage& to, const QRect& area)
{
    const std::size_t bytes = std::size_t(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(reinterpret_cast<quint32*>(to.scanLine(area.top() + y)) + area.left(),
                    reinterpret_cast<const quint32*>(from.constScanLine(fromAt.y() + y)) + fromAt.x(), bytes);
}

void clearPieces(QImage& image, const std::vector<QRect>& pieces)
{
    for (const QRect& piece : pieces) {
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + piece.left(), piece.width(), 0u);
    }
}

// The parts of pieces inside `within`; all of them without one.
std::vector<QRect> piecesWithin(const std::vector<QRect>& pieces, const std::optional<QRect>& within)
{
    if (!within) return pieces;
    std::vector<QRect> out;
    for (const QRect& piece : pieces) {
        const QRect part = piece & *within;
        if (!part.isEmpty()) out.push_back(part);
    }
    return out;
}

void Snapshot::take(const QImage& layer, std::vector<QRect> painted, std::size_t n, const LayerKey& from)
{
    stored = false;
    if (pixels.size() != layer.size()) pixels = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return;
    pieces = gfx::disjointCover(std::move(painted));
    copyPieces(layer, pixels, pieces);
    count = n;
    key = from;
    stored = true;
}

using PaintOne = std::function<void(gfx::Context&, const Item&)>;

// Each drawing of a layer is painted alone, on a layer of its own, and put
// over the drawings under it. A layer is then the same however it was put
// together: whole, from a snapshot, or round a dragged drawing. Blending a
// group of drawings painted together over others would round a few shades
// apart from putting them over one by one where translucent edges, shadows
// and tags meet.

// Puts the pieces (layer pixels) of `from`, whose top left lies at `origin`
// of the layer, over the same pixels of `onto`.
void putOver(const QImage& from, QPoint origin, QImage& onto, const std::vector<QRect>& pieces)
{
    QPainter over(&onto);
    for (const QRect& piece : pieces) over.drawImage(piece.topLeft(), from, piece.translated(-origin));
}

// A drawing that painted much through scratch layers the last time (its
// shadows and glows) is painted in bands of rows at once, all but the first
// beside: cut by a clip, every drawing paints inside it what it paints whole,
// so the layer is the same to the bit, and that work shrinks with the band. A
// long chain dragged across the pitch takes a fraction of the time. Plain
// fills are rasterised whole whatever the band, so drawings of only those,
// and small ones, are not worth the hand-off.
constexpr long layeredPerBand = 100000; // pixels
constexpr int rowsPerBand = 64;
constexpr int mostBands = gfx::Aside::lanes; // the first here, the rest in lanes 1 and up
constexpr std::size_t keptExtents = 32;

// Where a drawing painted the last time, by rows, and how much of it went
// through scratch layers.
struct Extent {
    Uuid drawing;
    QSize layer;
    int top = 0, bottom = 0; // the rows, bottom excluded
    long layered = 0;
};

// The calling lane's layer for drawings painted alone; null when it cannot
// be made.
QImage& aloneLayer(QSize size)
{
    auto& kept = gfx::callerLocal<QImage, struct AloneLayers>();
    if (kept.size() != size) kept = gfx::bitmap(QSizeF(size)).value_or(QImage());
    return kept;
}

// What painting a drawing alone, or a band of it, left.
struct Painted {
    std::vector<QRect> pieces;
    long layered = 0;
};

// Paints the item on layer, within the rows [from, to) when cut.
Painted paintRows(QImage& layer, const QTransform& view, const Item& item, const PaintOne& paintOne,
                  std::optional<std::pair<int, int>> rows)
{
    gfx::Context lc(layer);
    std::optional<QRect> band;
    if (rows) {
        band = QRect(0, rows->first, layer.width(), rows->second - rows->first);
        lc.clipToRect(QRectF(*band));
    }
    lc.concat(view);
    paintOne(lc, item);
    // A context's pieces reach a little past its clip, where a band painted
    // nothing and another band did.
    return {piecesWithin(lc.paintedPieces(), band), lc.layeredPixels()};
}

// The rows each band paints, the first from the top of the layer and the
// last to its bottom, split evenly over where the drawing painted the last
// time; one band for a drawing not painted yet or not worth cutting.
std::vector<std::pair<int, int>> bandsFor(const Extent& last, int height)
{
    const long byWork = last.layered / layeredPerBand;
    const long byRows = (last.bottom - last.top) / rowsPerBand;
    const int n = int(std::clamp<long>(std::min(byWork, byRows), 1, mostBands));
    std::vector<std::pair<int, int>> bands;
    int from = 0;
    for (int i = 1; i <= n; ++i) {
        const int to = i == n ? height : last.top + (last.bottom - last.top) * i / n;
        bands.emplace_back(from, to);
        from = to;
    }
    return bands;
}

// A drawing painted alone on a layer of the lane's own, transparent again
// once it is put over another.
struct Alone {
    QImage& pixels;
    std::vector<QRect> pieces;

    static Alone paint(QSize size, const QTransform& view, const Item& item, const PaintOne& paintOne)
    {
        Alone alone{aloneLayer(size), {}};
        if (alone.pixels.isNull()) return alone;
        const Uuid id = item.drawing->id;
        Extent& last = gfx::recentlyUsed(
            gfx::callerLocal<std::vector<Extent>, struct AloneExtents>(), keptExtents,
            [&](const Extent& e) { return e.drawing == id && e.layer == size; },
            [&] {
                return Extent{id, size};
            });
        const std::vector<std::pair<int, int>> bands = bandsFor(last, size.height());

        // Each band after the first on a layer of its own, copied in after.
        struct Band {
            Painted painted;
            QImage* layer = nullptr;
            std::unique_ptr<gfx::Aside> painting; // last, so that it is waited for first
        };
        std::vector<Band> others(bands.size() - 1);
        for (std::size_t b = 1; b < bands.size(); ++b) {
            others[b - 1].painting = std::make_unique<gfx::Aside>(int(b), [&, b] {
                QImage& own = aloneLayer(size);
                if (own.isNull()) return;
                others[b - 1].painted = paintRows(own, view, item, paintOne, bands[b]);
                others[b - 1].layer = &own;
            });
        }
        Painted all = paintRows(alone.pixels, view, item, paintOne,
                                bands.size() > 1 ? std::optional(bands.front()) : std::nullopt);
        for (std::size_t b = 1; b < bands.size(); ++b) {
            Band& band = others[b - 1];
            band.painting->finish();
            if (band.layer) {
                band.painted.pieces = gfx::disjointCover(std::move(band.painted.pieces));
                copyPieces(*band.layer, alone.pixels, band.painted.pieces);
                clearPieces(*band.layer, band.painted.pieces);
            } else {
                band.painted = paintRows(alone.pixels, view, item, paintOne, bands[b]);
            }
            all.pieces.insert(all.pieces.end(), band.painted.pieces.begin(), band.painted.pieces.end());
            all.layered += band.painted.layered;
        }
        alone.pieces = gfx::disjointCover(std::move(all.pieces));

        last = Extent{id, size, size.height(), 0, all.layered};
        for (const QRect& piece : alone.pieces) {
            last.top = std::min(last.top, piece.top());
            last.bottom = std::max(last.bottom, piece.bottom() + 1);
        }
        return alone;
    }

    void clear() { clearPieces(pixels, pieces); }
};

// The pixels of the pieces, as one region.
QRegion regionOf(const std::vector<QRect>& pieces)
{
    QRegion region;
    for (const QRect& piece : pieces) region += piece;
    return region;
}

// A drawing painted alone, kept apart.
struct Sprite {
    QRect reach; // in layer pixels
    std::vector<QRect> pieces;
    QImage pixels; // of reach, over `memory`
    std::unique_ptr<quint32[]> memory;
    std::size_t capacity = 0;

    // Takes what the drawing painted alone holds; its memory is kept for the
    // next drawing, as most are about as large.
    void take(const Alone& alone)
    {
        pieces = alone.pieces;
        reach = QRect();
        for (const QRect& piece : pieces) reach |= piece;
        const std::size_t needed = std::size_t(reach.width()) * std::size_t(reach.height());
        if (capacity < needed) {
            // Every pixel of it is written before it is read.
            memory.reset(new quint32[needed]);
            capacity = needed;
        }
        pixels = QImage(reinterpret_cast<uchar*>(memory.get()), reach.width(), reach.height(), reach.width() * 4,
                        QImage::Format_ARGB32_Premultiplied);
        if (!reach.isEmpty()) copyArea(alone.pixels, reach.topLeft(), pixels, QRect(QPoint(0, 0), reach.size()));
    }

    void putOnto(QImage& layer, const std::vector<QRect>& where) const
    {
        putOver(pixels, reach.topLeft(), layer, where);
    }
};

// The layer with every drawing but one that changed. While a drawing is
// dragged only it changes from one frame to the next: where it does not
// paint, the layer is this as it stands; where it does, the drawings under it
// come from the start snapshot, it is put over them, and the drawings above
// it, kept alone, are put over it there.
struct Above {
    bool stored = false;
    std::size_t changed = 0;     // the drawing left out
    std::optional<LayerKey> key; // of the painting it was made for
    QImage pixels;
    std::vector<QRect> pieces;
    std::vector<Sprite> sprites; // the drawings above the changed one

    bool holds(const LayerKey& painting, std::size_t at, QSize size) const
    {
        return stored && changed == at && pixels.size() == size && key && painting.sharedStart(*key) >= at
            && painting.sameAfter(*key, at);
    }

    // Makes it from the layer as it stands under the changed drawing (none:
    // nothing is under it).
    void paint(QSize size, const LayerKey& painting, std::size_t at, const std::vector<const Item*>& items,
               const Snapshot* under, const PaintOne& paintOne)
    {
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

    // Finishes the layer, which holds the drawings up to the changed one,
    // within `part`: the drawings above are put over it where the changed
    // one painted (`reached`), and the rest is taken from here. Returns the
    // pieces it went over.
    std::vector<QRect> finish(QImage& layer, const std::optional<QRect>& part, const std::vector<QRect>& reached) const
    {
        QRegion changedArea = regionOf(reached);
        if (part) changedArea &= *part;
        for (const Sprite& sprite : sprites) {
            if (!changedArea.intersects(sprite.reach)) continue;
            std::vector<QRect> there;
            for (const QRect& area : changedArea) {
                for (const QRect& piece : sprite.pieces) {
                    const QRect both = area & piece;
                    if (!both.isEmpty()) there.push_back(both);
                }
            }
            sprite.putOnto(layer, there);
        }
        std::vector<QRect> shown = piecesWithin(pieces, part);
        const QRegion rest = regionOf(shown) - changedArea;
        copyPieces(pixels, layer, std::vector<QRect>(rest.begin(), rest.end()));
        return shown;
    }
};

// What a lane kept of its layers. A layer painted the same as for the frame
// before is kept whole: a held freeze, once its drawings are all in, then
// blends it instead of painting it for every frame. When a frame differs from
// the one before from some drawing on (the one being dragged, say), the layer
// as it stood before that drawing is kept, and the next frames paint only
// from there.
struct KeptLayer {
    std::optional<LayerKey> key; // of the last painting
    Snapshot whole;
    Snapshot start;
    Above above;
    // The whole layer multiplied by the mask it was last composited with:
    // while neither changes, it is blended as it stands.
    struct Masked {
        bool stored = false;
        QImage mask;
        QImage pixels;
    } masked;
};

// The layer's drawings need nothing of the picture, so they are painted
// beside the frame, the lifted players and the highlights; `which` is also
// the lane.
void startLayer(Layer& layer, QSizeF size, int which, LayerKey key, std::vector<const Item*> items, PaintOne paintOne)
{
    layer.image = scratchLayer(size, which);
    if (!layer.image) return;
    layer.painting = std::make_unique<gfx::Aside>(
        which, [&layer, key = std::move(key), items = std::move(items), paintOne = std::move(paintOne)] {
            QImage& image = *layer.image;
            KeptLayer& kept = gfx::callerLocal<KeptLayer, struct KeptLayers>();
            const std::size_t n = items.size();
            const bool again = kept.key && *kept.key == key;
            if (again && kept.whole.stored && kept.whole.pixels.size() == image.size()) {
                layer.used = kept.whole.pieces;
                layer.reused = &kept;
                return;
            }
            // How many drawings this painting shares with the last one.
            const std::size_t same = kept.key ? key.sharedStart(*kept.key) : 0;
            Snapshot& start = kept.start;
            // A snapshot holds at least one drawing, so sharing it means the same scene.
            const bool fromStart = start.stored && start.pixels.size() == image.size() && start.key
                && start.count <= key.sharedStart(*start.key);
            const std::size_t from = fromStart ? start.count : 0;
            // The layer as it stands before the first drawing that differs from
            // the last painting is kept as the start snapshot.
            const bool snapshot = !again && same > from && same < n;
            // Only the drawing after those differs, and some lie above it: the
            // layer without it is kept, or made from the start snapshot.
            Above& above = kept.above;
            const bool oneChanged = !again && kept.key && same + 1 < n && key.sameAfter(*kept.key, same);
            const bool aboveHeld = oneChanged && above.holds(key, same, image.size());
            const bool overlaid =
                aboveHeld || (oneChanged && (same == 0 || snapshot || (fromStart && start.count == same)));
            const std::size_t last = overlaid ? same + 1 : n;
            // What is kept of this painting holds the whole layer; otherwise
            // what comes from the start snapshot, the drawings and the layer
            // without the changed one goes only where it will be shown. The
            // drawings themselves are painted whole, as a clip could shift how
            // a wide shadow is blurred.
            const std::optional<QRect> part = again || snapshot ? std::nullopt : layer.within;
            std::vector<QRect> painted;
            if (fromStart) {
                painted = piecesWithin(start.pieces, part);
                copyPieces(start.pixels, image, painted);
            }
            // Paints drawing i alone and puts it over the layer; the pieces it went over.
            const auto putAlone = [&](std::size_t i) {
                Alone alone = Alone::paint(image.size(), key.view, *items[i], paintOne);
                std::vector<QRect> shown = piecesWithin(alone.pieces, part);
                putOver(alone.pixels, {}, image, shown);
                alone.clear();
                painted.insert(painted.end(), shown.begin(), shown.end());
                return shown;
            };
            // Drawings come in together, and the pitch-wide ones are slow: the
            // upper half of those to paint is painted at the same time, each
            // drawing alone, and put over in turn once the lower half is.
            const std::size_t mid =
                last - from < 2 ? last : std::max(from + (last - from + 1) / 2, snapshot ? same + 1 : from);
            auto& uppers = gfx::callerLocal<std::vector<Sprite>, struct UpperSprites>();
            std::optional<gfx::Aside> upperPainting;
            if (mid < last) {
                if (uppers.size() < last - mid) uppers.resize(last - mid);
                upperPainting.emplace(0, [&, mid] {
                    for (std::size_t i = mid; i < last; ++i) {
                        Alone alone = Alone::paint(image.size(), key.view, *items[i], paintOne);
                        uppers[i - mid].take(alone);
                        alone.clear();
                    }
                });
            }
            std::vector<QRect> reached; // by the changed drawing
            for (std::size_t i = from; i < last; ++i) {
                if (snapshot && i == same) start.take(image, painted, same, key);
                std::vector<QRect> shown;
                if (i < mid) {
                    shown = putAlone(i);
                } else {
                    if (i == mid) upperPainting->finish();
                    const Sprite& upper = uppers[i - mid];
                    shown = piecesWithin(upper.pieces, part);
                    upper.putOnto(image, shown);
                    painted.insert(painted.end(), shown.begin(), shown.end());
                }
                if (overlaid && i == same) reached = std::move(shown);
            }
            if (overlaid && !aboveHeld) {
                const bool underHeld = start.stored && start.count == same && start.pixels.size() == image.size();
                if (same == 0 || underHeld)
                    above.paint(image.size(), key, same, items, same == 0 ? nullptr : &start, paintOne);
            }
            if (overlaid && above.holds(key, same, image.size())) {
                const std::vector<QRect> pieces = above.finish(image, part, reached);
                painted.insert(painted.end(), pieces.begin(), pieces.end());
            } else if (overlaid) {
                // No layer without the changed drawing could be made: those
                // above it are put over it here.
                for (std::size_t i = last; i < n; ++i) putAlone(i);
            }
            layer.used = gfx::disjointCover(std::move(painted));
            kept.whole.stored = false;
            kept.masked.stored = false;
            if (again)
                kept.whole.take(image, layer.used, n, key);
            else
                kept.key = std::move(key);
        });
}

bool sameBytes(const QImage& a, const QImage& b);

// The layer's pixels ready to blend: kept ones as they stand, or multiplied
// by the mask once for as long as the mask stays the same; painted ones
// multiplied in place where they are to be blended (`shown`).
const QImage& clipped(Layer& layer, QSizeF size, const QImage* mask, const std::vector<QRect>& shown)
{
    const bool masking = mask && !mask->isNull();
    const QRectF over(0, 0, size.width(), size.height());
    if (!layer.reused) {
        if (masking) gfx::multiplyByMask(*layer.image, *mask, over, shown);
        return *layer.image;
    }
    KeptLayer& kept = *layer.reused;
    if (!masking) return kept.whole.pixels;
    auto& masked = kept.masked;
    if (!masked.stored || !sameBytes(masked.mask, *mask)) {
        if (masked.pixels.size() != kept.whole.pixels.size())
            masked.pixels = QImage(kept.whole.pixels.size(), QImage::Format_ARGB32_Premultiplied);
        copyPieces(kept.whole.pixels, masked.pixels, layer.used);
        gfx::multiplyByMask(masked.pixels, *mask, over, layer.used);
        masked.mask = *mask;
        masked.stored = true;
    }
    return masked.pixels;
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
    const std::vector<QRect> shown = piecesWithin(layer.used, shownPart(ctx.painter()));
    const QImage& pixels = clipped(layer, size, mask, shown);
    for (const QRect& piece : shown) ctx.drawImage(pixels, QRectF(piece), QRectF(piece));
    ctx.restore();
    if (!layer.reused) clearPieces(*layer.image, layer.used);
    layer.used.clear();
    layer.reused = nullptr;
}

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.cacheKey() == b.cacheKey()) return true;
    if (a.size() != b.size() || a.format() != b.format()) return false;
    const auto rowBytes = (std::size_t(a.width()) * std::size_t(a.depth()) + 7) / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0) return false;
    }
    return true;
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
        || !sameBytes(kept->mask, workingMask))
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

// The picture under the drawings: the frame, the freeze background, moved
// players lifted out of the frame with their holes filled, and the
// highlights; what later steps need of the lifting comes with it.
struct Under {
    struct Inputs {
        const QImage* frame;
        QSizeF size;
        const Pause& pause;
        const QImage* mask; // none: nothing is lifted or highlighted
        const Project* project;
        std::optional<double> clock;
        bool frozen;
        const Scene* scene;
        const std::vector<Item>& items;
    };

    std::vector<Lifted> lifted;
    // The mask that says where players now stand, when any was lifted.
    std::optional<QImage> liftedGrass;
};

Under paintUnder(gfx::Context& ctx, const Under::Inputs& in)
{
    Under under;
    if (!in.frame) return under;
    if (in.mask && in.scene) {
        for (const Item& it : in.items) {
            if (it.drawing->kind != Kind::moved) continue;
            if (auto l = lift(*in.frame, *in.scene, *it.drawing, it.p)) under.lifted.push_back(std::move(*l));
        }
    }
    // The frame with the moved players' holes filled is the picture, so that
    // the freeze background darkens and blurs their old places with the rest.
    const QImage picture = filledFrame(*in.frame, under.lifted, in.size);
    image(ctx, picture, in.size);
    if (in.frozen && in.project)
        Finish::background(ctx, picture, in.size, in.pause, in.project->freezeBackground, in.clock, in.scene);
    if (!in.mask || !in.scene) return under;
    if (!under.lifted.empty()) under.liftedGrass = liftedMask(*in.mask, under.lifted, in.size);
    for (const Item& it : in.items) {
        if (it.drawing->kind == Kind::highlight) highlight(ctx, *in.frame, *in.scene, *it.drawing, it.p);
    }
    return under;
}

// Everything the picture under the drawings is painted from, where it lands
// in the target, and the drawings that paint into it.
struct UnderKey {
    qint64 frame = 0;
    qint64 mask = 0;
    QSizeF size;
    QRect area;
    Scene scene;
    std::string background;
    std::vector<Pt> focus;
    std::vector<Drawing> drawings;
    std::vector<double> progress;

    bool operator==(const UnderKey&) const = default;
};

// The picture under the drawings as it was last painted into a target, kept
// in the target's pixels.
struct KeptUnder {
    std::optional<UnderKey> last; // of the last painting, kept or not
    bool stored = false;
    QImage pixels;
    Under under;
    // Whether the frame of that key is opaque, once known.
    qint64 opaqueFrame = 0;
    bool frameOpaque = false;
};

// Where the picture lands in the target, when it covers whole target pixels
// exactly, and the part of it the clip lets through, when that is one
// rectangle: then what is painted there depends on nothing the target held
// before, and on nothing outside it.
struct Placed {
    QRect area;
    QRect shown;
};

std::optional<Placed> placed(QPainter& painter, QSizeF size)
{
    constexpr double onPixel = 1e-6;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !painter.hasClipping()) return std::nullopt;
    const QRectF exact = device.mapRect(QRectF(QPointF(0, 0), size));
    const QRect area = exact.toAlignedRect();
    const bool aligned = std::abs(exact.left() - area.left()) < onPixel && std::abs(exact.top() - area.top()) < onPixel
        && std::abs(exact.right() - (area.right() + 1)) < onPixel
        && std::abs(exact.bottom() - (area.bottom() + 1)) < onPixel;
    if (!aligned || area.isEmpty()) return std::nullopt;
    const auto* target = dynamic_cast<const QImage*>(painter.device());
    if (!target || !target->rect().contains(area)) return std::nullopt;
    const QRegion clip = device.map(painter.clipRegion());
    if (clip.rectCount() != 1 || !area.contains(clip.boundingRect())) return std::nullopt;
    return Placed{area, clip.boundingRect()};
}

bool opaque(const QImage& image)
{
    if (!image.hasAlphaChannel()) return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) == 255; })) return false;
    }
    return true;
}

// The part `shown` of the kept pixels, which `toAside` maps the picture
// into, with the whole of each highlight that paints into it, as a clip in
// the picture's pixels; nothing when no highlight does.
std::optional<QPainterPath> withReachingHighlights(const QRect& shown, const QTransform& toAside, QSize pixels,
                                                   const Under::Inputs& in)
{
    if (!in.mask || !in.scene) return std::nullopt;
    const QTransform back = toAside.inverted();
    QPainterPath clip;
    clip.addRect(back.mapRect(QRectF(shown)));
    bool reaching = false;
    for (const Item& it : in.items) {
        if (it.drawing->kind != Kind::highlight) continue;
        gfx::Context measure(gfx::Context::Measuring{pixels});
        measure.concat(toAside);
        highlightUndarkened(measure, *in.frame, *in.scene, *it.drawing, it.p);
        const QRectF reach = measure.paintedBounds();
        if (!reach.intersects(QRectF(shown))) continue;
        clip.addRect(back.mapRect(reach));
        reaching = true;
    }
    if (!reaching) return std::nullopt;
    return clip;
}

// The picture under the drawings, painted or, while a still picture is
// edited, copied from what was kept of it. A picture painted the same twice
// in a row is kept (dragging or recolouring a drawing over a freeze leaves it
// as it was); moving video and a running clock never repeat one, so they
// keep and copy nothing.
Under keptOrPainted(gfx::Context& ctx, const Under::Inputs& in)
{
    QImage& target = ctx.target();
    const bool still = in.frame && !in.clock && in.scene && target.format() == QImage::Format_ARGB32_Premultiplied;
    const std::optional<Placed> at = still ? placed(ctx.painter(), in.size) : std::nullopt;
    if (!at) return paintUnder(ctx, in);

    UnderKey key{in.frame->cacheKey(),
                 in.mask ? in.mask->cacheKey() : 0,
                 in.size,
                 at->area,
                 *in.scene,
                 in.frozen && in.project ? in.project->freezeBackground : std::string(),
                 {},
                 {},
                 {}};
    // The focused players show only through a background that paints.
    if (Finish::paintsBackground(key.background)) key.focus = Finish::focusFeet(in.pause);
    for (const Item& it : in.items) {
        if (it.drawing->kind != Kind::moved && it.drawing->kind != Kind::highlight) continue;
        key.drawings.push_back(*it.drawing);
        key.progress.push_back(it.p);
    }
    auto& kept = gfx::callerLocal<KeptUnder, struct KeptUnders>();
    const bool again = kept.last && *kept.last == key;
    const QRect& area = at->area;
    const bool whole = at->shown == area;
    // Only an opaque frame covers whatever the target held before.
    const auto frameOpaque = [&] {
        if (kept.opaqueFrame != in.frame->cacheKey()) {
            kept.frameOpaque = opaque(*in.frame);
            kept.opaqueFrame = in.frame->cacheKey();
        }
        return kept.frameOpaque;
    };
    const bool keepable = again && !kept.stored && frameOpaque();
    if (keepable && kept.pixels.size() != area.size())
        kept.pixels = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (keepable && !whole && !kept.pixels.isNull()) {
        // A part of a picture painted before is asked for: the whole picture
        // is painted aside, in the same pixels, and kept for the next parts.
        gfx::Context aside(kept.pixels);
        aside.concat(ctx.painter().deviceTransform() * QTransform::fromTranslate(-area.left(), -area.top()));
        aside.clipToRect(QRectF(QPointF(0, 0), in.size));
        kept.under = paintUnder(aside, in);
        kept.stored = true;
    }
    if (again && kept.stored) {
        copyArea(kept.pixels, at->shown.topLeft() - area.topLeft(), target, at->shown);
        return kept.under;
    }
    if (!whole && frameOpaque()) {
        // A part of a picture that was not kept, as when a highlight over a
        // freeze changes. A glow is blurred from as much of its highlight as
        // the clip lets through, so the part is painted aside with every
        // highlight that reaches into it whole, as a whole painting paints
        // them, and copied from there.
        if (kept.pixels.size() != area.size()) kept.pixels = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        const QTransform toAside =
            ctx.painter().deviceTransform() * QTransform::fromTranslate(-area.left(), -area.top());
        const QRect shown = at->shown.translated(-area.topLeft());
        const std::optional<QPainterPath> grown =
            kept.pixels.isNull() ? std::nullopt : withReachingHighlights(shown, toAside, area.size(), in);
        if (grown) {
            std::optional<Under> under;
            {
                gfx::Context aside(kept.pixels);
                aside.concat(toAside);
                aside.clipToRect(QRectF(QPointF(0, 0), in.size));
                aside.clip(*grown);
                under = paintUnder(aside, in);
            }
            copyArea(kept.pixels, shown.topLeft(), target, at->shown);
            kept.stored = false;
            kept.last = std::move(key);
            return *under;
        }
    }
    Under under = paintUnder(ctx, in);
    kept.stored = false;
    if (keepable && whole && !kept.pixels.isNull()) {
        copyArea(target, area.topLeft(), kept.pixels, QRect(QPoint(0, 0), area.size()));
        kept.under = under;
        kept.stored = true;
    }
    kept.last = std::move(key);
    return under;
}

void compose(gfx::Context& ctx, const QImage* frame, QSizeF size, const Pause& pause, const QImage* mask,
             std::optional<double> clock, std::optional<Uuid> selected, bool broadcast, const Project* project,
             bool frozen, bool tacticsView)
{
    // 1-2: zoom.
    ctx.save();
    if (clock) ctx.concat(zoomTransform(pause, *clock, size));

    // 3: the scene; a pause not lined up shows no drawings.
    const std::optional<Scene> sc = scene(pause, size, broadcast);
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
        if (const auto t = Tactics::amount(pause, clock, tacticsView)) {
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
    const Under under =
        keptOrPainted(ctx, Under::Inputs{frame, size, pause, mask, project, clock, frozen, &*sc, items});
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

void draw(gfx::Context& ctx, const QImage* frame, QSizeF size, const Pause& pause, const QImage* mask,
          std::optional<double> clock, std::optional<Uuid> selected, bool broadcast, const Project* project,
          bool frozen, bool tacticsView)
{
    gfx::paintInline(
        [&] { compose(ctx, frame, size, pause, mask, clock, selected, broadcast, project, frozen, tacticsView); });
}

} // namespace Renderer
