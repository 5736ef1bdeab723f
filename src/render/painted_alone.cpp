#include "render/painted_alone.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/drawing.h"
#include "model/uuid.h"
#include "platform/graphics/paint_thread.h"
#include "render/layer_pixels.h"

namespace Renderer {

namespace {

using namespace LayerPixels;

// Cutting in bands shrinks the work of a drawing's scratch layers with the
// band, so a long chain dragged across the pitch takes a fraction of the
// time. Plain fills are rasterised whole whatever the band, so drawings of
// only those, and small ones, are not worth the hand-off.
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

} // namespace

Alone Alone::paint(QSize size, const QTransform& view, const Item& item, const PaintOne& paintOne)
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
    Painted all =
        paintRows(alone.pixels, view, item, paintOne, bands.size() > 1 ? std::optional(bands.front()) : std::nullopt);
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

void Alone::clear() { clearPieces(pixels, pieces); }

void Sprite::take(const Alone& alone)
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
    pixels = QImage(reinterpret_cast<uchar*>(memory.get()), reach.width(), reach.height(), qsizetype(reach.width()) * 4,
                    QImage::Format_ARGB32_Premultiplied);
    if (!reach.isEmpty()) copyArea(alone.pixels, reach.topLeft(), pixels, QRect(QPoint(0, 0), reach.size()));
}

void Sprite::putOnto(QImage& layer, const std::vector<QRect>& where) const
{
    putOver(pixels, reach.topLeft(), layer, where);
}

} // namespace Renderer
