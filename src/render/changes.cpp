#include "render/changes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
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
        if (other.drawing(d.id)) ids.push_back(d.id);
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

// Where one drawing paints, or its selection outline, or both, on a scene;
// the pitch and the pause's length are all else it paints from.
struct Reach {
    Drawing drawing;
    bool painted;
    bool outlined;
    Scene scene;
    Sport sport;
    double duration;
    QRect area;
};

// A drag measures each step's drawing twice (as the change's new state, and
// as the next one's old state) and the window asks twice for each change: the
// last few are kept.
constexpr std::size_t keptReaches = 8;

QRect reach(const Scene& scene, const Pause& pause, const Item& item, bool changed, bool outlined)
{
    auto& kept = gfx::callerLocal<std::vector<Reach>, struct KeptReaches>(); // most recently used last
    const Drawing& d = *item.drawing;
    // Without a clock every drawing is whole; a measure with one is not kept.
    const bool keepable = item.p == 1;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const Reach& r) {
        return keepable && r.painted == changed && r.outlined == outlined && r.sport == pause.calibration.sport
            && r.duration == pause.duration && r.scene == scene && r.drawing == d;
    });
    if (found != kept.end()) {
        std::rotate(found, found + 1, kept.end());
        return kept.back().area;
    }
    gfx::Context ctx(
        gfx::Context::Measuring{QSize(int(std::floor(scene.size.width())), int(std::floor(scene.size.height())))});
    if (changed) paintAll(ctx, scene, pause, item, scene.size);
    if (outlined) selection(ctx, scene, d);
    QRect area;
    for (const QRect& piece : ctx.paintedPieces()) area |= piece;
    if (!keepable) return area;
    if (kept.size() == keptReaches) kept.erase(kept.begin());
    kept.push_back({d, changed, outlined, scene, pause.calibration.sport, pause.duration, area});
    return area;
}

// Where the drawings among `changed` paint as `pause` shows them, and the
// selection outline of `outlined`.
QRect measure(QSizeF size, const Pause& pause, const std::vector<const Drawing*>& changed, std::optional<Uuid> outlined,
              bool broadcast)
{
    const std::optional<Scene> sc = scene(pause, size, broadcast);
    if (!sc) return {};
    QRect area;
    for (const Item& item : schedule(pause, &*sc, std::nullopt)) {
        const bool isChanged = std::find(changed.begin(), changed.end(), item.drawing) != changed.end();
        const bool isOutlined = outlined && item.drawing->id == *outlined;
        if (isChanged || isOutlined) area |= reach(*sc, pause, item, isChanged, isOutlined);
    }
    return area;
}

} // namespace

std::vector<const Drawing*> differing(const Pause& pause, const Pause& other)
{
    std::vector<const Drawing*> out;
    for (const Drawing& d : pause.drawings) {
        const Drawing* there = other.drawing(d.id);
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
    const Drawing* selBefore = selectedBefore ? before.drawing(*selectedBefore) : nullptr;
    const Drawing* selAfter = selectedAfter ? after.drawing(*selectedAfter) : nullptr;
    const bool sameOutline = (!selBefore && !selAfter) || (selBefore && selAfter && *selBefore == *selAfter);
    return measure(size, before, gone, sameOutline ? std::nullopt : selectedBefore, broadcast)
        | measure(size, after, come, sameOutline ? std::nullopt : selectedAfter, broadcast);
}

} // namespace Renderer
