#pragma once

#include "model/colour.h"

#include <string>

// The user's defaults for new clips, pauses and drawings.
struct Settings {
    double pauseLength = 3;
    std::string look = "broadcast";
    bool keepSound = true;
    std::string freezeBackground = "none";
    std::string freezeIn = "none";
    bool slowIn = false;
    std::string logo;
    std::string logoCorner = "off";
    std::string colour{Style::inks[0]};
    std::string labelFont;
    std::string zoneShape = "box";
    bool straightArrows = false;
    bool playersInFront = true;

    bool operator==(const Settings&) const = default;
};
