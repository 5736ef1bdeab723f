// The window script on a real canvas and side panel, and the UI self-test's
// early exits, on an editor wired to fakes.
#include "editor/editor_fakes.h"
#include "selftest/ui/ui_test.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"
#include "views/settings_window.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Runs a nested event loop for about that many milliseconds, so timers and paint events still fire
// while the test waits; a plain sleep would hold them up.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The views are children of the window through its layout, so they need no delete. The window is a
// member here and goes before the base part that provides the editor, so the views never outlive
// the editor they refer to.
struct ScriptRig : fakes::Rig {
    ScriptRig()
    {
        editor->openClip(fakes::tenSeconds());
        // uiTest takes a window without a title for no canvas at all, as the last test here shows,
        // so the title has to be set.
        window.setWindowTitle("Brenvik Vell");
        auto* layout = new QHBoxLayout(&window);
        canvas = new CanvasView(*editor);
        panel = new Inspector(*editor);
        layout->addWidget(canvas, 1);
        layout->addWidget(panel);
        // Short, so the side panel's tabs scroll.
        window.resize(1000, 300);
        window.show();
        editor->onChange = [this](const EditorChange&) { panel->refresh(); };
    }

    void run(std::string_view script, const std::optional<std::filesystem::path>& snapshot = std::nullopt)
    {
        DevTools::runUIScript(script, DevTools::UIApp{*editor, &window}, snapshot);
    }

    // A pause at 2 s with three rings.
    void pauseWithThreeDrawings()
    {
        // The seek comes first because the pause is made at the current time. Selection is cleared
        // at the end so that a selected drawing can only come from the script under test.
        editor->seek(2, true);
        editor->ensurePause();
        for (double x : {0.2, 0.5, 0.8}) {
            editor->add(Drawing(Kind::ring, "#ffe14d", {{x, 0.6}}));
        }
        editor->setSelected(std::nullopt);
    }

    // Looked up on each call rather than kept, so that no stale pointer is left if the panel
    // replaces its scroll area.
    QScrollBar* panelScroll() const { return panel->findChild<QScrollArea*>()->verticalScrollBar(); }

    QWidget window;
    CanvasView* canvas = nullptr;
    Inspector* panel = nullptr;
};

TEST(UIScriptRunner, EmptyScriptsChangeNothing)
{
    ScriptRig rig;
    // Starts away from 0, so that a script which wrongly seeks to the start is noticed.
    rig.editor->seek(1, true);
    // " tab" with its blank is an unknown name, "tab" has no value, and "=" holds no command at
    // all.
    for (const char* script : {"", ";", ";;;", " tab=pitch", "tab", "=", "nothing=1"}) {
        rig.run(script);
        EXPECT_EQ(rig.editor->time(), 1.0) << script;
        EXPECT_FALSE(rig.editor->tool().has_value()) << script;
        EXPECT_FALSE(rig.editor->calibrating()) << script;
        EXPECT_EQ(rig.panel->tab(), Inspector::Tab::freeze) << script;
    }
}

TEST(UIScriptRunner, TabsAndScrolling)
{
    ScriptRig rig;
    rig.pauseWithThreeDrawings();
    rig.run("select=0;tab=drawings;scroll=100");
    EXPECT_EQ(rig.panel->tab(), Inspector::Tab::drawings);
    // A scroll bar clamps to its maximum, so on a shorter panel the next check would fail because
    // of the layout and not the script.
    ASSERT_GE(rig.panelScroll()->maximum(), 100) << "the panel must be taller than its view for this test";
    EXPECT_EQ(rig.panelScroll()->value(), 100);
    // Run from 100, so the fall to 0 shows that an unreadable value scrolls to the top instead of
    // being skipped.
    rig.run("scroll=abc");
    EXPECT_EQ(rig.panelScroll()->value(), 0);

    // Values are case-sensitive: an unknown tab is the Freeze tab.
    const std::vector<std::pair<const char*, Inspector::Tab>> tabs = {
        {"tab=clip", Inspector::Tab::clip},     {"tab=pitch", Inspector::Tab::pitch},
        {"tab=Pitch", Inspector::Tab::freeze},  {"tab=drawings", Inspector::Tab::drawings},
        {"tab=banana", Inspector::Tab::freeze},
    };
    // Each script starts on the tab the last one left: "Pitch" follows the pitch tab and "banana"
    // the drawings tab, so landing on Freeze takes a real switch.
    for (const auto& [script, tab] : tabs) {
        rig.run(script);
        EXPECT_EQ(rig.panel->tab(), tab) << script;
    }
}

TEST(UIScriptRunner, SelectsOnlyWholeIndexesOfTheActivePause)
{
    ScriptRig rig;
    rig.run("select=0");
    EXPECT_FALSE(rig.editor->selected().has_value()) << "no pause yet";

    rig.pauseWithThreeDrawings();
    // Three drawings have the indexes 0 to 2, so 3 is the first one past the end; "1.0" and " 1"
    // fail as text although they look like a valid 1.
    for (const char* script : {"select=-1", "select=3", "select=5", "select=1.0", "select= 1", "select=x"}) {
        rig.run(script);
        EXPECT_FALSE(rig.editor->selected().has_value()) << script;
    }
    rig.run("select=1");
    // The editor holds the drawing's id, not its index, so the expected value is looked up in the
    // pause.
    EXPECT_EQ(rig.editor->selected(), rig.editor->activePause()->drawings[1].id);
}

TEST(UIScriptRunner, SeeksToolsAndLineUp)
{
    ScriptRig rig;
    // A value that is no number seeks to the start.
    for (const char* script : {"seek=abc", "seek=1.5x", "seek=1=2"}) {
        // Moves off the start before each script, otherwise a seek that did nothing would pass as
        // well.
        rig.editor->seek(3, true);
        rig.run(script);
        EXPECT_EQ(rig.editor->time(), 0.0) << script;
    }
    rig.run("seek=1.5");
    EXPECT_DOUBLE_EQ(rig.editor->time(), rig.editor->snap(1.5));

    rig.run("tool=zone");
    EXPECT_EQ(rig.editor->tool(), std::optional<Kind>(Kind::zone));
    // The zone tool is still active here, so an unknown name is shown to clear the tool and not to
    // keep the old one.
    rig.run("tool=banana");
    EXPECT_FALSE(rig.editor->tool().has_value());
    // The value of calibrate is ignored, and switching it on leaves the tool chosen just before in
    // place.
    rig.run("tool=pitchText;calibrate=whatever");
    EXPECT_EQ(rig.editor->tool(), std::optional<Kind>(Kind::pitchText));
    EXPECT_TRUE(rig.editor->calibrating());
}

TEST(UIScriptRunner, SettingsPictureOnlyForASnapshot)
{
    ScriptRig rig;
    const auto dir = fakes::scratch();
    rig.run("settings");
    EXPECT_TRUE(SettingsWindow::shared().isVisible());
    pump(1000); // well past the picture's delay
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    rig.run("settings", dir / "shot.png");
    // The picture is written after a delay, under the snapshot's full name plus ".settings.png";
    // the runner does not write the snapshot itself.
    EXPECT_TRUE(fakes::waitFor([&] { return std::filesystem::exists(dir / "shot.png.settings.png"); }));
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    // The settings window is shared and outlives this rig, so it would otherwise stay open for
    // later tests.
    SettingsWindow::shared().hide();
}

TEST(UITest, StopsAtOnceWithoutAMainWindowOrAFolder)
{
    ScriptRig rig;
    std::ostringstream out;
    rig.window.setWindowTitle("");
    EXPECT_EQ(DevTools::uiTest(DevTools::UIApp{*rig.editor, &rig.window}, fakes::scratch(), out), 1);
    EXPECT_EQ(out.str(), "FAIL  no canvas\n");
    // Empties the stream so that the next comparison sees the output of one call only.
    out.str("");
    EXPECT_EQ(DevTools::uiTest(DevTools::UIApp{*rig.editor, nullptr}, fakes::scratch(), out), 1);
    EXPECT_EQ(out.str(), "FAIL  no canvas\n");

    // A folder below a plain file cannot be made.
    const auto file = fakes::scratch() / "plain";
    // The temporary stream closes at the end of this statement, so the plain file is in place
    // before uiTest runs.
    std::ofstream(file) << "x";
    rig.window.setWindowTitle("Brenvik Vell");
    out.str("");
    EXPECT_EQ(DevTools::uiTest(DevTools::UIApp{*rig.editor, &rig.window}, file / "ui", out), 1);
    // The reason after "open: " is left open, but the pattern must match the whole output, so
    // exactly one line may be printed.
    EXPECT_THAT(out.str(), ::testing::MatchesRegex("FAIL  open: [^\n]+\n"));
}

} // namespace
