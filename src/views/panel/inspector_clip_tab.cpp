// The Clip tab: the document's clips and the clip's look.
#include "views/panel/inspector.h"

#include "render/finish/finish.h"
#include "views/controls/button.h"
#include "views/controls/pop_up.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

void Inspector::buildClipTab()
{
    // clicked is sent for the user's clicks but not when code sets the box, so a refresh of the
    // panel does not come back as an edit.
    soundCheck = checkBox("Keep the clip's sound");
    connect(soundCheck, &QCheckBox::clicked, this, &Inspector::soundChanged);
    for (const char* title : {"Broadcast", "Classic"}) {
        auto* button = new Button(QString::fromUtf8(title));
        button->setToggle(true);
        // The list's size before the button is added is the button's position: Broadcast gets 0,
        // Classic 1. lookTapped relies on these numbers, so the order of the titles matters.
        button->setTag(int(lookButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { lookTapped(button->tag()); });
        lookButtons.push_back(button);
    }

    logoCornerPopup = PopUp::make();
    for (const auto& corner : Finish::corners) {
        // The id goes in with the title, because logoCornerChanged stores the id and compares it
        // with "off".
        PopUp::add(logoCornerPopup, corner.title, corner.id);
    }
    logoCornerPopup->setFixedWidth(120);
    // activated is sent when the user picks an entry, not when code selects one. It is also sent
    // when the entry already shown is picked again.
    connect(logoCornerPopup, &QComboBox::activated, this, &Inspector::logoCornerChanged);
    chooseCornerLogo = new Button(QStringLiteral("Choose…"));
    chooseCornerLogo->setToolTip(QStringLiteral("Choose the logo shown in the corner of this clip"));
    connect(chooseCornerLogo, &Button::clicked, this, &Inspector::chooseCornerLogoTapped);

    backgroundPopup = PopUp::make();
    for (const auto& option : Finish::backgrounds) {
        PopUp::add(backgroundPopup, option.title, option.id);
    }
    freezeInPopup = PopUp::make();
    for (const auto& option : Finish::transitions) {
        PopUp::add(freezeInPopup, option.title, option.id);
    }
    // The two pop-ups share one handler, which reads both of them and the check box below.
    for (QComboBox* box : {backgroundPopup, freezeInPopup}) {
        box->setFixedWidth(150);
        connect(box, &QComboBox::activated, this, &Inspector::freezeLookChanged);
    }
    backgroundPopup->setToolTip(
        QStringLiteral("While frozen. Players with a ring, spotlight, highlight or link stay sharp."));
    freezeInPopup->setToolTip(
        QStringLiteral("How each freeze starts. The logo wipe shows the corner logo in the middle."));
    slowCheck = checkBox("Slow down into each freeze");
    connect(slowCheck, &QCheckBox::clicked, this, &Inspector::freezeLookChanged);

    clipRows = column({}, 4);
    addClipsButton = new Button(QStringLiteral("＋ Add clips…"));
    addClipsButton->setToolTip(QStringLiteral(
        "Add more clips to this project (Shift+Ctrl+O). Export All Clips (Shift+Ctrl+E) exports them together."));
    connect(addClipsButton, &Button::clicked, this, &Inspector::addClipsTapped);
    clipUp = new Button(QStringLiteral("↑"));
    clipUp->setToolTip(QStringLiteral("Move this clip earlier"));
    connect(clipUp, &Button::clicked, this, &Inspector::clipUpTapped);
    clipDown = new Button(QStringLiteral("↓"));
    clipDown->setToolTip(QStringLiteral("Move this clip later"));
    connect(clipDown, &Button::clicked, this, &Inspector::clipDownTapped);
    removeClipButton = new Button(QStringLiteral("Remove"), Button::Kind::danger);
    removeClipButton->setToolTip(QStringLiteral("Take this clip out of the project"));
    connect(removeClipButton, &Button::clicked, this, &Inspector::removeClipTapped);

    // The views from top to bottom. The look buttons are taken by index, so the loop above must
    // have made both. The last entry has to stay the divider, because the column below leaves out
    // whatever comes last.
    projectViews = {
        Style::heading(QStringLiteral("Clips")),
        clipRows,
        Style::row({addClipsButton, clipUp, clipDown, removeClipButton}, 4),
        divider(),
        Style::heading(QStringLiteral("Look")),
        Style::row({lookButtons[0], lookButtons[1]}, 4),
        soundCheck,
        Style::row({Style::label(QStringLiteral("Logo")), logoCornerPopup, chooseCornerLogo}, 6),
        Style::row({Style::label(QStringLiteral("Background")), backgroundPopup}),
        Style::row({Style::label(QStringLiteral("Freeze in")), freezeInPopup}),
        slowCheck,
        divider(),
    };
    // The closing divider is kept with the tab's views but not shown in its
    // panel. It still needs a parent: a widget without one that is shown
    // becomes a window of its own, which keeps the program running after Quit.
    boxes[Tab::clip] = column({projectViews.begin(), projectViews.end() - 1}, 10);
    projectViews.back()->setParent(this);
    // A new parent alone would not be enough: a child that was not hidden explicitly appears as
    // soon as its parent is shown.
    projectViews.back()->hide();
}
