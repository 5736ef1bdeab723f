/*
 * Builds the settings window and keeps its controls in step with the stored settings. A user's
 * change runs through changed(), useLogo() or dropLogo(), each of which reads the stored settings,
 * alters its own part and passes the whole to store(). That writes them, reloads the controls and
 * then calls onChange. The stored settings are the reference, and the window holds no copy of its
 * own besides what the controls show.
 */
#include "views/settings_window.h"

#include "model/user_failure.h"
#include "platform/files/stored_settings.h"
#include "render/finish/finish.h"
#include "render/standing/labels.h"
#include "views/controls/colour_button.h"
#include "views/controls/colour_text.h"
#include "views/controls/font_choices.h"
#include "views/controls/open_panel.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int titleWidth = 150;
// In these tables the first text is the id kept in the settings and the second is what the menu
// shows. Renaming an id would leave values already stored without an entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> looks{
    {{"broadcast", "Broadcast"}, {"classic", "Classic"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> zones{
    {{"box", "Box"}, {"oval", "Oval"}, {"free", "Freehand"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> arrowShapes{
    {{"drawn", "As drawn"}, {"straight", "Straight"}}};

template <typename Table> void fill(QComboBox* box, const Table& table)
{
    for (const auto& [id, title] : table) {
        PopUp::add(box, title, id);
    }
}

// For tables whose entries have named title and id members; fill() takes the ones made of pairs.
template <typename Table> void fillOptions(QComboBox* box, const Table& table)
{
    for (const auto& option : table) {
        PopUp::add(box, option.title, option.id);
    }
}

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QPushButton* pushButton(const char* title)
{
    auto* button = new QPushButton(QString::fromUtf8(title));
    // A click then leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
// button asked for remain. build() has to come before load(), which writes into the controls.
SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Settings"));
    resize(520, 520);
    build();
    load();
}

// Made on the first call and never deleted, so the reference stays good while the program runs. As
// this creates a widget, the QApplication must exist by then.
SettingsWindow& SettingsWindow::shared()
{
    static SettingsWindow* window = new SettingsWindow();
    return *window;
}

// Creates the controls without a parent, fills the menus, connects the signals and lays everything
// out. Adding the rows to the layout of this window makes it the owner of the controls. The menus
// are filled before load() has to select an entry in them.
void SettingsWindow::build()
{
    // The default settings only give the slider a starting value; load() puts in the stored one.
    length_ = new ScaledSlider(Settings().pauseLength, Settings::shortestPause, Settings::longestPause);
    length_->setFixedWidth(200);
    lengthLabel_ = new QLabel(QStringLiteral("3 s"));
    look_ = PopUp::make();
    background_ = PopUp::make();
    freezeIn_ = PopUp::make();
    corner_ = PopUp::make();
    font_ = PopUp::make();
    zone_ = PopUp::make();
    arrows_ = PopUp::make();
    sound_ = Style::checkBox(QStringLiteral("Keep the clip's sound"));
    slow_ = Style::checkBox(QStringLiteral("Slow down into each freeze"));
    front_ = Style::checkBox(QStringLiteral("Players in front of drawings on the grass"));
    colour_ = new ColourButton();
    colour_->setFixedSize(52, 26);
    logoView_ = new QLabel();
    logoView_->setFixedSize(40, 40);
    logoView_->setAlignment(Qt::AlignCenter);
    chooseLogo_ = pushButton("Choose logo…");
    removeLogo_ = pushButton("Remove");

    fill(look_, looks);
    fillOptions(background_, Finish::backgrounds);
    fillOptions(freezeIn_, Finish::transitions);
    fillOptions(corner_, Finish::corners);
    fill(zone_, zones);
    fill(arrows_, arrowShapes);
    for (const auto& choice : FontChoices::available()) {
        PopUp::add(font_, choice.title, choice.name);
    }

    connect(length_, &ScaledSlider::moved, this, &SettingsWindow::changed);
    // activated is sent for a user's choice only, not when code selects an entry. load() can
    // therefore set these menus without coming back through changed() and store();
    // currentIndexChanged would break that.
    for (QComboBox* box : {look_, background_, freezeIn_, corner_, zone_, arrows_, font_}) {
        connect(box, &QComboBox::activated, this, &SettingsWindow::changed);
    }
    // In the same way clicked stays silent on setChecked(), where toggled would not.
    for (QCheckBox* box : {sound_, slow_, front_}) {
        connect(box, &QCheckBox::clicked, this, &SettingsWindow::changed);
    }
    connect(colour_, &ColourButton::picked, this, &SettingsWindow::changed);
    connect(chooseLogo_, &QPushButton::clicked, this, &SettingsWindow::pickLogo);
    connect(removeLogo_, &QPushButton::clicked, this, &SettingsWindow::dropLogo);

    auto* note = new QLabel(QStringLiteral("These are the starting point for new clips, freezes and drawings. "
                                           "You can still change any clip on its own in the Look panel."));
    note->setWordWrap(true);
    note->setFixedWidth(470);
    note->setFont(sized(note->font(), 12));
    note->setForegroundRole(QPalette::PlaceholderText);

    // Lays out one row: a right-aligned title of fixed width, then the controls, then stretch that
    // keeps them to the left. An empty title still takes its 150 pixels, which is how the check
    // boxes line up with the other controls.
    auto line = [](const char* title, std::initializer_list<QWidget*> views) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* label = new QLabel(QString::fromUtf8(title));
        label->setFixedWidth(titleWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label);
        for (QWidget* view : views) {
            row->addWidget(view);
        }
        row->addStretch(1);
        return row;
    };
    auto heading = [this](const char* title) {
        auto* label = new QLabel(QString::fromUtf8(title));
        label->setFont(sized(font(), 13, QFont::DemiBold));
        return label;
    };

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(9);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->addWidget(heading("Freezes"));
    stack->addLayout(line("Freeze length", {length_, lengthLabel_}));
    stack->addLayout(line("Background", {background_}));
    stack->addLayout(line("Freeze in", {freezeIn_}));
    stack->addLayout(line("", {slow_}));
    stack->addWidget(heading("Clip"));
    stack->addLayout(line("Look", {look_}));
    stack->addLayout(line("", {sound_}));
    stack->addLayout(line("Corner logo", {logoView_, chooseLogo_, removeLogo_}));
    stack->addLayout(line("Logo position", {corner_}));
    stack->addWidget(heading("Drawings"));
    stack->addLayout(line("Colour", {colour_}));
    stack->addLayout(line("Label font", {font_}));
    stack->addLayout(line("Zone shape", {zone_}));
    stack->addLayout(line("Arrows", {arrows_}));
    stack->addLayout(line("", {front_}));
    stack->addWidget(note);
    // The window takes the size its contents ask for and the user cannot resize it.
    stack->setSizeConstraint(QLayout::SetFixedSize);
}

// Puts the stored settings into every control. It runs at construction, at each show() and after
// each successful store(), so anything derived from the settings, such as the length label and the
// enabled states, needs setting only here.
void SettingsWindow::load()
{
    const Settings s = StoredSettings::current();
    length_->setValue(s.pauseLength);
    lengthLabel_->setText(QString::asprintf("%.0f s", s.pauseLength));
    PopUp::select(look_, s.look);
    PopUp::select(background_, s.freezeBackground);
    PopUp::select(freezeIn_, s.freezeIn);
    PopUp::select(corner_, s.logoCorner);
    PopUp::select(font_, s.labelFont);
    PopUp::select(zone_, s.zoneShape);
    PopUp::select(arrows_, s.straightArrows ? "straight" : "drawn");
    sound_->setChecked(s.keepSound);
    slow_->setChecked(s.slowIn);
    front_->setChecked(s.playersInFront);
    colour_->setColour(ColourText::colour(s.colour));
    const auto logo = Renderer::logoImage(s.logo);
    if (logo && !logo->isNull()) {
        logoView_->setPixmap(QPixmap::fromImage(
            logo->scaled(logoView_->size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        logoView_->clear();
    }
    // These follow the stored path, not the picture: a logo whose image cannot be loaded shows
    // nothing but can still be removed.
    removeLogo_->setEnabled(!s.logo.empty());
    corner_->setEnabled(!s.logo.empty());
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Every change is already stored: Escape only puts the window away.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Shows a message without blocking: open() returns at once and the box deletes itself when closed.
// Plain text keeps any markup characters in the message, such as those in a file name, from being
// interpreted.
void SettingsWindow::warn(const QString& title, const std::string& sentence)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, QString::fromStdString(sentence), QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// The common end of every change. If writing fails, the user is warned and neither the reload nor
// onChange happens, so listeners hear only of settings that were stored.
void SettingsWindow::store(const Settings& settings)
{
    try {
        StoredSettings::setCurrent(settings);
    } catch (const UserFailure& failure) {
        warn(QStringLiteral("Couldn't save the settings"), failure.message());
        return;
    }
    // Shows what was really kept: a slider left at 3.4 was rounded for storing and moves to 3,
    // with the label "3 s".
    load();
    if (onChange) {
        onChange(settings);
    }
}

// Reads all the controls, whichever of them changed. It starts from the stored settings because
// the logo path has no control to be read from and would otherwise be lost.
void SettingsWindow::changed()
{
    Settings s = StoredSettings::current();
    s.pauseLength = std::round(length_->value());
    s.look = PopUp::id(look_);
    s.freezeBackground = PopUp::id(background_);
    s.freezeIn = PopUp::id(freezeIn_);
    s.logoCorner = PopUp::id(corner_);
    s.labelFont = PopUp::id(font_);
    s.zoneShape = PopUp::id(zone_);
    s.straightArrows = PopUp::id(arrows_) == "straight";
    s.keepSound = sound_->isChecked();
    s.slowIn = slow_->isChecked();
    s.playersInFront = front_->isChecked();
    s.colour = ColourText::hex(colour_->colour());
    store(s);
}

void SettingsWindow::pickLogo()
{
    OpenPanel::show(this,
                    QStringLiteral("Choose a logo for the corner (a PNG with a see-through background looks best)"),
                    OpenPanel::images(), [this](const QString& file) {
                        // An empty name leaves the settings as they are.
                        if (!file.isEmpty()) useLogo(file.toStdString());
                    });
}

void SettingsWindow::useLogo(const std::filesystem::path& source)
{
    std::filesystem::path kept;
    try {
        // The path that goes into the settings is the one keepLogo() returns, not the one the user
        // chose.
        kept = Finish::keepLogo(source);
    } catch (const UserFailure& failure) {
        // Nothing changes, but the coach learns why the logo did not appear.
        warn(QStringLiteral("Couldn't use that logo"), failure.message());
        return;
    }
    Settings s = StoredSettings::current();
    s.logo = kept.string();
    // With the position "off" a new logo would stay hidden, so it gets a corner; a corner already
    // chosen is kept.
    if (s.logoCorner == "off") {
        s.logoCorner = "tr";
    }
    store(s);
}

// Clears the path and the position together. The earlier corner is not remembered, so the next
// logo starts at "tr" again.
void SettingsWindow::dropLogo()
{
    Settings s = StoredSettings::current();
    s.logo.clear();
    s.logoCorner = "off";
    store(s);
}

// Hides QWidget::show(), which is not virtual: a call through a QWidget pointer would skip the
// reload and the centring.
void SettingsWindow::show()
{
    load();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size has to be settled before the move, since rect().center() is half of it and is
        // what centres the window on the screen.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::show();
    // Brings the window to the front when it was already open behind another.
    raise();
    activateWindow();
}

// grab() renders the widget itself, so other windows lying over it do not appear in the picture.
void SettingsWindow::snapshot(const std::filesystem::path& file)
{
    grab().save(QString::fromStdString(file.string()), "PNG");
}
