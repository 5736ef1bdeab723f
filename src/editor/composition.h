#pragma once

#include "model/pause.h"
#include "model/project.h"

#include <optional>
#include <vector>

// What stays painted over the playing clip after its pauses: drawings that
// follow their players, drawings that stick to the pitch while the camera
// moves, and tactics-board insets around their pauses. The result is one
// pause holding copies of those drawings, painted like a pause's drawings.
// Both functions read only their arguments, so the preview on the main thread
// and an export on a worker may call them at the same time.

// Followed and sticking drawings at clip time t. The result is a copy of the
// earliest contributing pause, with its calibration marks moved through its
// camera row for t when it has one; nothing when no pause contributes.
//
// `held` names the pauses just held on the frame shown at t, which is their
// own frozen picture shown once more as the clip moves on. They count as
// past already, with what carries on after them standing where it was drawn,
// so followed and sticking drawings go from the hold into the playing clip
// without a bare frame between.
std::optional<Pause> following(const Project& project, double t, double fps, const std::vector<Uuid>& held = {});

// following() plus the insets whose stay window covers t (never within half a
// frame of their own pause, which shows them itself, except when leaving its
// hold). `duration` is the clip's.
std::optional<Pause> overlays(const Project& project, double t, double fps, double duration,
                              const std::vector<Uuid>& held = {});
