#pragma once
// Where a repaint of a still picture must go when only its drawings changed:
// a drawing dragged or recoloured over a freeze repaints its old and new
// places, not the whole picture.

#include <optional>
#include <vector>

#include <QRect>

#include "model/pause.h"
#include "render/renderer.h"

namespace Renderer {

// The part of the picture (picture pixels) where `Renderer::draw` may paint
// what `after` asks for differently from what `before` asks for, when the
// two ask for no clock and differ only in their pause's drawings and
// selection: everything the drawings added, removed or changed paint
// (labels, shadows, insets, antialiasing, a highlight's glow, rim and
// players) and the selection outlines that changed. Empty when the two paint
// the same. Nothing when the change is not confined to those drawings: the
// two differ in more (a clock, the frame, the mask, the size, the look, the
// clip's settings, the pause but its drawings), the drawings they share
// change order, a drawing's id is not its own, the pause is not lined up,
// the tactics plan shows, or a change reaches the whole picture under the
// drawings (moved players, how much the highlights darken it, the players a
// freeze background keeps in focus).
std::optional<QRect> changedArea(const Request& before, const Request& after);

// The drawings of `pause` that `other` does not hold as they are (by id).
std::vector<const Drawing*> differing(const Pause& pause, const Pause& other);

} // namespace Renderer
