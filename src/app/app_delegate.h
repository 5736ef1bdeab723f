#pragma once

#include "editor/editor.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class Button;
class QAction;
class CanvasView;
class Inspector;
class QLabel;
class QMenuBar;
class QProgressBar;
class QTimer;
class QWidget;
class TimelineView;
struct Job;

// The one object that makes the process a windowed application: it owns the
// editor, the main window with its views, the toolbar controls, the status
// line and the running export or send job, and it carries out every menu and
// toolbar command that no view handles. Main thread only.
//
// Its work is split by role over several files: launch and settings here,
// the menu, the window layout, the refresh and toolbar actions, the document
// commands, the export commands and the send command each in their own.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString appName = QStringLiteral("Brenvik Vell");
    // The main window's content at first launch, and the least it may shrink to.
    static constexpr int windowWidth = 1360;
    static constexpr int windowHeight = 840;
    static constexpr int minimumWidth = 1080;
    static constexpr int minimumHeight = 680;
    static constexpr int statusSeconds = 5;
    static constexpr int updateDelayMs = 3000;

    explicit AppDelegate(std::unique_ptr<Editor> editor = std::make_unique<Editor>());
    ~AppDelegate() override;

    // The launch sequence: look, menu, window, editor callbacks, first
    // refresh, the window in front, the file to open, the update check.
    void launch();
    // Runs the launch-time update check three seconds after launch (off by
    // default for tests and tool-like runs).
    bool checkUpdatesOnLaunch = true;
    // Notes each file opened on its own in the desktop's recent files (off
    // for tests and scripted runs, which must leave the user's list alone).
    bool noteRecentDocuments = true;
    std::optional<std::filesystem::path> openOnLaunch;

    Editor& editor() { return *editor_; }
    QMainWindow* window() const { return window_; }
    // The window's content view: what a snapshot pictures.
    QWidget* content() const;
    CanvasView* canvas() const { return canvas_; }
    TimelineView* timeline() const { return timeline_; }
    Inspector* inspector() const { return inspector_; }
    const std::vector<Button*>& toolButtons() const { return toolButtons_; }
    const std::vector<Button*>& colourButtons() const { return colourButtons_; }
    Button* playButton() const { return playButton_; }
    Button* calibrateButton() const { return calibrateButton_; }
    Button* addPauseButton() const { return addPauseButton_; }
    Button* exportButton() const { return exportButton_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    // True while an export, export of all clips or send runs.
    bool busy() const;

    // ---- Window (main_window.cpp)
    void status(const QString& text);

    // ---- Refresh and toolbar actions (window_refresh.cpp)
    // Brings every control in line with the editor.
    void refresh();
    // Brings in line the controls that show what changed. The editor's
    // notifications are gathered and come here once per turn of the event
    // loop, so a click that makes several edits refreshes the window once.
    void refresh(Changes what);
    // Enables the Edit menu's clipboard items by what the keyboard's owner
    // can do now (main_menu.cpp).
    void refreshEditMenu();
    void toolTapped(Button* button);
    void colourTapped(Button* button);
    void addPause();
    void deletePause();
    void toggleCalibrate();
    void togglePreview();
    void prevFrame();
    void nextFrame();
    void undoEdit();
    void redoEdit();

    // ---- Documents (document_commands.cpp)
    static bool isProjectFile(const std::filesystem::path& url);
    void open(const std::filesystem::path& url);
    void open(const std::vector<std::filesystem::path>& urls);
    // A file handed over by the desktop while the program runs (opened from
    // the file manager): brings the window to the front and opens the file
    // there, asking first about unsaved changes. Always true: the file is taken.
    bool openFile(const std::filesystem::path& file);
    // The window in front and active: the program was started again.
    void bringToFront();
    void addClips(const std::vector<std::filesystem::path>& urls);
    // Asks "Save changes to this project?" when there are unsaved changes;
    // true when the caller may go on.
    bool confirmDiscard();
    void openDocument();
    void addClipsDocument();
    void saveDocument();
    void save(const std::filesystem::path& url);
    void saveDocumentAs();
    void showSettings();
    void checkForUpdates();

    // ---- Export (export_commands.cpp)
    void exportVideo();
    void exportAll();
    void runExport(const Project& project, const std::filesystem::path& url);
    void runExportAll(const std::vector<Project>& projects, const std::optional<std::filesystem::path>& folder,
                      const std::optional<std::filesystem::path>& joined);
    void cancelExport();
    // Quit: while an export or send runs, asks first whether to stop it; when
    // the answer is to stop, the job is cancelled as its Cancel does, then
    // the window closes, asking about unsaved changes. When an answer keeps
    // the program open, the window that was in front comes back in front.
    void quit();
    // The progress sheet of the running job, for tests; null when none shows.
    QWidget* progressSheet() const;

    // ---- Send (send_command.cpp)
    void sendToBrenvik();
    void runSend(const std::vector<Project>& projects, const QString& name, const std::filesystem::path& folder,
                 bool here);

    // The window's status line as a sink for sentences: the editor and the
    // views say what they did through it.
    std::function<void(const std::string&)> statusSink();

    // Alerts shown as sheets on the main window. Tests replace this to answer them.
    void alert(const QString& message, const QString& informative);

    // Where file panels start: the project's folder (the clip's while the
    // project was never saved), else the last panel's, else home.
    std::filesystem::path panelFolder() const;

    // Where the file panels are asked for a path; tests replace them.
    std::function<std::vector<std::filesystem::path>(const QString& message, bool projects)> chooseFiles;
    std::function<std::optional<std::filesystem::path>(const QString& proposed, const std::filesystem::path& folder,
                                                       const QString& filter)>
        chooseSaveFile;
    std::function<std::optional<std::filesystem::path>(const QString& message, const QString& prompt,
                                                       const std::filesystem::path& folder)>
        chooseFolder;
    // Asks with buttons in the given order; returns the chosen index or -1.
    std::function<int(const QString& message, const QString& informative, const QStringList& buttons)> ask;
    // The send prompt with its name field: returns the chosen index and leaves
    // the typed text in `name`.
    std::function<int(const QString& informative, QString& name)> askPlaylist;
    // Shows the file manager at a written file or folder.
    std::function<void(const std::vector<std::filesystem::path>&)> reveal;

    // Sets the hooks above to the real panels and alerts (done when made).
    void useStandardPanels();

    // Closing the main window: asks about unsaved changes first; false keeps it.
    bool windowMayClose();

signals:
    // After each refresh, with what it brought in line.
    void refreshed(Changes what);

private:
    friend struct Job;
    void buildMenu();
    void buildWindow();
    void placeWindow();
    // Keeps the window and its least size within the screen's free area,
    // centred on it when asked (main_window.cpp).
    void fitToScreen(bool centre);
    void wireEditor();
    // Gathers an editor notification into the refresh of this turn.
    void changed(Changes what);
    void wireViews();
    void openOne(const std::filesystem::path& url);
    void noteRecent(const std::filesystem::path& url);
    void openHandedFile();
    // Starts the worker of an export or send behind the progress sheet.
    bool startJob(const QString& title, std::function<void(Job&)> work, std::function<void(Job&)> finished);
    void endJob();
    QString playlistProposal() const;

    std::unique_ptr<Editor> editor_;
    QPointer<QMainWindow> window_;
    CanvasView* canvas_ = nullptr;
    TimelineView* timeline_ = nullptr;
    Inspector* inspector_ = nullptr;
    std::vector<Button*> toolButtons_;
    std::vector<Button*> colourButtons_;
    Button* openButton_ = nullptr;
    Button* playButton_ = nullptr;
    Button* prevButton_ = nullptr;
    Button* nextButton_ = nullptr;
    Button* calibrateButton_ = nullptr;
    Button* addPauseButton_ = nullptr;
    Button* exportButton_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    // Copy, Cut, Paste and Duplicate, in the order of the canvas's edit actions.
    std::array<QAction*, 4> editActions_{};
    // Quit, which the progress sheet carries too: the sheet blocks the menu.
    QAction* quitAction_ = nullptr;
    std::shared_ptr<Job> job_;
    // The last file handed over while a question, panel or progress sheet was up.
    std::optional<std::filesystem::path> handedFile_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // What the editor said changed since the last refresh; a refresh is on
    // its way while this is not empty.
    Changes pending_;
    // The active pause the controls show: a time change matters to them
    // only where it lands on or leaves a pause.
    std::optional<int> shownPause_;
};
