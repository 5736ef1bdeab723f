#pragma once

#include "model/pause.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Settings;

// Every field of a clip's document but its pauses: what shows over the
// whole clip and how it exports. Apart, so that whatever records how a clip
// looks (the canvas's last picture) holds all of it and counts a field added
// later without naming it.
struct ClipSettings {
    std::int64_t version = 1;
    std::string clipPath;
    std::string look = "broadcast";
    bool keepSound = true;
    std::string logo;
    std::string logoCorner = "off";
    std::string freezeBackground = "none";
    std::string freezeIn = "none";
    bool slowIn = false;

    bool operator==(const ClipSettings&) const = default;
};

// One clip's document.
struct Project : ClipSettings {
    // Seconds of slowing down before a freeze when slowIn is on.
    static constexpr double slowWindow = 0.6;

    explicit Project(std::string clipPath);
    // A new clip seeded with the look of the user's settings.
    Project(std::string clipPath, const Settings& settings);

    // Kept in time order by the editor; a file's order is taken as it is.
    std::vector<Pause> pauses;

    bool operator==(const Project&) const = default;

    std::filesystem::path clipURL() const { return std::filesystem::path(clipPath); }
    // True unless look is exactly "classic".
    bool broadcast() const { return look != "classic"; }
    // The playback rate at clip time t while slowing into the next pause, or
    // nothing for normal speed.
    std::optional<double> slowSpeed(double t, double fps) const;
};

// The form of a project file holding several clips. The editor names it
// `Editor::Session`; it lives here so the model depends on nothing above it.
struct EditorSession {
    std::int64_t version = 2;
    std::vector<Project> clips;
    std::int64_t current = 0;

    bool operator==(const EditorSession&) const = default;
};
