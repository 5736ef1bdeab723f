// The whole UI self-test in a window laid out like the main one, for builds
// whose process entry cannot start it yet.
#include "editor/editor.h"
#include "editor/editor_fakes.h"
#include "selftest/ui/ui_test.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"

#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

// The whole self-test in a window laid out like the main one: the canvas
// beside the side panel, both refreshed on every editor change.
TEST(UITest, EveryCheckPassesInTheLiveWindow)
{
    Editor editor;
    QWidget window;
    window.setWindowTitle("Brenvik Vell");
    auto* layout = new QHBoxLayout(&window);
    auto* canvas = new CanvasView(editor);
    auto* panel = new Inspector(editor);
    layout->addWidget(canvas, 1);
    layout->addWidget(panel);
    window.resize(1360, 840);
    window.show();
    editor.onChange = [&](const EditorChange&) {
        canvas->refresh();
        panel->refresh();
    };
    canvas->onAddedText = [&] { panel->focusText(); };

    std::ostringstream out;
    const int status = DevTools::uiTest(DevTools::UIApp{editor, &window}, fakes::scratch(), out);
    std::istringstream lines(out.str());
    int passes = 0;
    for (std::string line; std::getline(lines, line);) {
        passes += line.starts_with("PASS  ") ? 1 : 0;
        EXPECT_TRUE(line.starts_with("PASS  ") || line.starts_with("      ")) << line;
    }
    // A run that stops half-way prints fewer checks than the self-test has.
    EXPECT_GE(passes, BV_UI_TEST_CHECKS);
    EXPECT_EQ(status, 0);
    std::cout << out.str();
}
