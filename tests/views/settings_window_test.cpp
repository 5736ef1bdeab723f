// The settings window stores every change in the settings file at once.
#include "panel_fixture.h"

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
};

namespace {

struct Stored : ::testing::Test {
    Stored()
    {
        folder = panel::privateFolders();
        StoredSettings::setTesting(false);
        window.onChange = [this](const Settings& s) {
            // The file already holds what is handed on.
            EXPECT_EQ(StoredSettings::current(), s);
            heard.push_back(s);
        };
    }
    ~Stored() override { StoredSettings::setTesting(true); }

    // What the settings file holds now.
    nlohmann::json file() const { return Defaults::read("defaults").value_or(nlohmann::json()); }

    std::filesystem::path folder;
    SettingsWindow window;
    SettingsWindowProbe probe{window};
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
    EXPECT_FALSE(probe.corner()->isEnabled());
    EXPECT_FALSE(probe.removeLogo()->isEnabled());
    EXPECT_TRUE(probe.front()->isChecked());
    EXPECT_EQ(probe.colour()->colour(), QColor(0xff, 0xe1, 0x4d));
    EXPECT_TRUE(heard.empty());
}

TEST_F(Stored, EveryChangeIsWrittenAtOnceAndHandedOn)
{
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
    EXPECT_EQ(heard.size(), std::size(steps));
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
    const std::string kept = file()["logo"];
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_NE(kept, source.string());
    EXPECT_TRUE(probe.removeLogo()->isEnabled());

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
    std::ofstream(folder / "bad.png") << "no";
    window.useLogo(folder / "bad.png");
    EXPECT_EQ(file(), before);
    auto* warning = window.findChild<QMessageBox*>();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().contains("bad.png"));
    warning->close();
}

TEST_F(Stored, ShowReloadsWhatChangedElsewhere)
{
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
