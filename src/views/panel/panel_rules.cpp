/*
 * Turns clips, pauses and stored values into the texts, menu indices and keys the panel shows,
 * keeping no state between calls. The input is the arguments and the fixed choice table, except
 * for landmark names, which are looked up in the pitch model. Titles and keys go in pairs,
 * clipTitle with clipKey and listTitles with listKey: a title that starts to show something new
 * needs it in its key too, or a comparison of keys would miss the change.
 */
#include "views/panel/panel_rules.h"

#include "model/pitch_model.h"
#include "views/controls/text_cut.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace PanelRules {

namespace {

constexpr int clipNameLimit = 22;

} // namespace

int stickIndex(double stickFor)
{
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < int(stickChoices.size()); ++i) {
        const double s = stickChoices[std::size_t(i)].seconds;
        if (s == stickFor) {
            return i;
        }
        // "As long as it can" is no distance from any length, and a freeze
        // that does stay on the pitch never shows as "Off".
        if (stickFor < 0 || s < 0 || (stickFor > 0 && s == 0)) {
            continue;
        }
        // Strictly less, so a tie keeps the earlier entry: 5 is 1 away from both 4 and 6 and gives
        // index 2, "4 s". A length of 0.5 gives "2 s", as "Off" was skipped above.
        if (std::abs(s - stickFor) < best) {
            best = std::abs(s - stickFor);
            nearest = i;
        }
    }
    // Any negative length that is not exactly -1 ends here, which relies on the endless choice
    // staying last in the table.
    if (stickFor < 0) {
        return int(stickChoices.size()) - 1;
    }
    // Positive infinity and NaN have no nearest entry and give "Off".
    return std::isfinite(stickFor) ? nearest : 0;
}

QString seconds(double value) { return QString::number(std::round(value), 'f', 0) + QStringLiteral(" s"); }

QString percent(double value) { return QString::number(std::round(value * 100), 'f', 0) + QStringLiteral("%"); }

QString zoom(double zoom) { return zoom > 1.01 ? QString::asprintf("×%.1f", zoom) : QStringLiteral("Off"); }

QString clipTitle(int index, const Project& clip)
{
    QString name = QString::fromStdString(clip.clipURL().stem().string());
    // A name of 22 characters stays whole; one of 23 becomes 21 plus the ellipsis, so 22 again.
    if (TextCut::length(name) > clipNameLimit) {
        name = TextCut::first(name, clipNameLimit - 1) + QStringLiteral("…");
    }
    const std::size_t n = clip.pauses.size();
    const QString freezes = n == 1 ? QStringLiteral("1 freeze") : QString::number(n) + QStringLiteral(" freezes");
    return QString::number(index + 1) + QStringLiteral(".  ") + name + QStringLiteral(" · ") + freezes;
}

std::string clipKey(const std::vector<const Project*>& clips, int current)
{
    // Two clips with the second one current give, for example, "a.mp4|2;b.mp4|0#1".
    std::string key;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i > 0) {
            key += ";";
        }
        key += clips[i]->clipPath + "|" + std::to_string(clips[i]->pauses.size());
    }
    return key + "#" + std::to_string(current);
}

QString stickHint(const Pause& pause, std::optional<double> progress, double fps)
{
    // A running job hides the result of an earlier one. The fraction is cut, not rounded, so 0.999
    // reads 99% and 100% needs a full 1.0.
    if (progress) {
        return QStringLiteral("Following the camera… ") + QString::number(int(*progress * 100)) + QStringLiteral("%");
    }
    // The camera holds one entry per frame: 75 entries at 25 fps read 3.0 s. As the divisor, fps
    // must not be zero.
    if (pause.stickFor != 0 && !pause.camera.empty()) {
        return QString::asprintf("Zones, arrows, lines and pitch text stay on the grass as the clip plays on. "
                                 "Camera followed for %.1f s.",
                                 double(pause.camera.size()) / fps);
    }
    return QStringLiteral("Keep zones, arrows, lines and pitch text painted on the grass as the clip plays on and "
                          "the camera pans and zooms.");
}

MapStatus mapStatus(const Pause& pause, const std::optional<std::string>& activeLandmark)
{
    const Calibration& calibration = pause.calibration;
    if (activeLandmark) {
        // An id that this sport does not have falls through to the point count below.
        if (const Landmark* landmark = PitchModel::landmark(calibration.sport, *activeLandmark)) {
            return {QString::fromStdString(landmark->name) + QStringLiteral(": click it in the picture."), true};
        }
    }
    const std::size_t n = calibration.pairs().size();
    // Asked before isReady(), so the advice about a line is given only with four or more points.
    if (n < 4) {
        return {QString::number(n) + QStringLiteral(" of 4 points placed"), false};
    }
    if (calibration.isReady()) {
        return {QStringLiteral("✓ Lined up with ") + QString::number(n) + QStringLiteral(" points"), true};
    }
    return {QStringLiteral("These points are too close to a line. Add one off to the side."), false};
}

const Pause* previousPause(const Project& project, const Pause& active)
{
    const Pause* best = nullptr;
    for (const Pause& pause : project.pauses) {
        // The pauses need not be sorted. The result points into the project's own pauses, so do
        // not hold it across a change to them.
        if (pause.time < active.time && (best == nullptr || pause.time > best->time)) {
            best = &pause;
        }
    }
    return best;
}

std::vector<QString> listTitles(const Pause& pause)
{
    std::vector<QString> titles;
    int step = 0;
    for (std::size_t i = 0; i < pause.drawings.size(); ++i) {
        const Drawing& d = pause.drawings[i];
        // The first drawing has nothing to join, so it opens step 1 whatever its flag. Flags
        // false, true, false give "1.", "+", "2.".
        const bool joins = i > 0 && d.together;
        if (!joins) {
            ++step;
        }
        QString title = joins ? QStringLiteral("   + ") : QString::number(step) + QStringLiteral(".  ");
        const std::string_view kind = d.kind.title();
        title += QString::fromUtf8(kind.data(), qsizetype(kind.size()));
        if (!d.text.empty()) {
            title += QStringLiteral(" · ") + QString::fromStdString(d.text);
        }
        titles.push_back(title);
    }
    return titles;
}

std::string listKey(const Pause* pause, const std::optional<Uuid>& selected)
{
    std::string key = selected ? selected->string() : std::string();
    if (pause) {
        // An empty pause shows a note that no pause does not: the mark tells
        // them apart when nothing is selected.
        key += "#";
        for (const Drawing& d : pause->drawings) {
            // Lengths keep one drawing's text from reading as the next one's id.
            // Apart from the rest: GCC 12 wrongly warns (-Wrestrict) on "literal" + std::string&&.
            key += "|";
            key += d.id.string() + std::string(d.kind.rawValue()) + std::to_string(d.text.size()) + ":" + d.text
                + (d.together ? "true" : "false");
        }
    }
    return key;
}

} // namespace PanelRules
