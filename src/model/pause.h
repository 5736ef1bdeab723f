#pragma once

#include "model/calibration.h"
#include "model/drawing.h"
#include "model/pt.h"
#include "model/shared.h"
#include "model/uuid.h"

#include <array>
#include <vector>

// One row of a camera path: the nine entries of a 3 by 3 projective map of
// normalised picture coordinates, in row order.
using CameraRow = std::array<double, 9>;

// One freeze of a clip.
struct Pause {
    explicit Pause(double time, double duration = 6, Calibration calibration = Calibration::standard());

    Uuid id = Uuid::make();
    double time;
    double duration = 6;
    Calibration calibration;
    // In the order they come in and are listed.
    std::vector<Drawing> drawings;
    double zoom = 1;
    Pt zoomCentre{0.5, 0.5};
    bool tactics = false;
    // Seconds the camera is followed after the pause: 0 off, negative as long as it can.
    double stickFor = 0;
    // One row per video frame after the pause.
    Shared<std::vector<CameraRow>> camera;

    // The drawing with `id`, or null.
    const Drawing* drawing(const Uuid& id) const;
    Drawing* drawing(const Uuid& id);

    bool operator==(const Pause&) const = default;
};
