#include "app/command_line.h"
#include "app/tool_runs.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "Brenvik Vell: match video with freezes and drawings on the pitch.\n"
    "\n"
    "usage: brenvik-vell <option>\n"
    "\n"
    "  --make-sample <file.mp4>            write the synthetic sample match clip\n"
    "  --make-sample-project <folder>      write a sample clip and a project with a freeze\n"
    "  --render-test <png> [--clock <s>]   paint the sample freeze at a moment\n"
    "  --style-test <png>                  paint the drawing styles on the sample freeze\n"
    "  --marketing-shots <folder>          paint the marketing pictures\n"
    "  --tactics-test <folder>             check the tactics view and print PASS/FAIL lines\n"
    "  --zone-test <png>                   check zone drawings and print PASS/FAIL lines\n";

QtMessageHandler qtHandler = nullptr;

// A tool run prints only its own lines: Qt's notes and warnings (such as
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

    if (const auto unknown = CommandLine::unknownOption(words)) {
        std::fprintf(stderr, "There is no option %s.\n\n%s", unknown->c_str(), usage);
        return 2;
    }

    if (const auto tool = CommandLine::toolRun(words)) {
        // Tool runs never show a window and must work without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qtHandler = qInstallMessageHandler(onlySeriousQtMessages);
        QGuiApplication app(argc, argv);
        return ToolRuns::run(*tool);
    }

    std::fputs(usage, stdout);
    return 0;
}
