#pragma once
// What the Drawings tab shows for the selected drawing: which rows apply to
// its kind and what their captions and values read. Plain functions of the
// drawing, so the panel's refresh and the tests share one account of them.

#include "model/drawing.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DrawingRules {

// Rows of the selected drawing's settings that apply to it.
struct Rows {
    bool size = false;
    bool textSize = false;
    bool box = false;
    bool ink = false;
    bool logo = false;
    bool opacity = false;
    bool corner = false;
    bool stay = false;
    bool play = false;
    bool swatches = false;
    bool ring = false;
    bool colour2 = false;
    bool resetLabel = false;
    bool font = false;
    bool behind = false;
    bool height = false;
    bool line = false;
    bool fill = false;
    bool shade = false;
    bool edge = false;
    bool style = false;
    bool arrow = false;
    bool angle = false;
    bool follow = false;
    bool together = false;
    bool operator==(const Rows&) const = default;
};
// first: the drawing comes first in its pause.
Rows rows(const Drawing& d, bool first);

// The label box choices, in button order.
inline constexpr std::string_view boxIds[4] = {"", "dark", "primary", "secondary"};

// The style choices of a kind, with the row's caption.
struct StyleOption {
    std::string_view id;
    std::string_view title;
};
struct Styles {
    std::string_view caption;
    std::vector<StyleOption> options;
};
Styles styles(Kind kind);
// The style the buttons show as chosen (a zone that is neither oval nor free is a box).
std::string currentStyle(const Drawing& d);
// A chain needs three points to become an area.
bool thirdStyleEnabled(const Drawing& d);

// The zone fill in effect: the drawing's, else the look's (glow in broadcast).
std::string fillInEffect(const Drawing& d, bool broadcast);
// The edge in effect: the drawing's, else solid.
std::string edgeInEffect(const Drawing& d);

struct Height {
    QString caption;
    double maximum = 20;
    double value = 0;
    QString label;
    bool operator==(const Height&) const = default;
};
Height height(const Drawing& d);

struct Angle {
    QString caption;
    QString toolTip;
    QString label;
    bool operator==(const Angle&) const = default;
};
Angle angle(const Drawing& d);

// A stay-on label: `whole` when negative, "Off" below 0.05, else whole seconds.
QString stayLabel(double seconds, const QString& whole);

QString placeholder(Kind kind);

// The follow group of a followable drawing. progress: the follow job's for
// this drawing, while it runs.
struct Follow {
    QString button;
    bool buttonEnabled = true;
    QString status;
    bool tracked = false; // stop button and length row show
    double minimum = 0.5;
    double maximum = 15;
    double value = 1;
    QString label;
};
Follow follow(const Drawing& d, std::optional<double> progress, double fps);

// Slider values as stored: steps of 0.05, of 0.5 or whole, of 5 degrees.
double twentieths(double v);
double storedHeight(const Drawing& d, double slider);
double storedAngle(const Drawing& d, double slider);
// The follow length to store for the slider: 0 (all that was found) at its end.
double storedFollowFor(const Drawing& d, double slider, double fps);

} // namespace DrawingRules
