/*
 * Checks which drawings planRepaint wants painted again when a layer is asked for and some earlier
 * paintings are still kept. Each case pairs a KeptLayers, which points at the keys of those
 * paintings, with a new LayerKey and the RepaintPlan expected for it. The keys are copies of one
 * base layer, altered in a known way. One loop runs all the cases and prints a plan that differs
 * through describe.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "render/layer_plan.h"

namespace {

using Renderer::KeptLayers;
using Renderer::LayerKey;
using Renderer::RepaintPlan;

// A layer of five rings in a row.
LayerKey fiveRings()
{
    LayerKey key{Renderer::Scene{}, Sport::football, {}, {}, {}};
    for (int i = 0; i < 5; ++i) {
        key.drawings.emplace_back(Kind::ring, "#ff0000", std::vector<Pt>{{0.1 + 0.15 * i, 0.7}});
        key.progress.push_back(1);
    }
    return key;
}

// The same layer with the drawing at `at` dragged a little further (its id stays).
LayerKey dragged(LayerKey key, std::size_t at, double by = 0.01)
{
    // The key came in by value, so the caller's layer keeps its old point. Drawing 2 goes from x
    // 0.4 to 0.41 by default.
    key.drawings[at].points[0].x += by;
    return key;
}

std::string describe(const RepaintPlan& p)
{
    std::ostringstream out;
    if (p.reuseWhole) return "reuse the kept whole layer";
    // upTo is exclusive: a drag that goes on reads "paint [2, 3), beside from 3, changed 2
    // (without it kept), only part".
    out << "paint [" << p.from << ", " << p.upTo << "), beside from " << p.besideFrom;
    if (p.snapshotAt) out << ", snapshot at " << *p.snapshotAt;
    if (p.changed) out << ", changed " << *p.changed << (p.withoutKept ? " (without it kept)" : " (without it made)");
    if (p.part) out << ", only part";
    if (p.keepWhole) out << ", keep whole";
    return out.str();
}

// Each row is a painting asked for after what the lane kept of those
// before: while a drawing is dragged, only it is painted again, over the
// layer under it and under the layer above it.
TEST(LayerPlan, PaintsOnlyWhatWhatIsKeptLacks)
{
    const LayerKey rings = fiveRings();
    // Both steps start from rings, at x 0.41 and 0.42, so step2 differs from step1 in drawing 2
    // alone.
    const LayerKey step1 = dragged(rings, 2), step2 = dragged(rings, 2, 0.02);
    const LayerKey firstMoved = dragged(rings, 0), lastMoved = dragged(rings, 4);
    // With drawings 1 and 3 both moved there is no single changed one: the row expects all five
    // painted and a snapshot at 1, the lower of the two.
    const LayerKey secondAndFourth = dragged(dragged(rings, 1), 3), fourthMoved = dragged(rings, 3);
    LayerKey zoomed = rings;
    zoomed.view = QTransform::fromScale(2, 2);
    const QRect within(10, 10, 20, 20);

    struct Case {
        const char* name;
        KeptLayers kept;
        // Being a reference, it needs a key that outlives the loop: the named ones do, and a
        // temporary bound in the braces lives as long as the array.
        const LayerKey& asked;
        // The rows expect a part just where they expect no snapshot, no keepWhole and no
        // reuseWhole.
        RepaintPlan expected;
    };
    const Case cases[] = {
        {"the first painting", {}, rings, {.upTo = 5, .besideFrom = 3, .part = within}},
        {"the same again, kept whole", {.last = &rings, .whole = true}, rings, {.reuseWhole = true}},
        {"the same a second time", {.last = &rings}, rings, {.upTo = 5, .besideFrom = 3, .keepWhole = true}},
        {"a drag begins on a middle drawing",
         {.last = &rings, .whole = true},
         step1,
         {.upTo = 3, .besideFrom = 3, .snapshotAt = 2, .changed = 2}},
        {"the drag goes on",
         {.last = &step1, .start = {{2, &step1}}, .without = {{2, &step1}}},
         step2,
         {.from = 2, .upTo = 3, .besideFrom = 3, .changed = 2, .withoutKept = true, .part = within}},
        {"the drag goes on, the layer without it lost",
         {.last = &step1, .start = {{2, &step1}}},
         step2,
         {.from = 2, .upTo = 3, .besideFrom = 3, .changed = 2, .part = within}},
        {"the drag goes on, the layer kept without another drawing",
         {.last = &step1, .start = {{2, &step1}}, .without = {{1, &step1}}},
         step2,
         {.from = 2, .upTo = 3, .besideFrom = 3, .changed = 2, .part = within}},
        {"the last drawing dragged", {.last = &rings}, lastMoved, {.upTo = 5, .besideFrom = 5, .snapshotAt = 4}},
        {"the first drawing dragged",
         {.last = &rings},
         firstMoved,
         {.upTo = 1, .besideFrom = 1, .changed = 0, .part = within}},
        {"two drawings changed", {.last = &rings}, secondAndFourth, {.upTo = 5, .besideFrom = 3, .snapshotAt = 1}},
        {"the view changed", {.last = &rings, .whole = true}, zoomed, {.upTo = 5, .besideFrom = 3, .part = within}},
        {"a snapshot under an earlier drawing, a later one dragged",
         {.last = &rings, .start = {{1, &rings}}},
         fourthMoved,
         {.from = 1, .upTo = 4, .besideFrom = 4, .snapshotAt = 3, .changed = 3}},
        {"the snapshot holds the drawing now dragged",
         {.last = &rings, .start = {{3, &rings}}},
         dragged(rings, 1),
         {.upTo = 2, .besideFrom = 2, .snapshotAt = 1, .changed = 1}},
        {"the snapshot is of another view",
         {.last = &zoomed, .start = {{2, &zoomed}}},
         rings,
         {.upTo = 5, .besideFrom = 3, .part = within}},
    };
    for (const Case& c : cases) {
        const RepaintPlan plan = Renderer::planRepaint(c.kept, c.asked, within);
        EXPECT_EQ(plan, c.expected) << c.name << ": " << describe(plan) << ", expected " << describe(c.expected);
    }
}

} // namespace
