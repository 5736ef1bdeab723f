#pragma once
// What the side panel shows for the clip, the freeze, the line-up and the
// drawing list, as plain functions of the document: the panel's refresh sets
// its controls from these, and tests check them without widgets.

#include "model/pause.h"
#include "model/project.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace PanelRules {

// The choices of "Stay on pitch": seconds of Pause::stickFor and titles.
struct StickChoice {
    double seconds;
    const char* title;
};
inline constexpr std::array<StickChoice, 5> stickChoices{{
    {0, "Off"},
    {2, "2 s"},
    {4, "4 s"},
    {6, "6 s"},
    {-1, "As long as it can"},
}};

// The menu entry of a stored stickFor: the equal entry, else the nearest one
// (a negative value means as long as it can).
int stickIndex(double stickFor);

// Values beside sliders: whole numbers, halves away from zero.
QString seconds(double value); // "3 s"
QString percent(double value); // 0.455 → "46%"
// "×1.5" above 1.01, else "Off".
QString zoom(double zoom);

// The clip list: "2.  name · 3 freezes", the name cut to 21 characters and
// "…" past 22; and the key that changes whenever any row would.
QString clipTitle(int index, const Project& clip);
std::string clipKey(const std::vector<const Project*>& clips, int current);

// The freeze's stay-on-pitch status; progress is the running camera job's
// for this pause.
QString stickHint(const Pause& pause, std::optional<double> progress, double fps);

// The line-up status and whether it shows in the accent colour.
struct MapStatus {
    QString text;
    bool lit = false;
};
MapStatus mapStatus(const Pause& pause, const std::optional<std::string>& activeLandmark);

// The latest pause strictly before the active one (the first of equal times).
const Pause* previousPause(const Project& project, const Pause& active);

// The drawing list: one title per drawing in order, and its key.
std::vector<QString> listTitles(const Pause& pause);
std::string listKey(const Pause* pause, const std::optional<Uuid>& selected);

} // namespace PanelRules
