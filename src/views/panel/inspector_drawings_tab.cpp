// The Drawings tab: the freeze's drawings and the selected drawing's settings.
#include "views/panel/inspector.h"

#include "model/colour.h"
#include "platform/graphics/fonts.h"
#include "render/ground/ring.h"
#include "render/ground/zone.h"
#include "views/controls/button.h"
#include "views/controls/colour_button.h"
#include "views/controls/colour_text.h"
#include "views/controls/font_choices.h"
#include "views/controls/label_field.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Builds the controls of the Drawings tab, groups them into rows and stacks the rows into the box
// kept under Tab::drawings. Nothing here reads the editor: texts and slider positions are starting
// values, and the refresh cycle later fills, enables and hides the same widgets through the member
// pointers set here. User input goes the other way, through signals connected to Inspector slots,
// and editorChanged starts a refresh when the editor reports a change. The build has to run before
// the first refresh, and within it the controls must exist before the rows that hold them.
constexpr int fieldWidth = 250;
// The darkest ink disappears behind a second-colour box, so it is not offered there.
constexpr std::size_t secondInks = 5;
// Narrower than an icon button, still wide enough for the chosen ring, so that
// "None", five swatches and a well fit the panel.
constexpr int swatchWidth = 32;

// Makes the small bold reading that stands beside a slider. The bytes are decoded as UTF-8, which
// the degree sign in "0°" needs.
QLabel* valueLabel(const char* text)
{
    return Style::label(QString::fromUtf8(text), 12, QFont::DemiBold, Style::text());
}

// Lays the views side by side, 2 pixels apart, in the order given. The layout is installed on the
// new row, so an added view becomes the row's child and is hidden and deleted with it.
QWidget* swatchRow(const std::vector<QWidget*>& views)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* view : views) {
        layout->addWidget(view);
    }
    // The stretch takes the spare width, so the swatches stay packed at the left instead of
    // spreading over the row.
    layout->addStretch(1);
    return row;
}

} // namespace

// Works in three stages: make and connect the controls, wrap them in captioned rows, then list the
// rows in screen order. The signals used for text, pop-ups and check boxes (textEdited, activated,
// clicked) come from the user and not from setText, setCurrentIndex or setChecked, so a refresh
// can write values without calling the slots back.
void Inspector::buildDrawingsTab()
{
    drawingsNoPause = Style::wrapping(QStringLiteral("Freeze the clip first, then draw on it. Its drawings are "
                                                     "listed here."));
    // Starts empty. rebuildList fills it and, when its key changes, clears whatever the layout
    // holds, so nothing permanent can live inside it.
    list = column({}, 4);
    // The list is as wide as the column: its note wraps at the column's width.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // These three sit outside selectedViews: without a selected drawing refreshRows disables them
    // but leaves them in place.
    upButton = new Button(QStringLiteral("↑ Earlier"));
    connect(upButton, &Button::clicked, this, &Inspector::upTapped);
    downButton = new Button(QStringLiteral("↓ Later"));
    connect(downButton, &Button::clicked, this, &Inspector::downTapped);
    deleteDrawing = new Button(QStringLiteral("Delete"), Button::Kind::danger);
    connect(deleteDrawing, &Button::clicked, this, &Inspector::deleteTapped);

    selectedTitle = Style::label(QString(), 13, QFont::DemiBold, Style::text());
    textField = new LabelField();
    textField->setPlaceholderText(QStringLiteral("Label (optional)"));
    textField->setFont(Style::font(13));
    textField->setFixedWidth(fieldWidth);
    connect(textField, &QLineEdit::textEdited, this, &Inspector::textChanged);

    fontPopup = PopUp::make();
    for (const auto& choice : FontChoices::available()) {
        PopUp::add(fontPopup, choice.title, choice.name);
        // A typeface is listed in its own letters. The entry was just added, so its index is
        // count() - 1; one without a name has no face to load and keeps the pop-up's font.
        if (!choice.name.empty()) {
            QFont face = fonts::font(choice.name, 14);
            fontPopup->setItemData(fontPopup->count() - 1, face, Qt::FontRole);
        }
    }
    fontPopup->setFixedWidth(200);
    connect(fontPopup, &QComboBox::activated, this, &Inspector::fontChanged);

    textSizeSlider = slider(1, 0.5, 3, 130);
    connect(textSizeSlider, &ScaledSlider::moved, this, &Inspector::textSizeChanged);
    textSizeLabel = valueLabel("100%");

    // The tag is the list's size before the button joins it, so Auto gets 0, Dark 1, Primary 2 and
    // Second 3. boxTapped receives that number and boxRow below picks buttons by the same
    // positions, so reordering the titles changes which number a title sends.
    for (const char* title : {"Auto", "Dark", "Primary", "Second"}) {
        auto* button = new Button(QString::fromUtf8(title));
        button->setToggle(true);
        button->setTag(int(boxButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { boxTapped(button->tag()); });
        boxButtons.push_back(button);
    }
    boxButtons[0]->setToolTip(QStringLiteral("The look's usual box: dark in Broadcast, the main colour in Classic"));
    // Gives the four wells one size. The picked signal is left to the caller, because each well
    // reports to a slot of its own.
    auto well = [](const char* tip) {
        auto* w = new ColourButton();
        w->setFixedSize(30, 26);
        w->setToolTip(QString::fromUtf8(tip));
        return w;
    };
    boxWell = well("Any box colour");
    connect(boxWell, &ColourButton::picked, this, &Inspector::boxColour);
    inkAuto = new Button(QStringLiteral("Auto"));
    inkAuto->setToggle(true);
    connect(inkAuto, &Button::clicked, this, &Inspector::inkAutoTapped);
    inkWell = well("Any text colour");
    connect(inkWell, &ColourButton::picked, this, &Inspector::inkColour);

    opacitySlider = slider(1, 0.1, 1, 120);
    connect(opacitySlider, &ScaledSlider::moved, this, &Inspector::opacityChanged);
    opacityLabel = valueLabel("100%");
    // Unlike the font and ring pop-ups, this one gets no entries here, only its width, its icon
    // size and its slot.
    logoPopup = PopUp::make();
    logoPopup->setFixedWidth(200);
    logoPopup->setIconSize(QSize(18, 18));
    connect(logoPopup, &QComboBox::activated, this, &Inspector::logoChanged);
    resetLabel = new Button(QStringLiteral("Reset tag position"));
    connect(resetLabel, &Button::clicked, this, &Inspector::resetLabelTapped);

    ringPopup = PopUp::make();
    // Added ahead of the loop, so the default is entry 0 and the first ring style is entry 1. The
    // pairs hold id then title, while PopUp::add takes the title first.
    PopUp::add(ringPopup, "Look default", "");
    for (const auto& [id, title] : Renderer::ringStyles()) {
        PopUp::add(ringPopup, title, id);
    }
    connect(ringPopup, &QComboBox::activated, this, &Inspector::ringStyleChanged);

    sizeSlider = slider(1, 0.5, 2.5, 170);
    connect(sizeSlider, &ScaledSlider::moved, this, &Inspector::sizeChanged);

    straightButton = new Button(QStringLiteral("Straight"));
    drawnButton = new Button(QStringLiteral("As drawn"));
    // One slot serves both buttons: Straight sends true and As drawn sends false.
    for (Button* b : {straightButton, drawnButton}) {
        b->setToggle(true);
        connect(b, &Button::clicked, this, [this, b] { lineShapeTapped(b == straightButton); });
    }

    styleCaption = Style::label(QStringLiteral("Look"));
    for (const char* title : {"Wall", "Line", "Area"}) {
        auto* button = new Button(QString::fromUtf8(title));
        button->setToggle(true);
        button->setTag(int(styleButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { styleTapped(button->tag()); });
        styleButtons.push_back(button);
    }
    // The id is not used: a tap sends only the button's position, which means something only
    // against the order of Renderer::fills(). The title is passed with its length, so it needs no
    // terminating zero.
    for (const auto& [id, title] : Renderer::fills()) {
        auto* button = new Button(QString::fromUtf8(title.data(), qsizetype(title.size())));
        button->setToggle(true);
        button->setTag(int(fillButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { fillTapped(button->tag()); });
        fillButtons.push_back(button);
    }
    shadeSlider = slider(1, 0.2, 2, 120);
    connect(shadeSlider, &ScaledSlider::moved, this, &Inspector::shadeChanged);
    shadeLabel = valueLabel("100%");
    // Edge tags follow the order of Renderer::edges() and count from 0 again, independent of the
    // fill tags.
    for (const auto& [id, title] : Renderer::edges()) {
        auto* button = new Button(QString::fromUtf8(title.data(), qsizetype(title.size())));
        button->setToggle(true);
        button->setTag(int(edgeButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { edgeTapped(button->tag()); });
        edgeButtons.push_back(button);
    }
    angleCaption = Style::label(QStringLiteral("Direction"));
    // Runs half a turn to either side of 0, so the two ends, -180 and 180, are the same direction.
    angleSlider = slider(0, -180, 180, 130);
    connect(angleSlider, &ScaledSlider::moved, this, &Inspector::angleChanged);
    angleLabel = valueLabel("0°");
    heightCaption = Style::label(QStringLiteral("Height"));
    // Height 0 reads as "On the grass", so the label starts with words instead of a number.
    heightSlider = slider(0, 0, 20, 120);
    connect(heightSlider, &ScaledSlider::moved, this, &Inspector::heightChanged);
    heightLabel = valueLabel("On the grass");

    // Makes one colour button for either swatch row. The ink is copied into the button's
    // identifier and read back at the click, so the handler keeps no view of the caller's text.
    // The second flag is captured by value and decides whether colour2Tapped or colourTapped
    // receives it.
    auto swatch = [this](std::string_view ink, bool second) {
        auto* button = new Button(QString(), Button::Kind::icon);
        button->setSwatch(ColourText::colour(ink));
        button->setFixedWidth(swatchWidth);
        button->setIdentifier(QString::fromUtf8(ink.data(), qsizetype(ink.size())));
        connect(button, &Button::clicked, this, [this, button, second] {
            second ? colour2Tapped(button->identifier()) : colourTapped(button->identifier());
        });
        return button;
    };
    std::vector<QWidget*> inks;
    inks.reserve(Style::inks.size());
    for (std::string_view ink : Style::inks) {
        inks.push_back(swatch(ink, false));
    }
    colourWell = well("Any colour");
    connect(colourWell, &ColourButton::picked, this, &Inspector::customColour);
    inks.push_back(colourWell);
    swatches = swatchRow(inks);

    // Not made by the swatch helper, because it shows a word and no colour, but it reports through
    // colour2Tapped like its neighbours.
    auto* none = new Button(QStringLiteral("None"));
    none->setIdentifier(QString(""));
    connect(none, &Button::clicked, this, [this, none] { colour2Tapped(none->identifier()); });
    std::vector<QWidget*> seconds{none};
    // Takes the first five of Style::inks unchecked, so that list must hold at least five and keep
    // the darkest ink after them. Five swatches of 32, a well of 30 and six gaps of 2 come to 202
    // pixels; of the panel's 256, that leaves 54 for "None".
    for (std::size_t i = 0; i < secondInks; ++i) {
        seconds.push_back(swatch(Style::inks[i], true));
    }
    colour2Well = well("Any second colour");
    connect(colour2Well, &ColourButton::picked, this, &Inspector::customColour2);
    seconds.push_back(colour2Well);
    swatches2 = swatchRow(seconds);

    // Tags run left to right, top row first: top left 0, top right 1, bottom left 2, bottom right
    // 3. Unlike the box and style buttons, these are not made toggles.
    for (const char* title : {"↖", "↗", "↙", "↘"}) {
        auto* button = new Button(QString::fromUtf8(title));
        button->setTag(int(cornerButtons.size()));
        connect(button, &Button::clicked, this, [this, button] { cornerTapped(button->tag()); });
        cornerButtons.push_back(button);
    }
    playCheck = checkBox("Play through its steps");
    connect(playCheck, &QCheckBox::clicked, this, &Inspector::playChanged);
    // Zero means off on this slider and the next, which is why both labels start as "Off".
    beforeSlider = slider(0, 0, 20, 110);
    connect(beforeSlider, &ScaledSlider::moved, this, &Inspector::beforeChanged);
    afterSlider = slider(0, 0, 20, 110);
    connect(afterSlider, &ScaledSlider::moved, this, &Inspector::afterChanged);
    beforeLabel = valueLabel("Off");
    afterLabel = valueLabel("Off");
    fromStart = checkBox("From the start of the clip");
    connect(fromStart, &QCheckBox::clicked, this, &Inspector::fromStartChanged);
    toEnd = checkBox("Until the end of the clip");
    connect(toEnd, &QCheckBox::clicked, this, &Inspector::toEndChanged);
    arrowCheck = checkBox("Path arrow from where they were");
    connect(arrowCheck, &QCheckBox::clicked, this, &Inspector::arrowChanged);
    behindCheck = checkBox("Players in front of it");
    connect(behindCheck, &QCheckBox::clicked, this, &Inspector::behindChanged);
    togetherCheck = checkBox("Appears with the one before");
    connect(togetherCheck, &QCheckBox::clicked, this, &Inspector::togetherChanged);

    followButton = new Button(QStringLiteral("Follow this player"), Button::Kind::primary);
    connect(followButton, &Button::clicked, this, &Inspector::followTapped);
    followStatus = Style::wrapping(QString(), 11.5, Style::muted());
    stopFollow = new Button(QStringLiteral("Stop following"), Button::Kind::danger);
    connect(stopFollow, &Button::clicked, this, &Inspector::stopFollowTapped);
    followSlider = slider(1, 0.5, 15, 110);
    connect(followSlider, &ScaledSlider::moved, this, &Inspector::followForChanged);
    followLabel = valueLabel("");

    // Captions made here are reached only through their rows. The style, angle and height captions
    // are members instead, so code outside this method can get at them.
    auto plain = [](const char* text) { return Style::label(QString::fromUtf8(text)); };
    // A row is one widget, so hiding it takes caption, control and reading away together.
    fontRow = Style::row({plain("Font"), fontPopup});
    textSizeRow = Style::row({plain("Text size"), textSizeSlider, textSizeLabel});
    boxRow = column({Style::row({plain("Box"), boxButtons[0], boxButtons[1], boxButtons[2], boxButtons[3]}, 3),
                     Style::row({plain("Any colour"), boxWell}, 6)},
                    4);
    inkRow = Style::row({plain("Text colour"), inkAuto, inkWell}, 6);
    opacityRow = Style::row({plain("Box opacity"), opacitySlider, opacityLabel});
    logoRow = Style::row({plain("Logo"), logoPopup});
    ringRow = Style::row({plain("Ring"), ringPopup});
    sizeRow = Style::row({plain("Size"), sizeSlider});
    lineRow = Style::row({plain("Line"), straightButton, drawnButton}, 4);
    styleRow = Style::row({styleCaption, styleButtons[0], styleButtons[1], styleButtons[2]}, 4);
    // All the fill buttons go in, so a new entry in Renderer::fills() shows up with no change
    // here. The box, style and corner rows name their buttons by index and would need one.
    fillRow = column({plain("Fill"), Style::row(QList<QWidget*>(fillButtons.begin(), fillButtons.end()), 4)}, 4);
    shadeRow = Style::row({plain("Shading"), shadeSlider, shadeLabel});
    QList<QWidget*> edges{plain("Edge")};
    edges.append(QList<QWidget*>(edgeButtons.begin(), edgeButtons.end()));
    edgeRow = Style::row(edges, 4);
    angleRow = Style::row({angleCaption, angleSlider, angleLabel});
    heightRow = Style::row({heightCaption, heightSlider, heightLabel});
    colour2Row = column({plain("Second colour"), swatches2}, 4);
    cornerRow =
        Style::row({plain("Corner"), cornerButtons[0], cornerButtons[1], cornerButtons[2], cornerButtons[3]}, 3);
    followRow = Style::row({plain("Follow for"), followSlider, followLabel});

    // This group and followViews are also added to selectedViews below. They are the same widgets,
    // so hiding the selection's rows hides these too.
    stayViews = {
        Style::label(QStringLiteral("While the clip plays, also show it:"), 12, QFont::DemiBold, Style::muted()),
        Style::row({plain("Before"), beforeSlider, beforeLabel}),
        fromStart,
        Style::row({plain("After"), afterSlider, afterLabel}),
        toEnd,
    };
    followViews = {followButton, followStatus, followRow, stopFollow};
    // The divider has to stay first: hideAll judges by the front widget whether the whole group
    // shows already, so a row that is hidden by a rule of its own cannot stand there. The rest is
    // the order on screen.
    selectedViews = {divider(), selectedTitle, textField, fontRow,  textSizeRow, boxRow,    inkRow,   opacityRow,
                     logoRow,   resetLabel,    ringRow,   sizeRow,  lineRow,     styleRow,  fillRow,  shadeRow,
                     edgeRow,   angleRow,      heightRow, swatches, colour2Row,  cornerRow, playCheck};
    selectedViews.insert(selectedViews.end(), stayViews.begin(), stayViews.end());
    selectedViews.insert(selectedViews.end(), {arrowCheck, behindCheck, togetherCheck});
    selectedViews.insert(selectedViews.end(), followViews.begin(), followViews.end());

    // The heading, note, list and order buttons are kept out of selectedViews, so they do not
    // vanish when the selection is dropped.
    std::vector<QWidget*> views{Style::heading(QStringLiteral("Drawings")), drawingsNoPause, list,
                                Style::row({upButton, downButton, deleteDrawing}, 6)};
    views.insert(views.end(), selectedViews.begin(), selectedViews.end());
    boxes[Tab::drawings] = column(views, 10);
}
