// The refresh of the selected drawing's settings in the Drawings tab.
#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "render/ground/zone.h"
#include "render/standing/labels.h"
#include "views/controls/button.h"
#include "views/controls/colour_button.h"
#include "views/controls/colour_text.h"
#include "views/controls/label_field.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/drawing_rules.h"
#include "views/panel/panel_rules.h"
#include "views/panel/recent_logos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <unordered_map>

namespace {

void setChecked(QCheckBox* box, bool on)
{
    // Setting the box from code must not look like a change by the user, so its signals are held
    // back until the function returns.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

// Each swatch of the group is on exactly when it stands for `colour`.
void markSwatches(QWidget* group, const std::string& colour)
{
    const QString wanted = QString::fromStdString(colour);
    for (Button* button : group->findChildren<Button*>(Qt::FindDirectChildrenOnly)) {
        // The null test is needed because Qt treats a null string as equal to an empty one. With
        // no colour set, a button that has no identifier at all would light up too.
        button->setState(!button->identifier().isNull() && button->identifier() == wanted);
    }
}

// Entry i of the table belongs to button i, and its first member is the id. Buttons beyond the end
// of the table are switched off rather than read from past it.
template <typename Table>
void markChoice(const std::vector<Button*>& buttons, const Table& table, const std::string& current)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setState(i < table.size() && table[i].first == current);
    }
}

} // namespace

void Inspector::refreshSelected(const Drawing& d, const Pause& pause)
{
    using namespace DrawingRules;
    // A string_view need not end in a zero byte, so its length is passed along.
    const std::string_view kindTitle = d.kind.title();
    selectedTitle->setText(QString::fromUtf8(kindTitle.data(), qsizetype(kindTitle.size())));
    // shownSelection is still the drawing of the previous refresh here. While the user types in
    // that drawing's label the field is left alone, but a newly selected drawing replaces the text
    // even if the field has the focus.
    const bool typing = shownSelection && *shownSelection == d.id && textField->hasFocus();
    if (!typing) {
        textField->setText(QString::fromStdString(d.text));
    }
    textField->setPlaceholderText(placeholder(d.kind));

    const bool first = !pause.drawings.empty() && pause.drawings.front().id == d.id;
    const Rows r = rows(d, first);
    const Follow f = follow(d, followProgress(d.id), editor.fps());
    // Each row is shown or hidden once, in the state it ends in: a row shown
    // and hidden again within one refresh lays the panel out in between, many
    // times a second while a job runs.
    std::unordered_map<const QWidget*, bool> shown{
        {sizeRow, r.size},
        {textSizeRow, r.textSize},
        {boxRow, r.box},
        {inkRow, r.ink},
        {logoRow, r.logo},
        {opacityRow, r.opacity},
        {cornerRow, r.corner},
        {playCheck, r.play},
        {swatches, r.swatches},
        {ringRow, r.ring},
        {colour2Row, r.colour2},
        {resetLabel, r.resetLabel},
        {fontRow, r.font},
        {behindCheck, r.behind},
        {heightRow, r.height},
        {lineRow, r.line},
        {fillRow, r.fill},
        {shadeRow, r.shade},
        {edgeRow, r.edge},
        {styleRow, r.style},
        {arrowCheck, r.arrow},
        {angleRow, r.angle},
        {togetherCheck, r.together},
        {followButton, r.follow},
        {followStatus, r.follow},
        {stopFollow, r.follow && f.tracked},
        {followRow, r.follow && f.tracked},
    };
    for (QWidget* view : stayViews) {
        shown.emplace(view, r.stay);
    }
    // The views every drawing shows (its title, the text field) are not listed.
    for (QWidget* view : selectedViews) {
        // A view that is not in the map counts as shown, so a new view that is not meant for every
        // drawing has to be listed above.
        const auto listed = shown.find(view);
        const bool hidden = listed != shown.end() && !listed->second;
        // isHidden tells the view's own state. isVisible would also be false when just a parent is
        // hidden, and would then set every view again on each refresh.
        if (view->isHidden() != hidden) view->setHidden(hidden);
    }

    sizeSlider->setValue(d.size);
    textSizeSlider->setValue(d.textSize);
    textSizeLabel->setText(PanelRules::percent(d.textSize));
    for (std::size_t i = 0; i < boxButtons.size(); ++i) {
        boxButtons[i]->setState(d.box == boxIds[i]);
    }
    // The fourth box choice can be clicked only when the drawing has a second colour.
    boxButtons[3]->setEnabled(!d.color2.empty());
    // When the box holds an id instead of a colour, the well keeps the colour it had.
    if (d.box.starts_with('#')) {
        boxWell->setColour(ColourText::colour(d.box));
    }
    inkAuto->setState(d.textColor.empty());
    if (!d.textColor.empty()) {
        inkWell->setColour(ColourText::colour(d.textColor));
    }
    opacitySlider->setValue(d.boxOpacity);
    opacityLabel->setText(PanelRules::percent(d.boxOpacity));
    setChecked(playCheck, d.boardPlay);
    PopUp::select(ringPopup, d.ringStyle);
    markSwatches(swatches2, d.color2);
    PopUp::select(fontPopup, d.font);
    markSwatches(swatches, d.color);
    setChecked(behindCheck, d.behind);
    setChecked(arrowCheck, d.showArrow);
    straightButton->setState(d.straight);
    drawnButton->setState(!d.straight);
    setChecked(togetherCheck, d.together);

    const Styles choices = styles(d.kind);
    styleCaption->setText(QString::fromUtf8(choices.caption.data(), qsizetype(choices.caption.size())));
    const std::string current = currentStyle(d);
    for (std::size_t i = 0; i < styleButtons.size(); ++i) {
        Button* button = styleButtons[i];
        // One set of buttons serves all kinds of drawing. For a kind with two options the first
        // two buttons are retitled and shown, and those from index 2 on are hidden.
        button->setHidden(i >= choices.options.size());
        if (i < choices.options.size()) {
            const StyleOption& option = choices.options[i];
            button->setText(QString::fromUtf8(option.title.data(), qsizetype(option.title.size())));
            button->setState(option.id == current);
        }
    }
    styleButtons[2]->setEnabled(thirdStyleEnabled(d));

    // The buttons show what is in effect, not the raw field. A solid edge, for example, is stored
    // as an empty string, which matches no "solid" entry by itself.
    markChoice(fillButtons, Renderer::fills(), fillInEffect(d, broadcast()));
    markChoice(edgeButtons, Renderer::edges(), edgeInEffect(d));
    shadeSlider->setValue(d.fillOpacity);
    shadeLabel->setText(PanelRules::percent(d.fillOpacity));

    const Height h = DrawingRules::height(d);
    heightCaption->setText(h.caption);
    // The range comes before the value, so that the value is set against this drawing's maximum
    // and not the previous one's.
    heightSlider->setRange(0, h.maximum);
    heightSlider->setValue(h.value);
    heightLabel->setText(h.label);

    const Angle a = DrawingRules::angle(d);
    angleCaption->setText(a.caption);
    angleSlider->setToolTip(a.toolTip);
    angleSlider->setValue(d.angle);
    angleLabel->setText(a.label);

    if (d.kind == Kind::inset) {
        // A negative stay means no limit on that side: -1 ticks the box, disables the slider and,
        // through the lower bound of 0, puts it at 0.
        setChecked(fromStart, d.stayBefore < 0);
        setChecked(toEnd, d.stayAfter < 0);
        beforeSlider->setEnabled(d.stayBefore >= 0);
        beforeSlider->setValue(std::max(0.0, d.stayBefore));
        afterSlider->setEnabled(d.stayAfter >= 0);
        afterSlider->setValue(std::max(0.0, d.stayAfter));
        beforeLabel->setText(stayLabel(d.stayBefore, QStringLiteral("From start")));
        afterLabel->setText(stayLabel(d.stayAfter, QStringLiteral("To the end")));
    }

    refreshLogos(d.logo);

    if (r.follow) {
        followButton->setEnabled(f.buttonEnabled);
        followButton->setText(f.button);
        followStatus->setText(f.status);
        // The slider's row is shown under the same condition, so range and value are set only when
        // it can be seen.
        if (f.tracked) {
            followSlider->setRange(f.minimum, f.maximum);
            followSlider->setValue(f.value);
            followLabel->setText(f.label);
        }
    }
    // Has to come last: the typing test at the top needs the drawing of the refresh before this
    // one.
    shownSelection = d.id;
}

void Inspector::refreshLogos(const std::string& logo)
{
    std::vector<std::string> paths = RecentLogos::list();
    // The drawing's logo may have dropped out of the recent ones. It is put at the front so that
    // the pop-up has an entry to show for it.
    if (!logo.empty() && std::find(paths.begin(), paths.end(), logo) == paths.end()) {
        paths.insert(paths.begin(), logo);
    }
    // Describes all that the list depends on. With a.png and b.png as paths and b.png chosen, it
    // reads "a.png|b.png|#b.png".
    std::string key;
    for (const std::string& path : paths) {
        key += path + "|";
    }
    key += "#" + logo;
    // Clearing and filling the pop-up changes its current entry, so its signals are held back
    // until the method returns.
    const QSignalBlocker quiet(logoPopup);
    // Rebuilding decodes an image for each path, so it is done only when the key has changed and
    // not on every refresh.
    if (key != logoKey) {
        logoKey = key;
        logoPopup->clear();
        PopUp::add(logoPopup, "None", "");
        for (const std::string& path : paths) {
            const QString file = QString::fromStdString(path);
            // The entry shows the name without its last extension, so "blue.home.png" reads
            // "blue.home". The full path is its data, which is what logoChanged stores.
            logoPopup->addItem(QFileInfo(file).completeBaseName(), file);
            // Decoded through the renderer's bounded reader: a huge file is refused unread.
            if (const auto image = Renderer::logoImage(path); image && !image->isNull()) {
                // The entry was just added, so it is the last one. The image is fitted into 18 by
                // 18 with its proportions kept: 36 by 18 becomes 18 by 9. A logo that can't be
                // read keeps its entry, without an icon.
                logoPopup->setItemIcon(
                    logoPopup->count() - 1,
                    QPixmap::fromImage(image->scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            }
        }
        logoPopup->insertSeparator(logoPopup->count());
        PopUp::add(logoPopup, "Choose image…", "choose");
    }
    // Also when nothing changed: "Choose image…" never stays shown as the choice.
    if (!PopUp::select(logoPopup, logo)) {
        // Index 0 is "None", which is shown when no entry matches the logo.
        logoPopup->setCurrentIndex(0);
    }
}
