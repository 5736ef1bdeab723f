// What the side panel's controls change: rounding to each control's step, one
// undo step per gesture, label text, logos and the clip's corner logo.
#include "panel_fixture.h"

#include "model/settings.h"
#include "platform/files/defaults_store.h"
#include "views/controls/alert.h"
#include "views/controls/button.h"
#include "views/controls/colour_button.h"
#include "views/controls/label_field.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/recent_logos.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>

#include <fstream>

#include <gtest/gtest.h>

using panel::Panel;

namespace {

// The points all lie on the same spot, (0.5, 0.6), so a test that needs a real shape sets its own.
// The colour matters too: the undo test expects "#ffe14d" back once its picker step is undone.
Drawing make(Kind kind, std::size_t points = 2)
{
    return Drawing(kind, "#ffe14d", std::vector<Pt>(points, Pt{0.5, 0.6}));
}

// A user drag: the knob is taken and moves through the values, a tenth of a
// second apart.
void drag(Panel& p, ScaledSlider* slider, std::initializer_list<double> values)
{
    // Press and release mark the ends of the gesture. The moves between them are what must fold
    // into one undo step.
    emit slider->sliderPressed();
    for (double v : values) {
        // The clock moves before the value does, so each change carries a later time than the one
        // before it.
        p.world->now += 0.1;
        slider->setValue(v);
        // The signal carries what the slider holds after setValue, not v itself, so a value past
        // the end of the range would arrive clamped.
        emit slider->moved(slider->value());
    }
    emit slider->sliderReleased();
}

// Writes a small image the logo code can really load and returns its path, so the call can stand
// inside an expression. The file's suffix picks the image format. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::filesystem::path picture(const std::filesystem::path& file)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    return file;
}

} // namespace

// The slider keeps decimals exactly as given, 7.4 as 7.4, because rounding to a step is the
// panel's work. It only clamps to its range.
TEST(ScaledSlider, HoldsTheValuesThePanelRoundsTo)
{
    ScaledSlider slider(3, 1, 15);
    for (double v : {7.5, 7.4, 1.04, 2.35, 15.0}) {
        slider.setValue(v);
        EXPECT_DOUBLE_EQ(slider.value(), v);
    }
    slider.setValue(40);
    EXPECT_DOUBLE_EQ(slider.value(), 15);
    // Narrowing the range pulls the held value along: 15 no longer fits under 6, so the slider
    // reads 6 without another setValue.
    slider.setRange(0, 6);
    EXPECT_DOUBLE_EQ(slider.value(), 6);
    EXPECT_EQ(slider.focusPolicy(), Qt::NoFocus);
}

// Each drag makes a single move, and the stored value is then read from the pause or the drawing
// rather than from the slider.
TEST(InspectorActions, SlidersStoreValuesRoundedToTheirStep)
{
    Panel p;
    p.openWithPause({make(Kind::chain, 3), make(Kind::zone)});
    Inspector& in = *p.inspector;

    // The readers are functions because each has to fetch the pause again after its drag.
    // Durations round to whole seconds with halves going up, so 7.5 gives 8 and 7.4 gives 7. Zoom
    // rounds to tenths, so 1.04 gives 1 and 1.06 gives 1.1.
    const struct {
        ScaledSlider* slider;
        double value;
        double stored;
        std::function<double()> read;
    } pauseCases[] = {
        {in.durationSlider, 7.5, 8, [&] { return p.pause().duration; }},
        {in.durationSlider, 7.4, 7, [&] { return p.pause().duration; }},
        {in.zoomSlider, 1.04, 1, [&] { return p.pause().zoom; }},
        {in.zoomSlider, 1.06, 1.1, [&] { return p.pause().zoom; }},
        {in.zoomSlider, 2.34, 2.3, [&] { return p.pause().zoom; }},
    };
    for (const auto& c : pauseCases) {
        drag(p, c.slider, {c.value});
        EXPECT_DOUBLE_EQ(c.read(), c.stored) << c.value;
    }

    // Height goes to the nearest half, 1.3 to 1.5, and opacity to the nearest twentieth, 0.53 to
    // 0.55.
    p.select(0);
    drag(p, in.heightSlider, {1.3});
    EXPECT_DOUBLE_EQ(p.drawing(0).height, 1.5);
    drag(p, in.opacitySlider, {0.53});
    EXPECT_DOUBLE_EQ(p.drawing(0).boxOpacity, 0.55);
    // The angle slider is shared, but its step depends on the kind: the chain's 37.5 goes to 40,
    // while the zone's 37.4 below goes to 37.
    drag(p, in.angleSlider, {37.5});
    EXPECT_DOUBLE_EQ(p.drawing(0).angle, 40);
    p.select(1);
    drag(p, in.angleSlider, {37.4});
    EXPECT_DOUBLE_EQ(p.drawing(1).angle, 37);
    drag(p, in.shadeSlider, {0.87});
    EXPECT_DOUBLE_EQ(p.drawing(1).fillOpacity, 0.85);
}

TEST(InspectorActions, OneUndoStepPerGesture)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1)});
    Inspector& in = *p.inspector;
    p.select(0);
    // Counted after the pause is made and the ring selected, so the sums below cover the gestures
    // alone.
    const std::size_t before = p.undoSteps();

    // Seven moves over 0.7 s leave the last value, 2.2, and a single step.
    drag(p, in.sizeSlider, {1.1, 1.2, 1.3, 1.4, 1.6, 1.9, 2.2});
    EXPECT_DOUBLE_EQ(p.drawing().size, 2.2);
    EXPECT_EQ(p.undoSteps(), before + 1);

    // A colour dragged across the picker is one step too.
    for (QColor c : {QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90)}) {
        p.world->now += 0.1;
        // The well is set before its signal is sent, as with the sliders, but there is no press or
        // release here. The three picks have to join by following one another closely.
        in.colourWell->setColour(c);
        emit in.colourWell->picked(c);
    }
    // The last pick wins: 70, 80, 90 is 46, 50, 5a in hex. The editor's current colour follows the
    // drawing's.
    EXPECT_EQ(p.drawing().color, "#46505a");
    EXPECT_EQ(p.editor->color(), "#46505a");
    EXPECT_EQ(p.undoSteps(), before + 2);

    // The next drag is a step of its own, however soon it follows; Undo
    // takes back only that one.
    drag(p, in.sizeSlider, {1.0, 0.8});
    EXPECT_EQ(p.undoSteps(), before + 3);
    // The three undos walk back in order: size 0.8 to 2.2, then the colour, then size 2.2 to the
    // ring's starting 1.
    p.editor->undo();
    EXPECT_DOUBLE_EQ(p.drawing().size, 2.2);
    p.editor->undo();
    EXPECT_EQ(p.drawing().color, "#ffe14d");
    p.editor->undo();
    EXPECT_DOUBLE_EQ(p.drawing().size, 1);

    // Buttons are steps of their own however quickly they follow each other.
    p.editor->redo();
    // Read after the redo, so the difference below is the two taps alone. The clock stands still
    // between them, which shows that taps never join by time.
    const std::size_t steps = p.undoSteps();
    in.colourTapped("#ffffff");
    in.colourTapped("#3fa9ff");
    EXPECT_EQ(p.undoSteps(), steps + 2);
}

// The limit counts characters as a reader sees them, not QString units, and typing joins into one
// step for as long as it stays on the same drawing.
TEST(InspectorActions, LabelTextKeepsFortyCharactersAndTypingIsOneStepPerDrawing)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1), make(Kind::ring, 1)});
    Inspector& in = *p.inspector;
    p.select(0);
    const std::size_t before = p.undoSteps();
    QString typed;
    for (int i = 0; i < 45; ++i) {
        // Even turns add a letter and odd ones a ball, which takes two UTF-16 units. The string
        // grows to 45 characters and is passed whole each time, so textChanged has to trim it on
        // every call past the fortieth.
        typed += i % 2 == 0 ? QStringLiteral("a") : QStringLiteral("\U0001F3C9"); // a rugby ball
        p.world->now += 0.2;
        in.textChanged(typed);
    }
    // Twenty letters take 20 units and twenty balls take 40, hence 60. A cut at 40 units would
    // have kept too few characters.
    EXPECT_EQ(QString::fromStdString(p.drawing(0).text), typed.left(60)); // 20 letters and 20 balls
    EXPECT_EQ(in.textField->text(), typed.left(60));
    EXPECT_EQ(p.undoSteps(), before + 1);
    p.select(1);
    // The same 0.2 s gap that joined the keystrokes above does not join these, because the drawing
    // is another one.
    p.world->now += 0.2;
    in.textChanged("B");
    EXPECT_EQ(p.undoSteps(), before + 2);
}

// The handlers take a button's position, and the drawing stores a word for it: edge 1 is "dashed",
// fill 2 is "stripes".
TEST(InspectorActions, ChoicesWriteTheirIds)
{
    Panel p;
    p.openWithPause({make(Kind::zone), make(Kind::moved, 2)});
    Inspector& in = *p.inspector;
    p.select(0);
    in.edgeTapped(0);
    EXPECT_EQ(p.drawing(0).edge, "");
    in.edgeTapped(1);
    EXPECT_EQ(p.drawing(0).edge, "dashed");
    in.fillTapped(2);
    EXPECT_EQ(p.drawing(0).fill, "stripes");
    in.boxColour();
    EXPECT_TRUE(p.drawing(0).box.starts_with("#"));
    in.boxTapped(0);
    EXPECT_EQ(p.drawing(0).box, "");
    in.colour2Tapped(QString());
    EXPECT_EQ(p.drawing(0).color2, "");

    p.select(1);
    // The pause must start below 5 s, or the range checked after the style change would prove
    // nothing.
    ASSERT_DOUBLE_EQ(p.pause().duration, 4);
    in.styleTapped(2); // replay needs a longer pause
    EXPECT_EQ(p.drawing(1).style, "replay");
    EXPECT_GE(p.pause().duration, 5);
    EXPECT_LE(p.pause().duration, 9);
}

// A shape picked for the selected zone reshapes it: a box becomes the free
// shape through its four corners, not a free shape of two points.
TEST(InspectorActions, ZoneShapeReshapesTheSelectedZone)
{
    Panel p;
    Drawing box = make(Kind::zone);
    box.style = "box";
    // Two opposite corners of a real box, since make would put both points on one spot.
    box.points = {{0.4, 0.5}, {0.6, 0.7}};
    p.openWithPause({box});
    p.select(0);
    p.inspector->zoneShapeTappedForTest("free");
    EXPECT_EQ(p.drawing(0).style, "free");
    EXPECT_EQ(p.drawing(0).points.size(), 4u);
}

// Ticking the box raises the 4 s pause to 6 s. Unticking it leaves the 6 s alone and turns the
// editor's tactics view off.
TEST(InspectorActions, TacticsFlipLengthensShortPausesOnly)
{
    Panel p;
    p.openWithPause();
    Inspector& in = *p.inspector;
    // The handler takes no argument, so the box is set before it is called.
    in.tacticsCheck->setChecked(true);
    in.tacticsChanged();
    EXPECT_DOUBLE_EQ(p.pause().duration, 6);
    p.editor->setShowTactics(true);
    in.tacticsCheck->setChecked(false);
    in.tacticsChanged();
    EXPECT_DOUBLE_EQ(p.pause().duration, 6);
    EXPECT_FALSE(p.editor->showTactics());
}

TEST(InspectorActions, UntickingTogetherLengthensABusyPauseAndTheFreezeTabShowsIt)
{
    // Thirteen steps fit the 4 s pause; a fourteenth, made by unticking
    // "Appears with the one before", needs 5 s.
    std::vector<Drawing> drawings(14, make(Kind::ring, 1));
    // The vector is filled with copies of one ring, id and all, so each copy needs an id of its
    // own to be told apart.
    for (Drawing& d : drawings) {
        d.id = Uuid::make();
    }
    drawings.back().together = true;
    Panel p;
    p.openWithPause(drawings);
    Inspector& in = *p.inspector;
    ASSERT_EQ(in.durationLabel->text(), "4 s");
    // Index 13 is the fourteenth drawing, the one marked as together.
    p.select(13);
    p.inspector->refresh();
    ASSERT_TRUE(in.togetherCheck->isChecked());
    const std::size_t steps = p.undoSteps();
    // Unlike setChecked, click acts as a user's press and sends clicked as well as toggling the
    // box.
    in.togetherCheck->click();
    EXPECT_FALSE(p.drawing(13).together);
    EXPECT_DOUBLE_EQ(p.pause().duration, 5);
    EXPECT_EQ(in.durationLabel->text(), "5 s");
    // The unticking and the longer pause are one step, so the single undo below takes the label
    // back to 4 s.
    EXPECT_EQ(p.undoSteps(), steps + 1);
    p.editor->undo();
    EXPECT_EQ(in.durationLabel->text(), "4 s");
}

// Picking the sport the pause already has does nothing. Another sport replaces the landmarks with
// that sport's standard four and starts lining up.
TEST(InspectorActions, SportChangeAndPointRemoval)
{
    Panel p;
    p.openWithPause();
    Inspector& in = *p.inspector;
    const std::size_t steps = p.undoSteps();
    in.sportPopup->setCurrentIndex(0);
    in.sportChanged();
    EXPECT_EQ(p.undoSteps(), steps);
    EXPECT_FALSE(p.editor->calibrating());
    in.sportPopup->setCurrentIndex(1);
    in.sportChanged();
    EXPECT_EQ(p.pause().calibration, Calibration::standard(Sport::rugby));
    EXPECT_TRUE(p.editor->calibrating());

    in.removePointTapped(); // no active landmark: nothing
    EXPECT_EQ(p.pause().calibration.marks.size(), 4u);
    // The id is copied as a string because removing the point erases the entry it came from.
    const std::string id = p.pause().calibration.marks.begin()->first;
    // The remove button shows once a landmark is active. Removing that landmark also leaves none
    // active.
    p.editor->setActiveLandmark(id);
    EXPECT_FALSE(in.removePoint->isHidden());
    in.removePointTapped();
    EXPECT_EQ(p.pause().calibration.marks.size(), 3u);
    EXPECT_FALSE(p.editor->activeLandmark());
}

TEST(InspectorActions, RecentLogosKeepTheNewestEight)
{
    Panel p;
    p.openWithPause({make(Kind::ring, 1)});
    p.select(0);
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        // The pictures must really be on the disk, since the list leaves out files it cannot find
        // there.
        files.push_back(picture(p.folder / ("logo" + std::to_string(i) + ".png")).string());
    }
    for (int i = 0; i < 9; ++i) {
        p.inspector->useLabelLogo(files[std::size_t(i)], p.drawing().id);
    }
    // Newest first: logo8 down to logo1. Nine were used and eight are kept, so logo0 has dropped
    // out.
    std::vector<std::string> expected(files.rbegin(), files.rbegin() + 8);
    EXPECT_EQ(RecentLogos::list(), expected);
    EXPECT_EQ(p.drawing().logo, files[8]);

    // Choosing one that is third moves it to the front.
    p.inspector->useLabelLogo(files[6], p.drawing().id);
    EXPECT_EQ(RecentLogos::list()[0], files[6]);
    EXPECT_EQ(RecentLogos::list()[1], files[8]);
    EXPECT_EQ(RecentLogos::list().size(), 8u);

    // A file gone from the disk is no longer offered; the menu lists the rest.
    std::filesystem::remove(files[8]);
    EXPECT_EQ(RecentLogos::list().size(), 7u);
    // Deleting a file is no change in the editor, so the panel has to be asked to read the list
    // again.
    p.inspector->refresh();
    EXPECT_EQ(p.inspector->logoPopup->itemText(0), "None");
    EXPECT_EQ(p.inspector->logoPopup->currentData().toString().toStdString(), files[6]);
    EXPECT_EQ(p.inspector->logoPopup->itemText(1), "logo6");
    // Each logo offered shows its picture beside its name.
    for (int i = 1; i < p.inspector->logoPopup->count() - 1; ++i) {
        if (p.inspector->logoPopup->itemData(i).toString().isEmpty()) continue; // the separator
        EXPECT_FALSE(p.inspector->logoPopup->itemIcon(i).isNull()) << p.inspector->logoPopup->itemText(i).toStdString();
    }
    EXPECT_EQ(p.inspector->logoPopup->itemData(p.inspector->logoPopup->count() - 1).toString(), "choose");

    // A selection changed while the panel was open gives no drawing the logo.
    p.editor->setSelected(std::nullopt);
    // The logo still joins the recent list, but the drawing named by the id keeps logo6 because it
    // is no longer selected.
    p.inspector->useLabelLogo(files[0], p.drawing().id);
    EXPECT_EQ(RecentLogos::list()[0], files[0]);
    EXPECT_EQ(p.drawing().logo, files[6]);
}

TEST(InspectorActions, CornerChosenBeforeTheLogoIsKept)
{
    Panel p;
    p.openWithPause();
    Inspector& in = *p.inspector;
    p.window->show();
    const auto logo = picture(p.folder / "crest.png");

    // Choosing a corner without a logo asks for the logo first.
    in.logoCornerPopup->setCurrentIndex(3); // bottom left
    in.logoCornerChanged();
    // The corner is only remembered for now; the project stays at "off" until a picture has been
    // accepted.
    EXPECT_EQ(p.editor->project()->logoCorner, "off");
    auto* panel = p.window->findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    panel->selectFile(QString::fromStdString(logo.string()));
    // QFileDialog's accept is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(panel, "accept");
    fakes::settle();
    EXPECT_EQ(p.editor->project()->logoCorner, "bl");
    EXPECT_TRUE(std::filesystem::exists(p.editor->project()->logo));
    EXPECT_EQ(in.chooseCornerLogo->text(), "Change…");

    // Without a corner chosen first, the settings' corner (or top right) is used.
    p.editor->mutate(std::nullopt, [](Project& project) {
        project.logo.clear();
        project.logoCorner = "off";
    });
    EXPECT_TRUE(in.useCornerLogo(logo));
    EXPECT_EQ(p.editor->project()->logoCorner, "tr");

    // A file that is not an image changes nothing.
    std::ofstream(p.folder / "notes.png") << "not a picture";
    // A copy of the whole project, so that a change to any compared field would show, not just one
    // to the logo.
    const Project kept = *p.editor->project();
    p.sentences.clear();
    EXPECT_FALSE(in.useCornerLogo(p.folder / "notes.png"));
    EXPECT_EQ(*p.editor->project(), kept);
    ASSERT_EQ(p.sentences.size(), 1u);
    EXPECT_NE(p.sentences[0].find("notes.png"), std::string::npos);
}

// Hidden controls are found too, so no clip or tab has to be opened first. Text fields are not
// among the types checked, as they need the keyboard.
TEST(InspectorActions, TabsControlsTakeNoKeyboardFocus)
{
    Panel p;
    for (QWidget* w : p.inspector->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
        }
    }
}

TEST(InspectorActions, StayOnPitchChoiceGoesThroughTheEditor)
{
    Panel p;
    p.openWithPause();
    Inspector& in = *p.inspector;
    // The fifth entry is stored as -1 and the first one as 0.
    in.stickPopup->setCurrentIndex(4);
    in.stickChanged();
    EXPECT_DOUBLE_EQ(p.pause().stickFor, -1);
    // Following runs on after stickChanged returns, so its end is waited for before the choice is
    // changed back.
    EXPECT_TRUE(fakes::waitFor([&] { return !p.editor->followingCamera(); }));
    in.stickPopup->setCurrentIndex(0);
    in.stickChanged();
    EXPECT_DOUBLE_EQ(p.pause().stickFor, 0);
}

TEST(InspectorActions, StayOnPitchStoppedByAnotherClipShowsOffOnReturn)
{
    Panel p;
    p.openWithPause();
    p.editor->addClips({fakes::clip(25, 100)});
    Inspector& in = *p.inspector;
    in.stickPopup->setCurrentIndex(4);
    in.stickChanged();
    // The following must still be under way here, or opening the other clip would have nothing to
    // stop.
    ASSERT_TRUE(p.editor->followingCamera());
    EXPECT_TRUE(in.stickHint->text().startsWith("Following the camera"));
    p.sentences.clear();
    p.editor->showClip(1);
    EXPECT_EQ(p.sentences, std::vector<std::string>{"Stopped keeping drawings on the pitch: another clip was opened."});
    p.editor->showClip(0);
    fakes::settle();
    in.refresh();
    // Without an active pause the popup's first entry would say nothing about the choice kept for
    // this one.
    ASSERT_TRUE(p.editor->activePause());
    EXPECT_EQ(in.stickPopup->currentIndex(), 0);
    EXPECT_TRUE(in.stickHint->text().startsWith("Keep zones"));
}

// The remove button shows with two clips and hides again when one is left. Cancel must leave both
// in place.
TEST(InspectorActions, RemovingAClipAsksFirst)
{
    Panel p;
    p.editor->openClips({fakes::tenSeconds(), fakes::clip(25, 50)});
    p.window->show();
    Inspector& in = *p.inspector;
    EXPECT_FALSE(in.removeClipButton->isHidden());

    in.removeClipTapped();
    auto* alert = p.window->findChild<Alert*>();
    ASSERT_NE(alert, nullptr);
    alert->press(1); // Cancel
    fakes::settle();
    EXPECT_EQ(p.editor->clips().size(), 2u);

    in.removeClipTapped();
    alert = nullptr;
    // The cancelled alert may still be a child of the window, so the one on screen is picked. That
    // works because the window itself is shown; a child of a hidden window is never visible.
    for (Alert* a : p.window->findChildren<Alert*>()) {
        if (a->isVisible()) {
            alert = a;
        }
    }
    ASSERT_NE(alert, nullptr);
    alert->press(0); // Remove
    fakes::settle();
    EXPECT_EQ(p.editor->clips().size(), 1u);
    EXPECT_TRUE(in.removeClipButton->isHidden());
}

TEST(InspectorActions, BoardChooserOffersStepsAndAddsTheChosenOne)
{
    Panel p;
    p.openWithPause();
    const auto boards = p.folder / "boards";
    // The variable names the outer folder, while the board files are looked for in its "Boards"
    // folder.
    std::filesystem::create_directories(boards / "Boards");
    std::ofstream(boards / "Boards" / "press.json") << R"({"title":"Press","steps":[{},{},{}]})";
    setenv("BOARD_DATA_DIR", boards.c_str(), 1);
    p.window->show();

    p.inspector->addBoardTapped();
    auto* alert = p.window->findChild<Alert*>();
    ASSERT_NE(alert, nullptr);
    // The popups are told apart by their order in the alert: boards first, then steps.
    const auto popups = alert->findChildren<QComboBox*>();
    ASSERT_EQ(popups.size(), 2);
    QComboBox* board = popups[0];
    QComboBox* steps = popups[1];
    auto* play = alert->findChild<QCheckBox*>();
    // The entry takes the file's name, "press", and not the title written inside it.
    EXPECT_EQ(board->itemText(0), "press");
    EXPECT_EQ(board->itemText(board->count() - 1), "Choose a board file…");
    ASSERT_EQ(steps->count(), 4); // as it is now, and three steps
    EXPECT_EQ(steps->itemText(0), "As the board is now");
    EXPECT_EQ(steps->itemText(3), "Step 3");
    EXPECT_TRUE(play->isEnabled());

    // Entry 0 is the board as it is now, so entry 2 is step 2. It is stored as 1 because boardStep
    // counts from zero.
    steps->setCurrentIndex(2);
    play->setChecked(true);
    alert->press(0);
    fakes::settle();
    // The new inset goes to the end of the pause's drawings.
    const Drawing& inset = p.pause().drawings.back();
    EXPECT_EQ(inset.kind, Kind::inset);
    EXPECT_EQ(inset.boardStep, 1);
    EXPECT_TRUE(inset.boardPlay);
    // The environment belongs to the whole process, so the folder is taken out again for the tests
    // that follow.
    unsetenv("BOARD_DATA_DIR");
}

// With no board to list, the popup's only entry is the one that chooses a file, and it is already
// the current one.
TEST(InspectorActions, BoardChooserWithoutBoardsOffersAFile)
{
    Panel p;
    p.openWithPause();
    const auto empty = p.folder / "no boards";
    std::filesystem::create_directories(empty);
    setenv("BOARD_DATA_DIR", empty.c_str(), 1);
    p.window->show();

    p.inspector->addBoardTapped();
    auto* alert = p.window->findChild<Alert*>();
    ASSERT_NE(alert, nullptr);
    QComboBox* board = alert->findChildren<QComboBox*>().at(0);
    EXPECT_EQ(board->count(), 1);
    EXPECT_EQ(board->currentText(), "Choose a board file…");
    EXPECT_EQ(board->currentData().toString(), "choose");
    alert->press(1);
    fakes::settle();
    unsetenv("BOARD_DATA_DIR");
}
