// The settings window stores every change in the settings file at once.
#include "panel_fixture.h"

#include "canvas_rig.h"
#include "support/operate.h"

#include "model/settings.h"
#include "platform/files/defaults_store.h"
#include "platform/files/stored_settings.h"
#include "views/controls/colour_button.h"
#include "views/controls/scaled_slider.h"
#include "views/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

#include <gtest/gtest.h>

// Works the settings window through its own controls and compares three things: the stored file,
// the settings handed to onChange, and what an editor makes afterwards. The probe reaches the
// window's controls for the tests. The fixture moves storage to private folders and takes
// StoredSettings out of testing mode, so a change travels from control to file to callback as it
// does in use. Tests that alter the store behind the window call show() before they read its
// controls again.
class SettingsWindowProbe {
public:
    explicit SettingsWindowProbe(SettingsWindow& w) : w(w) { }
    SettingsWindow& w;
    ScaledSlider* length() { return w.length_; }
    QLabel* lengthLabel() { return w.lengthLabel_; }
    QComboBox* arrows() { return w.arrows_; }
    QComboBox* corner() { return w.corner_; }
    QComboBox* font() { return w.font_; }
    QComboBox* background() { return w.background_; }
    QCheckBox* front() { return w.front_; }
    ColourButton* colour() { return w.colour_; }
    QPushButton* removeLogo() { return w.removeLogo_; }
    QComboBox* look() { return w.look_; }
    QComboBox* freezeIn() { return w.freezeIn_; }
    QComboBox* zone() { return w.zone_; }
};

namespace {

struct Stored : ::testing::Test {
    Stored()
    {
        // Members are built before this body runs, so the window already exists when the folders
        // and the mode are switched. Both are in place before a test body touches a control.
        folder = panel::privateFolders();
        StoredSettings::setTesting(false);
        window.onChange = [this](const Settings& s) {
            // The file already holds what is handed on.
            EXPECT_EQ(StoredSettings::current(), s);
            heard.push_back(s);
        };
    }
    // The mode is static and outlives the fixture, so it is put back for the tests that follow.
    ~Stored() override { StoredSettings::setTesting(true); }

    // What the settings file holds now.
    nlohmann::json file() const { return Defaults::read("defaults").value_or(nlohmann::json()); }

    std::filesystem::path folder;
    SettingsWindow window;
    // Holds a reference to the window, so it is declared after it.
    SettingsWindowProbe probe{window};
    // Settings in the order they were handed on. Tests use its size to count changes and its
    // emptiness to show that nothing was stored by accident.
    std::vector<Settings> heard;
};

} // namespace

TEST_F(Stored, DefaultsShowAsDocumented)
{
    EXPECT_DOUBLE_EQ(probe.length()->value(), 3);
    EXPECT_EQ(probe.lengthLabel()->text(), "3 s");
    EXPECT_EQ(probe.arrows()->currentText(), "As drawn");
    EXPECT_EQ(probe.font()->currentText(), "Look default");
    EXPECT_EQ(probe.corner()->currentData().toString(), "off");
    // With no logo stored there is nothing to position, so the corner choice and the remove button
    // are both off.
    EXPECT_FALSE(probe.corner()->isEnabled());
    EXPECT_FALSE(probe.removeLogo()->isEnabled());
    EXPECT_TRUE(probe.front()->isChecked());
    EXPECT_EQ(probe.colour()->colour(), QColor(0xff, 0xe1, 0x4d));
    // Filling the controls with the defaults must not count as a change.
    EXPECT_TRUE(heard.empty());
}

TEST_F(Stored, EveryChangeIsWrittenAtOnceAndHandedOn)
{
    // Lengths are stored as whole seconds with halves rounded up: 7.5 becomes 8 and 7.4 becomes 7.
    // The arrows go to straight and back, so that both values are seen to be written.
    const struct {
        std::function<void()> act;
        const char* key;
        nlohmann::json value;
    } steps[] = {
        {[&] { probe.length()->setValue(7.5); }, "pauseLength", 8},
        {[&] { probe.length()->setValue(7.4); }, "pauseLength", 7},
        {[&] { probe.arrows()->setCurrentIndex(1); }, "straightArrows", true},
        {[&] { probe.arrows()->setCurrentIndex(0); }, "straightArrows", false},
        {[&] { probe.background()->setCurrentIndex(3); }, "freezeBackground", "both"},
        {[&] { probe.front()->setChecked(false); }, "playersInFront", false},
        {[&] { probe.colour()->setColour(QColor(0x3f, 0xa9, 0xff)); }, "colour", "#3fa9ff"},
    };
    for (const auto& step : steps) {
        step.act();
        window.changed();
        EXPECT_EQ(file()[step.key], step.value) << step.key;
    }
    // Seven steps give seven entries, so no step is handed on twice even though changed() is also
    // called by hand.
    EXPECT_EQ(heard.size(), std::size(steps));
    // The last length set was 7.4, and the label shows the rounded value that was stored.
    EXPECT_EQ(probe.lengthLabel()->text(), "7 s");
}

TEST_F(Stored, LogoTakesTopRightUnlessACornerWasChosen)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const auto source = folder / "crest.png";
    ASSERT_TRUE(image.save(QString::fromStdString(source.string())));

    window.useLogo(source);
    EXPECT_EQ(file()["logoCorner"], "tr");
    // The stored path differs from the source because the window keeps its own copy of the
    // picture.
    const std::string kept = file()["logo"];
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_NE(kept, source.string());
    EXPECT_TRUE(probe.removeLogo()->isEnabled());

    // The corner is changed in the store, not through the window's control, so useLogo() has to go
    // by the stored value to leave "bl" alone.
    StoredSettings::modifyCurrent([](Settings& s) { s.logoCorner = "bl"; });
    window.useLogo(source);
    EXPECT_EQ(file()["logoCorner"], "bl");

    window.dropLogo();
    EXPECT_EQ(file()["logo"], "");
    EXPECT_EQ(file()["logoCorner"], "off");
    EXPECT_FALSE(probe.removeLogo()->isEnabled());
    EXPECT_FALSE(probe.corner()->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(kept)); // the copy stays

    // A file that is not an image changes nothing.
    const auto before = file();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // useLogo() reads it.
    std::ofstream(folder / "bad.png") << "no";
    window.useLogo(folder / "bad.png");
    EXPECT_EQ(file(), before);
    // The warning is a child of the window and doesn't block: useLogo() has returned while the box
    // still exists, so the test can find it and close it.
    auto* warning = window.findChild<QMessageBox*>();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().contains("bad.png"));
    warning->close();
}

TEST_F(Stored, ShowReloadsWhatChangedElsewhere)
{
    // Written straight to the store, so the controls can only learn of it when show() reloads
    // them.
    StoredSettings::modifyCurrent([](Settings& s) {
        s.pauseLength = 11;
        s.straightArrows = true;
    });
    window.show();
    EXPECT_DOUBLE_EQ(probe.length()->value(), 11);
    EXPECT_EQ(probe.lengthLabel()->text(), "11 s");
    EXPECT_EQ(probe.arrows()->currentText(), "Straight");
    window.hide();
}

// Each control operated as the user does writes its own setting and no
// other, and what is made next takes it: a new clip, a new freeze, a drawing
// made on the picture, or the choices the editor starts with.
TEST_F(Stored, EachControlWritesItsOwnSettingAndWhatIsMadeNextTakesIt)
{
    using namespace operate;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const auto crest = folder / "crest.png";
    ASSERT_TRUE(image.save(QString::fromStdString(crest.string())));
    window.useLogo(crest); // the logo position is offered only with a logo
    window.show();
    settle();
    // A clip opened now, with a freeze added, and an editor made now.
    fakes::Rig rig(true);
    // Opens a fresh clip in the shared editor each time, because a project takes its settings when
    // it is opened and a freeze takes its length when it is added.
    const auto opened = [&]() -> const Editor& {
        rig.editor->openClip(fakes::clip(25, 10));
        fakes::settle();
        rig.editor->ensurePause();
        return *rig.editor;
    };
    // The colour, zone shape, arrows and label font are taken when an editor is made, so checking
    // them needs a new rig, not just a new clip.
    const auto made = [] { return std::make_unique<fakes::Rig>(true); };
    // One control's round trip: act operates it, key and value are what the file must then hold,
    // and taken checks that the next thing made uses it.
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* key;
        nlohmann::json value;
        std::function<void()> taken;
    };
    // The slider takes a fraction of its travel. It starts at 1 and spans 14, so 9 seconds is (9 -
    // 1) / 14, about 0.57 of the way. Choices pile up from case to case, since the file is not
    // reset between them.
    const Case cases[] = {
        {"Freeze length", [&] { slide(probe.length(), (9.0 - 1) / 14); }, "pauseLength", 9,
         [&] { EXPECT_DOUBLE_EQ(opened().activePause()->duration, 9); }},
        {"Background", [&] { choose(probe.background(), "Blur"); }, "freezeBackground", "blur",
         [&] { EXPECT_EQ(opened().project()->freezeBackground, "blur"); }},
        {"Freeze in", [&] { choose(probe.freezeIn(), "Flash"); }, "freezeIn", "flash",
         [&] { EXPECT_EQ(opened().project()->freezeIn, "flash"); }},
        {"Slow down into each freeze", [&] { click(named<QCheckBox>(&window, "Slow down into each freeze")); },
         "slowIn", true, [&] { EXPECT_TRUE(opened().project()->slowIn); }},
        {"Look", [&] { choose(probe.look(), "Classic"); }, "look", "classic",
         [&] { EXPECT_EQ(opened().project()->look, "classic"); }},
        {"Keep the clip's sound", [&] { click(named<QCheckBox>(&window, "Keep the clip's sound")); }, "keepSound",
         false, [&] { EXPECT_FALSE(opened().project()->keepSound); }},
        {"Logo position", [&] { choose(probe.corner(), "Bottom left"); }, "logoCorner", "bl",
         [&] { EXPECT_EQ(opened().project()->logoCorner, "bl"); }},
        {"Colour", [&] { pickColour(probe.colour(), QColor(0x3f, 0xa9, 0xff)); }, "colour", "#3fa9ff",
         [&] { EXPECT_EQ(made()->editor->color(), "#3fa9ff"); }},
        {"Zone shape", [&] { choose(probe.zone(), "Oval"); }, "zoneShape", "oval",
         [&] { EXPECT_EQ(made()->editor->zoneShape(), "oval"); }},
        {"Arrows", [&] { choose(probe.arrows(), "Straight"); }, "straightArrows", true,
         [&] { EXPECT_TRUE(made()->editor->straightArrows()); }},
        {"Players in front of drawings on the grass",
         [&] { click(named<QCheckBox>(&window, "Players in front of drawings on the grass")); }, "playersInFront",
         false,
         [&] {
             canvas_test::CanvasRig rig;
             // Set again once the canvas rig is built, so the drawing below goes by the stored
             // settings.
             StoredSettings::setTesting(false);
             rig.editor->setTool(Kind::zone);
             rig.drag({0.3, 0.5}, {0.5, 0.7});
             ASSERT_EQ(rig.drawings().size(), 1u);
             // With players in front switched off, a zone drawn on the grass must not be marked as
             // behind them.
             EXPECT_FALSE(rig.drawings()[0].behind);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken right before the control is used, so changes from earlier cases don't show up as
        // differences.
        const nlohmann::json before = file();
        c.act();
        const nlohmann::json after = file();
        EXPECT_EQ(after[c.key], c.value);
        // Every other key must keep its value. Both snapshots are const, so looking up a key needs
        // it to be present already; the logo stored above has written the file by then.
        for (const auto& [key, value] : after.items()) {
            if (key != c.key) {
                EXPECT_EQ(value, before[key]) << key;
            }
        }
        c.taken();
    }
    // A label font picked is the one the next label starts with.
    chooseNext(probe.font());
    const std::string font = file()["labelFont"];
    EXPECT_FALSE(font.empty());
    EXPECT_EQ(made()->editor->labelFont(), font);
    window.hide();
}

// Every change is already stored, so Escape puts the window away; with Ctrl
// it is left to the window's controls.
TEST_F(Stored, EscapePutsTheWindowAway)
{
    window.show();
    operate::settle();
    ASSERT_TRUE(window.isVisible());
    // The Ctrl press comes first, while the window is still open to show that it was ignored.
    QTest::keyClick(&window, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(heard.empty());
}

// Every length the window offers is read back as it was set, and a stored
// length it doesn't offer (a hand-edited or damaged file) is read as the
// default: the window shows that, and a freeze added now lasts that long.
TEST_F(Stored, OnlyTheLengthsTheWindowOffersAreReadBack)
{
    using namespace operate;
    window.show();
    settle();
    // 0 and 1 are the two ends of the slider, the shortest and longest lengths on offer. Both must
    // survive the check that is made when settings are read.
    for (const double end : {0.0, 1.0}) {
        slide(probe.length(), end);
        const double set = file()["pauseLength"];
        EXPECT_EQ(StoredSettings::current().pauseLength, set);
        EXPECT_EQ(probe.lengthLabel()->text(), QString::asprintf("%.0f s", set));
    }
    window.hide();

    // One length below the range and one far above it.
    for (const double stored : {0.0, 31536000.0}) {
        SCOPED_TRACE(stored);
        // slowIn is stored beside the bad length to show that only the length falls back to 3,
        // while the rest of the file still counts.
        Defaults::write("defaults", {{"pauseLength", stored}, {"slowIn", true}});
        window.show();
        settle();
        EXPECT_EQ(probe.lengthLabel()->text(), "3 s");
        window.hide();
        fakes::Rig rig(true);
        rig.editor->openClip(fakes::clip(25, 10));
        fakes::settle();
        rig.editor->ensurePause();
        ASSERT_NE(rig.editor->activePause(), nullptr);
        EXPECT_EQ(rig.editor->activePause()->duration, 3);
        EXPECT_TRUE(rig.editor->project()->slowIn);
    }
}
