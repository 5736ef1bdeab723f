// The refresh cycle: the tab choice, the Clip, Freeze and Pitch tabs and the
// drawing list. The selected drawing's settings are in their own file.
#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "views/controls/button.h"
#include "views/controls/pop_up.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/panel_rules.h"
#include "views/panel/pitch_map_view.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Shows or hides a group of rows. A group that shows already is left as it
// is: its rows' own rules, applied after, keep hiding the rows they hide, and
// showing those only to hide them again would lay out and repaint the panel
// after every edit. The first row of a group is never hidden on its own.
void hideAll(const std::vector<QWidget*>& views, bool hidden)
{
    if (!hidden && !views.empty() && !views.front()->isHidden()) {
        return;
    }
    for (QWidget* view : views) {
        view->setHidden(hidden);
    }
}

void setChecked(QCheckBox* box, bool on)
{
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void clear(QWidget* stack)
{
    QLayout* layout = stack->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            // A row may be the sender of the click that led here: it goes later.
            view->hide();
            view->setParent(nullptr);
            view->deleteLater();
        }
        delete item;
    }
}

// The widest a drawing row may be: the panel's content width.
constexpr double rowWidth = 256;

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

void Inspector::editorChanged(Changes what)
{
    if (what.any(Changes::document | Changes::selection | Changes::tool | Changes::jobs)
        || editor.activeIndex() != shownPause_) {
        refresh();
    }
}

void Inspector::refresh()
{
    const Tab tabBefore = tab_;
    const std::optional<Uuid> selectedBefore = lastSelected;
    const std::optional<int> pauseBefore = shownPause_;
    const int scrolled = scroll_->verticalScrollBar()->value();
    const int shownBottom = scrolled > 0 ? scrolled + scroll_->viewport()->height() : 0;
    refreshRows();
    // Rows that get shorter while the panel is scrolled down (a job starts
    // and its sentence takes a line less) must not pull the panel down with
    // them: the content keeps reaching the bottom of what is shown, so every
    // control above them stays under the pointer. Another tab, freeze or
    // drawing brings rows of its own, which end where they end.
    const bool same = tab_ == tabBefore && lastSelected == selectedBefore && shownPause_ == pauseBefore;
    column_->least = same ? shownBottom : 0;
}

void Inspector::refreshRows()
{
    shownPause_ = editor.activeIndex();
    if (editor.calibrating() && !lastCalibrating) {
        show(Tab::pitch);
    }
    const auto& selected = editor.selected();
    if (selected && (!lastSelected || *lastSelected != *selected)) {
        show(Tab::drawings);
    }
    lastCalibrating = editor.calibrating();
    lastSelected = selected;

    const Pause* pause = editor.activePause();
    refreshClip();

    noPause->setHidden(pause != nullptr);
    pitchNoPause->setHidden(pause != nullptr);
    drawingsNoPause->setHidden(pause != nullptr);
    noPause->setText(!editor.project() ? QStringLiteral("Open a clip to begin.")
                                       : QStringLiteral("No pause at this frame. Pick a tool and click the picture, "
                                                        "or press ＋ Pause, to freeze the clip here."));
    hideAll(pauseViews, !pause);
    addBoardButton->setHidden(!editor.project());
    if (pause) {
        refreshFreeze(*pause);
    }
    refreshPitch(pause);
    rebuildList(pause);

    const auto drawing = editor.selectedDrawing();
    for (Button* button : {upButton, downButton, deleteDrawing}) {
        button->setEnabled(drawing != nullptr);
    }
    if (!drawing || !pause) {
        hideAll(selectedViews, !drawing);
        shownSelection.reset();
        return;
    }
    refreshSelected(*drawing, *pause);
}

void Inspector::refreshClip()
{
    const Project* project = editor.project();
    // The closing divider stays out of the panel.
    hideAll({projectViews.begin(), projectViews.end() - 1}, !project);
    if (!project) {
        return;
    }
    lookButtons[0]->setState(project->broadcast());
    lookButtons[1]->setState(!project->broadcast());
    setChecked(soundCheck, project->keepSound);
    rebuildClips();
    PopUp::select(logoCornerPopup, project->logo.empty() ? std::string("off") : project->logoCorner);
    chooseCornerLogo->setText(project->logo.empty() ? QStringLiteral("Choose…") : QStringLiteral("Change…"));
    PopUp::select(backgroundPopup, project->freezeBackground);
    PopUp::select(freezeInPopup, project->freezeIn);
    setChecked(slowCheck, project->slowIn);
}

void Inspector::rebuildClips()
{
    std::vector<const Project*> clips;
    for (const Project& clip : editor.clips()) {
        clips.push_back(&clip);
    }
    const int n = int(clips.size());
    const int current = editor.current();
    clipUp->setEnabled(current > 0);
    clipDown->setEnabled(current < n - 1);
    for (Button* button : {removeClipButton, clipUp, clipDown}) {
        button->setHidden(n < 2);
    }
    const std::string key = PanelRules::clipKey(clips, current);
    if (key != clipKey) {
        clipKey = key;
        clear(clipRows);
        for (int i = 0; i < n; ++i) {
            auto* row = new Button(PanelRules::clipTitle(i, *clips[std::size_t(i)]));
            row->setToggle(true);
            row->setTag(i);
            row->setToolTip(QString::fromStdString(clips[std::size_t(i)]->clipPath));
            connect(row, &Button::clicked, this, [this, i] { clipTapped(i); });
            place(clipRows->layout(), row);
        }
    }
    markRows();
}

void Inspector::markRows()
{
    // A click flips a row's toggle before the editor says anything, and
    // clicking the row already chosen changes nothing in the editor.
    for (Button* row : clipRows->findChildren<Button*>(Qt::FindDirectChildrenOnly)) {
        row->setState(row->tag() == editor.current());
    }
    const auto& selected = editor.selected();
    const QString id = selected ? QString::fromStdString(selected->string()) : QString();
    for (Button* row : list->findChildren<Button*>(Qt::FindDirectChildrenOnly)) {
        row->setState(!id.isEmpty() && row->identifier() == id);
    }
}

void Inspector::refreshFreeze(const Pause& pause)
{
    pauseTitle->setText(QStringLiteral("Freezes at ") + QString::fromStdString(Editor::clock(pause.time)));
    durationSlider->setValue(pause.duration);
    durationLabel->setText(PanelRules::seconds(pause.duration));
    zoomSlider->setValue(pause.zoom);
    zoomLabel->setText(PanelRules::zoom(pause.zoom));
    zoomSpot->setToggle(true);
    zoomSpot->setState(editor.pickingZoom());
    setChecked(tacticsCheck, pause.tactics);
    tacticsShow->setHidden(!pause.tactics);
    tacticsHint->setHidden(!pause.tactics);
    tacticsShow->setState(editor.showTactics());
    tacticsShow->setEnabled(pause.calibration.isReady());
    {
        const QSignalBlocker quiet(stickPopup);
        stickPopup->setCurrentIndex(PanelRules::stickIndex(pause.stickFor));
    }
    stickHint->setText(PanelRules::stickHint(pause, cameraProgress(pause.id), editor.fps()));
}

void Inspector::refreshPitch(const Pause* pause)
{
    for (QWidget* view : std::initializer_list<QWidget*>{sportPopup, map, mapStatus, calibrateButton, copyCalibration,
                                                         clearPoints, pitchHint}) {
        view->setHidden(!pause);
    }
    clearPoints->setEnabled(pause && !pause->calibration.marks.empty());
    const auto& landmark = editor.activeLandmark();
    removePoint->setHidden(!(pause && landmark && pause->calibration.marks.count(*landmark) != 0));
    map->update();
    if (!pause) {
        return;
    }
    {
        const QSignalBlocker quiet(sportPopup);
        int index = 0;
        const auto& sports = Sport::allCases();
        for (int i = 0; i < int(sports.size()); ++i) {
            if (sports[std::size_t(i)] == pause->calibration.sport) {
                index = i;
            }
        }
        sportPopup->setCurrentIndex(index);
    }
    const PanelRules::MapStatus status = PanelRules::mapStatus(*pause, landmark);
    mapStatus->setText(status.text);
    setTextColour(mapStatus, status.lit ? Style::lime() : Style::muted());
    calibrateButton->setState(editor.calibrating());
    calibrateButton->setText(editor.calibrating() ? QStringLiteral("Done lining up")
                                                  : QStringLiteral("Line up with the pitch"));
    copyCalibration->setEnabled(previousPause() != nullptr);
}

const Pause* Inspector::previousPause() const
{
    const Pause* pause = editor.activePause();
    if (!pause) {
        return nullptr;
    }
    return PanelRules::previousPause(*editor.project(), *pause);
}

void Inspector::rebuildList(const Pause* pause)
{
    const std::string key = PanelRules::listKey(pause, editor.selected());
    if (key == listKey) {
        markRows();
        return;
    }
    listKey = key;
    clear(list);
    if (!pause) {
        return;
    }
    if (pause->drawings.empty()) {
        place(list->layout(),
              Style::wrapping(QStringLiteral("Nothing drawn yet. They'll appear one after another, in this order."),
                              11.5, Style::faint()));
        return;
    }
    const std::vector<QString> titles = PanelRules::listTitles(*pause);
    const QFontMetricsF rowMetrics(Style::font(Button::titleSize, QFont::DemiBold));
    const double rowTextWidth = rowWidth - Button::titlePadding;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const Drawing& d = pause->drawings[i];
        // A long label would push the row past the panel's edge: it ends in "…"
        // and the whole title shows as the row's tool tip.
        const QString shown = rowMetrics.elidedText(titles[i], Qt::ElideRight, rowTextWidth);
        auto* row = new Button(shown);
        if (shown != titles[i]) {
            row->setToolTip(titles[i]);
        }
        row->setToggle(true);
        row->setIdentifier(QString::fromStdString(d.id.string()));
        connect(row, &Button::clicked, this, [this, row] { rowTapped(row->identifier()); });
        place(list->layout(), row);
    }
    markRows();
}

std::optional<double> Inspector::followProgress(const Uuid& drawing) const
{
    const auto& job = editor.tracking();
    return job && job->id == drawing ? std::optional<double>(job->progress) : std::nullopt;
}

std::optional<double> Inspector::cameraProgress(const Uuid& pause) const
{
    const auto& job = editor.followingCamera();
    return job && job->pause == pause ? std::optional<double>(job->progress) : std::nullopt;
}
