#pragma once

#include "model/colour.h"

#include <filesystem>
#include <functional>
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

    // The stored settings, read afresh; the defaults when nothing readable is
    // stored or while testing() is on.
    static Settings current();
    // Stores the value whole under the user-defaults key "defaults". Ignored while
    // testing() is on; a value that cannot be written as JSON (a number that is
    // not finite) is dropped. Throws Exporter::Failure when the settings file
    // cannot be written.
    static void setCurrent(const Settings& settings);
    // Reads current(), applies the change, then stores it.
    static void modifyCurrent(const std::function<void(Settings&)>& change);

    // While on, current() gives the defaults and setCurrent() does nothing.
    static bool testing();
    static void setTesting(bool on);

    // The application's data folder: $VELL_DATA_DIR when set and not empty, else
    // "Brenvik Vell" in the XDG data folder. Not created here.
    static std::filesystem::path folder();
};
