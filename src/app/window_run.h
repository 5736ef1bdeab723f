#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

class AppDelegate;

// The windowed run of the process: the window options, the choice of display
// and the jobs scheduled before the event loop starts.
namespace WindowRun {

// Seconds after launch before a window snapshot, unless --delay says otherwise.
constexpr double defaultDelay = 3.0;
// Seconds between the snapshot's script and its picture.
constexpr double pictureAfterScript = 1.2;
// Seconds after launch before the UI self-test starts.
constexpr double uiTestDelay = 1.0;

struct Options {
    std::optional<std::filesystem::path> open;
    std::optional<std::filesystem::path> snapshot;
    double delay = defaultDelay;
    std::optional<std::string> script;
    std::optional<std::filesystem::path> uiTest;

    bool operator==(const Options&) const = default;
};

// The window options of the command line, each looked up on its own.
Options options(std::span<const std::string> words);

// The scripted runs of the self-test library, when this build has them.
struct Hooks {
    std::function<void(const std::string& script, AppDelegate& delegate,
                       const std::optional<std::filesystem::path>& snapshot)>
        runScript;
    std::function<int(AppDelegate& delegate, const std::filesystem::path& dir)> uiTest;
};

// The sentence for a run that has no display to show its window on.
extern const char* const needsDisplay;

// Starts the application with its window and runs the event loop; returns the
// exit status. Without a display, a snapshot or UI self-test draws offscreen,
// and any other run says it needs a display and returns 1.
int run(int argc, char** argv, const Options& options, const Hooks& hooks);

} // namespace WindowRun
