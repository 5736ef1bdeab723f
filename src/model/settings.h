#pragma once

#include "model/colour.h"

#include <string>

// The user's defaults for new clips, pauses and drawings.
struct Settings {
    // The lengths of a new pause the settings window offers, in seconds. A
    // stored length outside them is read as one that can't be read: a
    // freeze of 0 s would vanish from the export, and one of a year is
    // refused by it.
    static constexpr double shortestPause = 1;
    static constexpr double longestPause = 15;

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
