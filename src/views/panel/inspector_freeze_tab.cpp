// The Freeze tab: the pause at the current frame.
#include "views/panel/inspector.h"

#include "views/controls/button.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/panel_rules.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

// Builds the Freeze tab's controls once and stacks them into the box kept under Tab::freeze. The
// values set here are starting ones: refreshRows shows either the note or the pause's rows, and
// refreshFreeze then writes the active pause into the controls. Changes made by the user leave
// through the connected slots. The order of pauseViews matters twice, because hideAll reads its
// first entry and the end of this method splits off its last.
void Inspector::buildFreezeTab()
{
    // Left blank because the sentence depends on the moment: refreshRows asks for a clip when no
    // project is open, and for a pause when one is.
    noPause = Style::wrapping(QString());
    pauseTitle = Style::label(QString(), 13, QFont::DemiBold, Style::text());

    durationSlider = slider(6, 1, 20, 130);
    connect(durationSlider, &ScaledSlider::moved, this, &Inspector::durationChanged);
    // Matches the 6 the slider starts with; refreshFreeze rewrites both together.
    durationLabel = Style::label(QStringLiteral("6 s"), 12, QFont::DemiBold, Style::text());
    deletePause = new Button(QStringLiteral("Delete pause"), Button::Kind::danger);
    connect(deletePause, &Button::clicked, this, &Inspector::deletePauseTapped);

    zoomSlider = slider(1, 1, 3, 80);
    connect(zoomSlider, &ScaledSlider::moved, this, &Inspector::zoomChanged);
    // A zoom of 1 is no zoom, so the lowest slider position starts out labelled "Off".
    zoomLabel = Style::label(QStringLiteral("Off"), 12, QFont::DemiBold, Style::text());
    zoomSpot = new Button(QStringLiteral("Choose spot"));
    connect(zoomSpot, &Button::clicked, this, &Inspector::zoomSpotTapped);
    QLabel* zoomCaption = Style::label(QStringLiteral("Zoom"));
    // Fixed width policy holds the caption and the reading to the width of their text, so neither
    // takes spare room from the slider and button in the same row.
    for (QLabel* label : {zoomCaption, zoomLabel}) {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

    tacticsCheck = checkBox("Flip to tactics view");
    tacticsCheck->setToolTip(QStringLiteral("During this freeze the picture tilts into a view of the pitch from "
                                            "above, with a dot for each player and your drawings on it"));
    connect(tacticsCheck, &QCheckBox::clicked, this, &Inspector::tacticsChanged);
    tacticsShow = new Button(QStringLiteral("Show it"));
    tacticsShow->setToggle(true);
    tacticsShow->setToolTip(
        QStringLiteral("See the tactics view here while you work (the clip itself flips when it plays)"));
    connect(tacticsShow, &Button::clicked, this, &Inspector::tacticsShowTapped);
    tacticsHint = Style::wrapping(
        QStringLiteral("Players are found in the picture and shown in their shirt colours. Line up the pitch first."),
        11.5, Style::faint());

    stickPopup = PopUp::make();
    // The entries must keep the order of stickChoices, since refreshFreeze selects one by the
    // index from PanelRules::stickIndex. The seconds travel along as the item's data.
    for (const auto& choice : PanelRules::stickChoices) {
        stickPopup->addItem(QString::fromUtf8(choice.title), choice.seconds);
    }
    stickPopup->setToolTip(QStringLiteral("Zones, arrows, lines and pitch text stay painted on the grass as the clip "
                                          "plays on, following the camera as it pans and zooms"));
    connect(stickPopup, &QComboBox::activated, this, &Inspector::stickChanged);
    QLabel* stickCaption = Style::label(QStringLiteral("Stay on pitch"));
    stickCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    stickHint = Style::wrapping(QString(), 11.5, Style::faint());

    addBoardButton = new Button(QStringLiteral("Add tactics board…"));
    addBoardButton->setToolTip(QStringLiteral("Show a Brenvik Board tactic as a small board over the footage"));
    connect(addBoardButton, &Button::clicked, this, &Inspector::addBoardTapped);

    // pauseTitle leads because it has no hiding rule of its own, while tacticsHint, for example,
    // is hidden whenever the pause has no tactics view.
    pauseViews = {
        pauseTitle,
        Style::row({Style::label(QStringLiteral("Freeze for")), durationSlider, durationLabel}),
        Style::row({zoomCaption, zoomSlider, zoomLabel, zoomSpot}, 6),
        Style::row({tacticsCheck, tacticsShow}, 8),
        tacticsHint,
        Style::row({stickCaption, stickPopup}, 6),
        stickHint,
        deletePause,
    };
    // Nothing else opens the board chooser, so it sits with the other things a
    // freeze shows over the footage; it makes its own pause when there is none.
    std::vector<QWidget*> views{Style::heading(QStringLiteral("Pause")), noPause};
    // Copies the first seven of the eight entries, leaving out deletePause, so that the board
    // button can go in before it. The board button stays out of pauseViews because it depends on
    // an open project, not on a pause.
    views.insert(views.end(), pauseViews.begin(), pauseViews.end() - 1);
    views.push_back(addBoardButton);
    views.push_back(deletePause);
    boxes[Tab::freeze] = column(views, 10);
}
