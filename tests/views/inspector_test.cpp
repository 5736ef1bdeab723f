// The side panel's refresh: the tab it shows, the rows it shows and what they read.
#include "panel_fixture.h"

#include "views/controls/button.h"
#include "views/controls/label_field.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/pitch_map_view.h"
#include "views/settings_window.h"
#include "views/style.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

using panel::Panel;
using Tab = Inspector::Tab;

namespace {

// The colour is the one whose swatch the selected-drawing test expects to be lit. The points
// coincide, which is enough here because these tests read rows and not geometry.
Drawing make(Kind kind, std::size_t points = 2)
{
    return Drawing(kind, "#ff4d4d", std::vector<Pt>(points, Pt{0.5, 0.6}));
}

// Walks the layout rather than the widget's children, so the titles come in the order shown.
// Spacers have no widget and labels are no buttons; the cast gives null for both and they are
// skipped.
std::vector<QString> rowTitles(QWidget* stack)
{
    std::vector<QString> titles;
    for (int i = 0; i < stack->layout()->count(); ++i) {
        if (auto* button = qobject_cast<Button*>(stack->layout()->itemAt(i)->widget())) {
            titles.push_back(button->text());
        }
    }
    return titles;
}

} // namespace

TEST(Inspector, OpensOnTheFreezeTabAndSwitchesByTheBar)
{
    Panel p;
    EXPECT_EQ(p.inspector->tab(), Tab::freeze);
    // The window is not shown here, so isVisible would be false for each box. isHidden tells what
    // the panel itself has hidden.
    EXPECT_TRUE(p.inspector->boxes.at(Tab::clip)->isHidden());
    EXPECT_FALSE(p.inspector->boxes.at(Tab::freeze)->isHidden());
    p.inspector->tabs[2]->click();
    EXPECT_EQ(p.inspector->tab(), Tab::pitch);
    EXPECT_FALSE(p.inspector->boxes.at(Tab::pitch)->isHidden());
    EXPECT_TRUE(p.inspector->boxes.at(Tab::freeze)->isHidden());
    // The bar's buttons follow the tab: the one clicked is on and the freeze button has gone off.
    EXPECT_TRUE(p.inspector->tabs[2]->state());
    EXPECT_FALSE(p.inspector->tabs[1]->state());
    EXPECT_FALSE(Inspector::tabFrom(4));
}

// Rows that need a clip are hidden, while buttons that act on a selection or on landmarks stay in
// place, disabled.
TEST(Inspector, WithoutAClipOnlyTheNotesShow)
{
    Panel p;
    p.inspector->refresh();
    EXPECT_EQ(p.inspector->noPause->text(), "Open a clip to begin.");
    for (QWidget* view : p.inspector->projectViews) {
        EXPECT_TRUE(view->isHidden());
    }
    for (QWidget* view : p.inspector->pauseViews) {
        EXPECT_TRUE(view->isHidden());
    }
    EXPECT_TRUE(p.inspector->map->isHidden());
    EXPECT_TRUE(p.inspector->removePoint->isHidden());
    EXPECT_FALSE(p.inspector->clearPoints->isEnabled());
    EXPECT_FALSE(p.inspector->upButton->isEnabled());
    EXPECT_TRUE(p.inspector->addBoardButton->isHidden());
}

// The fixture's pause stands at 2 s, lasts 4 s and has four landmarks; the texts below are read
// from those.
TEST(Inspector, FreezeAndPitchTabsReadThePause)
{
    Panel p;
    p.openWithPause();
    Inspector& in = *p.inspector;
    EXPECT_TRUE(in.noPause->isHidden());
    EXPECT_EQ(in.pauseTitle->text(), "Freezes at 0:02.00");
    EXPECT_EQ(in.durationLabel->text(), "4 s");
    EXPECT_DOUBLE_EQ(in.durationSlider->value(), 4);
    EXPECT_EQ(in.zoomLabel->text(), "Off");
    EXPECT_TRUE(in.tacticsShow->isHidden());
    EXPECT_EQ(in.stickPopup->currentIndex(), 0);
    EXPECT_FALSE(in.addBoardButton->isHidden());
    EXPECT_EQ(in.mapStatus->text(), "✓ Lined up with 4 points");
    EXPECT_TRUE(in.clearPoints->isEnabled());
    EXPECT_FALSE(in.copyCalibration->isEnabled()); // the first pause has none before it
    EXPECT_EQ(in.sportPopup->currentIndex(), 0);
    EXPECT_EQ(in.calibrateButton->text(), "Line up with the pitch");

    // The clip tab: one clip hides the reordering buttons.
    EXPECT_TRUE(in.clipUp->isHidden());
    EXPECT_TRUE(in.removeClipButton->isHidden());
    // The row count is asserted first because the next line reads the first title.
    ASSERT_EQ(rowTitles(in.clipRows).size(), 1u);
    EXPECT_TRUE(rowTitles(in.clipRows)[0].endsWith(" · 1 freeze"));
    EXPECT_TRUE(in.lookButtons[0]->state());
    // The chosen look is the one lit.
    EXPECT_TRUE(in.lookButtons[0]->lit());
    EXPECT_FALSE(in.lookButtons[1]->lit());
    EXPECT_EQ(in.chooseCornerLogo->text(), "Choose…");

    // No refresh is called after this change; the panel has to hear of it from the editor.
    p.editor->updatePause(std::nullopt, [](Pause& pause) {
        pause.calibration = Calibration::standard(Sport::rugby);
        pause.stickFor = 3;
        pause.zoom = 1.5;
    });
    EXPECT_EQ(in.sportPopup->currentIndex(), 1);
    // A stored 3 has no entry of its own in the popup and shows as "2 s".
    EXPECT_EQ(in.stickPopup->currentText(), "2 s");
    EXPECT_EQ(in.zoomLabel->text(), "×1.5");
}

// Only an event that is new moves the tab: starting to line up, or selecting another drawing.
// Changing the selected drawing, or dropping the selection, leaves the user on the tab they chose.
TEST(Inspector, TabFollowsLineUpAndNewSelectionsOnly)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1), make(Kind::arrow)});
    Inspector& in = *p.inspector;
    p.select(0);
    EXPECT_EQ(in.tab(), Tab::drawings);
    p.editor->setCalibrating(true);
    EXPECT_EQ(in.tab(), Tab::pitch);
    p.select(1);
    EXPECT_EQ(in.tab(), Tab::drawings);
    // The user goes elsewhere by hand, which sets up the two checks that the tab then stays.
    in.show(Tab::clip);
    p.editor->updateSelected("size", [](Drawing& d) { d.size = 2; }); // same selection
    EXPECT_EQ(in.tab(), Tab::clip);
    p.editor->setSelected(std::nullopt);
    EXPECT_EQ(in.tab(), Tab::clip);
}

// Rebuilding would replace the row buttons on every small change, so the test keeps a row's
// address and compares it after a change that alters no title.
TEST(Inspector, DrawingListIsRebuiltOnlyWhenItsRowsChange)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1), make(Kind::zone)});
    Inspector& in = *p.inspector;
    p.select(0);
    EXPECT_EQ(rowTitles(in.list), (std::vector<QString>{"1.  Ring", "2.  Zone"}));
    // This pointer is good only while the rows stand. Once a title has changed the row is fetched
    // again from the layout.
    QWidget* first = in.list->layout()->itemAt(0)->widget();
    EXPECT_TRUE(qobject_cast<Button*>(first)->state());
    p.editor->updateSelected("size", [](Drawing& d) { d.size = 1.7; });
    EXPECT_EQ(in.list->layout()->itemAt(0)->widget(), first);
    p.editor->updateSelected(std::nullopt, [](Drawing& d) { d.text = "Nine"; });
    EXPECT_EQ(rowTitles(in.list)[0], "1.  Ring · Nine");

    // A long label ends in "…" inside the panel; the tool tip has it whole.
    const std::string wide(40, 'W');
    p.editor->updateSelected(std::nullopt, [&](Drawing& d) { d.text = wide; });
    auto* row = qobject_cast<Button*>(in.list->layout()->itemAt(0)->widget());
    EXPECT_TRUE(row->text().endsWith("…"));
    EXPECT_EQ(row->toolTip(), QString::fromStdString("1.  Ring · " + wide));
    // The size hint is what the layout asks a row for, so it is the hint that has to stay small
    // for the panel to keep its width.
    EXPECT_LE(row->sizeHint().width(), 256);
}

namespace {

// The words the drawing list shows: its row titles and its note.
std::vector<QString> listShows(Inspector& in)
{
    std::vector<QString> shown;
    // Buttons and labels are both taken, in layout order, so a note left standing beside the rows
    // would show up as an extra entry.
    for (int i = 0; i < in.list->layout()->count(); ++i) {
        QWidget* view = in.list->layout()->itemAt(i)->widget();
        if (auto* button = qobject_cast<Button*>(view)) shown.push_back(button->text());
        if (auto* label = qobject_cast<QLabel*>(view)) shown.push_back(label->text());
    }
    return shown;
}

// Compared as the list's only entry, so the note has to be there once and with no row beside it.
const QString nothingDrawn = QStringLiteral("Nothing drawn yet. They'll appear one after another, in this order.");

// How far a colour is from another, over the three channels.
int distance(QColor a, QColor b)
{
    // The sum runs from 0 for equal colours to 765 between black and white.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// Three cases are told apart: no active pause, where the list is empty and the other note shows;
// an empty active pause, where the list holds its own note; and moving from one to the other and
// back by seeking.
TEST(Inspector, EmptyPauseNoteShowsOnlyWhileTheActivePauseIsEmpty)
{
    Panel p;
    p.editor->openClip(fakes::tenSeconds());
    fakes::settle();
    Inspector& in = *p.inspector;
    in.show(Tab::drawings);
    EXPECT_TRUE(listShows(in).empty());
    EXPECT_FALSE(in.drawingsNoPause->isHidden());

    // Adding a pause to the project does not make it active by itself here; the seek to its time
    // does.
    p.editor->mutate(std::nullopt, [](Project& project) { project.pauses.push_back(Pause(2.0, 4.0)); });
    p.editor->seek(2.0, true);
    fakes::settle();
    EXPECT_EQ(listShows(in), std::vector<QString>{nothingDrawn});
    EXPECT_TRUE(in.drawingsNoPause->isHidden());

    p.editor->seek(0, true);
    fakes::settle();
    EXPECT_TRUE(listShows(in).empty());
    p.editor->seek(2.0, true);
    fakes::settle();
    EXPECT_EQ(listShows(in), std::vector<QString>{nothingDrawn});

    // The seeks added no undo steps, so one undo reaches back past them to the added pause.
    p.editor->undo(); // the pause goes, the clip stays at its time
    EXPECT_FALSE(p.editor->activePause());
    EXPECT_TRUE(listShows(in).empty());
    EXPECT_FALSE(in.drawingsNoPause->isHidden());
}

TEST(Inspector, DrawingListFollowsTheActivePauseWhilePreviewing)
{
    Panel p;
    // Changes go straight to editorChanged and the test never calls refresh, so what the list
    // shows during the preview comes from that call alone.
    p.editor->onChange = [&p] { p.inspector->editorChanged(); };
    p.editor->openClip(fakes::tenSeconds());
    fakes::settle();
    p.editor->mutate(std::nullopt, [](Project& project) {
        // Two short pauses with different drawings and a gap between them, so the list has to
        // change, empty and fill again.
        Pause first(1.0, 0.5);
        first.drawings = {make(Kind::ring, 1)};
        Pause second(3.0, 0.5);
        second.drawings = {make(Kind::zone), make(Kind::arrow)};
        project.pauses = {first, second};
    });
    Inspector& in = *p.inspector;
    in.show(Tab::drawings);

    p.editor->startPreview();
    // The preview begins with a seek, and the fake player finishes it only when told to. The tick
    // to 1.0 then reaches the first pause and starts its hold.
    p.player->completeSeeks();
    p.player->tick(1.0);
    ASSERT_TRUE(p.editor->previewClock());
    EXPECT_EQ(listShows(in), std::vector<QString>{"1.  Ring"});

    // The hold runs out and the video moves on: no pause is active.
    p.world->now += 1;
    p.fireTimers();
    ASSERT_TRUE(p.editor->playing());
    ASSERT_FALSE(p.editor->previewClock());
    p.player->tick(2.0);
    EXPECT_TRUE(listShows(in).empty());
    EXPECT_FALSE(in.drawingsNoPause->isHidden());
    EXPECT_FALSE(in.noPause->isHidden());
    // A second moment in the gap, so the list must stay empty and not only be cleared once.
    p.player->tick(2.5);
    EXPECT_TRUE(listShows(in).empty());

    p.player->tick(3.0);
    ASSERT_TRUE(p.editor->previewClock());
    EXPECT_EQ(listShows(in), (std::vector<QString>{"1.  Zone", "2.  Arrow"}));
    EXPECT_EQ(in.pauseTitle->text(), "Freezes at 0:03.00");
    p.editor->stopPreview();
}

// One drawing of each of three kinds is selected in turn. Rows are checked both for showing and
// for hiding, since a row left over from the last selection is as wrong as one that is absent.
TEST(Inspector, SelectedDrawingRowsShowForItsKind)
{
    Panel p;
    Drawing text = make(Kind::text, 1);
    text.text = "Press";
    text.textSize = 1.5;
    Drawing inset = make(Kind::inset, 1);
    // -1 means from the start: the box is ticked, the slider goes grey and the label says so. The
    // 4.4 s after it reads as "4 s", as the label shows whole seconds.
    inset.stayBefore = -1;
    inset.stayAfter = 4.4;
    Drawing chain = make(Kind::chain, 2);
    p.openWithPause({text, inset, chain});
    Inspector& in = *p.inspector;

    p.select(0);
    EXPECT_EQ(in.selectedTitle->text(), "Label");
    EXPECT_EQ(in.textField->text(), "Press");
    EXPECT_TRUE(in.sizeRow->isHidden());
    EXPECT_TRUE(in.behindCheck->isHidden());
    EXPECT_FALSE(in.textSizeRow->isHidden());
    EXPECT_FALSE(in.colour2Row->isHidden());
    EXPECT_TRUE(in.togetherCheck->isHidden()); // the first drawing
    // A text size of 1.5 reads as 150%.
    EXPECT_EQ(in.textSizeLabel->text(), "150%");
    EXPECT_TRUE(in.boxButtons[0]->state());
    EXPECT_FALSE(in.boxButtons[3]->isEnabled()); // no second colour
    for (Button* swatch : in.swatches->findChildren<Button*>()) {
        // Checked both ways: the swatch with the drawing's colour is on and the others are off.
        EXPECT_EQ(swatch->state(), swatch->identifier() == "#ff4d4d");
    }

    p.select(1);
    EXPECT_EQ(in.textField->placeholderText(), "Title (blank uses the board's name)");
    EXPECT_FALSE(in.cornerRow->isHidden());
    EXPECT_FALSE(in.opacityRow->isHidden());
    EXPECT_TRUE(in.swatches->isHidden());
    // The inset is second in the list, so here it is the kind that hides the box and not the
    // place. The chain, third, shows it.
    EXPECT_TRUE(in.togetherCheck->isHidden());
    EXPECT_TRUE(in.fromStart->isChecked());
    EXPECT_FALSE(in.beforeSlider->isEnabled());
    EXPECT_EQ(in.beforeLabel->text(), "From start");
    EXPECT_EQ(in.afterLabel->text(), "4 s");
    EXPECT_TRUE(in.playCheck->isHidden());
    for (QWidget* view : in.stayViews) EXPECT_FALSE(view->isHidden());

    p.select(2);
    for (QWidget* view : in.stayViews) EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(in.swatches->isHidden());
    EXPECT_FALSE(in.togetherCheck->isHidden());
    EXPECT_EQ(in.heightCaption->text(), "Wall");
    // The shared height slider takes on the chain's own range, which ends at 6.
    EXPECT_DOUBLE_EQ(in.heightSlider->maximum(), 6);
    EXPECT_DOUBLE_EQ(in.heightSlider->value(), 2);
    EXPECT_FALSE(in.styleButtons[2]->isEnabled());
    EXPECT_TRUE(in.styleButtons[0]->state());
    EXPECT_EQ(in.followButton->text(), "Follow these players");
    EXPECT_TRUE(in.stopFollow->isHidden());

    p.editor->setSelected(std::nullopt);
    for (QWidget* view : in.selectedViews) {
        EXPECT_TRUE(view->isHidden());
    }
    EXPECT_FALSE(in.deleteDrawing->isEnabled());
}

TEST(Inspector, DraggingTheSelectedDrawingShowsAndHidesNoRow)
{
    // Each step of a drag refreshes the panel; rows shown only to be hidden
    // again would lay it out and repaint it for every move of the pointer.
    struct Counter : QObject {
        int flips = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide) ++flips;
            // False lets the event go on to its widget; the filter counts and changes nothing.
            return false;
        }
    };
    Panel p;
    p.openWithPause(
        {make(Kind::ring, 1), make(Kind::arrow), make(Kind::chain, 3), make(Kind::zone), make(Kind::text, 1)});
    // Show and Hide events are sent only to widgets that really appear or vanish on screen, so the
    // window must be open for the count to mean anything.
    p.window->show();
    Inspector& in = *p.inspector;
    Counter counter;
    for (QWidget* view : in.findChildren<QWidget*>()) view->installEventFilter(&counter);
    for (std::size_t i = 0; i < p.pause().drawings.size(); ++i) {
        SCOPED_TRACE(p.drawing(i).kind.title());
        p.select(i);
        // Selecting a drawing may rightly show and hide rows. Those events are let through first,
        // and the counter is then set back to zero so that only the drag is counted.
        QApplication::processEvents();
        std::vector<bool> hidden;
        for (QWidget* view : in.selectedViews) hidden.push_back(view->isHidden());
        counter.flips = 0;
        for (int step = 0; step < 3; ++step) {
            p.editor->updateSelected("move", [](Drawing& d) {
                for (Pt& point : d.points) point.x += 0.01;
            });
        }
        // Changes the panel has put off until the event loop runs are counted too.
        QApplication::processEvents();
        EXPECT_EQ(counter.flips, 0);
        // A row inside a hidden parent can change its own flag without a Show or Hide event, so
        // the flags are compared as well as the count.
        for (std::size_t v = 0; v < hidden.size(); ++v) EXPECT_EQ(in.selectedViews[v]->isHidden(), hidden[v]) << v;
    }
}

// A zone with no fill of its own takes the look's: the first button in the broadcast look, the
// second in "classic". A fill chosen on the drawing goes before the look, and "none" leaves
// nothing to shade, so that row hides.
TEST(Inspector, ZoneStyleAndFillFollowTheLook)
{
    Panel p;
    p.openWithPause({make(Kind::zone)});
    Inspector& in = *p.inspector;
    p.select(0);
    EXPECT_EQ(in.styleCaption->text(), "Shape");
    EXPECT_EQ(in.styleButtons[2]->text(), "Freehand");
    EXPECT_TRUE(in.styleButtons[0]->state()); // "wall" shows as a box
    EXPECT_TRUE(in.fillButtons[0]->state());  // glow in the broadcast look
    p.editor->mutate(std::nullopt, [](Project& project) { project.look = "classic"; });
    EXPECT_TRUE(in.fillButtons[1]->state());
    EXPECT_FALSE(in.fillButtons[0]->state());
    p.editor->updateSelected(std::nullopt, [](Drawing& d) { d.fill = "none"; });
    EXPECT_TRUE(in.shadeRow->isHidden());
    EXPECT_EQ(in.angleCaption->text(), "Turn");
}

TEST(Inspector, TypingKeepsTheFieldWhileOtherSelectionsLoadTheirText)
{
    Panel p;
    Drawing a = make(Kind::ring, 1);
    a.text = "A";
    Drawing b = make(Kind::ring, 1);
    b.text = "B";
    p.openWithPause({a, b});
    Inspector& in = *p.inspector;
    p.window->show();
    // A field has the focus only in an active window, so the window is made active and the events
    // run before focusText is called.
    p.window->activateWindow();
    QCoreApplication::processEvents();
    p.select(0);
    in.focusText();
    ASSERT_TRUE(in.textField->hasFocus());
    in.textField->setText("Ax");
    // setText left the caret at the end, position 2. Placing it at 1 makes a rewrite by the
    // refresh visible, because that would send it to the end again.
    in.textField->setCursorPosition(1);
    // setText does not send textEdited, which stands for a user's typing, so it is sent by hand.
    emit in.textField->textEdited("Ax");
    EXPECT_EQ(p.drawing(0).text, "Ax");
    EXPECT_EQ(in.textField->cursorPosition(), 1); // the refresh left the caret alone
    // Keeping the typed text holds for one drawing only; another selection must load its own, or
    // "Ax" would stand under the wrong drawing.
    p.select(1);
    EXPECT_EQ(in.textField->text(), "B");
}

// Qt asks the focused widget with a ShortcutOverride before it runs a shortcut. Accepting it keeps
// the key in the field; leaving it unaccepted lets the window's Undo and Redo have it.
TEST(Inspector, LabelFieldLetsUndoThroughToTheDocument)
{
    Panel p;
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Undo), QKeySequence(QKeySequence::Redo)}) {
        // A standard key can stand for several key presses; the first one of this platform's is
        // used.
        const QKeyCombination combination = keys[0];
        QKeyEvent override(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(p.inspector->textField, &override);
        EXPECT_FALSE(override.isAccepted()) << keys.toString().toStdString();
    }
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(p.inspector->textField, &other);
    EXPECT_TRUE(other.isAccepted()); // select-all stays the field's own
}

TEST(Inspector, UntickedCheckBoxesShowTheirEdgeInThePanelAndTheSettingsWindow)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1)});
    p.select(0);
    // Tall enough for the longest tab to lie open, so that no box is out of view when it is
    // grabbed.
    p.window->resize(290, 2400);
    p.inspector->setGeometry(0, 0, 290, 2400);
    p.window->show();
    SettingsWindow settings;
    // The settings window's dark look comes from the application's palette.
    QPalette dark = settings.palette();
    // The edges are measured against the panel's colour, so the settings window needs that same
    // colour behind its boxes.
    dark.setColor(QPalette::Window, Style::panel());
    dark.setColor(QPalette::Base, Style::window());
    settings.setPalette(dark);
    settings.show();
    struct Shown {
        QCheckBox* box;
        // Empty for the boxes of the settings window, which need no tab opened first.
        std::optional<Tab> tab;
    };
    std::vector<Shown> boxes{{p.inspector->soundCheck, Tab::clip},
                             {p.inspector->tacticsCheck, Tab::freeze},
                             {p.inspector->behindCheck, Tab::drawings}};
    for (QCheckBox* box : settings.findChildren<QCheckBox*>()) {
        boxes.push_back({box, std::nullopt});
    }
    // Three boxes come from the panel, so at least two must have been found in the settings
    // window.
    ASSERT_GE(boxes.size(), 5u);
    for (const auto& [box, tab] : boxes) {
        SCOPED_TRACE(box->text().toStdString());
        if (tab) {
            p.inspector->show(*tab);
        }
        // Laying out one level of nested widgets can post events for the next, so the loop runs
        // several rounds before a box is measured.
        for (int level = 0; level < 10; ++level) {
            QApplication::processEvents();
        }
        ASSERT_TRUE(box->isVisible());
        // Unticked, so that neither a tick nor a filled box can be what stands out.
        box->setChecked(false);
        const QImage image = box->grab().toImage();
        // The grabbed image is in device pixels and the style's rectangles are not. At a ratio of
        // 2 the point 17.5 lies at pixel 35.
        const double ratio = image.devicePixelRatio();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect edge = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        ASSERT_FALSE(edge.isEmpty());
        // Across the middle of each side of the box, the edge stands out from the panel.
        const QRectF r(edge);
        // QRectF's right edge is left plus width, one more than QRect's. With left 2 and width 16
        // it is 18, and taking off 0.5 gives 17.5, the middle of the last pixel.
        const QPointF centre = r.center();
        const struct {
            QPointF at;
            QPointF across;
        } sides[] = {{{r.left() + 0.5, centre.y()}, {1, 0}},
                     {{r.right() - 0.5, centre.y()}, {1, 0}},
                     {{centre.x(), r.top() + 0.5}, {0, 1}},
                     {{centre.x(), r.bottom() - 0.5}, {0, 1}}};
        for (const auto& side : sides) {
            int strongest = 0;
            // Seven samples across the side, from 1.5 outside to 1.5 inside, so a thin or slightly
            // shifted edge is still met.
            for (double step = -1.5; step <= 1.5; step += 0.5) {
                const QPointF at = (side.at + side.across * step) * ratio;
                // Rounded down and not cut off: -0.5 has to become -1, outside the image, where a
                // plain cast would make it 0 and read the wrong pixel.
                const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
                // A box at the very edge of its widget has samples that fall outside the image;
                // they are skipped.
                if (image.rect().contains(pixel)) {
                    strongest = std::max(strongest, distance(image.pixelColor(pixel), Style::panel()));
                }
            }
            // The difference is summed over three channels, so 31 in each, 93 in all, passes and
            // 30 in each does not. Each side is judged by its strongest sample, and all four have
            // to pass.
            EXPECT_GT(strongest, 90);
        }
    }
}
