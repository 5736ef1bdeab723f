#pragma once
// Where a repaint of a still picture must go when only its drawings changed:
// a drawing dragged or recoloured over a freeze repaints its old and new
// places, not the whole picture.

#include <optional>
#include <string_view>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSizeF>

#include "model/pause.h"
#include "model/uuid.h"

namespace Renderer {

// The part of a picture of `size` (picture pixels) where `Renderer::draw`
// may paint `after` differently from `before`, on the same `frame` and
// `mask` (as given to `draw`) and project (its freeze background of
// `background`) and without a clock, with the `selected` drawing of each
// outlined: everything the drawings added, removed or changed paint (labels,
// shadows, insets, antialiasing, a highlight's glow, rim and players) and
// the selection outlines that changed. Empty when the two paint the same.
// Nothing when the change is not confined to those drawings: the pauses
// differ in more than their drawings, the drawings they share change order,
// a drawing's id is not its own, the pause is not lined up, the tactics plan
// shows, or a change reaches the whole picture under the drawings (moved
// players, how much the highlights darken it, the players a freeze
// background keeps in focus).
std::optional<QRect> changedArea(QSizeF size, const QImage* frame, const QImage* mask, const Pause& before,
                                 std::optional<Uuid> selectedBefore, const Pause& after,
                                 std::optional<Uuid> selectedAfter, bool broadcast, bool tacticsView,
                                 std::string_view background);

// The drawings of `pause` that `other` does not hold as they are (by id).
std::vector<const Drawing*> differing(const Pause& pause, const Pause& other);

} // namespace Renderer
