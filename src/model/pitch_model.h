#pragma once

#include "model/calibration.h"
#include "model/pt.h"

#include <string>
#include <string_view>
#include <vector>

// One named point of a pitch, in ground metres: x along the pitch from the left
// goal or try line, y across it from the far touchline.
struct Landmark {
    std::string id;
    std::string name;
    Pt p;

    bool operator==(const Landmark&) const = default;
};

namespace PitchModel {

// Metres between the goal or try lines.
double length(Sport sport);
// Metres between the touchlines.
double width(Sport sport);
// Metres of ground drawn behind each goal or try line.
double beyond(Sport sport);

// The sport's landmark table in its fixed order, built once and read-only after.
const std::vector<Landmark>& landmarks(Sport sport);
// The first landmark of the sport with exactly this id, or null. The pointer stays
// valid for the life of the process.
const Landmark* landmark(Sport sport, std::string_view id);

// The pitch markings as polylines in metres; closed shapes repeat their first point.
std::vector<std::vector<Pt>> markings(Sport sport);

} // namespace PitchModel
