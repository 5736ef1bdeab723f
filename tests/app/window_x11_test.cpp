// The live window on a real X11 display managed by openbox, driven only by
// events on its widgets and keys typed through the window system: quitting
// ends the program from any of its windows, the quit question keeps the
// keyboard when the export ends under it, the mouse wheel scrolls the side panel instead of editing through its
// controls, the window with its title bar fits a small screen, and its frame
// comes back where the window manager put it. Runs under a virtual display of
// 1920 by 1200 pixels, at a scale of 2 (a screen of 960 by 600 points) unless
// the run says otherwise.
#include "app/app_delegate.h"
#include "app/modal.h"

#include "model/project_json.h"
#include "model/settings.h"
#include "platform/files/defaults_store.h"
#include "platform/files/stored_settings.h"
#include "platform/media/info.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "support/clip_maker.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/alert.h"
#include "views/controls/button.h"
#include "views/panel/inspector.h"
#include "views/settings_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The longest a step of a job or of the window manager may take on a busy machine.
constexpr int jobWaitMs = 30000;
// A clip that takes an export some seconds, and how long it plays.
constexpr int longClipFrames = 1500;
constexpr double longClipSeconds = longClipFrames / 25.0;
// The sample clip made longer, so that following a player outlasts the checks.
constexpr double followedClipSeconds = 17;

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run on X11";
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        Defaults::remove("VellWindow");
        launch();
    }

    void launch()
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->ask = [this](const QString& message, const QString&, const QStringList&) {
            asked.push_back(message);
            if (answers.empty()) return -1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
    }

    fs::path clip(const QString& name) const
    {
        fs::path file = dir_.filePath(name).toStdString();
        ClipMaker::make(file, ClipMaker::Spec{QSize(64, 48), 25, 50});
        return file;
    }

    // A clip long enough that a job on it is still running when the key comes.
    fs::path longClip() const
    {
        fs::path file = dir_.filePath("long.mp4").toStdString();
        if (!fs::exists(file)) ClipMaker::make(file, ClipMaker::Spec{QSize(64, 48), 25, longClipFrames});
        return file;
    }

    // Opens `first` with a second clip and a pause, and starts a job writing
    // into a fresh folder, which it returns.
    fs::path startAJobOn(const fs::path& first, const std::function<void(AppDelegate&, const fs::path&)>& start)
    {
        delegate->open(first);
        delegate->addClips({clip("b.mp4")});
        turn();
        QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
        fs::path out = fs::path(dir_.path().toStdString()) / "out";
        fs::create_directories(out);
        start(*delegate, out);
        return out;
    }

    // Runs the program's event loop as main() does, with `drive` done once it
    // runs; true when the loop ended by itself.
    static bool runsToTheEnd(const std::function<void()>& drive)
    {
        bool ended = true;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ended = false;
            QCoreApplication::exit(1);
        });
        watchdog.start(15000);
        QTimer::singleShot(0, drive);
        QApplication::exec();
        return ended;
    }

    // Waits until the window manager has put its frame round the window and
    // the window has been fitted inside the screen with it.
    bool framed() const
    {
        QMainWindow* window = delegate->window();
        const QRect area = window->screen()->availableGeometry();
        return QTest::qWaitFor(
            [&] {
                return window->frameGeometry().top() < window->geometry().top()
                    && area.contains(window->frameGeometry());
            },
            jobWaitMs);
    }

    // The window brings its controls in line with the editor once per turn of
    // the event loop: what the coach sees before the next action.
    static void turn() { QCoreApplication::processEvents(); }

    // Asks for `size` and waits until the window system reports the window
    // at the size Qt asked for, so that what follows sees the window
    // manager's answer rather than Qt's own guess at it. A window already at
    // its least size asks the window system for nothing.
    static bool resizedByTheWindowSystem(QWidget* window, QSize size)
    {
        struct Answer : QObject {
            QSize asked;
            bool given = false;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Resize && event->spontaneous()
                    && static_cast<QResizeEvent*>(event)->size() == asked) {
                    given = true;
                }
                return false;
            }
        } answer;
        QWindow* handle = window->windowHandle();
        handle->installEventFilter(&answer);
        const QSize before = window->size();
        window->resize(size);
        answer.asked = window->size();
        const bool given = answer.asked == before || QTest::qWaitFor([&] { return answer.given; }, jobWaitMs);
        handle->removeEventFilter(&answer);
        return given;
    }

    static std::vector<QWidget*> shownWindows()
    {
        std::vector<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) shown.push_back(widget);
        }
        return shown;
    }

    std::unique_ptr<AppDelegate> delegate;
    std::vector<QString> asked;
    std::deque<int> answers;

    QTemporaryDir dir_;
};

// One notch of the wheel over the shown part of `control`, delivered as the
// window delivers the window system's: to the widget under the point, going
// on to its parents while none takes it. False when no part of it shows.
bool wheelOver(QWidget* control, int notches)
{
    const QRegion shown = control->visibleRegion();
    if (shown.isEmpty()) return false;
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, shown.boundingRect().center());
    QWidget* under = window->childAt(at);
    if (under != control && !control->isAncestorOf(under)) return false;
    QWheelEvent event(QPointF(under->mapFrom(window, at)), QPointF(window->mapToGlobal(at)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sending would mark the event as the program's own, which is not passed on.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(under, &event);
    return true;
}

// True when the window manager stacks `upper` above `lower`, as its list of
// the windows it manages from bottom to top says.
bool stackedAbove(QWidget* upper, QWidget* lower)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished()) return false;
    const QString list = QString::fromLatin1(xprop.readAllStandardOutput());
    const auto at = [&](QWidget* window) {
        return list.indexOf(QStringLiteral("0x") + QString::number(window->winId(), 16));
    };
    return at(lower) >= 0 && at(upper) > at(lower);
}

// The pop-ups and sliders a coach can reach in `area` now.
std::vector<QWidget*> controlsShownIn(QWidget* area)
{
    std::vector<QWidget*> shown;
    for (QWidget* control : area->findChildren<QWidget*>()) {
        if ((qobject_cast<QComboBox*>(control) || qobject_cast<QSlider*>(control)) && control->isVisible()) {
            shown.push_back(control);
        }
    }
    return shown;
}

TEST_F(LiveWindow, QuittingAfterOpeningAClipEndsTheProgram)
{
    delegate->open(clip("a.mp4"));
    turn();
    // Every tab once, with a pause and a drawing, so that each part of the
    // panel has been shown.
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    delegate->editor().add(Drawing(Kind::ring, "#ff4d4d", {Pt{0.5, 0.6}}));
    turn();
    for (Button* tab : delegate->inspector()->tabs) QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(shownWindows(), std::vector<QWidget*>{delegate->window()}) << "a view became a window of its own";

    answers = {2}; // Don't Save
    EXPECT_TRUE(runsToTheEnd([&] { QTest::keyClick(delegate->canvas(), Qt::Key_Q, Qt::ControlModifier); }));
    EXPECT_EQ(asked, std::vector<QString>{"Save changes to this project?"});
    EXPECT_TRUE(shownWindows().empty());
}

TEST_F(LiveWindow, QuittingWithSettingsOpenEndsTheProgramFromEitherWindow)
{
    SettingsWindow& settings = SettingsWindow::shared();
    const auto openSettings = [&] {
        // The main window has the keyboard again, as a window manager gives
        // it back when Settings goes (this display has none).
        delegate->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(delegate->window())) return false;
        QTest::keyClick(delegate->canvas(), Qt::Key_Comma, Qt::ControlModifier);
        return QTest::qWaitForWindowActive(&settings);
    };
    struct Case {
        const char* how;
        std::function<void()> quit;
    };
    const std::vector<Case> cases{
        {"Ctrl+Q in Settings", [&] { QTest::keyClick(&settings, Qt::Key_Q, Qt::ControlModifier); }},
        {"Ctrl+Q in the main window", [&] { QTest::keyClick(delegate->canvas(), Qt::Key_Q, Qt::ControlModifier); }},
        {"closing the main window", [&] { delegate->window()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!delegate) launch();
        delegate->open(clip("a.mp4"));
        const bool ended = runsToTheEnd([&] {
            ASSERT_TRUE(openSettings());
            // Escape puts Settings away; every change is already kept.
            QTest::keyClick(&settings, Qt::Key_Escape);
            EXPECT_FALSE(settings.isVisible());
            ASSERT_TRUE(openSettings());
            c.quit();
        });
        EXPECT_TRUE(ended);
        EXPECT_TRUE(shownWindows().empty());
        settings.close();
        delegate.reset();
    }
}

TEST_F(LiveWindow, QuittingDuringAJobAsksFirstThenStopsItLeavingNothingAndAsksAboutChanges)
{
    struct Case {
        const char* job;
        std::function<void(AppDelegate&, const fs::path& out)> start;
    };
    const std::vector<Case> cases{
        {"export",
         [](AppDelegate& app, const fs::path& out) { app.runExport(app.editor().clips().front(), out / "a.mp4"); }},
        {"export of all clips, joined",
         [](AppDelegate& app, const fs::path& out) {
             app.runExportAll(app.editor().snapshotClips(), std::nullopt, out / "all.mp4");
         }},
        {"export of all clips, one each",
         [](AppDelegate& app, const fs::path& out) {
             app.runExportAll(app.editor().snapshotClips(), out, std::nullopt);
         }},
        {"send to another computer",
         [](AppDelegate& app, const fs::path& out) {
             app.runSend(app.editor().snapshotClips(), "Saturday", out / "send", false);
         }},
    };
    const fs::path first = longClip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        if (!delegate) launch();
        const fs::path out = startAJobOn(first, c.start);
        QWidget* sheet = delegate->progressSheet();
        ASSERT_NE(sheet, nullptr);
        auto* bar = sheet->findChild<QProgressBar*>();
        asked.clear();
        answers = {0, 2}; // Stop and Quit, then Don't Save
        const bool ended = runsToTheEnd([&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, jobWaitMs));
            QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(asked,
                  (std::vector<QString>{"An export is running. Stop it and quit?", "Save changes to this project?"}));
        EXPECT_TRUE(shownWindows().empty());
        // Said as its Cancel says it.
        EXPECT_TRUE(delegate->statusLabel()->text().endsWith("ancelled."))
            << delegate->statusLabel()->text().toStdString();
        EXPECT_TRUE(fs::is_empty(out)) << fs::directory_iterator(out)->path();
        fs::remove_all(out);
        delegate.reset();
    }
}

TEST_F(LiveWindow, QuittingDuringAnExportAndChoosingCancelLetsItFinish)
{
    const fs::path out = startAJobOn(longClip(), [](AppDelegate& app, const fs::path& folder) {
        app.runExport(app.editor().clips().front(), folder / "a.mp4");
    });
    QWidget* sheet = delegate->progressSheet();
    ASSERT_NE(sheet, nullptr);
    auto* bar = sheet->findChild<QProgressBar*>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, jobWaitMs));
    asked.clear();
    answers = {1}; // Cancel
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<QString>{"An export is running. Stop it and quit?"});
    EXPECT_EQ(delegate->progressSheet(), sheet) << "the export did not go on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->busy(); }, 4 * jobWaitMs));
    turn();
    EXPECT_EQ(delegate->statusLabel()->text(), "Exported a.mp4.");
    // The whole clip with its freeze.
    const double freeze = delegate->editor().clips().front().pauses.at(0).duration;
    EXPECT_NEAR(media::probe(out / "a.mp4").duration, longClipSeconds + freeze, 0.1);
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(asked.size(), 1u);
}

// Keys typed as a person types them: through the window system to whichever
// window has the keyboard there, not to a widget the test picks.
bool typeOnTheDisplay(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Runs `answer` once the program's own alert is up, inside the loop that
// waits for its answer.
void whenAsked(QTimer& poll, std::function<void(Alert&)> answer)
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, answer = std::move(answer)] {
        auto* alert = qobject_cast<Alert*>(QApplication::activeModalWidget());
        if (alert == nullptr) return;
        poll.stop();
        answer(*alert);
    });
    poll.start();
}

TEST_F(LiveWindow, TheQuitQuestionKeepsTheKeysWhenTheExportEndsUnderIt)
{
    struct Case {
        const char* key;
        bool quits;
    };
    for (const Case& c : {Case{"Return", true}, Case{"Escape", false}}) {
        SCOPED_TRACE(c.key);
        if (!delegate) launch();
        const fs::path out = startAJobOn(longClip(), [](AppDelegate& app, const fs::path& folder) {
            app.runExport(app.editor().clips().front(), folder / "a.mp4");
        });
        const QPointer<QWidget> sheet = delegate->progressSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        // The question is the program's own alert, answered with the keyboard;
        // the one about changes that may follow is answered Don't Save.
        asked.clear();
        delegate->ask = [this](const QString& message, const QString& informative, const QStringList& buttons) {
            asked.push_back(message);
            return asked.size() == 1 && message.startsWith("An export")
                ? askModal(delegate->window(), message, informative, buttons)
                : 2;
        };
        // When the sheet goes, the window manager hands the keyboard to the
        // window it belonged to, as openbox does on a busy machine, even
        // though the question blocks that window.
        struct Fallback : QObject {
            QWidget* to = nullptr;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Hide) {
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("windowfocus"), QString::number(to->winId())});
                }
                return false;
            }
        } fallback;
        fallback.to = delegate->window();
        sheet->installEventFilter(&fallback);
        bool typed = false;
        QTimer poll;
        whenAsked(poll, [&](Alert& question) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
            ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out / "a.mp4"); }, jobWaitMs))
                << "the export never ended";
            // Whatever the end of the export does to the window comes now;
            // the sheet may stay until the question is answered.
            static_cast<void>(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 1000));
            typed = typeOnTheDisplay(QString::fromLatin1(c.key));
        });
        if (c.quits) {
            EXPECT_TRUE(runsToTheEnd([] { ASSERT_TRUE(typeOnTheDisplay(QStringLiteral("ctrl+q"))); }))
                << "the key never reached the question";
            EXPECT_TRUE(shownWindows().empty());
        } else {
            ASSERT_TRUE(typeOnTheDisplay(QStringLiteral("ctrl+q")));
            EXPECT_TRUE(QTest::qWaitFor([&] { return typed && QApplication::activeModalWidget() == nullptr; }))
                << "the key never reached the question";
            EXPECT_TRUE(delegate->window()->isVisible());
        }
        EXPECT_TRUE(typed);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), "An export is running. Stop it and quit?");
        // The export had finished whole: it is kept either way.
        EXPECT_EQ(delegate->statusLabel()->text(), "Exported a.mp4.");
        const double freeze = delegate->editor().clips().front().pauses.at(0).duration;
        EXPECT_NEAR(media::probe(out / "a.mp4").duration, longClipSeconds + freeze, 0.1);
        fs::remove_all(out);
        delegate->ask = [](const QString&, const QString&, const QStringList&) { return 2; };
        delegate->window()->close();
        delegate.reset();
    }
}

TEST_F(LiveWindow, AMenuClosedWithEscapeGivesTheKeysBackToTheCanvas)
{
    delegate->open(clip("a.mp4"));
    Editor& editor = delegate->editor();
    QMenuBar* bar = delegate->window()->menuBar();
    // Keys go where the window sends them: to the popup that is open, else
    // to what has the keyboard.
    const auto type = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* to = popup != nullptr ? popup : QApplication::focusWidget();
        if (to == nullptr) return false;
        QTest::keyClick(to, key);
        return true;
    };
    for (QAction* title : bar->actions()) {
        SCOPED_TRACE(title->text().toStdString());
        editor.stopPreview();
        editor.seek(1, true);
        turn();
        delegate->canvas()->setFocus();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == title->menu(); }));
        ASSERT_TRUE(type(Qt::Key_Escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
        turn();
        ASSERT_TRUE(type(Qt::Key_Right));
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(editor.time() - 1.04) < 1e-6; }))
            << "the keys stayed with " << QApplication::focusWidget()->metaObject()->className();
        ASSERT_TRUE(type(Qt::Key_Space));
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.playing(); }));
    }
}

TEST_F(LiveWindow, KeepingTheWorkOpenWhenQuittingBringsSettingsBackInFront)
{
    delegate->useStandardPanels();
    delegate->open(clip("a.mp4"));
    turn();
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    SettingsWindow& settings = SettingsWindow::shared();
    QTest::keyClick(delegate->canvas(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));

    // The real question comes up over the main window; Cancel keeps the work.
    QString question;
    QTimer::singleShot(0, [&] {
        const auto shown = [] { return qobject_cast<Alert*>(QApplication::activeModalWidget()); };
        if (!QTest::qWaitFor([&] { return shown() != nullptr; })) return;
        question = shown()->findChild<QLabel*>()->text();
        for (QAbstractButton* button : shown()->findChildren<QAbstractButton*>()) {
            if (button->text() == "Cancel") QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    QTest::keyClick(&settings, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(question, "Save changes to this project?");
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&settings));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(&settings, delegate->window()); }))
        << "Settings stayed behind the main window";
    settings.close();
}

// What is wrong with the rows of the side panel's Drawings tab as shown: a row
// lower than it needs is squeezed, and rows that overlap hide each other.
std::vector<std::string> squeezedRows(Inspector* panel)
{
    std::vector<std::string> found;
    QWidget* box = panel->boxes.at(Inspector::Tab::drawings);
    const QWidget* above = nullptr;
    for (QWidget* row : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!row->isVisible() || row->size().isEmpty()) continue;
        const std::string name = row->metaObject()->className() + std::string(" at ") + std::to_string(row->y());
        if (row->height() < row->minimumSizeHint().height()) {
            found.push_back(name + " is " + std::to_string(row->height()) + " high, not "
                            + std::to_string(row->minimumSizeHint().height()));
        }
        if (above != nullptr && row->geometry().top() <= above->geometry().bottom()) {
            found.push_back(name + " overlaps the row above it");
        }
        above = row;
    }
    return found;
}

TEST_F(LiveWindow, ThePanelStaysWholeAndUsableWhileAPlayerIsFollowed)
{
    // The sample project, its clip long enough that the player is followed
    // for many steps.
    const fs::path clip = dir_.filePath("sample.mp4").toStdString();
    DevTools::makeSample(clip, followedClipSeconds);
    Project sample(clip.string());
    sample.pauses = {DevTools::samplePause(2.0)};
    const fs::path project = dir_.filePath("sample.bvell").toStdString();
    std::ofstream(project) << ModelJson::write(sample).dump();
    delegate->open(project);
    Editor& editor = delegate->editor();
    editor.seek(editor.project()->pauses.front().time, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.activePause() != nullptr; }));
    const std::vector<Drawing> drawings = editor.activePause()->drawings;
    const auto spotlight =
        std::find_if(drawings.begin(), drawings.end(), [](const Drawing& d) { return d.kind == Kind::spotlight; });
    ASSERT_NE(spotlight, drawings.end());
    editor.setSelected(spotlight->id);
    turn();
    Inspector* panel = delegate->inspector();
    QTest::mouseClick(panel->tabs[3], Qt::LeftButton);
    QTest::mouseClick(panel->followButton, Qt::LeftButton);
    ASSERT_TRUE(editor.tracking());

    // At each step of the job the panel is laid out whole.
    int looked = 0;
    while (editor.tracking() && looked < 8) {
        const double at = editor.tracking()->progress;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !editor.tracking() || editor.tracking()->progress != at; }, jobWaitMs));
        if (!editor.tracking()) break;
        QTest::qWait(0);
        ++looked;
        for (const std::string& fault : squeezedRows(panel)) ADD_FAILURE() << fault;
    }
    ASSERT_GT(looked, 0) << "the job ended before the panel could be looked at";
    ASSERT_TRUE(editor.tracking()) << "the job ended before Delete could be tried during it";

    // Delete, clicked where the coach sees it, deletes the followed drawing.
    panel->findChild<QScrollArea*>()->ensureWidgetVisible(panel->deleteDrawing);
    QTest::qWait(0);
    QWidget* window = panel->window();
    const QPoint centre = panel->deleteDrawing->mapTo(window, panel->deleteDrawing->rect().center());
    EXPECT_EQ(window->childAt(centre), panel->deleteDrawing) << "something else lies over Delete";
    QTest::mouseClick(panel->deleteDrawing, Qt::LeftButton);
    EXPECT_EQ(editor.activePause()->drawings.size(), drawings.size() - 1);
}

TEST_F(LiveWindow, TheWheelScrollsThePanelAndNeverEditsThroughItsControls)
{
    delegate->open(clip("a.mp4"));
    turn();
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    Editor& editor = delegate->editor();
    std::vector<Uuid> drawings;
    for (const Kind kind : Kind::allCases()) {
        editor.add(Drawing(kind, "#ff4d4d", {Pt{0.3, 0.5}, Pt{0.5, 0.6}, Pt{0.6, 0.7}}, "Press"));
        drawings.push_back(*editor.selected());
    }
    Inspector* panel = delegate->inspector();
    QScrollBar* scroll = panel->findChild<QScrollArea*>()->verticalScrollBar();

    // Over each pop-up and slider shown, in each tab and for each kind of
    // drawing selected: the document stays as it was, and the panel scrolls
    // when it has anywhere to go.
    int wheeled = 0;
    const auto wheelOverEachControl = [&](const QString& where) {
        for (QWidget* control : controlsShownIn(panel)) {
            panel->findChild<QScrollArea*>()->ensureWidgetVisible(control);
            QTest::qWait(0);
            const std::vector<Project> before = editor.snapshotClips();
            const int at = scroll->value();
            const int notches = at < scroll->maximum() ? 1 : -1;
            // One the panel cannot bring into view is no coach's to wheel over.
            if (!wheelOver(control, notches)) continue;
            ++wheeled;
            QTest::qWait(0);
            EXPECT_EQ(editor.snapshotClips(), before)
                << where.toStdString() << ": " << control->metaObject()->className() << " "
                << control->objectName().toStdString();
            if (scroll->maximum() > 0) {
                EXPECT_NE(scroll->value(), at) << where.toStdString() << ": the panel did not scroll";
            }
        }
    };
    for (int tab = 0; tab < 3; ++tab) {
        QTest::mouseClick(panel->tabs[std::size_t(tab)], Qt::LeftButton);
        wheelOverEachControl(QStringLiteral("tab %1").arg(tab));
    }
    QTest::mouseClick(panel->tabs[3], Qt::LeftButton);
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        editor.setSelected(drawings[i]);
        turn();
        wheelOverEachControl(QString::fromUtf8(Kind::allCases()[i].rawValue().data()));
    }
    EXPECT_GT(scroll->maximum(), 0) << "the panel never had anything to scroll";
    EXPECT_GE(wheeled, 40);

    // The Settings window's own pop-ups and slider keep the settings too.
    SettingsWindow& settings = SettingsWindow::shared();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const Settings kept = StoredSettings::current();
    const std::vector<QWidget*> controls = controlsShownIn(&settings);
    EXPECT_GE(controls.size(), 8u);
    for (QWidget* control : controls) {
        EXPECT_TRUE(wheelOver(control, 1) && wheelOver(control, -1)) << control->metaObject()->className();
    }
    EXPECT_EQ(StoredSettings::current(), kept);
    settings.close();
}

TEST_F(LiveWindow, TheWindowWithItsTitleBarFitsASmallScreen)
{
    const QRect area = delegate->window()->screen()->availableGeometry();
    ASSERT_LE(area.width(), 1000) << "run on a screen of 960 by 600 points";
    const auto onScreen = [&] {
        ASSERT_TRUE(framed()) << "the window manager drew no frame, or the frame is off the screen";
        const QRect frame = delegate->window()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        EXPECT_LE(delegate->window()->minimumSizeHint().width(), area.width());
        EXPECT_LE(delegate->window()->minimumSize().width(), area.width());
        EXPECT_LE(delegate->window()->minimumSize().height(), area.height());
    };
    onScreen();

    // At the least size it can take, every toolbar title still reads whole.
    delegate->open(clip("a.mp4"));
    delegate->addClips({clip("b.mp4")});
    ASSERT_TRUE(resizedByTheWindowSystem(delegate->window(), QSize(1, 1)))
        << "the window manager never gave the window its least size";
    onScreen();
    for (Button* button : {delegate->addPauseButton(), delegate->calibrateButton(), delegate->exportButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        const QRect shown(button->mapTo(delegate->window(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(delegate->window()->rect().contains(shown)) << button->text().toStdString();
    }
    // The toolbar keeps its inset of 12 at the right edge too.
    Button* last = delegate->exportButton();
    EXPECT_EQ(delegate->window()->width() - (last->mapTo(delegate->window(), QPoint(0, 0)).x() + last->width()), 12);

    // A frame saved on a larger screen comes back on this one.
    delegate->window()->setGeometry(area.right() + 500, area.bottom() + 300, 1360, 840);
    delegate->window()->close();
    delegate.reset();
    launch();
    onScreen();
}

// Run on a screen larger than the window (a scale of 1), where it can be put
// anywhere.
TEST_F(LiveWindow, TheFrameComesBackWhereTheWindowManagerPutItAtEveryLaunch)
{
    QMainWindow* window = delegate->window();
    const QRect area = window->screen()->availableGeometry();
    ASSERT_GT(area.height(), 1000) << "run on a screen larger than the window";
    ASSERT_TRUE(framed());
    // Once by the coach, then three launches, each closed where it opened.
    const QPoint placed(60, 40);
    window->move(placed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == placed; }));
    const QRect frame = window->frameGeometry();
    const QSize inside = window->size();
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        delegate->window()->close();
        delegate.reset();
        launch();
        ASSERT_TRUE(framed());
        // Give a creeping frame the time to creep.
        QTest::qWait(200);
        EXPECT_EQ(delegate->window()->frameGeometry(), frame);
        EXPECT_EQ(delegate->window()->size(), inside);
    }
}

// A later session of the program at twice the scale, on the same display
// and with the same stored settings, that opens the window and closes it.
// Run as a process of its own by the test below.
class LaterSessionAtTwiceTheScale : public LiveWindow {
protected:
    void SetUp() override { launch(); }
};

TEST_F(LaterSessionAtTwiceTheScale, DISABLED_OpensAndCloses)
{
    ASSERT_EQ(delegate->window()->devicePixelRatio(), 2);
    // Its frame, fitted to the small screen, is kept as it closes.
    ASSERT_TRUE(framed());
    delegate->window()->close();
}

// Run at a scale of 1.
TEST_F(LiveWindow, TheFrameComesBackAfterASessionAtAnotherScale)
{
    QMainWindow* window = delegate->window();
    ASSERT_EQ(window->devicePixelRatio(), 1);
    ASSERT_TRUE(framed());
    const QPoint placed(300, 200);
    ASSERT_TRUE(resizedByTheWindowSystem(window, QSize(1250, 820)));
    window->move(placed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == placed; }));
    const QRect frame = window->frameGeometry();
    const QSize inside = window->size();
    window->close();
    delegate.reset();

    QProcess later;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    later.setProcessEnvironment(environment);
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LaterSessionAtTwiceTheScale.*"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(later.waitForFinished(jobWaitMs * 2));
    ASSERT_EQ(later.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(later.exitCode(), 0);

    launch();
    ASSERT_TRUE(framed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate->window()->frameGeometry() == frame; }))
        << delegate->window()->frameGeometry().x() << "," << delegate->window()->frameGeometry().y() << " "
        << delegate->window()->width() << "x" << delegate->window()->height();
    EXPECT_EQ(delegate->window()->size(), inside);
}

} // namespace
