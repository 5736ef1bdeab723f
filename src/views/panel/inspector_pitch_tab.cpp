// The Pitch tab: lining the freeze up with the pitch.
#include "views/panel/inspector.h"

#include "model/calibration.h"
#include "views/controls/button.h"
#include "views/controls/pop_up.h"
#include "views/panel/pitch_map_view.h"
#include "views/style.h"

#include <QComboBox>
#include <QLabel>

// Builds the Pitch tab's controls and stacks them, with the map between the sport choice and its
// status line, into the box kept under Tab::pitch. refreshPitch later hides or fills them from the
// active pause. The map is only placed here, so it has to exist before this runs.
void Inspector::buildPitchTab()
{
    pitchNoPause = Style::wrapping(
        QStringLiteral("Freeze the clip first: pick a drawing tool and click the picture, or press ＋ Pause."));
    sportPopup = PopUp::make();
    // An entry's position is its position in Sport::allCases(), and refreshPitch selects by that
    // index, so no other entry may be put in between.
    for (Sport sport : Sport::allCases()) {
        const std::string_view title = sport.title();
        sportPopup->addItem(QString::fromUtf8(title.data(), qsizetype(title.size())) + QStringLiteral(" pitch"));
    }
    connect(sportPopup, &QComboBox::activated, this, &Inspector::sportChanged);
    mapStatus = Style::wrapping(QString(), 11.5, Style::text());

    // Shown only while the active landmark has a mark on this pause; clearPoints stays visible and
    // is disabled instead when there are no marks.
    removePoint = new Button(QStringLiteral("Remove point"), Button::Kind::danger);
    connect(removePoint, &Button::clicked, this, &Inspector::removePointTapped);
    clearPoints = new Button(QStringLiteral("Clear all points"), Button::Kind::danger);
    clearPoints->setToolTip(
        QStringLiteral("Remove every line-up point on this pause and start again (Undo brings them back)"));
    connect(clearPoints, &Button::clicked, this, &Inspector::clearPointsTapped);
    calibrateButton = new Button(QStringLiteral("Line up with the pitch"));
    // A toggle, because lining up is a mode: refreshPitch sets its state and swaps its title to
    // "Done lining up" meanwhile.
    calibrateButton->setToggle(true);
    connect(calibrateButton, &Button::clicked, this, &Inspector::calibrateTapped);
    copyCalibration = new Button(QStringLiteral("Same as previous pause"));
    connect(copyCalibration, &Button::clicked, this, &Inspector::copyCalibrationTapped);
    pitchHint = Style::wrapping(QStringLiteral("Pick any markings you can see on the map, then click them in the "
                                               "picture. Four or more points put rings, arrows and zones on the "
                                               "grass in perspective."),
                                11.5, Style::faint());

    boxes[Tab::pitch] = column(
        {
            Style::heading(QStringLiteral("Pitch")),
            pitchNoPause,
            sportPopup,
            map,
            mapStatus,
            Style::row({calibrateButton, removePoint}, 6),
            Style::row({copyCalibration, clearPoints}, 6),
            pitchHint,
        },
        10);
}
