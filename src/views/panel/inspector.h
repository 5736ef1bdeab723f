#pragma once

#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

// The standard headers of C++20 are more than moc can read; it needs only the class.
#ifndef Q_MOC_RUN
#include "editor/editor_change.h"
#include "model/uuid.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#endif

class Button;
class ColourButton;
class Editor;
class LabelField;
class PitchMapView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QScrollArea;
class ScaledSlider;
struct Drawing;
struct Pause;

// The scroll view's content: it grows downwards from the top, and is never
// made lower than its rows need: a short panel scrolls instead.
class FlippedDoc : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override;
};

// The content's column: a stack that never gets shorter than `least`
// pixels, the room below its rows staying empty.
class KeptColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int least = 0;

    QSize minimumSize() const override { return atLeast(QVBoxLayout::minimumSize()); }
    QSize sizeHint() const override { return atLeast(QVBoxLayout::sizeHint()); }
    int heightForWidth(int width) const override { return atLeast(QVBoxLayout::heightForWidth(width)); }
    int minimumHeightForWidth(int width) const override { return atLeast(QVBoxLayout::minimumHeightForWidth(width)); }

private:
    QSize atLeast(QSize size) const { return {size.width(), std::max(size.height(), least)}; }
    // A height for a width, or -1 for a column that has none.
    int atLeast(int height) const { return height < 0 ? height : std::max(height, least); }
};

// Runs a callback as a control's action (the board chooser refills its step
// menu through one when another board is picked).
class StepRefill : public QObject {
    Q_OBJECT
public:
    explicit StepRefill(std::function<void()> fill, QObject* parent = nullptr) : QObject(parent), fill(std::move(fill))
    {
    }
    std::function<void()> fill;
public slots:
    void changed()
    {
        if (fill) {
            fill();
        }
    }
};

// The side panel: the Clip, Freeze, Pitch and Drawings tabs. It keeps no
// document state: refresh() sets every control from the editor after each
// change, and every control edits the document only through the editor.
// Controls are made once; only the clip rows and drawing rows are rebuilt,
// and only when what they show has changed.
//
// The controls are public so that the window's scripted checks can reach
// them by the names the rest of the program uses.
class Inspector : public QWidget {
    Q_OBJECT
public:
    enum class Tab { clip = 0, freeze = 1, pitch = 2, drawings = 3 };
    // The tab of a raw value, or nothing outside 0 to 3.
    static std::optional<Tab> tabFrom(int raw);

    Inspector(Editor& editor, QWidget* parent = nullptr);

    // Asks the application to add clips; set by the window.
    std::function<void()> onAddClips;
    // Where the panel says why an action did nothing; set by the window.
    std::function<void(const std::string&)> onStatus;

    using QWidget::show;
    void show(Tab tab);
    Tab tab() const { return tab_; }
    void refresh();
    // What the window calls after the editor changed: a refresh when the
    // change touches what the panel shows. Time, the picture and playback
    // show here only through the active pause, so a tick of the clock
    // refreshes the panel only when it lands on or leaves a pause.
    void editorChanged(Changes what);
    // Refreshes, then puts the keyboard in the label field with its text selected.
    void focusText();
    // Puts the selected drawing's text in the label field even while it is
    // being typed in: an undo or redo changed it under the typing.
    void showStoredText();

    // ---- Actions: clip, freeze and pitch
    void clipTapped(int index);
    void addClipsTapped();
    void clipUpTapped();
    void clipDownTapped();
    void removeClipTapped();
    void lookTapped(int tag);
    void soundChanged();
    void freezeLookChanged();
    void logoCornerChanged();
    void chooseCornerLogoTapped();
    // Keeps a copy of the chosen image as the clip's corner logo; false when it
    // cannot be kept (nothing changes then).
    bool useCornerLogo(const std::filesystem::path& source);
    void durationChanged();
    void deletePauseTapped();
    void zoomChanged();
    void zoomSpotTapped();
    void tacticsChanged();
    void tacticsShowTapped();
    void stickChanged();
    void sportChanged();
    void calibrateTapped();
    void copyCalibrationTapped();
    void removePointTapped();
    void clearPointsTapped();

    // ---- Actions: the selected drawing
    void rowTapped(const QString& identifier);
    void upTapped();
    void downTapped();
    void deleteTapped();
    void textChanged(const QString& text);
    void colourTapped(const QString& identifier);
    void customColour();
    void colour2Tapped(const QString& identifier);
    void customColour2();
    void boxTapped(int tag);
    void boxColour();
    void inkColour();
    void inkAutoTapped();
    void opacityChanged();
    void textSizeChanged();
    void fontChanged();
    void resetLabelTapped();
    void sizeChanged();
    void behindChanged();
    void togetherChanged();
    void arrowChanged();
    void heightChanged();
    void angleChanged();
    void lineShapeTapped(bool straight);
    void ringStyleChanged();
    void styleTapped(int tag);
    void fillTapped(int tag);
    void edgeTapped(int tag);
    void shadeChanged();
    void followTapped();
    void stopFollowTapped();
    void followForChanged();
    void cornerTapped(int tag);
    void beforeChanged();
    void afterChanged();
    void fromStartChanged();
    void toEndChanged();
    void playChanged();

    // ---- Choosers
    void addBoardTapped();
    // The open panel for a board file, which adds the board as it is now.
    void chooseBoardFile();
    void logoChanged();
    // Puts the chosen image first among the recent logos and gives it to the
    // drawing `forDrawing` when that drawing is still the selected one.
    void useLabelLogo(const std::filesystem::path& file, const Uuid& forDrawing);
    void zoneShapeTapped(const std::string& shape);
    void zoneShapeTappedForTest(const std::string& shape) { zoneShapeTapped(shape); }

    // ---- Fields
    Editor& editor;
    QWidget* stack = nullptr;
    std::vector<Button*> tabs;
    std::map<Tab, QWidget*> boxes;
    QLabel* pitchNoPause = nullptr;
    QLabel* drawingsNoPause = nullptr;
    bool lastCalibrating = false;
    std::optional<Uuid> lastSelected;
    std::vector<Button*> lookButtons;
    QCheckBox* soundCheck = nullptr;
    std::vector<QWidget*> projectViews;
    QCheckBox* tacticsCheck = nullptr;
    Button* tacticsShow = nullptr;
    QLabel* tacticsHint = nullptr;
    QComboBox* stickPopup = nullptr;
    QLabel* stickHint = nullptr;
    QWidget* clipRows = nullptr;
    std::string clipKey;
    Button* addClipsButton = nullptr;
    Button* clipUp = nullptr;
    Button* clipDown = nullptr;
    Button* removeClipButton = nullptr;
    QComboBox* logoCornerPopup = nullptr;
    Button* chooseCornerLogo = nullptr;
    QComboBox* backgroundPopup = nullptr;
    QComboBox* freezeInPopup = nullptr;
    QCheckBox* slowCheck = nullptr;
    ScaledSlider* zoomSlider = nullptr;
    QLabel* zoomLabel = nullptr;
    Button* zoomSpot = nullptr;
    QLabel* pauseTitle = nullptr;
    QLabel* noPause = nullptr;
    ScaledSlider* durationSlider = nullptr;
    QLabel* durationLabel = nullptr;
    Button* deletePause = nullptr;
    Button* addBoardButton = nullptr;
    std::vector<Button*> cornerButtons;
    QWidget* cornerRow = nullptr;
    QCheckBox* playCheck = nullptr;
    ScaledSlider* beforeSlider = nullptr;
    ScaledSlider* afterSlider = nullptr;
    QLabel* beforeLabel = nullptr;
    QLabel* afterLabel = nullptr;
    QCheckBox* fromStart = nullptr;
    QCheckBox* toEnd = nullptr;
    std::vector<QWidget*> stayViews;
    std::vector<QWidget*> pauseViews;
    QComboBox* sportPopup = nullptr;
    PitchMapView* map = nullptr;
    QLabel* mapStatus = nullptr;
    Button* calibrateButton = nullptr;
    Button* copyCalibration = nullptr;
    Button* removePoint = nullptr;
    Button* clearPoints = nullptr;
    QLabel* pitchHint = nullptr;
    QWidget* list = nullptr;
    std::string listKey;
    Button* upButton = nullptr;
    Button* downButton = nullptr;
    Button* deleteDrawing = nullptr;
    QLabel* selectedTitle = nullptr;
    LabelField* textField = nullptr;
    QComboBox* fontPopup = nullptr;
    QComboBox* ringPopup = nullptr;
    QWidget* ringRow = nullptr;
    ColourButton* colourWell = nullptr;
    ColourButton* colour2Well = nullptr;
    QWidget* swatches2 = nullptr;
    QWidget* colour2Row = nullptr;
    QComboBox* logoPopup = nullptr;
    QWidget* logoRow = nullptr;
    Button* resetLabel = nullptr;
    ScaledSlider* textSizeSlider = nullptr;
    QLabel* textSizeLabel = nullptr;
    QWidget* textSizeRow = nullptr;
    std::vector<Button*> boxButtons;
    QWidget* boxRow = nullptr;
    ColourButton* boxWell = nullptr;
    ColourButton* inkWell = nullptr;
    Button* inkAuto = nullptr;
    QWidget* inkRow = nullptr;
    ScaledSlider* opacitySlider = nullptr;
    QLabel* opacityLabel = nullptr;
    QWidget* opacityRow = nullptr;
    QWidget* sizeRow = nullptr;
    QWidget* fontRow = nullptr;
    ScaledSlider* sizeSlider = nullptr;
    QWidget* swatches = nullptr;
    QCheckBox* behindCheck = nullptr;
    QCheckBox* togetherCheck = nullptr;
    QCheckBox* arrowCheck = nullptr;
    ScaledSlider* heightSlider = nullptr;
    QLabel* heightLabel = nullptr;
    QWidget* heightRow = nullptr;
    Button* straightButton = nullptr;
    Button* drawnButton = nullptr;
    QWidget* lineRow = nullptr;
    Button* followButton = nullptr;
    QLabel* followStatus = nullptr;
    Button* stopFollow = nullptr;
    ScaledSlider* followSlider = nullptr;
    QLabel* followLabel = nullptr;
    QWidget* followRow = nullptr;
    std::vector<QWidget*> followViews;
    std::vector<Button*> styleButtons;
    QWidget* styleRow = nullptr;
    QLabel* styleCaption = nullptr;
    std::vector<Button*> fillButtons;
    QWidget* fillRow = nullptr;
    std::vector<Button*> edgeButtons;
    QWidget* edgeRow = nullptr;
    ScaledSlider* shadeSlider = nullptr;
    QLabel* shadeLabel = nullptr;
    QWidget* shadeRow = nullptr;
    QLabel* heightCaption = nullptr;
    ScaledSlider* angleSlider = nullptr;
    QLabel* angleLabel = nullptr;
    QWidget* angleRow = nullptr;
    QLabel* angleCaption = nullptr;
    std::vector<QWidget*> selectedViews;
    std::optional<Uuid> shownSelection;
    std::string logoKey;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void say(const std::string& sentence) const;
    // Building (one tab a file).
    void build();
    void buildClipTab();
    void buildFreezeTab();
    void buildPitchTab();
    void buildDrawingsTab();
    QWidget* divider();
    QCheckBox* checkBox(const char* title);
    ScaledSlider* slider(double value, double minimum, double maximum, int width);
    QWidget* column(const std::vector<QWidget*>& views, int spacing);
    // Adds a view to a stack of the panel: across its width or at its left.
    static void place(QLayout* layout, QWidget* view);
    void tabTapped(int index);

    // Refreshing.
    void refreshRows();
    void refreshClip();
    void rebuildClips();
    void markRows();
    void refreshFreeze(const Pause& pause);
    void refreshPitch(const Pause* pause);
    void rebuildList(const Pause* pause);
    void refreshSelected(const Drawing& drawing, const Pause& pause);
    void refreshLogos(const std::string& logo);
    const Pause* previousPause() const;
    // Progress of the running follow job of this drawing, or of the camera job
    // of this pause.
    std::optional<double> followProgress(const Uuid& drawing) const;
    std::optional<double> cameraProgress(const Uuid& pause) const;
    // The undo key of a slider's or colour well's edits: one per drag, so that
    // a drag is one undo step and the next drag another.
    template <typename Control> static std::string gestureKey(const char* name, const Control* control)
    {
        return std::string(name) + "#" + std::to_string(control->gesture());
    }
    // The clip's look is broadcast (also with no clip open).
    bool broadcast() const;

    Tab tab_ = Tab::freeze;
    // A corner chosen while the clip had no logo, kept until the logo is chosen.
    std::optional<std::string> pendingCorner_;
    QScrollArea* scroll_ = nullptr;
    KeptColumn* column_ = nullptr;
    // The pause the last refresh showed, by its place in the clip.
    std::optional<int> shownPause_;
};
