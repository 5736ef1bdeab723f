// The main window on the offscreen platform: its geometry, its menu, what the
// controls show, and the sentences and questions of the document and export
// commands. File panels and alerts are answered through the delegate's hooks;
// one test answers the real save-changes alert.
#include "app/app_delegate.h"

#include "app/export_names.h"
#include "app/window_run.h"
#include "editor/editor.h"
#include "model/user_failure.h"
#include "platform/files/defaults_store.h"
#include "platform/media/audio.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"
#include "platform/threads/handoff.h"
#include "render/finish/tactics.h"
#include "support/clip_maker.h"
#include "support/operate.h"
#include "support/paint_counter.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/controls/file_panels.h"
#include "views/controls/label_field.h"
#include "views/panel/inspector.h"
#include "views/timeline_view.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Asked {
    QString message;
    QString informative;
    QStringList buttons;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The window's saved frame and the user's settings stay inside the test.
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        // So are the recent files the opened documents are noted in.
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        Defaults::remove("VellWindow");
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->ask = [this](const QString& message, const QString& informative, const QStringList& buttons) {
            asked.push_back({message, informative, buttons});
            if (answers.empty()) return -1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        delegate->chooseSaveFile = [this](const QString& proposed, const fs::path& folder, const QString&) {
            proposals.push_back(QString::fromStdString((folder / proposed.toStdString()).string()));
            return saveAnswer;
        };
        delegate->chooseFolder = [this](const QString& message, const QString&, const fs::path&) {
            folderMessages.push_back(message);
            return folderAnswer;
        };
        delegate->askPlaylist = [this](const QString& informative, QString& name) {
            playlistTexts.push_back(informative + " | " + name);
            name = playlistName;
            return playlistAnswer;
        };
        delegate->reveal = [this](const std::vector<fs::path>& paths) { revealed = paths; };
        delegate->launch();
        // Keys reach the menu's shortcuts only in the active window.
        delegate->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
    }

    fs::path path(const QString& name) const { return fs::path(dir_.filePath(name).toStdString()); }

    fs::path clip(const QString& name, int frames = 10) const
    {
        fs::path file = path(name);
        ClipMaker::make(file, ClipMaker::Spec{QSize(64, 48), 25, frames});
        return file;
    }

    QString status() const { return delegate->statusLabel()->text(); }

    // The window brings its controls in line with the editor once per turn of
    // the event loop: runs the loop until it has nothing left to do now, the
    // refresh and the paints it asked for included, as before the coach's
    // next action.
    static void turn()
    {
        constexpr int mostEvents = 10000; // beyond this the loop is taken for stuck
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int i = 0; i < mostEvents && dispatcher->processEvents(QEventLoop::AllEvents); ++i) { }
    }

    // A clip open at a pause showing its picture, with a ring in it.
    Drawing openAtAPause()
    {
        delegate->open(clip("a.mp4", 50));
        Editor& editor = delegate->editor();
        editor.ensurePause();
        Drawing ring(Kind::ring, "#ff4d4d", {Pt{0.5, 0.6}});
        editor.add(ring);
        editor.setSelected(std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.image() && editor.mask(); }));
        turn();
        return ring;
    }

    // Waits for the running export or send to end, then takes in what its end handed on.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->busy(); }, 60000));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<AppDelegate> delegate;
    std::vector<Asked> asked;
    std::deque<int> answers;
    std::optional<fs::path> saveAnswer;
    std::vector<QString> proposals;
    std::vector<fs::path> revealed;
    std::optional<fs::path> folderAnswer;
    std::vector<QString> folderMessages;
    QString playlistName;
    int playlistAnswer = -1;
    std::vector<QString> playlistTexts;

private:
    QTemporaryDir dir_;
};

TEST_F(WindowTest, AreasHaveTheirSizesAtFirstLaunchAndWhenSmall)
{
    QWidget* content = delegate->content();
    ASSERT_NE(content, nullptr);
    QTest::qWait(0);
    EXPECT_EQ(content->size(), QSize(AppDelegate::windowWidth, AppDelegate::windowHeight));
    EXPECT_EQ(delegate->window()->windowTitle(), "Brenvik Vell[*]");

    const auto area = [&](const char* name) {
        QWidget* found = content->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found ? QRect(found->mapTo(content, QPoint(0, 0)), found->size()) : QRect();
    };
    // Canvas: everything between the toolbar and the bottom bar, left of the side panel.
    EXPECT_EQ(area("Canvas"), QRect(0, 53, 1069, 694));
    EXPECT_EQ(area("Side panel"), QRect(1070, 53, 290, 694));
    EXPECT_EQ(area("Timeline").height(), 64);
    EXPECT_EQ(area("status").bottom() + 1, 840 - 8);

    delegate->window()->resize(600, 400);
    QTest::qWait(0);
    EXPECT_GE(content->width(), AppDelegate::minimumWidth);
    EXPECT_GE(content->height(), AppDelegate::minimumHeight);
    EXPECT_EQ(area("Side panel").width(), 290);
}

TEST_F(WindowTest, TheWindowComesBackAtTheSizeItWasClosedAt)
{
    delegate->window()->resize(1200, 760);
    QTest::qWait(0);
    const QSize closedAt = delegate->window()->size();
    delegate->window()->close();
    AppDelegate again;
    again.checkUpdatesOnLaunch = false;
    again.launch();
    QTest::qWait(0);
    EXPECT_EQ(again.window()->size(), closedAt);
}

// A frame kept by an earlier version, in the toolkit's own record, still
// comes back.
TEST_F(WindowTest, AFrameKeptByAnEarlierVersionComesBack)
{
    delegate->window()->resize(1200, 760);
    QTest::qWait(0);
    const QSize kept = delegate->window()->size();
    const QByteArray record = delegate->window()->saveGeometry().toBase64();
    delegate->window()->hide();
    Defaults::write("VellWindow", record.toStdString());
    AppDelegate again;
    again.checkUpdatesOnLaunch = false;
    again.launch();
    QTest::qWait(0);
    EXPECT_EQ(again.window()->size(), kept);
}

TEST_F(WindowTest, TheFrameIsKeptAsSoonAsItMovesOrResizesNotOnlyOnClosing)
{
    delegate->window()->resize(1200, 760);
    delegate->window()->move(40, 30);
    // The frame is kept a moment after the last move; a loaded machine can take
    // longer than that moment, so wait for the store rather than for a fixed time.
    const auto stored = [] {
        const std::optional<nlohmann::json> kept = Defaults::read("VellWindow");
        if (!kept || !kept->is_object()) return QRect();
        return QRect(kept->value("x", 0), kept->value("y", 0), kept->value("width", 0), kept->value("height", 0));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stored() == QRect(delegate->window()->frameGeometry().topLeft(), delegate->window()->size()); },
        10000));
    const QRect frame = delegate->window()->geometry();
    // The program ends without closing its window, as a crash or a kill does.
    AppDelegate again;
    again.checkUpdatesOnLaunch = false;
    again.launch();
    QTest::qWait(0);
    EXPECT_EQ(again.window()->geometry(), frame);
}

TEST_F(WindowTest, MenusHoldTheirItemsKeysInOrder)
{
    std::vector<QString> lines;
    for (QAction* top : delegate->window()->menuBar()->actions()) {
        for (QAction* item : top->menu()->actions()) {
            lines.push_back(top->text() + " > "
                            + (item->isSeparator() ? QStringLiteral("-")
                                                   : item->text() + " [" + item->shortcut().toString() + "]"));
        }
    }
    const std::vector<QString> expected{
        "Brenvik Vell > About Brenvik Vell []",
        "Brenvik Vell > Settings… [Ctrl+,]",
        "Brenvik Vell > Check for Updates… []",
        "Brenvik Vell > -",
        "Brenvik Vell > Hide Brenvik Vell [Ctrl+H]",
        "Brenvik Vell > Quit Brenvik Vell [Ctrl+Q]",
        "File > Open Clips or Project… [Ctrl+O]",
        "File > Add Clips… [Ctrl+Shift+O]",
        "File > -",
        "File > Save Project [Ctrl+S]",
        "File > Save Project As… [Ctrl+Shift+S]",
        "File > -",
        "File > Export Video… [Ctrl+E]",
        "File > Export All Clips… [Ctrl+Shift+E]",
        "File > -",
        "File > Send to Brenvik… [Ctrl+Shift+T]",
        "Edit > Undo [Ctrl+Z]",
        "Edit > Redo [Ctrl+Shift+Z]",
        "Edit > -",
        "Edit > Cut [Ctrl+X]",
        "Edit > Copy [Ctrl+C]",
        "Edit > Paste [Ctrl+V]",
        "Edit > Duplicate [Ctrl+D]",
        "Edit > Select All [Ctrl+A]",
        "Edit > -",
        "Edit > Add Pause Here [Ctrl+Shift+P]",
        "Edit > Delete Pause []",
        "Play > Preview [Ctrl+Return]",
        "Play > Previous Frame  (←) []",
        "Play > Next Frame  (→) []",
        "Window > Minimize [Ctrl+M]",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(WindowTest, CheckForUpdatesSaysWhyAFeedThatCannotBeReadWasNotChecked)
{
    QAction* check = nullptr;
    for (QAction* top : delegate->window()->menuBar()->actions()) {
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == "Check for Updates\u2026") check = item;
        }
    }
    ASSERT_NE(check, nullptr);
    // Nothing listens on the discard port of this computer.
    const QString feed = QStringLiteral("http://127.0.0.1:9/feed.json");
    qputenv("UPDATE_FEED", feed.toUtf8());
    qputenv("no_proxy", "127.0.0.1"); // not through a proxy the run's environment may name
    check->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 30000));
    qunsetenv("UPDATE_FEED");
    qunsetenv("no_proxy");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.toStdString(), "Couldn't check for updates");
    EXPECT_TRUE(asked[0].informative.startsWith("Couldn't read the update feed " + feed + " ("))
        << asked[0].informative.toStdString();
    EXPECT_TRUE(asked[0].informative.endsWith(").")) << asked[0].informative.toStdString();
}

TEST_F(WindowTest, UndoAndRedoWhileTypingALabelShowTheDrawingsTextInTheField)
{
    delegate->open(clip("a.mp4"));
    delegate->addPause();
    Editor& editor = delegate->editor();
    editor.add(Drawing(Kind::text, "#ffffff", {Pt{0.3, 0.3}}, "Text"));
    Inspector* panel = delegate->inspector();
    panel->focusText();
    ASSERT_TRUE(panel->textField->hasFocus());
    const auto stored = [&] { return QString::fromStdString(editor.selectedDrawing()->text); };
    QTest::keyClicks(panel->textField, "Press high");
    ASSERT_EQ(stored(), "Press high");

    // The keys go to the menu's Undo and Redo through the field.
    struct Step {
        const char* what;
        QKeyCombination keys;
        QString text;
    };
    for (const Step& step : {Step{"undo", Qt::ControlModifier | Qt::Key_Z, "Text"},
                             Step{"redo", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, "Press high"},
                             Step{"undo again", Qt::ControlModifier | Qt::Key_Z, "Text"}}) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(panel->textField, step.keys.key(), step.keys.keyboardModifiers());
        EXPECT_EQ(stored().toStdString(), step.text.toStdString());
        EXPECT_EQ(panel->textField->text().toStdString(), step.text.toStdString());
    }
    // The next key types after what the field shows, not after the undone text.
    QTest::keyClick(panel->textField, Qt::Key_S);
    EXPECT_EQ(stored().toStdString(), "Texts");
}

TEST_F(WindowTest, ControlsFollowTheEditor)
{
    for (Button* tool : delegate->toolButtons()) EXPECT_FALSE(tool->isEnabled());
    EXPECT_FALSE(delegate->playButton()->isEnabled());
    EXPECT_FALSE(delegate->addPauseButton()->isEnabled());
    EXPECT_FALSE(delegate->exportButton()->isEnabled());
    EXPECT_FALSE(delegate->calibrateButton()->isEnabled());
    EXPECT_EQ(delegate->timeLabel()->text(), "");
    ASSERT_EQ(delegate->toolButtons().size(), 13u);
    ASSERT_EQ(delegate->colourButtons().size(), 6u);

    const fs::path corner = clip("Corner kick.mp4", 50);
    delegate->open(corner);
    turn();
    EXPECT_EQ(delegate->window()->windowTitle(), "Corner kick.mp4[*]");
    EXPECT_TRUE(delegate->addPauseButton()->isEnabled());
    EXPECT_EQ(delegate->exportButton()->text(), "Export video…");
    EXPECT_EQ(delegate->timeLabel()->text(), "0:00.00 / 0:02.00");

    // Clicking the chosen tool again leaves it chosen; a drawing tool ends line-up mode.
    Button* ring = delegate->toolButtons()[1];
    QTest::mouseClick(ring, Qt::LeftButton);
    turn();
    QTest::mouseClick(ring, Qt::LeftButton);
    turn();
    EXPECT_TRUE(ring->state());
    EXPECT_FALSE(delegate->toolButtons()[0]->state());
    EXPECT_EQ(delegate->editor().tool(), Kind::ring);

    QTest::mouseClick(delegate->colourButtons()[2], Qt::LeftButton);
    turn();
    EXPECT_EQ(delegate->editor().color(), "#ff4d4d");
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(delegate->colourButtons()[i]->state(), i == 2);
    delegate->editor().setColor("#FF4D4D");
    turn();
    for (Button* swatch : delegate->colourButtons()) EXPECT_FALSE(swatch->state());

    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    turn();
    EXPECT_FALSE(delegate->addPauseButton()->isEnabled());
    EXPECT_TRUE(delegate->calibrateButton()->isEnabled());
    EXPECT_TRUE(status().startsWith("Pause added at 0:00.00."));
    QTest::mouseClick(delegate->calibrateButton(), Qt::LeftButton);
    EXPECT_TRUE(delegate->editor().calibrating());
    EXPECT_FALSE(delegate->editor().tool());

    delegate->addClips({clip("Press.mp4")});
    turn();
    EXPECT_EQ(delegate->exportButton()->text(), "Export clips…");
    EXPECT_EQ(status(), "Added Press.mp4. Pick a clip in the Clips list to work on it.");
}

// The toolbar's tools, clicked and then used on the picture as their tips
// say, each add the kind the tip names.
TEST_F(WindowTest, EachToolDrawsWhatItsTipNames)
{
    delegate->open(clip("a.mp4", 50));
    turn();
    Editor& editor = delegate->editor();
    editor.ensurePause();
    // The canvas takes no press before the pause's still has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.image() && editor.mask(); }));
    turn();
    CanvasView* canvas = delegate->canvas();
    const auto at = [&](Pt n) {
        const QRectF picture = canvas->frameRect();
        return QPointF(picture.left() + n.x * picture.width(), picture.top() + n.y * picture.height()).toPoint();
    };
    enum class Gesture { click, drag, chain };
    const auto use = [&](Gesture gesture) {
        const QPoint a = at({0.3, 0.6}), b = at({0.6, 0.75});
        switch (gesture) {
        case Gesture::click:
            QTest::mouseClick(canvas, Qt::LeftButton, {}, a);
            break;
        case Gesture::drag:
            QTest::mousePress(canvas, Qt::LeftButton, {}, a);
            for (int i = 1; i <= 10; ++i) QTest::mouseMove(canvas, a + (b - a) * i / 10);
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, b);
            break;
        case Gesture::chain: // a click on each player, the last one double-clicked
            QTest::mouseClick(canvas, Qt::LeftButton, {}, a);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, b);
            QTest::mouseDClick(canvas, Qt::LeftButton, {}, b);
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, b);
            break;
        }
        turn();
    };
    struct Case {
        const char* tip; // how it starts
        Gesture gesture;
        Kind kind;
    };
    const Case cases[] = {
        {"Ring round a player", Gesture::click, Kind::ring},
        {"Spotlight:", Gesture::click, Kind::spotlight},
        {"Arrow:", Gesture::drag, Kind::arrow},
        {"Run: dashed arrow", Gesture::drag, Kind::run},
        {"Zone:", Gesture::drag, Kind::zone},
        {"Linked players:", Gesture::chain, Kind::chain},
        {"Player highlight:", Gesture::click, Kind::highlight},
        {"Move player:", Gesture::drag, Kind::moved},
        {"Line across the pitch", Gesture::click, Kind::line},
        {"Label:", Gesture::click, Kind::text},
        {"Pitch text:", Gesture::click, Kind::pitchText},
        {"Freehand pen", Gesture::drag, Kind::pen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        editor.setSelected(std::nullopt);
        editor.mutate(std::nullopt, [](Project& project) { project.pauses.at(0).drawings.clear(); });
        turn();
        Button* tool = nullptr;
        for (Button* button : delegate->toolButtons()) {
            if (button->toolTip().startsWith(QString::fromUtf8(c.tip))) tool = button;
        }
        ASSERT_NE(tool, nullptr);
        QTest::mouseClick(tool, Qt::LeftButton);
        turn();
        EXPECT_TRUE(tool->state());
        use(c.gesture);
        const std::vector<Drawing>& drawn = editor.activePause()->drawings;
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].kind, c.kind);
    }

    // The select tool draws nothing: a click on the drawing selects it.
    QTest::mouseClick(delegate->toolButtons()[0], Qt::LeftButton);
    turn();
    editor.setSelected(std::nullopt);
    use(Gesture::click);
    EXPECT_EQ(editor.activePause()->drawings.size(), 1u);
    EXPECT_EQ(editor.selected(), editor.activePause()->drawings[0].id);
}

// Each colour swatch of the toolbar gives the colour it shows to the
// selected drawing and to the drawings that follow.
TEST_F(WindowTest, EachColourSwatchGivesTheColourItShows)
{
    const Drawing ring = openAtAPause();
    Editor& editor = delegate->editor();
    for (Button* swatch : delegate->colourButtons()) {
        ASSERT_TRUE(swatch->swatch());
        const std::string shown = swatch->swatch()->name().toStdString();
        SCOPED_TRACE(shown);
        editor.setSelected(ring.id);
        turn();
        QTest::mouseClick(swatch, Qt::LeftButton);
        turn();
        EXPECT_EQ(editor.activePause()->drawings.at(0).color, shown);
        EXPECT_EQ(editor.color(), shown);
        EXPECT_TRUE(swatch->state());
    }
}

// The buttons of the transport row and the toolbar's right end, found by
// their tips and clicked, do what the tips say.
TEST_F(WindowTest, TransportAndPauseButtonsDoWhatTheirTipsSay)
{
    Editor& editor = delegate->editor();
    std::vector<QString> panels;
    delegate->chooseFiles = [&](const QString& message, bool) {
        panels.push_back(message);
        return std::vector<fs::path>{};
    };
    const auto tipped = [&](const QString& tip) {
        for (Button* button : delegate->content()->findChildren<Button*>()) {
            if (button->toolTip().startsWith(tip)) return button;
        }
        ADD_FAILURE() << "no button with the tip " << tip.toStdString();
        return delegate->playButton();
    };
    struct Case {
        const char* tip;
        std::function<void()> from;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Next frame", [&] { editor.seek(0, true); },
         [&] {
             EXPECT_NEAR(editor.time(), 0.04, 1e-6);
             EXPECT_EQ(delegate->timeLabel()->text(), "0:00.04 / 0:02.00");
         }},
        {"Previous frame", [&] { editor.seek(1, true); },
         [&] {
             EXPECT_NEAR(editor.time(), 0.96, 1e-6);
             EXPECT_EQ(delegate->timeLabel()->text(), "0:00.96 / 0:02.00");
         }},
        {"Preview with pauses", [] {}, [&] { EXPECT_TRUE(editor.playing()); }},
        {"Freeze the clip at this frame",
         [&] {
             editor.stopPreview();
             editor.seek(0.4, true);
         },
         [&] {
             ASSERT_NE(editor.activePause(), nullptr);
             EXPECT_NEAR(editor.activePause()->time, 0.4, 1e-6);
             EXPECT_EQ(editor.project()->pauses.size(), 1u);
         }},
        {"Line the grid up with the pitch", [] {}, [&] { EXPECT_TRUE(editor.calibrating()); }},
    };
    delegate->open(clip("a.mp4", 50));
    turn();
    QAbstractButton* open = nullptr;
    for (Button* button : delegate->content()->findChildren<Button*>()) {
        if (button->text() == "Open\u2026") open = button;
    }
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    turn();
    EXPECT_EQ(panels, std::vector<QString>{"Choose one or more video clips, or a saved Brenvik Vell project"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        c.from();
        turn();
        QTest::mouseClick(tipped(QString::fromUtf8(c.tip)), Qt::LeftButton);
        turn();
        c.check();
    }
    editor.setCalibrating(false);

    QTest::mouseClick(delegate->exportButton(), Qt::LeftButton);
    turn();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_TRUE(proposals[0].endsWith(".mp4"));
}

TEST_F(WindowTest, ChangesOfOneTurnRefreshTheWindowOnceAndRepaintOnlyWhatShowsThem)
{
    const Drawing ring = openAtAPause();
    Editor& editor = delegate->editor();
    int notices = 0;
    editor.onChange = [&, window = editor.onChange](const EditorChange& change) {
        ++notices;
        window(change);
    };
    std::vector<Changes> refreshes;
    QObject::connect(delegate.get(), &AppDelegate::refreshed, [&](Changes what) { refreshes.push_back(what); });
    PaintCounter canvas(delegate->canvas());
    PaintCounter timeline(delegate->timeline());
    const auto nudge = [&] { editor.updateSelected(std::nullopt, [](Drawing& d) { d.points[0].x += 0.01; }); };

    struct Case {
        const char* what;
        std::function<void()> act;
        int notices;
        Changes refreshed;
        bool picture;  // what the canvas shows changed
        bool timeline; // what the strip shows changed
    };
    const Case cases[] = {
        {"a selection", [&] { editor.setSelected(ring.id); }, 1, Changes::selection, true, false},
        {"a tool", [&] { editor.setTool(Kind::arrow); }, 1, Changes::tool, false, false},
        {"a colour swatch clicked with a drawing selected",
         [&] { QTest::mouseClick(delegate->colourButtons()[3], Qt::LeftButton); }, 1, Changes::tool | Changes::document,
         true, false},
        {"a drawing moved twice", [&] { nudge(), nudge(); }, 2, Changes::document, true, false},
        {"a drawing moved and let go", [&] { nudge(), editor.setSelected(std::nullopt); }, 2,
         Changes::document | Changes::selection, true, false},
        {"the pause made longer", [&] { editor.updatePause(std::nullopt, [](Pause& p) { p.duration += 2; }); }, 1,
         Changes::document, false, true},
    };
    // Runs the loop until the window has painted all it asked for. The
    // platform may hold repaints back to its next frame; one asked of the
    // status line last comes in the same pass as every earlier one.
    const auto painted = [&] {
        turn();
        PaintCounter marker(delegate->statusLabel());
        delegate->statusLabel()->update();
        return QTest::qWaitFor([&] { return marker.paints > 0; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices = 0;
        refreshes.clear();
        canvas.paints = 0;
        timeline.paints = 0;
        c.act();
        ASSERT_TRUE(painted());
        EXPECT_EQ(notices, c.notices);
        ASSERT_EQ(refreshes.size(), 1u);
        EXPECT_EQ(refreshes[0], c.refreshed);
        // Never twice; once where the picture changed.
        EXPECT_LE(canvas.paints, 1);
        if (c.picture) {
            EXPECT_EQ(canvas.paints, 1);
        }
        EXPECT_EQ(timeline.paints > 0, c.timeline);
    }
    EXPECT_EQ(editor.activePause()->drawings.at(0).color, delegate->colourButtons()[3]->identifier().toStdString());

    // A step moves the playhead, and the picture follows.
    timeline.paints = 0;
    QTest::keyClick(delegate->canvas(), Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeline.paints > 0; }));
}

// Where a normalised point of the clip's picture shows in the canvas, in view
// points: in the camera picture, or on the tactics board (the plan the board
// lays the ground on).
QPointF onCanvas(const CanvasView& canvas, Pt point)
{
    const QRectF frame = canvas.frameRect();
    return {frame.left() + point.x * frame.width(), frame.top() + point.y * frame.height()};
}

std::optional<Pt> onTheBoard(const Calibration& calibration, QSizeF size, Pt point)
{
    const auto maps = calibration.homographies(size.width(), size.height());
    const auto plan = Tactics::topDown(size, calibration.sport);
    if (!maps || !plan) return std::nullopt;
    const auto ground = maps->toGround.apply(Pt{point.x * size.width(), point.y * size.height()});
    const auto pixel = ground ? plan->apply(*ground) : std::nullopt;
    if (!pixel) return std::nullopt;
    return Pt{pixel->x / size.width(), pixel->y / size.height()};
}

// How many pixels of a colour a picture shows within `radius` of a point.
int pixelsNear(const QImage& picture, QPointF at, double radius, const std::function<bool(QColor)>& is)
{
    int found = 0;
    for (int y = int(at.y() - radius); y <= int(at.y() + radius); ++y) {
        for (int x = int(at.x() - radius); x <= int(at.x() + radius); ++x) {
            if (!picture.rect().contains(x, y) || std::hypot(x - at.x(), y - at.y()) > radius) continue;
            if (is(picture.pixelColor(x, y))) ++found;
        }
    }
    return found;
}

// "Flip to tactics view", then "Show it": the followed player's dotted path
// lies on the board with the ring, where his run goes on the plan, not where
// it went in the camera picture; and a freeze the tick makes longer says so.
TEST_F(WindowTest, TheTacticsViewShowsTheFollowedPathOnTheBoardAndSaysWhenTheFreezeGrows)
{
    openAtAPause();
    Editor& editor = delegate->editor();
    // A player followed across the penalty box of the standard line-up.
    const Pt from{0.5, 0.7}, to{0.75, 0.86};
    editor.mutate(std::nullopt, [&](Project& p) {
        Drawing& ring = p.pauses.at(0).drawings.at(0);
        ring.color = "#ff00ff";
        ring.points = {from};
        std::vector<Pt> track;
        for (int i = 1; i <= 25; ++i)
            track.push_back({from.x + (to.x - from.x) * i / 25, from.y + (to.y - from.y) * i / 25});
        ring.tracks.edit() = {track};
    });
    turn();
    ASSERT_EQ(editor.activePause()->duration, 3);

    Inspector* panel = delegate->inspector();
    operate::click(operate::named<QAbstractButton>(panel, "Freeze"));
    operate::click(operate::named<QAbstractButton>(panel, "Flip to tactics view"));
    turn();
    EXPECT_EQ(status().toStdString(),
              "This freeze now lasts 6 s instead of 3 s, so that the picture has time to tilt into the "
              "tactics view and back.");
    EXPECT_EQ(panel->durationLabel->text(), "6 s");
    operate::click(operate::named<QAbstractButton>(panel, "Show it"));
    turn();

    CanvasView& canvas = *delegate->canvas();
    const QImage picture = canvas.grab().toImage();
    const auto magenta = [](QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() > 200; };
    const double dot = 4; // the path's end dot, in view points
    const auto end = onTheBoard(editor.activePause()->calibration, editor.frameSize(), to);
    ASSERT_TRUE(end);
    const QPointF onBoard = onCanvas(canvas, *end), inCamera = onCanvas(canvas, to);
    ASSERT_GT(std::hypot(onBoard.x() - inCamera.x(), onBoard.y() - inCamera.y()), 40);
    EXPECT_GE(pixelsNear(picture, onBoard, dot, magenta), 20)
        << "no end of the path on the board at " << onBoard.x() << ", " << onBoard.y();
    EXPECT_EQ(pixelsNear(picture, inCamera, 2 * dot, magenta), 0)
        << "the path ends where it was in the camera picture, over the board";

    // Unticked, and ticked again on a freeze long enough already: the length
    // stays, unsaid.
    for (const double length : {6.0, 9.0}) {
        editor.updatePause(std::nullopt, [&](Pause& p) { p.duration = length; });
        for (const bool ticked : {false, true}) {
            delegate->status({});
            operate::click(operate::named<QAbstractButton>(panel, "Flip to tactics view"));
            turn();
            EXPECT_EQ(editor.activePause()->tactics, ticked);
            EXPECT_EQ(editor.activePause()->duration, length);
            EXPECT_EQ(status().toStdString(), "") << length << " s, ticked " << ticked;
        }
    }
}

// "Show it" on a freeze, then the picture shown elsewhere: another clip
// opened, another clip of the project picked in the Clips list, a frame off
// the freeze. No tactics view is on the screen there, so a click with the
// ring tool draws at once. On the freeze itself the first click takes the
// picture back, says so and draws nothing.
TEST_F(WindowTest, OnlyATacticsViewOnTheScreenTakesTheClickBackToThePicture)
{
    const fs::path a = clip("a.mp4", 50), b = clip("b.mp4", 50), other = clip("c.mp4", 50);
    Editor& editor = delegate->editor();
    CanvasView* canvas = delegate->canvas();
    Inspector* panel = delegate->inspector();
    const auto pickClip = [&](const fs::path& file) {
        operate::click(operate::named<QAbstractButton>(panel, "Clip"));
        turn();
        for (auto* row : panel->findChildren<QAbstractButton*>()) {
            if (row->isVisible() && row->toolTip() == QString::fromStdString(file.string())) operate::click(row);
        }
    };
    const auto drawings = [&] {
        std::size_t n = 0;
        for (const Pause& pause : editor.project()->pauses) n += pause.drawings.size();
        return n;
    };
    const struct {
        const char* where;
        std::function<void()> go; // from the freeze whose tactics view shows; none to stay
    } cases[] = {
        {"another clip opened", [&] { delegate->open(other); }},
        {"another clip of the project", [&] { pickClip(b); }},
        {"a frame off the freeze", [&] { QTest::keyClick(canvas, Qt::Key_Right); }},
        {"the freeze", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        delegate->open(std::vector<fs::path>{a, b});
        editor.ensurePause();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.image() && editor.mask(); }));
        turn();
        operate::click(operate::named<QAbstractButton>(panel, "Freeze"));
        operate::click(operate::named<QAbstractButton>(panel, "Flip to tactics view"));
        turn();
        // The choice outlives the clips it was made on: "Show it" may be on already.
        Button* show = operate::named<Button>(panel, "Show it");
        if (show && !show->state()) operate::click(show);
        turn();
        ASSERT_TRUE(show && show->state());
        if (c.go) {
            const qint64 shown = editor.image()->cacheKey();
            c.go();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                turn();
                return editor.image() && editor.image()->cacheKey() != shown;
            }));
        }
        for (Button* tool : delegate->toolButtons()) {
            if (tool->toolTip().startsWith("Ring round a player")) operate::click(tool);
        }
        turn();
        ASSERT_EQ(editor.tool(), Kind::ring);

        const std::size_t before = drawings();
        delegate->status({});
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->frameRect().center().toPoint());
        turn();
        const std::string back = "Back to the picture to draw. Drawings show on the tactics view too.";
        if (c.go) {
            EXPECT_EQ(drawings(), before + 1);
            EXPECT_NE(status().toStdString(), back);
        } else {
            EXPECT_EQ(drawings(), before);
            EXPECT_EQ(status().toStdString(), back);
        }
    }
}

// Scrolls the side panel down with the mouse wheel over it, as far as it goes.
void scrollToTheEnd(Inspector& panel)
{
    auto* scroll = panel.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* over = scroll->viewport();
    const QPointF at = QRectF(over->rect()).center();
    for (int i = 0; i < 50 && scroll->verticalScrollBar()->value() < scroll->verticalScrollBar()->maximum(); ++i) {
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        QApplication::processEvents();
    }
}

// Where a control shows on the screen.
QRect onScreen(const QWidget* control) { return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()); }

// "Follow this player" clicked at the foot of a scrolled side panel: while
// the job starts and when it ends, Delete and the button itself stay where
// they are on the screen. (Its sentence takes a line less while it runs.)
TEST_F(WindowTest, ControlsOfTheSidePanelStayWhereTheyAreWhileAFollowJobStarts)
{
    // A clip long enough that the job is seen running.
    const fs::path file = path("Long run.mp4");
    ClipMaker::make(file, ClipMaker::Spec{QSize(320, 180), 25, 375});
    delegate->open(file);
    Editor& editor = delegate->editor();
    editor.ensurePause();
    editor.add(Drawing(Kind::ring, "#ff4d4d", {Pt{0.5, 0.6}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.image() && editor.mask(); }));
    turn();
    Inspector& panel = *delegate->inspector();
    ASSERT_EQ(panel.tab(), Inspector::Tab::drawings);
    scrollToTheEnd(panel);
    turn();

    QAbstractButton* follow = operate::named<QAbstractButton>(&panel, "Follow this player");
    QAbstractButton* remove = operate::named<QAbstractButton>(&panel, "Delete");
    ASSERT_TRUE(follow && remove);
    const QRect followWas = onScreen(follow), removeWas = onScreen(remove);
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return follow->text().startsWith("Following"); }, 1));
    turn();
    ASSERT_TRUE(follow->text().startsWith("Following")) << "the job ended before it was seen running";
    // The button, retitled with the job's progress, is still under the pointer.
    EXPECT_EQ(onScreen(follow).topLeft(), followWas.topLeft()) << "while the job runs";
    EXPECT_TRUE(onScreen(follow).contains(followWas.center())) << "while the job runs";
    EXPECT_EQ(onScreen(remove), removeWas) << "while the job runs";

    // The clip's blocks are no players: the job ends saying so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !follow->text().startsWith("Following"); }, 30000));
    turn();
    EXPECT_EQ(follow->text(), "Follow this player");
    EXPECT_EQ(onScreen(follow), followWas) << "after the job";
    EXPECT_EQ(onScreen(remove), removeWas) << "after the job";

    // Another tab starts at its top: the room kept below is let go.
    operate::click(operate::named<QAbstractButton>(&panel, "Clip"));
    turn();
    EXPECT_EQ(panel.findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);
}

TEST_F(WindowTest, TheEditorAndTheViewsSayTheirSentencesInTheStatusLine)
{
    openAtAPause();
    Editor& editor = delegate->editor();
    std::ofstream(path("notes.png")) << "not a picture";
    struct Case {
        const char* who;
        std::function<void()> act;
        QString sentence;
    };
    const Case cases[] = {
        {"the canvas",
         [&] {
             editor.updatePause(std::nullopt, [](Pause& p) { p.tactics = true; });
             editor.setShowTactics(true);
             turn();
             CanvasView* canvas = delegate->canvas();
             QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->frameRect().center().toPoint());
         },
         "Back to the picture to draw. Drawings show on the tactics view too."},
        {"the side panel", [&] { delegate->inspector()->useCornerLogo(path("notes.png")); },
         "The file \"notes.png\" is not an image that can be used as a logo."},
        {"the editor",
         [&] {
             editor.step(5);
             turn();
             QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
         },
         "Pause added at 0:00.20. The clip will stop here while your drawings appear."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        delegate->status(QString());
        c.act();
        EXPECT_EQ(status(), c.sentence);
    }
}

TEST_F(WindowTest, TheEditMenuFollowsTheCanvasRulesAndItsKeysObeyThem)
{
    QGuiApplication::clipboard()->clear();
    QMenu* edit = nullptr;
    for (QAction* top : delegate->window()->menuBar()->actions()) {
        if (top->text() == "Edit") edit = top->menu();
    }
    ASSERT_NE(edit, nullptr);
    // The clipboard items as the menu shows them when it opens.
    const auto shown = [&] {
        emit edit->aboutToShow();
        std::string items;
        for (QAction* item : edit->actions()) {
            if (QStringList{"Cut", "Copy", "Paste", "Duplicate"}.contains(item->text()) && item->isEnabled()) {
                if (!items.empty()) items += ' ';
                items += item->text().toStdString();
            }
        }
        return items;
    };
    CanvasView* canvas = delegate->canvas();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(canvas, key, modifiers);
    };
    const auto drawingCount = [&] {
        std::size_t count = 0;
        for (const Pause& pause : delegate->editor().project()->pauses) count += pause.drawings.size();
        return count;
    };

    delegate->open(clip("a.mp4", 250));
    turn();
    canvas->setFocus();
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    EXPECT_EQ(shown(), "");
    delegate->editor().add(Drawing(Kind::ring, "#ff4d4d", {Pt{0.5, 0.6}}));
    EXPECT_EQ(shown(), "Cut Copy Duplicate");
    press(Qt::Key_C);
    EXPECT_EQ(shown(), "Cut Copy Paste Duplicate");
    press(Qt::Key_V);
    EXPECT_EQ(drawingCount(), 2u);

    // While the preview plays nothing is enabled, and Ctrl+V adds no pause
    // mid-playback and pastes nothing.
    press(Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(delegate->editor().playing());
    // The preview's own steps are what would enable an item again.
    const double playedFrom = delegate->editor().time();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->editor().time() > playedFrom; }));
    EXPECT_EQ(shown(), "");
    const std::vector<Project> before = delegate->editor().snapshotClips();
    for (const Qt::Key key : {Qt::Key_V, Qt::Key_D, Qt::Key_X}) press(key);
    EXPECT_EQ(delegate->editor().snapshotClips(), before);
    press(Qt::Key_Space, Qt::NoModifier);
    ASSERT_FALSE(delegate->editor().playing());

    // Another program copying something else takes Paste away at once.
    delegate->editor().setSelected(std::nullopt);
    EXPECT_EQ(shown(), "Paste");
    QGuiApplication::clipboard()->setText("from elsewhere");
    QTest::qWait(0);
    EXPECT_FALSE(edit->actions()[5]->isEnabled()) << edit->actions()[5]->text().toStdString();
    EXPECT_EQ(shown(), "");
}

TEST_F(WindowTest, EveryKeyATipNamesDoesWhatItSays)
{
    const fs::path a = clip("a.mp4", 100);
    delegate->open(a);
    CanvasView* canvas = delegate->canvas();
    canvas->setFocus();
    Editor& editor = delegate->editor();
    struct Case {
        QString named; // as the tip writes it
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        std::function<bool()> done;
    };
    std::vector<QString> panels;
    delegate->chooseFiles = [&](const QString& message, bool) {
        panels.push_back(message);
        return std::vector<fs::path>{};
    };
    const std::vector<Case> cases{
        {"V", Qt::Key_V, Qt::NoModifier, [&] { QTest::mouseClick(delegate->toolButtons()[1], Qt::LeftButton); },
         [&] { return !editor.tool() && delegate->toolButtons()[0]->state(); }},
        {"\u2192", Qt::Key_Right, Qt::NoModifier, [&] { editor.seek(0, true); },
         [&] { return std::abs(editor.time() - 0.04) < 1e-6; }},
        {"\u2190", Qt::Key_Left, Qt::NoModifier, [&] { editor.seek(1, true); },
         [&] { return std::abs(editor.time() - 0.96) < 1e-6; }},
        {"Shift+Ctrl+P", Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier, [] {},
         [&] { return editor.activePause() != nullptr; }},
        {"Space", Qt::Key_Space, Qt::NoModifier, [] {}, [&] { return editor.playing(); }},
        {"Shift+Ctrl+O", Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier, [&] { editor.stopPreview(); },
         [&] { return panels == std::vector<QString>{"Choose clips to add to this project"}; }},
        {"Shift+Ctrl+E", Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier, [] {},
         [&] { return proposals.size() == 1; }},
    };

    // Every key any tip of the window names has its row here.
    QStringList named;
    const QRegularExpression inBrackets(QStringLiteral("\\(([^()]+)\\)"));
    for (QWidget* widget : delegate->window()->findChildren<QWidget*>()) {
        for (const QRegularExpressionMatch& m : inBrackets.globalMatch(widget->toolTip())) {
            const QString text = m.captured(1);
            if (!text.contains(' ') && !named.contains(text)) named.append(text);
        }
    }
    QStringList covered;
    for (const Case& c : cases) covered.append(c.named);
    named.sort();
    covered.sort();
    EXPECT_EQ(named, covered);

    for (const Case& c : cases) {
        turn();
        c.before();
        turn();
        canvas->setFocus();
        ASSERT_FALSE(c.done()) << c.named.toStdString();
        QTest::keyClick(canvas, c.key, c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor(c.done)) << c.named.toStdString();
    }

    // A text field with the keyboard keeps the letter.
    editor.stopPreview();
    editor.seek(0, true);
    editor.ensurePause();
    QTest::mouseClick(delegate->toolButtons()[1], Qt::LeftButton);
    editor.add(Drawing(Kind::text, "#ff4d4d", {Pt{0.5, 0.5}}, "Pres"));
    delegate->inspector()->focusText();
    QLineEdit* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    field->end(false);
    QTest::keyClick(field, Qt::Key_V);
    EXPECT_EQ(field->text(), "Presv");
    EXPECT_EQ(editor.tool(), Kind::ring);
}

TEST_F(WindowTest, ToolbarTitlesReadWholeAtTheLeastWidth)
{
    delegate->open(std::vector<fs::path>{clip("a.mp4"), clip("b.mp4")});
    delegate->window()->resize(1, 1);
    QTest::qWait(0);
    EXPECT_EQ(delegate->content()->width(), AppDelegate::minimumWidth);
    ASSERT_EQ(delegate->exportButton()->text(), "Export clips…");
    for (Button* button : delegate->content()->findChildren<Button*>()) {
        if (button->text().isEmpty() || !button->isVisible() || button->parentWidget() == nullptr) continue;
        if (button->mapTo(delegate->content(), QPoint(0, 0)).y() > 52) continue; // the toolbar's only
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        const QRect shown(button->mapTo(delegate->content(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(delegate->content()->rect().contains(shown)) << button->text().toStdString();
    }
    // The toolbar keeps its inset of 12 at the right edge too.
    Button* last = delegate->exportButton();
    EXPECT_EQ(delegate->content()->width() - (last->mapTo(delegate->content(), QPoint(0, 0)).x() + last->width()), 12);
}

// At the first launch's width the toolbar has room for all it holds: every
// button keeps its usual room, and the narrow window's squeeze is not used.
TEST_F(WindowTest, ToolbarButtonsKeepTheirUsualRoomAtTheFirstWidth)
{
    delegate->open(clip("a.mp4"));
    turn();
    ASSERT_EQ(delegate->content()->width(), AppDelegate::windowWidth);
    int buttons = 0;
    for (Button* button : delegate->content()->findChildren<Button*>()) {
        if (!button->isVisible() || button->mapTo(delegate->content(), QPoint(0, 0)).y() > 52) continue;
        SCOPED_TRACE(button->toolTip().toStdString() + button->text().toStdString());
        ++buttons;
        if (button->kind() == Button::Kind::icon) {
            EXPECT_EQ(button->width(), Button::iconWidth);
        } else {
            EXPECT_EQ(button->width(), button->titleWidth() + Button::titlePadding);
        }
    }
    EXPECT_GE(buttons, 23); // Open, 13 tools, 6 swatches, pause, line-up, export
}

TEST_F(WindowTest, OpenAndSaveReportInTheStatusLineOrAnAlert)
{
    const fs::path a = clip("a.mp4");
    const fs::path b = clip("b.mp4");
    delegate->open(std::vector<fs::path>{a, b});
    EXPECT_EQ(status(),
              "Opened 2 clips. Switch between them in the Clips list; Export All Clips (Shift+Ctrl+E) "
              "exports them together.");
    delegate->addClips({clip("c.mp4"), clip("d.mp4"), clip("e.mp4")});
    EXPECT_EQ(status(), "Added 3 clips. Pick a clip in the Clips list to work on it.");

    delegate->open(a);
    EXPECT_EQ(status(),
              "Find a moment worth stopping on, then pick a tool and click the picture. ← → step a "
              "frame, Space previews.");
    delegate->addPause();
    saveAnswer = path("Match day");
    delegate->saveDocument();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals.back().toStdString(), (a.parent_path() / "a.bvell").string());
    EXPECT_EQ(status(), "Saved Match day.bvell.");
    turn();
    EXPECT_TRUE(fs::exists(path("Match day.bvell")));
    EXPECT_EQ(delegate->window()->windowTitle(), "Match day[*]");
    EXPECT_FALSE(delegate->window()->isWindowModified());

    delegate->open(std::vector<fs::path>{b, path("MATCH DAY.BVELL"), path("Match day.bvell")});
    ASSERT_EQ(asked.size(), 1u); // the first project is the one opened, and it is not there
    EXPECT_EQ(asked.back().message, "Couldn't open MATCH DAY.BVELL");
    fs::copy_file(path("Match day.bvell"), path("Copy.BVELL"));
    delegate->open(std::vector<fs::path>{b, path("Copy.BVELL")});
    EXPECT_EQ(status(), "Opened Copy.BVELL.");

    delegate->open(path("nothing.mp4"));
    EXPECT_EQ(asked.back().message, "Couldn't open nothing.mp4");
    EXPECT_FALSE(asked.back().informative.isEmpty());

    saveAnswer = path("no/such/folder/x.bvell");
    delegate->editor().mutate(std::nullopt, [](Project&) {});
    delegate->saveDocumentAs();
    turn();
    EXPECT_EQ(asked.back().message, "Couldn't save");
    EXPECT_TRUE(delegate->window()->isWindowModified());
}

// A name from the disk or from a project file may hold marks that turn a
// sentence around (U+202E), break its line unseen (U+2028), or move a
// terminal's cursor and ring its bell (ESC, BEL). Every alert and status
// line that names the file shows the name without them.
TEST_F(WindowTest, SentencesThatNameAFileShowItWithoutHiddenMarks)
{
    const QString marked = QStringLiteral("Spiel \u202E4pm.exe\u2028\x1b[2J\x07"
                                          "Final");
    const QString shown = QStringLiteral("Spiel 4pm.exe  [2J Final");
    const auto full = [&](const QString& name) { return QString::fromStdString(path(shown + name).string()); };
    std::ofstream(path(marked + QStringLiteral(".mp4"))) << "not a video";
    const fs::path match = clip(marked + QStringLiteral(" 2.mp4"));
    const fs::path project = path(marked + QStringLiteral(".bvell"));
    struct Case {
        const char* what;
        std::function<void()> command;
        QString title; // the alert's; none when the status line says `text`
        QString text;  // ending in " (": what the alert says starts so
    };
    const Case cases[] = {
        {"open a clip that can't be read", [&] { delegate->open(path(marked + QStringLiteral(".mp4"))); },
         QStringLiteral("Couldn't open ") + shown + QStringLiteral(".mp4"),
         QStringLiteral("Couldn't open the clip ") + shown + QStringLiteral(".mp4 (")},
        {"open a project that isn't there", [&] { delegate->open(project); },
         QStringLiteral("Couldn't open ") + shown + QStringLiteral(".bvell"),
         QStringLiteral("Couldn't open \"") + full(QStringLiteral(".bvell")) + QStringLiteral("\" (")},
        {"export over its own clip",
         [&] {
             delegate->open(match);
             saveAnswer = match;
             delegate->exportVideo();
         },
         QStringLiteral("Export failed"),
         QStringLiteral("The video can't be written over its own clip ") + shown
             + QStringLiteral(" 2.mp4. Choose another name or folder.")},
        {"save",
         [&] {
             delegate->addPause();
             saveAnswer = project;
             delegate->saveDocumentAs();
         },
         {},
         QStringLiteral("Saved ") + shown + QStringLiteral(".bvell.")},
        {"open the project",
         [&] { delegate->open(project); },
         {},
         QStringLiteral("Opened ") + shown + QStringLiteral(".bvell.")},
        {"save over a read-only project",
         [&] {
             fs::permissions(project, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             delegate->saveDocument();
         },
         QStringLiteral("Couldn't save"),
         QStringLiteral("Couldn't save \"") + full(QStringLiteral(".bvell")) + QStringLiteral("\" (it is read-only).")},
        {"export",
         [&] {
             saveAnswer = path(marked + QStringLiteral(" 3.mp4"));
             delegate->exportVideo();
             settle();
         },
         {},
         QStringLiteral("Exported ") + shown + QStringLiteral(" 3.mp4.")},
        {"add a clip",
         [&] { delegate->addClips({clip(marked + QStringLiteral(" 4.mp4"))}); },
         {},
         QStringLiteral("Added ") + shown + QStringLiteral(" 4.mp4. Pick a clip in the Clips list to work on it.")},
        {"add a clip that has no picture", [&] { delegate->addClips({path(marked + QStringLiteral(".mp4"))}); },
         QStringLiteral("Some clips couldn't be added"),
         QStringLiteral("These have no video picture: ") + shown + QStringLiteral(".mp4.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        c.command();
        turn();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(status().toStdString(), c.text.toStdString());
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.back().message.toStdString(), c.title.toStdString());
        const QString said = asked.back().informative;
        if (c.text.endsWith(QStringLiteral(" ("))) {
            EXPECT_TRUE(said.startsWith(c.text)) << said.toStdString();
        } else {
            EXPECT_EQ(said.toStdString(), c.text.toStdString());
        }
    }
}

// A project with drawings the reader can't take opens without them, and the
// next save writes it so: the coach is told in an alert, which stays until
// answered, before anything can be saved over the file.
TEST_F(WindowTest, AProjectOpenedWithoutWhatCouldntBeReadSaysSoUntilAnswered)
{
    const fs::path project = path("omit1.bvell");
    {
        delegate->open(clip("a.mp4", 50));
        Editor& editor = delegate->editor();
        editor.ensurePause();
        for (int i = 0; i < 9; ++i) editor.add(Drawing(Kind::ring, "#ff4d4d", {Pt{0.1 * (i + 1), 0.6}}));
        editor.save(project);
    }
    std::ifstream in(project);
    const nlohmann::json saved = nlohmann::json::parse(in);
    const auto unknownKind = [](nlohmann::json& drawing) { drawing["kind"] = "circle"; };
    const auto tooManyPoints = [](nlohmann::json& drawing) {
        drawing["points"] = nlohmann::json::array();
        for (std::size_t i = 0; i <= Drawing::maximumPoints; ++i) drawing["points"].push_back({{"x", 0.5}, {"y", 0.6}});
    };
    using Spoil = std::function<void(nlohmann::json&)>;
    const std::string one = "One drawing or freeze in this project couldn't be read and was left out.";
    const struct {
        const char* what;
        std::vector<Spoil> spoilt; // one drawing each, from the first
        std::string sentence;      // the alert's opening, none for a whole project
    } cases[] = {
        {"an unknown kind", {unknownKind}, one},
        {"a drawing of over 100,000 points", {tooManyPoints}, one},
        {"both",
         {unknownKind, tooManyPoints},
         "2 drawings or freezes in this project couldn't be read and were left out."},
        {"nothing spoilt", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json spoilt = saved;
        for (std::size_t i = 0; i < c.spoilt.size(); ++i) c.spoilt[i](spoilt["pauses"][0]["drawings"][i]);
        std::ofstream(project, std::ios::trunc) << spoilt.dump();
        asked.clear();
        delegate->open(project);
        turn();
        ASSERT_EQ(delegate->editor().project()->pauses.at(0).drawings.size(), 9 - c.spoilt.size());
        EXPECT_EQ(status(), "Opened omit1.bvell.");
        if (c.sentence.empty()) {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        EXPECT_EQ(asked.size(), 1u);
        if (asked.empty()) continue;
        EXPECT_EQ(asked[0].message, "Part of this project couldn't be read");
        EXPECT_EQ(asked[0].informative.toStdString(),
                  c.sentence
                      + " Saving over the file loses what was left out for good; Save Project As\u2026 keeps the "
                        "file as it is.");
        EXPECT_EQ(asked[0].buttons, QStringList{"OK"});
    }
}

// A clip whose name fills a file name (251 bytes and ".mp4") gets names for
// its export and its project that fit in one too, cut between characters:
// accepted as they are, both are written.
TEST_F(WindowTest, NamesProposedForAClipOfTheLongestNameCanBeWritten)
{
    // Three bytes a character, so a cut by bytes alone would split one.
    std::string stem;
    for (int i = 0; i < 83; ++i) stem += "\u20AC";
    stem += "ab";
    ASSERT_EQ(stem.size(), 251u);
    const fs::path long_ = clip(QString::fromStdString(stem + ".mp4"));
    delegate->open(long_);
    const struct {
        const char* suffix;
        std::function<void()> command;
        const char* said;
    } commands[] = {
        {" (Brenvik Vell).mp4", [&] { delegate->exportVideo(); }, "Exported "},
        {".bvell", [&] { delegate->saveDocumentAs(); }, "Saved "},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.suffix);
        saveAnswer.reset();
        c.command();
        ASSERT_FALSE(proposals.empty());
        const fs::path proposed = proposals.back().toStdString();
        const std::string name = proposed.filename().string();
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(QString::fromStdString(name).toStdString(), name); // whole characters only
        EXPECT_TRUE(name.ends_with(c.suffix));
        EXPECT_TRUE(stem.starts_with(name.substr(0, name.size() - std::strlen(c.suffix))));
        EXPECT_GT(name.size(), 250u);

        saveAnswer = proposed;
        c.command();
        settle();
        std::error_code error;
        EXPECT_TRUE(fs::exists(proposed, error)) << error.message();
        EXPECT_EQ(status().toStdString(), c.said + name + ".");
    }
    EXPECT_TRUE(asked.empty());
}

// File panels start where the coach last was: the project's folder, the
// clip's while the project was never saved, else the last panel's folder
// (kept between runs), else home.
TEST_F(WindowTest, FilePanelsStartInTheProjectsFolderElseTheLastOneElseHome)
{
    EXPECT_EQ(delegate->panelFolder(), fs::path(QDir::homePath().toStdString()));
    const fs::path kept = path("last used");
    fs::create_directories(kept);
    FilePanels::rememberFolder(kept);
    EXPECT_EQ(delegate->panelFolder(), kept);

    fs::create_directories(path("clips"));
    delegate->open(clip("clips/match.mp4"));
    delegate->exportVideo();
    ASSERT_FALSE(proposals.empty());
    EXPECT_EQ(proposals.back().toStdString(), (path("clips") / "match (Brenvik Vell).mp4").string());

    fs::create_directories(path("projects"));
    saveAnswer = path("projects/Saturday.bvell");
    delegate->saveDocumentAs();
    ASSERT_TRUE(fs::exists(*saveAnswer));
    saveAnswer.reset();
    delegate->exportVideo();
    EXPECT_EQ(proposals.back().toStdString(), (path("projects") / "match (Brenvik Vell).mp4").string());
    EXPECT_EQ(delegate->panelFolder(), path("projects"));
}

// A settings file broken by a hand edit: the window opens on the defaults,
// says so once, also when it opens a file at launch (whose own sentence must
// not hide it), and the next change of a setting leaves the old file alone.
TEST_F(WindowTest, AnUnreadableSettingsFileIsSetAsideAndSaidSo)
{
    const fs::path opened = clip("Match.mp4");
    for (const bool openingAFile : {false, true}) {
        SCOPED_TRACE(openingAFile ? "a clip opened at launch" : "nothing opened");
        delegate.reset();
        const fs::path store = Defaults::file();
        fs::create_directories(store.parent_path());
        for (const auto& entry : fs::directory_iterator(store.parent_path())) fs::remove(entry.path());
        const std::string broken = R"({"defaults":{"pauseLength":6,},"recentLogos":["/logos/club.png"]})";
        std::ofstream(store) << broken;

        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        if (openingAFile) delegate->openOnLaunch = opened;
        delegate->launch();
        const auto saidSettings = [&] { return status().startsWith("The settings couldn't be read"); };
        EXPECT_TRUE(QTest::qWaitFor(saidSettings)) << status().toStdString();
        // Whatever else the launch says comes before it, not after: what the
        // launch queued behind the sentence is taken in before the check.
        QCoreApplication::processEvents();
        const std::string said = status().toStdString();
        EXPECT_TRUE(said.starts_with("The settings couldn't be read (it isn't valid JSON at line 1")) << said;
        EXPECT_TRUE(said.ends_with(R"(, so the defaults are used; the file is kept as "settings (unreadable).json".)"))
            << said;
        if (openingAFile) {
            ASSERT_TRUE(delegate->editor().project());
            EXPECT_EQ(delegate->editor().project()->clipPath, opened.string());
        }
        const fs::path aside = store.parent_path() / "settings (unreadable).json";
        std::ifstream kept(aside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);

        // The window's frame is stored as it moves: a new store, the old one kept.
        delegate->window()->move(delegate->window()->pos() + QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitFor([] { return Defaults::read("VellWindow").has_value(); }));
        EXPECT_TRUE(fs::exists(aside));
    }
}

TEST_F(WindowTest, AFileOpenedOnItsOwnIsNotedInTheRecentFiles)
{
    // The addresses and types of the desktop's recent files, in list order.
    const auto recent = [&] {
        std::vector<std::pair<std::string, QString>> noted;
        QFile file(QString::fromStdString(path("data/recently-used.xbel").string()));
        QDomDocument doc;
        if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file, false)) return noted;
        for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
             b = b.nextSiblingElement("bookmark")) {
            const QDomElement type =
                b.firstChildElement("info").firstChildElement("metadata").firstChildElement("mime:mime-type");
            noted.emplace_back(QUrl(b.attribute("href")).toLocalFile().toStdString(), type.attribute("type"));
        }
        return noted;
    };
    const fs::path a = clip("a.mp4");
    const fs::path b = clip("b.MOV");
    delegate->open(std::vector<fs::path>{a, b});
    delegate->open(path("nothing.mp4"));
    EXPECT_TRUE(recent().empty()) << "several clips or a failed open note nothing";

    delegate->open(a);
    delegate->open(b);
    delegate->editor().save(path("plan.bvell"));
    delegate->open(path("plan.bvell"));
    delegate->open(a);
    const std::vector<std::pair<std::string, QString>> expected{
        {a.string(), "video/mp4"}, {b.string(), "video/quicktime"}, {path("plan.bvell").string(), "application/json"}};
    EXPECT_EQ(recent(), expected);

    delegate->noteRecentDocuments = false;
    delegate->open(clip("c.mp4"));
    EXPECT_EQ(recent(), expected);
}

TEST_F(WindowTest, AFileHandedOverWaitsForAnOpenQuestionThenAsksAboutUnsavedChanges)
{
    const fs::path a = clip("a.mp4");
    const fs::path b = clip("b.mp4");
    delegate->open(a);
    delegate->addPause();
    ASSERT_TRUE(delegate->editor().dirty());
    const auto current = [&] { return delegate->editor().project()->clipURL(); };
    const auto waitFor = [&](const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done)); };

    // A question is up: its answer must still act on the document it asked about.
    // The handed-over file is tried on the next turn of the event loop, which
    // is taken here, and finds the question up.
    QDialog question(delegate->window());
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    EXPECT_TRUE(delegate->openFile(b));
    QCoreApplication::processEvents();
    EXPECT_EQ(current(), a);
    EXPECT_TRUE(asked.empty());

    // Then the coach is asked, and Cancel keeps the drawings.
    answers = {1};
    question.close();
    waitFor([&] { return !asked.empty(); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "Save changes to this project?");
    EXPECT_EQ(current(), a);
    EXPECT_TRUE(delegate->editor().dirty());

    answers = {2}; // Don't Save
    EXPECT_TRUE(delegate->openFile(b));
    waitFor([&] { return current() == b; });
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(current(), b);
    EXPECT_FALSE(delegate->editor().dirty());

    // A clean document is replaced without a question.
    EXPECT_TRUE(delegate->openFile(a));
    waitFor([&] { return current() == a; });
    EXPECT_EQ(current(), a);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(WindowTest, ClosingWithUnsavedChangesAsksFirst)
{
    delegate->open(clip("a.mp4"));
    delegate->addPause();
    ASSERT_TRUE(delegate->editor().dirty());

    answers = {1}; // Cancel
    delegate->window()->close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "Save changes to this project?");
    EXPECT_EQ(asked[0].informative, "Your pauses and drawings will be lost if you don't save them.");
    EXPECT_EQ(asked[0].buttons, QStringList({"Save", "Cancel", "Don't Save"}));
    EXPECT_TRUE(delegate->window()->isVisible());

    answers = {0}; // Save, never saved before: the save panel comes instead of closing
    saveAnswer = std::nullopt;
    delegate->window()->close();
    EXPECT_EQ(proposals.size(), 1u);
    EXPECT_TRUE(delegate->window()->isVisible());

    answers = {2}; // Don't Save
    delegate->window()->close();
    EXPECT_FALSE(delegate->window()->isVisible());
}

TEST_F(WindowTest, ASaveThatFailsInTheSaveQuestionKeepsTheWorkOpen)
{
    const fs::path a = clip("a.mp4");
    const fs::path b = clip("b.mp4");
    delegate->open(a);
    delegate->addPause();
    fs::create_directories(path("kept"));
    saveAnswer = path("kept/Match.bvell");
    delegate->saveDocument();
    ASSERT_EQ(status(), "Saved Match.bvell.");
    // More work, then the project's folder gives way to a file: the save can't be written.
    delegate->editor().mutate(std::nullopt, [](Project& p) { p.pauses.push_back(Pause(0.2)); });
    const Project edited = *delegate->editor().project();
    fs::remove_all(path("kept"));
    std::ofstream(path("kept")) << "in the way";

    std::vector<QString> chosen;
    delegate->chooseFiles = [&](const QString& message, bool) {
        chosen.push_back(message);
        return std::vector<fs::path>{b};
    };
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"closing the window", [&] { delegate->window()->close(); }},
        {"opening another file", [&] { delegate->openDocument(); }},
    };
    for (const Case& c : cases) {
        asked.clear();
        answers = {0}; // Save
        c.command();
        turn();
        ASSERT_EQ(asked.size(), 2u) << c.name;
        EXPECT_EQ(asked[0].message, "Save changes to this project?") << c.name;
        EXPECT_EQ(asked[1].message, "Couldn't save") << c.name;
        EXPECT_TRUE(delegate->window()->isVisible()) << c.name;
        EXPECT_TRUE(chosen.empty()) << c.name << ": the command went on";
        EXPECT_TRUE(delegate->editor().dirty()) << c.name;
        EXPECT_TRUE(delegate->window()->isWindowModified()) << c.name;
        ASSERT_TRUE(delegate->editor().project()) << c.name;
        EXPECT_EQ(*delegate->editor().project(), edited) << c.name;
    }
}

TEST_F(WindowTest, TheSaveQuestionShowsItsButtonsInOrder)
{
    delegate->useStandardPanels();
    delegate->open(clip("a.mp4"));
    delegate->addPause();
    QStringList titles;
    QTimer::singleShot(100, [&] {
        auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* button : alert->findChildren<QAbstractButton*>()) {
            titles.append(button->text());
            if (button->text() == "Cancel") cancel = button;
        }
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    EXPECT_FALSE(delegate->confirmDiscard());
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Cancel", "Don't Save", "Save"}));
    EXPECT_TRUE(delegate->editor().dirty());
}

TEST_F(WindowTest, ExportReportsRefusesItsSourceAndLeavesNothingWhenCancelled)
{
    const fs::path corner = clip("Corner kick.mp4");
    delegate->open(corner);

    saveAnswer = path("Corner kick (Brenvik Vell).mp4");
    delegate->exportVideo();
    EXPECT_EQ(proposals.back().toStdString(), saveAnswer->string());
    ASSERT_NE(delegate->progressSheet(), nullptr);
    EXPECT_EQ(delegate->progressSheet()->findChild<QLabel*>()->text(), "Exporting Corner kick (Brenvik Vell).mp4…");
    // One job at a time.
    delegate->exportVideo();
    EXPECT_EQ(status(), "An export is already running. Wait for it to finish, or cancel it first.");
    settle();
    EXPECT_EQ(status(), "Exported Corner kick (Brenvik Vell).mp4.");
    EXPECT_TRUE(fs::exists(*saveAnswer));
    EXPECT_EQ(revealed, std::vector<fs::path>{*saveAnswer});

    saveAnswer = path("cancelled.mp4");
    delegate->exportVideo();
    delegate->cancelExport();
    settle();
    EXPECT_EQ(status(), "Export cancelled.");
    EXPECT_FALSE(fs::exists(*saveAnswer));
    for (const auto& entry : fs::directory_iterator(corner.parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find("cancelled"), std::string::npos) << entry.path();
    }

    saveAnswer = corner;
    const auto before = fs::file_size(corner);
    delegate->exportVideo();
    EXPECT_EQ(delegate->progressSheet(), nullptr);
    EXPECT_EQ(asked.back().message, "Export failed");
    EXPECT_EQ(fs::file_size(corner), before);
}

// The light text of a line in a picture of a dark sheet: which pixels carry
// ink, and the runs of inked columns that are its letters.
struct InkLine {
    static constexpr int inked = 90; // grey level well above the panel, below the text

    InkLine(const QImage& picture, const QRect& band)
        : picture(picture.convertToFormat(QImage::Format_RGB32)), band(band)
    {
        int start = -1;
        for (int x = band.left(); x <= band.right() + 1; ++x) {
            const bool ink = x <= band.right() && column(x).has_value();
            if (ink && start < 0) start = x;
            if (!ink && start >= 0) {
                letters.push_back(box(start, x - 1));
                start = -1;
            }
        }
    }
    std::optional<std::pair<int, int>> column(int x) const
    {
        std::optional<std::pair<int, int>> rows;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            if (qGray(picture.pixel(x, y)) < inked) continue;
            rows = rows ? std::pair{rows->first, y} : std::pair{y, y};
        }
        return rows;
    }
    QRect box(int left, int right) const
    {
        int top = band.bottom(), bottom = band.top();
        for (int x = left; x <= right; ++x) {
            const auto rows = column(x);
            top = std::min(top, rows->first);
            bottom = std::max(bottom, rows->second);
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    QRect whole() const
    {
        QRect all;
        for (const QRect& letter : letters) all |= letter;
        return all;
    }

    QImage picture;
    QRect band;
    std::vector<QRect> letters;
};

// The sheet shows a long name whole in height, marks over its capitals
// included, and ends it in "…" inside its margin rather than cutting a
// letter at the edge.
TEST_F(WindowTest, TheProgressSheetEndsALongNameInAnEllipsisAndKeepsItsAccents)
{
    const QString name = QString::fromUtf8("Kamp mot Ålesund – andre omgang, hjørnespark og mål");
    delegate->open(clip(name + ".mp4"));
    saveAnswer = path(name + " (Brenvik Vell).mp4");
    delegate->exportVideo();
    QWidget* sheet = delegate->progressSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet as it is first shown: the export's end waits for the event loop.
    const QImage picture = sheet->grab().toImage();
    const auto* bar = sheet->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const QRect barOnSheet(bar->mapTo(sheet, QPoint(0, 0)), bar->size());
    const InkLine line(picture, QRect(0, 0, picture.width(), barOnSheet.top()));
    ASSERT_GE(line.letters.size(), 20u) << "the sheet shows no title";

    // The same capitals painted freely in the title's font: how far the ring of
    // Å rises above the top of an E.
    const QFont font = sheet->findChild<QLabel*>()->font();
    QImage plain(200, 60, QImage::Format_RGB32);
    plain.fill(Qt::black);
    {
        QPainter painter(&plain);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(10, 40), QString::fromUtf8("E Å"));
    }
    const InkLine capitals(plain, plain.rect());
    ASSERT_EQ(capitals.letters.size(), 2u);
    const int ringAboveCapital = capitals.letters[0].top() - capitals.letters[1].top();
    ASSERT_GE(ringAboveCapital, 2);

    const QRect capitalE = line.letters.front();
    EXPECT_GE(capitalE.top() - line.whole().top(), ringAboveCapital - 1)
        << "the ring of Å is cut: the title's ink starts at row " << line.whole().top() << ", its E at "
        << capitalE.top();
    EXPECT_LT(line.whole().right(), picture.width() - 20) << "the title runs into the sheet's edge";
    // The last three marks are the dots of "…", sitting on the line.
    const int baseline = capitalE.bottom();
    const int xHeight = (baseline - capitalE.top()) / 2;
    for (std::size_t i = line.letters.size() - 3; i < line.letters.size(); ++i) {
        const QRect dot = line.letters[i];
        EXPECT_GT(dot.top(), baseline - xHeight) << "mark " << i << " is a letter, not a dot of \"…\"";
        EXPECT_LE(dot.width(), xHeight) << "mark " << i << " is a letter, not a dot of \"…\"";
    }
    settle();
}

// Cancel pressed as a job ends: at once, long before the rename into place,
// or once the rename has happened and before the job's end is seen (the main
// thread takes in nothing while it waits for the disk). The status says what
// the disk holds: cancelled with the older file's bytes as they were, or done
// with the new video in place. Through a link, the file the link names is
// written and the link stays.
TEST_F(WindowTest, ACancelAsAJobEndsIsSaidAsTheDiskHoldsIt)
{
    delegate->open(std::vector<fs::path>{clip("a.mp4"), clip("b.mp4")});
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string older = bytes(clip("Older.mp4", 25)); // 1 s
    fs::create_symlink("Named.mp4", path("Link.mp4"));
    const auto exportTo = [this](const char* name) {
        return [this, name] {
            saveAnswer = path(name);
            delegate->exportVideo();
        };
    };
    const auto joinInto = [this](const char* name) {
        return [this, name] {
            answers = {2}; // Join Into One Video…
            saveAnswer = path(name);
            delegate->exportAll();
        };
    };
    const QString saved = "Saved for another computer. In Brenvik there, choose File → Import Clips from Brenvik Vell.";
    const struct {
        const char* what;
        std::function<void()> start;
        fs::path written;   // the file or folder the job writes
        bool replaces;      // an older 1 s video is there before
        QString done;       // the status once the job is done
        double seconds = 0; // the length of the video it writes
        QString cancelled = "Export cancelled.";
    } cases[] = {
        {"export to a new name", exportTo("New.mp4"), path("New.mp4"), false, "Exported New.mp4.", 0.4},
        {"export over a file", exportTo("Plain.mp4"), path("Plain.mp4"), true, "Exported Plain.mp4.", 0.4},
        {"export onto a link", exportTo("Link.mp4"), path("Named.mp4"), true, "Exported Link.mp4.", 0.4},
        {"join over a file", joinInto("Plain.mp4"), path("Plain.mp4"), true, "Exported all 2 clips as one video.", 0.8},
        {"join onto a link", joinInto("Link.mp4"), path("Named.mp4"), true, "Exported all 2 clips as one video.", 0.8},
        {"send to another computer",
         [this] {
             playlistAnswer = 2;
             playlistName = "Late";
             folderAnswer = path("stick");
             delegate->sendToBrenvik();
         },
         path("stick/Late (Brenvik clips)"), false, saved, 0, "Cancelled."},
    };
    for (const auto& c : cases) {
        for (const bool afterTheRename : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (afterTheRename ? ", Cancel after the rename" : ", Cancel at once"));
            fs::remove_all(c.written);
            if (c.replaces) std::ofstream(c.written, std::ios::binary) << older;
            struct stat was { };
            ::stat(c.written.c_str(), &was);
            revealed.clear();
            c.start();
            ASSERT_TRUE(delegate->busy());
            if (afterTheRename) {
                const auto renamed = [&] {
                    struct stat now { };
                    return ::stat(c.written.c_str(), &now) == 0 && (now.st_ino != was.st_ino || !c.replaces);
                };
                for (int i = 0; i < 6000 && !renamed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_TRUE(renamed());
            }
            delegate->cancelExport();
            settle();
            if (!afterTheRename) {
                EXPECT_EQ(status().toStdString(), c.cancelled.toStdString());
                if (c.replaces)
                    EXPECT_EQ(bytes(c.written), older);
                else
                    EXPECT_FALSE(fs::exists(c.written));
                EXPECT_TRUE(revealed.empty());
            } else {
                EXPECT_EQ(status().toStdString(), c.done.toStdString());
                if (c.seconds > 0)
                    EXPECT_NEAR(fs::exists(c.written) ? media::probe(c.written).duration : 0, c.seconds, 0.05);
                else
                    EXPECT_TRUE(fs::exists(c.written / "playlist.json"));
                EXPECT_FALSE(revealed.empty());
            }
        }
    }
    EXPECT_TRUE(fs::is_symlink(path("Link.mp4")));
}

// A copy cut short: its index tells of 6 s, its pictures stop about half way.
// Opening it says how far it can be read; the export runs the whole length,
// holding the last picture, and says so in the same words.
TEST_F(WindowTest, ExportOfAClipCutShortSaysHowFarItCouldBeRead)
{
    const fs::path whole = clip("Whole.mp4", 150);
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t pictures = bytes.find("mdat");
    ASSERT_NE(pictures, std::string::npos);
    const fs::path cut = path("Cut.mp4");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, pictures + (bytes.size() - pictures) / 2);
    double readUpTo = 0;
    {
        media::FrameReader reader(cut);
        while (const auto frame = reader.next()) readUpTo = frame->time + 1 / 25.0;
    }
    ASSERT_GT(readUpTo, 2);
    ASSERT_LT(readUpTo, 4);

    delegate->open(cut);
    settle();
    EXPECT_EQ(status().toStdString(),
              "Opened Cut.mp4. The clip could be read only up to " + Editor::clock(readUpTo)
                  + "; its file ends there.");
    saveAnswer = path("Cut (Brenvik Vell).mp4");
    delegate->exportVideo();
    settle();
    EXPECT_EQ(status().toStdString(),
              "Exported Cut (Brenvik Vell).mp4. The clip could be read only up to " + Editor::clock(readUpTo)
                  + "; its last picture is held from there.");
    EXPECT_NEAR(media::probe(*saveAnswer).duration, 6, 0.1);

    // A whole clip's opening and export say nothing more.
    delegate->open(whole);
    settle();
    EXPECT_EQ(status().toStdString().find("could be read"), std::string::npos);
    saveAnswer = path("Whole (Brenvik Vell).mp4");
    delegate->exportVideo();
    settle();
    EXPECT_EQ(status(), "Exported Whole (Brenvik Vell).mp4.");
}

// Copies damaged other ways. One that lost its last bytes, the last
// picture's packet among them, keeps every picture to within a frame of the
// end but not the end of its sound. One whose index points past
// the file's end half way is read only up to there by the export, as by a
// player, though it opens as whole: single pictures are found past the gap.
// Opening and exporting each say what falls short, and only that.
TEST_F(WindowTest, OpeningAndExportingADamagedClipSayWhatFallsShort)
{
    constexpr double fps = 25, length = 2;
    const fs::path whole = path("Whole.mp4");
    ClipMaker::make(whole, {QSize(64, 48), fps, int(length * fps), 440});
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Where the index at the front puts the chunks of the first track, its
    // pictures; the sound's chunks lie between them.
    const std::size_t offsets = bytes.find("stco");
    ASSERT_NE(offsets, std::string::npos);
    const auto wordAt = [&](std::size_t at) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) word = word << 8 | std::uint8_t(bytes[at + i]);
        return word;
    };
    const std::uint32_t chunks = wordAt(offsets + 8);
    ASSERT_GT(chunks, 10u);
    const auto chunk = [&](std::uint32_t k) { return offsets + 12 + 4 * std::size_t(k); };
    // A few bytes into the last picture's packet: what is lost is that
    // picture, which shows one frame before the end at most, and the
    // tenths of a second of sound stored after it.
    const std::string last = bytes.substr(0, wordAt(chunk(chunks - 1)) + 3);
    // The middle chunk moved past the end.
    std::string gap = bytes;
    const auto past = std::uint32_t(gap.size() + 100000);
    for (std::size_t i = 0; i < 4; ++i) gap[chunk(chunks / 2) + i] = char(past >> (24 - 8 * i));

    struct Case {
        QString name;
        std::string bytes;
        bool soundSaid;
        bool heldSaid;
    };
    const Case cases[] = {
        {"Few.mp4", bytes.substr(0, bytes.size() - 100), false, false},
        {"Last.mp4", last, true, false},
        {"Gap.mp4", gap, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const fs::path file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.bytes;
        double picturesEnd = 0;
        {
            media::FrameReader reader(file);
            while (const auto frame = reader.next()) picturesEnd = frame->time + 1 / fps;
        }
        const double soundEnd = media::decodeAudio(file).duration();
        // What each copy lost, as a player finds it.
        if (c.heldSaid) {
            ASSERT_LT(picturesEnd, length * 3 / 4);
        } else {
            ASSERT_GE(picturesEnd, length - 1 / fps - 1e-6);
        }
        if (c.soundSaid) {
            ASSERT_LT(soundEnd, length - 1 / fps);
        } else {
            ASSERT_GE(soundEnd, length - 1 / fps);
        }

        delegate->open(file);
        settle();
        if (c.soundSaid) {
            EXPECT_EQ(status().toStdString(),
                      "Opened " + c.name.toStdString() + ". The clip's sound could be read only up to "
                          + Editor::clock(soundEnd) + "; its file ends there.");
        } else {
            EXPECT_EQ(status().indexOf("could be read"), -1) << status().toStdString();
        }
        saveAnswer = path("Export of " + c.name);
        delegate->exportVideo();
        settle();
        if (c.heldSaid) {
            EXPECT_EQ(status().toStdString(),
                      "Exported Export of " + c.name.toStdString() + ". The clip could be read only up to "
                          + Editor::clock(picturesEnd) + "; its last picture is held from there.");
        } else {
            EXPECT_EQ(status().toStdString(), "Exported Export of " + c.name.toStdString() + ".");
        }
        EXPECT_NEAR(media::probe(*saveAnswer).duration, length, 0.1);
    }
}

TEST_F(WindowTest, AllClipsAreExportedOneEachOrJoined)
{
    delegate->open(std::vector<fs::path>{clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    answers = {0};
    folderAnswer = path("out");
    fs::create_directory(*folderAnswer);
    delegate->exportAll();
    EXPECT_EQ(asked.back().message, "Export all 3 clips");
    EXPECT_EQ(asked.back().buttons,
              QStringList({"One Video Each…", "Cancel", "Join Into One Video…", "Only This Clip…"}));
    EXPECT_EQ(folderMessages.back(), "Choose a folder for the 3 videos");
    ASSERT_NE(delegate->progressSheet(), nullptr);
    EXPECT_EQ(delegate->progressSheet()->findChild<QLabel*>()->text(), "Exporting clip 1 of 3…");
    settle();
    EXPECT_EQ(status(), "Exported 3 videos.");
    EXPECT_EQ(revealed.size(), 3u);
    EXPECT_TRUE(fs::exists(path("out/b (Brenvik Vell).mp4")));

    answers = {2};
    saveAnswer = path("All clips (Brenvik Vell).mp4");
    delegate->exportAll();
    settle();
    EXPECT_EQ(status(), "Exported all 3 clips as one video.");
    EXPECT_EQ(proposals.back().toStdString(), saveAnswer->string());
    EXPECT_TRUE(fs::exists(*saveAnswer));
}

TEST_F(WindowTest, SendWritesToTheLibraryOrAFolderForAnotherComputer)
{
    qputenv("BRENVIK_CLIPS_DIR", path("library").string().c_str());
    delegate->open(std::vector<fs::path>{clip("Corner kick.mp4"), clip("Press.mp4")});

    playlistAnswer = 0;
    playlistName = "Derby";
    delegate->sendToBrenvik();
    EXPECT_EQ(playlistTexts.back(),
              "Plays these 2 clips in Brenvik on the TV, with every freeze and drawing. In the "
              "meeting, tap Clips on the iPad: it stops at each freeze, and you can draw over "
              "it. | Corner kick");
    ASSERT_NE(delegate->progressSheet(), nullptr);
    EXPECT_EQ(delegate->progressSheet()->findChild<QLabel*>()->text(), "Preparing clip 1 of 2 for Brenvik…");
    settle();
    EXPECT_EQ(asked.back().message, "“Derby” is ready in Brenvik");
    ASSERT_EQ(std::distance(fs::directory_iterator(path("library")), fs::directory_iterator()), 1);
    // It says where the clips went.
    const fs::path package = fs::directory_iterator(path("library"))->path();
    EXPECT_EQ(asked.back().informative.toStdString(),
              "Start Brenvik's session as usual, then tap Clips on the iPad to play them on the TV.\n\nThe clips are "
              "in "
                  + package.string() + ".");
    EXPECT_TRUE(fs::exists(package / "playlist.json"));

    playlistAnswer = 2;
    playlistName = "Sat 12/3: derby";
    folderAnswer = path("stick");
    fs::create_directories(path("stick/Sat 12-3- derby (Brenvik clips)"));
    delegate->sendToBrenvik();
    settle();
    EXPECT_EQ(status(), "Saved for another computer. In Brenvik there, choose File → Import Clips from Brenvik Vell.");
    EXPECT_TRUE(fs::exists(path("stick/Sat 12-3- derby (Brenvik clips) 2/playlist.json")));

    playlistName = "Gone";
    delegate->sendToBrenvik();
    delegate->cancelExport();
    settle();
    EXPECT_EQ(status(), "Cancelled.");
    EXPECT_FALSE(fs::exists(path("stick/Gone (Brenvik clips)")));
    qunsetenv("BRENVIK_CLIPS_DIR");
}

// A playlist name longer than a folder's name may be (300 letters, 150
// accented ones, a long project's name proposed) is cut to fit with its
// suffix and number, and the playlist keeps it whole.
TEST_F(WindowTest, ALongPlaylistNameIsCutToFitTheFolderForAnotherComputer)
{
    openAtAPause();
    playlistAnswer = 2;
    folderAnswer = path("stick");
    fs::create_directories(*folderAnswer);
    std::string accented;
    for (int i = 0; i < 150; ++i) accented += "\u00E9";
    const struct {
        std::string name;
        std::string suffix;
    } cases[] = {
        {std::string(300, 'N'), " (Brenvik clips)"},
        {accented, " (Brenvik clips)"},
        {accented, " (Brenvik clips) 2"},
    };
    for (const auto& [name, suffix] : cases) {
        SCOPED_TRACE(name.substr(0, 4) + suffix);
        playlistName = QString::fromStdString(name);
        // As the coach does, through the menu's key, once the progress sheet
        // of the last send has left the window in front again.
        delegate->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
        QTest::keyClick(delegate->window(), Qt::Key_T, Qt::ShiftModifier | Qt::ControlModifier);
        settle();
        EXPECT_EQ(status(),
                  "Saved for another computer. In Brenvik there, choose File → Import Clips from Brenvik Vell.");
        ASSERT_EQ(revealed.size(), 1u) << (asked.empty() ? std::string() : asked.back().informative.toStdString());
        const std::string folder = revealed[0].filename().string();
        EXPECT_LE(folder.size(), 255u);
        EXPECT_TRUE(QString::fromStdString(folder).isValidUtf16());
        EXPECT_TRUE(folder.starts_with(name.substr(0, 200))) << folder;
        EXPECT_TRUE(folder.ends_with(suffix)) << folder;
        std::ifstream playlist(revealed[0] / "playlist.json");
        const std::string text(std::istreambuf_iterator<char>(playlist), {});
        EXPECT_NE(text.find(name), std::string::npos);
        revealed.clear();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(path("stick")), fs::directory_iterator()), 3);
}

// What escapes a command, from a menu item's key, a button or a job's result
// handed back, ends neither the program nor the work: the command says what
// failed in the program's alert, and the drawing and its unsaved state stay.
TEST_F(WindowTest, ACommandThatFailsSaysSoAndTheWorkStaysOpen)
{
    const Drawing ring = openAtAPause();
    ASSERT_TRUE(delegate->editor().dirty());
    const auto tooLong = [] {
        throw fs::filesystem_error("cannot get file status", fs::path(std::string(300, 'N')),
                                   std::make_error_code(std::errc::filename_too_long));
    };
    QAction* item = delegate->window()->menuBar()->actions().front()->menu()->addAction("Failing Command");
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    item->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(item, &QAction::triggered, tooLong);
    auto* button = new QPushButton("Failing", delegate->window()->centralWidget());
    button->show();
    QObject::connect(button, &QPushButton::clicked, [] { throw UserFailure("The clip folder is full."); });

    const std::string stillOpen = "The system refused it (File name too long), and your work is still open.";
    const struct {
        const char* what;
        std::function<void()> start;
        std::string sentence;
    } cases[] = {
        {"a menu item's key", [&] { QTest::keyClick(delegate->window(), Qt::Key_F12, Qt::ControlModifier); },
         stillOpen},
        {"a button", [&] { QTest::mouseClick(button, Qt::LeftButton); }, "The clip folder is full."},
        {"a job's result", [&] { threads::post(delegate.get(), tooLong); }, stillOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }));
        EXPECT_EQ(asked[0].message, "Couldn't finish that");
        EXPECT_EQ(asked[0].informative.toStdString(), c.sentence);
        EXPECT_TRUE(delegate->window()->isVisible());
        EXPECT_TRUE(delegate->editor().dirty());
        ASSERT_EQ(delegate->editor().activePause()->drawings.size(), 1u);
        EXPECT_EQ(delegate->editor().activePause()->drawings[0].id, ring.id);
    }
}

TEST(PlaylistNames, CleansNamesAndFindsAFreeFolder)
{
    struct Case {
        const char* typed;
        const char* playlist;
        const char* safe;
    };
    for (const Case& c : std::vector<Case>{
             {"Sat 12/3: derby", "Sat 12/3: derby", "Sat 12-3- derby"},
             {"  \t ", "Clips", "Clips"},
             {" ..hidden\t", "..hidden", "hidden"},
             {"a\nb\x01", "a\nb\x01", "ab"},
             {"../../etc", "../../etc", "-..-etc"},
         }) {
        const QString playlist = ExportNames::playlistName(QString::fromUtf8(c.typed));
        EXPECT_EQ(playlist.toStdString(), c.playlist);
        EXPECT_EQ(ExportNames::safeFileName(playlist).toStdString(), c.safe) << c.typed;
    }

    QTemporaryDir dir;
    const fs::path place(dir.path().toStdString());
    fs::create_directory(place / "Saturday (Brenvik clips)");
    fs::create_directory(place / "Saturday (Brenvik clips) 2");
    EXPECT_EQ(ExportNames::anotherMacFolder(place, "Saturday"), place / "Saturday (Brenvik clips) 3");
    EXPECT_EQ(ExportNames::anotherMacFolder(place, "Sunday"), place / "Sunday (Brenvik clips)");
}

TEST(WindowRun, ReadsTheWindowOptionsEachOnItsOwn)
{
    const auto options = [](std::vector<std::string> words) {
        words.insert(words.begin(), "brenvik-vell");
        return WindowRun::options(words);
    };
    EXPECT_EQ(options({}), WindowRun::Options{});
    const WindowRun::Options both = options({"--open", "--ui-test", "out"});
    EXPECT_EQ(both.open, fs::path("--ui-test"));
    EXPECT_EQ(both.uiTest, fs::path("out"));
    const WindowRun::Options shot = options({"--snapshot-ui", "s.png", "--delay", "0.5", "--script", "tab=pitch"});
    EXPECT_EQ(shot.snapshot, fs::path("s.png"));
    EXPECT_EQ(shot.delay, 0.5);
    EXPECT_EQ(shot.script, "tab=pitch");
    EXPECT_EQ(options({"--snapshot-ui", "s.png", "--delay", "soon"}).delay, WindowRun::defaultDelay);

    // A file named the shell's way opens as --open does; Qt's options and their values name none.
    const WindowRun::Options bare =
        options({"-platform", "offscreen", "clip.mp4", "--snapshot-ui", "s.png", "--delay", "1e0"});
    EXPECT_EQ(bare.open, fs::path("clip.mp4"));
    EXPECT_EQ(bare.delay, 1.0);
    EXPECT_EQ(options({"--open", "a.bvell", "b.mp4"}).open, fs::path("a.bvell"));
}

} // namespace
