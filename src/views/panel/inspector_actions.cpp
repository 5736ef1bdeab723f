// What the controls of the Clip, Freeze and Pitch tabs do.
#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "model/settings.h"
#include "model/user_failure.h"
#include "platform/files/stored_settings.h"
#include "render/finish/finish.h"
#include "views/controls/alert.h"
#include "views/controls/open_panel.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

#include <cmath>

namespace {

// Seconds a freeze that flips into the tactics view lasts at least: the flip
// in and the flip back out, with time to look at the board between them.
constexpr double tacticsLeast = 6;

// A freeze's length as a coach reads it: "6 s", "2.5 s".
std::string lasting(double seconds) { return QString::number(seconds, 'g', 4).toStdString() + " s"; }

} // namespace

// ---- Clip tab

void Inspector::say(const std::string& sentence) const
{
    // The callback is optional. With none set the sentence is dropped, so the other methods can
    // report without checking first.
    if (onStatus) {
        onStatus(sentence);
    }
}

void Inspector::clipTapped(int index)
{
    // Runs before the switch, so the rows are marked whether or not showClip throws.
    markRows();
    try {
        editor.showClip(index);
    } catch (const UserFailure& failure) {
        say("Couldn't open that clip: " + failure.message());
    }
}

void Inspector::addClipsTapped()
{
    if (onAddClips) {
        onAddClips();
    }
}

// Both move buttons act on the clip being shown, one place at a time: -1 goes towards the start, 1
// towards the end.
void Inspector::clipUpTapped() { editor.moveClip(editor.current(), -1); }

void Inspector::clipDownTapped() { editor.moveClip(editor.current(), 1); }

void Inspector::removeClipTapped()
{
    // A panel that is its own window has nothing around it to put the alert over, so the tap does
    // nothing.
    if (window() == this) {
        return;
    }
    auto* alert = new Alert(window(), QStringLiteral("Take this clip out of the project?"),
                            QStringLiteral("Its freezes and drawings go with it. The video file itself isn't touched."),
                            {QStringLiteral("Remove"), QStringLiteral("Cancel")});
    // The answer comes through a callback, and the panel may be gone by then. QPointer turns null
    // when its object is destroyed, which the callback tests before it touches the panel.
    QPointer<Inspector> panel(this);
    alert->present([panel](int button) {
        // Button 0 is "Remove", the first title given to the alert. Another answer leaves the clip
        // in the project.
        if (button != 0 || !panel) {
            return;
        }
        try {
            panel->editor.removeClip(panel->editor.current());
        } catch (const UserFailure& failure) {
            // The clip is out; the one that should show next could not be loaded.
            panel->say("Couldn't open that clip: " + failure.message());
        }
    });
}

void Inspector::lookTapped(int tag)
{
    // The tag is the button's position from buildClipTab: 0 is Broadcast and 1 is Classic. A click
    // passes no undo key, since there is no drag to hold together.
    editor.mutate(std::nullopt, [tag](Project& p) { p.look = tag != 0 ? "classic" : "broadcast"; });
}

void Inspector::soundChanged()
{
    const bool on = soundCheck->isChecked();
    editor.mutate(std::nullopt, [on](Project& p) { p.keepSound = on; });
}

void Inspector::freezeLookChanged()
{
    // The two pop-ups and the check box share this handler. It can't tell which of them changed,
    // so it reads all three and stores them in one edit.
    const std::string background = PopUp::id(backgroundPopup, "none");
    const std::string freezeIn = PopUp::id(freezeInPopup, "none");
    const bool slow = slowCheck->isChecked();
    editor.mutate(std::nullopt, [&](Project& p) {
        p.freezeBackground = background;
        p.freezeIn = freezeIn;
        p.slowIn = slow;
    });
}

void Inspector::logoCornerChanged()
{
    const std::string corner = PopUp::id(logoCornerPopup, "off");
    const auto& project = editor.project();
    // A corner other than "off" needs a logo. Without one the project is left alone: the corner
    // waits in pendingCorner_ while the file chooser runs, and useCornerLogo then stores logo and
    // corner in one edit. Picking "tr" with no logo therefore ends with both the new file and "tr"
    // stored, or with neither if the chooser is cancelled.
    if (corner != "off" && (!project || project->logo.empty())) {
        pendingCorner_ = corner;
        chooseCornerLogoTapped();
        return;
    }
    editor.mutate(std::nullopt, [&](Project& p) { p.logoCorner = corner; });
}

void Inspector::chooseCornerLogoTapped()
{
    // No chooser can open here, so the waiting corner is dropped. If it stayed, a later choice of
    // logo would apply it.
    if (window() == this) {
        pendingCorner_.reset();
        return;
    }
    QPointer<Inspector> self(this);
    OpenPanel::show(window(),
                    QStringLiteral("Choose a logo for the corner (a PNG with a see-through background looks best)"),
                    OpenPanel::images(), [self](const QString& file) {
                        if (!self) {
                            return;
                        }
                        // An empty name means that no file was chosen, and useCornerLogo is then
                        // not called at all. Its false result means that the file could not be
                        // kept. Both cases end the wait for a logo.
                        if (file.isEmpty() || !self->useCornerLogo(file.toStdString())) {
                            // The corner pop-up goes back to the stored corner.
                            self->pendingCorner_.reset();
                            self->refresh();
                        }
                    });
}

bool Inspector::useCornerLogo(const std::filesystem::path& source)
{
    std::filesystem::path kept;
    try {
        // Done before anything else changes, so a failure leaves the project untouched. The
        // project stores the path returned here, not the one the user picked.
        kept = Finish::keepLogo(source);
    } catch (const UserFailure& failure) {
        // Nothing changes, but the coach learns why the logo did not appear.
        say(failure.message());
        return false;
    }
    // A corner picked before there was a logo is the one the user wants.
    const std::optional<std::string> wanted = std::exchange(pendingCorner_, std::nullopt);
    editor.mutate(std::nullopt, [&](Project& p) {
        p.logo = kept.string();
        // The waiting corner was emptied as it was taken, so the next choice of logo does not
        // apply it a second time.
        if (wanted) {
            p.logoCorner = *wanted;
        } else if (p.logoCorner == "off") {
            // A new logo would not show while the corner is "off", so it gets one: the corner from
            // the settings, or "tr" if that is "off" too. A project that already has a corner
            // keeps it.
            const std::string preferred = StoredSettings::current().logoCorner;
            p.logoCorner = preferred != "off" ? preferred : "tr";
        }
    });
    return true;
}

// ---- Freeze tab

void Inspector::durationChanged()
{
    // Whole seconds are stored: 4.6 on the slider becomes 5. The gesture key makes the moves of
    // one drag a single undo step.
    const double seconds = std::round(durationSlider->value());
    editor.updatePause(gestureKey("duration", durationSlider), [seconds](Pause& p) { p.duration = seconds; });
}

void Inspector::deletePauseTapped() { editor.deletePause(); }

void Inspector::zoomChanged()
{
    // The value is rounded to one decimal first: 1.34 becomes 1.3. After that the test below 1.05
    // catches 1.0 and anything smaller, which are stored as exactly 1, while 1.1 is kept.
    const double v = std::round(zoomSlider->value() * 10) / 10;
    editor.updatePause(gestureKey("zoom", zoomSlider), [v](Pause& p) { p.zoom = v < 1.05 ? 1 : v; });
}

void Inspector::zoomSpotTapped()
{
    // Each tap flips the mode. Turning it on also puts down the drawing tool and ends calibrating;
    // turning it off leaves those two as they are.
    const bool on = !editor.pickingZoom();
    editor.setPickingZoom(on);
    if (on) {
        editor.setTool(std::nullopt);
        editor.setCalibrating(false);
    }
}

void Inspector::tacticsChanged()
{
    const bool on = tacticsCheck->isChecked();
    // Filled inside the edit, so that they hold the stored length on either side of the change. If
    // the edit does not run, both stay 0 and nothing is said.
    double before = 0;
    double after = 0;
    editor.updatePause(std::nullopt, [&](Pause& p) {
        p.tactics = on;
        before = p.duration;
        // Only ticking the box touches the length: 4 becomes 6, while 9 stays 9. Unticking does
        // not shorten the freeze again.
        if (on) {
            p.duration = std::max(tacticsLeast, p.duration);
        }
        // An exact copy of the first value unless the minimum raised it, so comparing the two with
        // != is enough.
        after = p.duration;
    });
    // The tactics view is closed as well, so that it does not stay open for a freeze that has it
    // switched off.
    if (!on) {
        editor.setShowTactics(false);
    }
    // The longer freeze shows only in the Freeze tab's "Freeze for", which
    // the coach is not looking at: the status line says why it changed.
    if (after != before) {
        say("This freeze now lasts " + lasting(after) + " instead of " + lasting(before)
            + ", so that the picture has time to tilt into the tactics view and back.");
    }
}

void Inspector::tacticsShowTapped() { editor.setShowTactics(!editor.showTactics()); }

void Inspector::stickChanged()
{
    // An entry without data, or no entry chosen, counts as 0.
    const QVariant value = stickPopup->currentData();
    editor.stickToPitch(value.isValid() ? value.toDouble() : 0);
}

// ---- Pitch tab

void Inspector::sportChanged()
{
    const auto& sports = Sport::allCases();
    const int index = sportPopup->currentIndex();
    // The index is -1 when nothing is chosen. The pop-up's entries must be in the order of
    // Sport::allCases(), because the index is used directly in that list.
    if (index < 0 || index >= int(sports.size())) {
        return;
    }
    const Sport sport = sports[std::size_t(index)];
    const auto pause = editor.activePause();
    // Choosing the sport that is already set must stop here: going on would replace the whole
    // calibration and lose the marks placed so far.
    if (pause && pause->calibration.sport == sport) {
        return;
    }
    // The old marks belong to the other sport's pitch, so the calibration is replaced as a whole
    // and calibrating is switched on to place new ones.
    editor.updatePause(std::nullopt, [sport](Pause& p) { p.calibration = Calibration::standard(sport); });
    editor.setCalibrating(true);
}

void Inspector::calibrateTapped()
{
    const bool on = !editor.calibrating();
    editor.setCalibrating(on);
    if (on) {
        editor.setTool(std::nullopt);
    }
}

void Inspector::copyCalibrationTapped()
{
    const auto previous = previousPause();
    if (!previous) {
        return;
    }
    // A copy of its own, so the edit does not read from the earlier freeze while the project
    // changes. It replaces this freeze's whole calibration, sport and marks included.
    const Calibration calibration = previous->calibration;
    editor.updatePause(std::nullopt, [&](Pause& p) { p.calibration = calibration; });
}

void Inspector::removePointTapped()
{
    const auto landmark = editor.activeLandmark();
    if (!landmark) {
        return;
    }
    editor.updatePause(std::nullopt, [&](Pause& p) { p.calibration.marks.erase(*landmark); });
    // With no landmark active any more, a second tap returns early instead of making an empty
    // edit.
    editor.setActiveLandmark(std::nullopt);
}

void Inspector::clearPointsTapped() { editor.clearLineUp(); }
