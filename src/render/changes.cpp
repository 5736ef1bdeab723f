#include "render/changes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/context.h"
#include "render/finish/board_inset.h"
#include "render/finish/finish.h"
#include "render/finish/tactics.h"
#include "render/ground/ground.h"
#include "render/scene.h"
#include "render/schedule.h"
#include "render/selection.h"
#include "render/standing/upright.h"

namespace Renderer {
namespace {

bool sameButDrawings(const Pause& a, const Pause& b)
{
    // Compared as whole pauses, so that whatever a pause gains later counts.
    Pause bareA = a, bareB = b;
    bareA.drawings.clear();
    bareB.drawings.clear();
    return bareA == bareB;
}

const Drawing* find(const Pause& pause, const Uuid& id)
{
    const auto found =
        std::find_if(pause.drawings.begin(), pause.drawings.end(), [&](const Drawing& d) { return d.id == id; });
    return found == pause.drawings.end() ? nullptr : &*found;
}

bool idsUnique(const Pause& pause)
{
    std::vector<Uuid> ids;
    for (const Drawing& d : pause.drawings) ids.push_back(d.id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// The ids both pauses hold, in the order of `pause`.
std::vector<Uuid> shared(const Pause& pause, const Pause& other)
{
    std::vector<Uuid> ids;
    for (const Drawing& d : pause.drawings)
        if (find(other, d.id)) ids.push_back(d.id);
    return ids;
}

// Paints (on a measuring context) everything `draw` paints of one drawing,
// wherever in the order it comes and whether players hide it or not.
void paintAll(gfx::Context& ctx, const Scene& scene, const Pause& pause, const Item& item, QSizeF size)
{
    const Drawing& d = *item.drawing;
    if (d.kind.isGround()) ground(ctx, scene, d, item.p, pause);
    upright(ctx, scene, d, item.p, false);
    if (hasLabel(d)) upright(ctx, scene, d, item.p, true);
    if (d.kind == Kind::inset) BoardInset::draw(ctx, d, item.p, std::nullopt, pause.duration, size);
}

// Measures the drawings among `changed` as `pause` shows them, and the
// selection outline of `selected` when it is one of them.
void measure(gfx::Context& ctx, QSizeF size, const Pause& pause, const std::vector<const Drawing*>& changed,
             std::optional<Uuid> outlined, bool broadcast)
{
    const std::optional<Scene> sc = scene(pause, size, broadcast);
    if (!sc) return;
    for (const Item& item : schedule(pause, &*sc, std::nullopt)) {
        const bool isChanged = std::find(changed.begin(), changed.end(), item.drawing) != changed.end();
        if (isChanged) paintAll(ctx, *sc, pause, item, size);
        if (outlined && item.drawing->id == *outlined) selection(ctx, *sc, *item.drawing);
    }
}

} // namespace

std::vector<const Drawing*> differing(const Pause& pause, const Pause& other)
{
    std::vector<const Drawing*> out;
    for (const Drawing& d : pause.drawings) {
        const Drawing* there = find(other, d.id);
        if (!there || !(*there == d)) out.push_back(&d);
    }
    return out;
}

std::optional<QRect> changedArea(QSizeF size, const Pause& before, std::optional<Uuid> selectedBefore,
                                 const Pause& after, std::optional<Uuid> selectedAfter, bool broadcast,
                                 bool tacticsView, std::string_view background)
{
    if (!sameButDrawings(before, after) || !idsUnique(before) || !idsUnique(after)) return std::nullopt;
    if (!scene(after, size, broadcast)) return std::nullopt;
    if (Tactics::amount(after, std::nullopt, tacticsView)) return std::nullopt;
    // The drawings they share paint in the same order, so each stays above and under the same others.
    if (shared(before, after) != shared(after, before)) return std::nullopt;
    const std::vector<const Drawing*> gone = differing(before, after), come = differing(after, before);
    for (const auto* list : {&gone, &come}) {
        for (const Drawing* d : *list) {
            if (d->kind == Kind::moved || d->kind == Kind::highlight) return std::nullopt;
        }
    }
    if (Finish::paintsBackground(background) && Finish::focusFeet(before) != Finish::focusFeet(after))
        return std::nullopt;

    // A selection outline is repainted when it moves to another drawing or
    // its drawing changes.
    const Drawing* selBefore = selectedBefore ? find(before, *selectedBefore) : nullptr;
    const Drawing* selAfter = selectedAfter ? find(after, *selectedAfter) : nullptr;
    const bool sameOutline = (!selBefore && !selAfter) || (selBefore && selAfter && *selBefore == *selAfter);
    gfx::Context ctx(gfx::Context::Measuring{QSize(int(std::floor(size.width())), int(std::floor(size.height())))});
    measure(ctx, size, before, gone, sameOutline ? std::nullopt : selectedBefore, broadcast);
    measure(ctx, size, after, come, sameOutline ? std::nullopt : selectedAfter, broadcast);
    QRect area;
    for (const QRect& piece : ctx.paintedPieces()) area |= piece;
    return area;
}

} // namespace Renderer
