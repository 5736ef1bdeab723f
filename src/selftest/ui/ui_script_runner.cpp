#include "selftest/ui/ui_test.h"

#include "editor/editor.h"
#include "selftest/ui/ui_session.h"
#include "selftest/ui_script.h"
#include "views/panel/inspector.h"
#include "views/settings_window.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace DevTools {

namespace {

// The Settings window has had time to lay itself out and paint by then, and
// the picture is due before the window picture the process takes after the script.
constexpr int settingsSnapshotDelayMs = 600;
// How long a scroll position holds while the panel lays itself out: less
// than the wait before a window picture.
constexpr int scrollHoldMs = 1000;

Inspector::Tab tabNamed(const std::string& value)
{
    if (value == "clip") {
        return Inspector::Tab::clip;
    }
    if (value == "pitch") {
        return Inspector::Tab::pitch;
    }
    if (value == "drawings") {
        return Inspector::Tab::drawings;
    }
    return Inspector::Tab::freeze;
}

} // namespace

void runUIScript(std::string_view script, const UIApp& app, const std::optional<std::filesystem::path>& snapshot)
{
    Editor& editor = app.editor;
    for (const UICommand& command : parseUIScript(script)) {
        const std::string& name = command.name;
        if (name == "calibrate") {
            editor.setCalibrating(true);
            continue;
        }
        if (name == "settings") {
            SettingsWindow::shared().show();
            if (snapshot) {
                const std::filesystem::path picture = snapshot->string() + ".settings.png";
                QTimer::singleShot(settingsSnapshotDelayMs, [picture] { SettingsWindow::shared().snapshot(picture); });
            }
            continue;
        }
        // The other commands take a value; written without one they are
        // ignored like any other unusable command.
        if (!command.value) {
            continue;
        }
        const std::string& value = *command.value;
        if (name == "select") {
            const auto n = scriptInteger(value);
            const auto pause = editor.activePause();
            if (n && pause && *n >= 0 && std::size_t(*n) < pause->drawings.size()) {
                editor.setSelected(pause->drawings[std::size_t(*n)].id);
            }
        } else if (name == "tool") {
            editor.setTool(Kind::fromRaw(value));
        } else if (name == "seek") {
            editor.seek(scriptNumber(value).value_or(0.0), true);
        } else if (name == "tab") {
            if (auto* panel = firstDescendant<Inspector>(app.window)) {
                panel->show(tabNamed(value));
            }
        } else if (name == "scroll") {
            auto* panel = firstDescendant<Inspector>(app.window);
            if (auto* area = firstDescendant<QScrollArea>(panel)) {
                // The scroll bar keeps the value within the panel's content.
                const double y = std::clamp(scriptNumber(value).value_or(0.0), -1e9, 1e9);
                const int to = int(std::lround(std::isnan(y) ? 0.0 : y));
                QScrollBar* bar = area->verticalScrollBar();
                bar->setValue(to);
                // A tab shown or refilled just now grows over the next turns of
                // the event loop; until the picture is due the position follows
                // the growing range instead of staying cut at the old end.
                auto* hold = new QObject(bar);
                QObject::connect(bar, &QScrollBar::rangeChanged, hold, [bar, to] { bar->setValue(to); });
                QTimer::singleShot(scrollHoldMs, hold, [hold] { hold->deleteLater(); });
            }
        }
    }
}

} // namespace DevTools
