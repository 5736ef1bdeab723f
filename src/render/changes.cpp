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
#include "render/players/highlights.h"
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

qint64 keyOf(const QImage* image) { return image ? image->cacheKey() : 0; }

// Whether the two ask for the same picture under the same pause's drawings,
// but for the selection.
bool sameButDrawings(const Request& a, const Request& b)
{
    const auto settings = [](const Request& r) {
        return r.project ? std::optional<ClipSettings>(*r.project) : std::nullopt;
    };
    return keyOf(a.frame) == keyOf(b.frame) && a.size == b.size && keyOf(a.mask) == keyOf(b.mask) && a.clock == b.clock
        && a.broadcast == b.broadcast && settings(a) == settings(b) && a.frozen == b.frozen
        && a.tacticsView == b.tacticsView && sameButDrawings(a.pause, b.pause);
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
// wherever in the order it comes and whether players hide it or not, but a
// highlight's darkening of the whole picture, whose alpha it returns. A
// highlight paints only over `lit`, a frame with a mask.
double paintAll(gfx::Context& ctx, const Scene& scene, const Pause& pause, const Item& item, QSizeF size,
                const QImage* lit)
{
    const Drawing& d = *item.drawing;
    if (d.kind.isGround()) ground(ctx, scene, d, item.p, pause);
    upright(ctx, scene, d, item.p, false);
    if (hasLabel(d)) upright(ctx, scene, d, item.p, true);
    if (d.kind == Kind::inset) BoardInset::draw(ctx, d, item.p, std::nullopt, pause.duration, size);
    return d.kind == Kind::highlight && lit ? highlightUndarkened(ctx, *lit, scene, d, item.p) : 0;
}

// Where a drawing paints but for darkening the whole picture, and that
// darkening's alpha.
struct Reached {
    QRect area;
    double darkening = 0;
};

// Where one drawing paints, or its selection outline, or both, on a scene;
// the pitch, the pause's length and a highlight's frame are all else it
// paints from.
struct Reach {
    Drawing drawing;
    bool painted;
    bool outlined;
    Scene scene;
    Sport sport;
    double duration;
    qint64 frame; // of a highlight that paints; 0 for any other drawing
    Reached reached;
};

// A drag measures each step's drawing twice (as the change's new state, and
// as the next one's old state) and the window asks twice for each change: the
// last few are kept.
constexpr std::size_t keptReaches = 8;

Reached reach(const Scene& scene, const Pause& pause, const Item& item, bool changed, bool outlined, const QImage* lit)
{
    const Drawing& d = *item.drawing;
    const QImage* frame = d.kind == Kind::highlight ? lit : nullptr;
    const qint64 frameKey = frame ? frame->cacheKey() : 0;
    const auto measured = [&] {
        gfx::Context ctx(
            gfx::Context::Measuring{QSize(int(std::floor(scene.size.width())), int(std::floor(scene.size.height())))});
        const double darkening = changed ? paintAll(ctx, scene, pause, item, scene.size, frame) : 0;
        if (outlined) selection(ctx, scene, d);
        QRect area;
        for (const QRect& piece : ctx.paintedPieces()) area |= piece;
        return Reached{area, darkening};
    };
    // Without a clock every drawing is whole; a measure with one is not kept.
    if (item.p != 1) return measured();
    const auto same = [&](const Reach& r) {
        return r.painted == changed && r.outlined == outlined && r.sport == pause.calibration.sport
            && r.duration == pause.duration && r.frame == frameKey && r.scene == scene && r.drawing == d;
    };
    const auto made = [&] {
        return Reach{d, changed, outlined, scene, pause.calibration.sport, pause.duration, frameKey, measured()};
    };
    auto& kept = gfx::callerLocal<std::vector<Reach>, struct KeptReaches>();
    return gfx::recentlyUsed(kept, keptReaches, same, made).reached;
}

// Where the drawings among `changed` paint as `pause` shows them, and the
// selection outline of `outlined`; and how much each of those drawings
// darkens the whole picture, by id (none for those that do not).
struct Measure {
    QRect area;
    std::vector<std::pair<Uuid, double>> darkening;

    double darkeningOf(const Uuid& id) const
    {
        for (const auto& [of, alpha] : darkening)
            if (of == id) return alpha;
        return 0;
    }
};

Measure measure(QSizeF size, const Pause& pause, const std::vector<const Drawing*>& changed,
                std::optional<Uuid> outlined, bool broadcast, const QImage* lit)
{
    const std::optional<Scene> sc = scene(pause, size, broadcast);
    if (!sc) return {};
    Measure m;
    for (const Item& item : schedule(pause, &*sc, std::nullopt)) {
        const bool isChanged = std::find(changed.begin(), changed.end(), item.drawing) != changed.end();
        const bool isOutlined = outlined && item.drawing->id == *outlined;
        if (!isChanged && !isOutlined) continue;
        const Reached r = reach(*sc, pause, item, isChanged, isOutlined, lit);
        m.area |= r.area;
        if (r.darkening > 0) m.darkening.emplace_back(item.drawing->id, r.darkening);
    }
    return m;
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

namespace {

// Whether a change between the two pictures can be confined to their
// drawings: neither asks for a clock, they differ in nothing else, each
// drawing's id is its own, the pause is lined up without the tactics plan
// showing, and the drawings they share paint in the same order, so each stays
// above and under the same others.
bool confinedToDrawings(const Request& before, const Request& after)
{
    if (before.clock || !sameButDrawings(before, after)) return false;
    if (!idsUnique(before.pause) || !idsUnique(after.pause)) return false;
    if (!scene(after.pause, after.size, after.broadcast)) return false;
    if (Tactics::amount(after.pause, std::nullopt, after.tacticsView)) return false;
    return shared(before.pause, after.pause) == shared(after.pause, before.pause);
}

bool anyMoved(const std::vector<const Drawing*>& drawings)
{
    return std::any_of(drawings.begin(), drawings.end(), [](const Drawing* d) { return d->kind == Kind::moved; });
}

} // namespace

std::optional<QRect> changedArea(const Request& beforeAsked, const Request& afterAsked)
{
    if (!confinedToDrawings(beforeAsked, afterAsked)) return std::nullopt;
    const Pause& before = beforeAsked.pause;
    const Pause& after = afterAsked.pause;
    const QSizeF size = afterAsked.size;
    const bool broadcast = afterAsked.broadcast;
    const std::vector<const Drawing*> gone = differing(before, after), come = differing(after, before);
    if (anyMoved(gone) || anyMoved(come)) return std::nullopt;
    const std::string_view background =
        afterAsked.frozen && afterAsked.project ? std::string_view(afterAsked.project->freezeBackground) : "";
    if (Finish::paintsBackground(background) && Finish::focusFeet(before) != Finish::focusFeet(after))
        return std::nullopt;

    // A selection outline is repainted when it moves to another drawing or
    // its drawing changes.
    const std::optional<Uuid> selectedBefore = beforeAsked.selected, selectedAfter = afterAsked.selected;
    const Drawing* selBefore = selectedBefore ? before.drawing(*selectedBefore) : nullptr;
    const Drawing* selAfter = selectedAfter ? after.drawing(*selectedAfter) : nullptr;
    const bool sameOutline = (!selBefore && !selAfter) || (selBefore && selAfter && *selBefore == *selAfter);
    // Highlights paint only over a frame with a mask.
    const QImage* lit = afterAsked.frame && afterAsked.mask ? afterAsked.frame : nullptr;
    const Measure was = measure(size, before, gone, sameOutline ? std::nullopt : selectedBefore, broadcast, lit);
    const Measure is = measure(size, after, come, sameOutline ? std::nullopt : selectedAfter, broadcast, lit);
    // Each highlight darkens the whole picture in turn: where that changes
    // (one comes or goes, turns to a glow or from one, finds no player), the
    // whole picture does.
    for (const auto* list : {&gone, &come}) {
        for (const Drawing* d : *list) {
            if (was.darkeningOf(d->id) != is.darkeningOf(d->id)) return std::nullopt;
        }
    }
    return was.area | is.area;
}

} // namespace Renderer
