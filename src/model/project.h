#pragma once

#include "model/pause.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Settings;

// One clip's document.
struct Project {
    // Seconds of slowing down before a freeze when slowIn is on.
    static constexpr double slowWindow = 0.6;

    explicit Project(std::string clipPath);
    // A new clip seeded with the look of the user's settings.
    Project(std::string clipPath, const Settings& settings);

    std::int64_t version = 1;
    std::string clipPath;
    // Kept in time order by the editor; a file's order is taken as it is.
    std::vector<Pause> pauses;
    std::string look = "broadcast";
    bool keepSound = true;
    std::string logo;
    std::string logoCorner = "off";
    std::string freezeBackground = "none";
    std::string freezeIn = "none";
    bool slowIn = false;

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
