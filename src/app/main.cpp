#include "app/command_line.h"
#include "app/tool_runs.h"
#include "app/window_run.h"
#include "platform/files/hidden_files.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#ifdef BV_UI_TEST
#include "app/app_delegate.h"
#include "selftest/ui/ui_test.h"

#include <iostream>
#endif

namespace {

QtMessageHandler qtHandler = nullptr;

// The program prints only its own lines: Qt's notes and warnings (such as
// "XDG_RUNTIME_DIR not set" when run as root or in a container) are left
// out; its critical and fatal messages still go to standard error.
void onlySeriousQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        qtHandler(type, context, message);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt removes the options it knows from argv: the words are read first.
    const std::vector<std::string> words(argv, argv + argc);

    if (CommandLine::wantsHelp(words)) {
        std::fputs(CommandLine::usage, stdout);
        return 0;
    }
    if (const auto problem = CommandLine::problem(words)) {
        std::fprintf(stderr, "%s\n\n%s", problem->c_str(), CommandLine::usage);
        return 2;
    }

    // Logout's SIGTERM or SIGHUP, or Ctrl-C, in the middle of a save, an
    // export or a sample would leave its working file beside the target.
    HiddenFiles::removeOnSignals();

    if (const auto tool = CommandLine::toolRun(words)) {
        // Tool runs never show a window and must work without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qtHandler = qInstallMessageHandler(onlySeriousQtMessages);
        QGuiApplication app(argc, argv);
        return ToolRuns::run(*tool);
    }

    WindowRun::Hooks hooks;
#ifdef BV_UI_TEST
    hooks.runScript = [](const std::string& script, AppDelegate& delegate,
                         const std::optional<std::filesystem::path>& snapshot) {
        DevTools::runUIScript(script, DevTools::UIApp{delegate.editor(), delegate.window()}, snapshot);
    };
    hooks.uiTest = [](AppDelegate& delegate, const std::filesystem::path& dir) {
        return DevTools::uiTest(DevTools::UIApp{delegate.editor(), delegate.window()}, dir, std::cout);
    };
#endif
    qtHandler = qInstallMessageHandler(onlySeriousQtMessages);
    return WindowRun::run(argc, argv, WindowRun::options(words), hooks);
}
