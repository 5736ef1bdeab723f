#pragma once

#include "model/settings.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

class ColourButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ScaledSlider;

// The user's defaults for new clips, freezes and drawings, in a small window of
// standard controls. Every change is stored in the settings at once and then
// handed to onChange; there is no OK or Cancel. StoredSettings::current() is the only
// source: the window reloads from it on every show and after every change.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // The one window of the process, made on first use.
    static SettingsWindow& shared();

    // Called after each change has been stored, with the new settings.
    std::function<void(const Settings&)> onChange;

    // Reloads every control, centres the window and brings it to the front.
    void show();
    // Writes a PNG picture of the window's content; a failed write is ignored.
    void snapshot(const std::filesystem::path& file);

    // Reads every control into the settings, stores them, reloads and notifies.
    void changed();
    // Keeps a copy of the image at `source` as the corner logo (placed top right
    // when no corner was chosen). A file that cannot be kept changes nothing.
    void useLogo(const std::filesystem::path& source);
    // Clears the corner logo and turns its corner off.
    void dropLogo();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void load();
    void pickLogo();
    void store(const Settings& settings);
    // Tells the coach what went wrong, over the window, without blocking.
    void warn(const QString& title, const std::string& sentence);

    ScaledSlider* length_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QComboBox* look_ = nullptr;
    QComboBox* background_ = nullptr;
    QComboBox* freezeIn_ = nullptr;
    QComboBox* corner_ = nullptr;
    QComboBox* font_ = nullptr;
    QComboBox* zone_ = nullptr;
    QComboBox* arrows_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QCheckBox* slow_ = nullptr;
    QCheckBox* front_ = nullptr;
    ColourButton* colour_ = nullptr;
    QLabel* logoView_ = nullptr;
    QPushButton* chooseLogo_ = nullptr;
    QPushButton* removeLogo_ = nullptr;

    friend class SettingsWindowProbe;
};
