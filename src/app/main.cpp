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
    "usage: brenvik-vell [--open <clip or project>]\n";

} // namespace

int main(int argc, char** argv)
{
    // Qt removes the options it knows from argv: the words are read first.
    const std::vector<std::string> words(argv, argv + argc);

    if (const auto tool = CommandLine::toolRun(words)) {
        // Tool runs never show a window and must work without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication app(argc, argv);
        return ToolRuns::run(*tool);
    }

    std::fputs(usage, stdout);
    return 0;
}
