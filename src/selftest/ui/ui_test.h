#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>

class Editor;
class QWidget;

// The scripted runs that act on the live main window: the command list run
// before a window snapshot and the UI self-test. The application hands over
// its one editor and the main window it made, so nothing here has to guess
// which top-level window is the main one.
namespace DevTools {

struct UIApp {
    Editor& editor;
    // The main window holding the canvas and the side panel; may be null
    // when the application has none.
    QWidget* window = nullptr;
};

// Applies the commands of `script` to the live window ("calibrate", "select=N",
// "tool=KIND", "seek=S", "tab=NAME", "settings", "scroll=Y"), synchronously
// on the main thread; unusable commands are ignored. When `snapshot` is given
// (the window picture the process will write), "settings" also writes a
// picture of the Settings window to that path followed by ".settings.png".
void runUIScript(std::string_view script, const UIApp& app,
                 const std::optional<std::filesystem::path>& snapshot = std::nullopt);

// The UI self-test: makes a sample clip in `dir`, drives the window's canvas
// and side panel with synthetic input and the editor directly, prints one
// "PASS" or "FAIL" line per check to `out` and returns 0 when every check
// passed, else 1. Runs on the main thread; it lets the event loop run only
// while it waits, so loaded frames and background jobs arrive then.
int uiTest(const UIApp& app, const std::filesystem::path& dir, std::ostream& out);

} // namespace DevTools
