#include "render/layer_plan.h"

#include <algorithm>

namespace Renderer {

std::size_t LayerKey::sharedStart(const LayerKey& other) const
{
    if (!(scene == other.scene) || sport != other.sport || view != other.view) return 0;
    const std::size_t most = std::min(drawings.size(), other.drawings.size());
    std::size_t n = 0;
    while (n < most && progress[n] == other.progress[n] && drawings[n] == other.drawings[n]) ++n;
    return n;
}

bool LayerKey::sameAfter(const LayerKey& other, std::size_t at) const
{
    if (!(scene == other.scene) || sport != other.sport || view != other.view
        || drawings.size() != other.drawings.size())
        return false;
    for (std::size_t i = at + 1; i < drawings.size(); ++i) {
        if (progress[i] != other.progress[i] || !(drawings[i] == other.drawings[i])) return false;
    }
    return true;
}

namespace {

// How many drawings from the first on come from the start snapshot: none
// when it holds some the asked painting does not share. A snapshot holds at
// least one drawing, so sharing it means the same scene.
std::size_t fromStart(const KeptLayers& kept, const LayerKey& asked)
{
    if (!kept.start || !kept.start->key) return 0;
    return kept.start->count <= asked.sharedStart(*kept.start->key) ? kept.start->count : 0;
}

// Whether the layer kept without the drawing at `at` is that of `asked`.
bool withoutHeld(const KeptLayers& kept, const LayerKey& asked, std::size_t at)
{
    return kept.without && kept.without->key && kept.without->changed == at
        && asked.sharedStart(*kept.without->key) >= at && asked.sameAfter(*kept.without->key, at);
}

} // namespace

RepaintPlan planRepaint(const KeptLayers& kept, const LayerKey& asked, std::optional<QRect> within)
{
    RepaintPlan plan;
    const std::size_t n = asked.drawings.size();
    const bool again = kept.last && *kept.last == asked;
    if (again && kept.whole) {
        plan.reuseWhole = true;
        return plan;
    }
    plan.keepWhole = again;
    plan.from = fromStart(kept, asked);
    plan.upTo = n;
    // How many drawings this painting shares with the last one.
    const std::size_t same = kept.last ? asked.sharedStart(*kept.last) : 0;
    // The layer as it stands before the first drawing that differs from the
    // last painting is kept as the start snapshot.
    const bool snapshot = !again && same > plan.from && same < n;
    if (snapshot) plan.snapshotAt = same;
    // Only the drawing after those differs, and some lie above it: the layer
    // without it is kept, or made from the start snapshot (or from nothing,
    // for the first drawing).
    const bool oneChanged = !again && kept.last && same + 1 < n && asked.sameAfter(*kept.last, same);
    plan.withoutKept = oneChanged && withoutHeld(kept, asked, same);
    const bool underHeld = same == 0 || snapshot || (plan.from > 0 && plan.from == same);
    if (plan.withoutKept || (oneChanged && underHeld)) {
        plan.changed = same;
        plan.upTo = same + 1;
    }
    // What is kept of this painting holds the whole layer; otherwise what
    // comes from the start snapshot, the drawings and the layer without the
    // changed one goes only where it will be shown. The drawings themselves
    // are painted whole, as a clip could shift how a wide shadow is blurred.
    if (!again && !snapshot) plan.part = within;
    // Drawings come in together, and the pitch-wide ones are slow: the upper
    // half of those to paint is painted at the same time, each drawing alone,
    // and put over in turn once the lower half is. The snapshot is taken on
    // this lane, so only drawings above it are painted beside.
    const std::size_t count = plan.upTo - plan.from;
    plan.besideFrom = count < 2 ? plan.upTo : std::max(plan.from + (count + 1) / 2, snapshot ? same + 1 : plan.from);
    return plan;
}

} // namespace Renderer
