#include "app/tool_runs.h"

#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace ToolRuns {

namespace {

using CommandLine::Tool;

void line(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The sample makers print "✔ " and what they wrote, or "✖ " and the error.
template <typename Make>
int made(Make make)
{
    try {
        line("✔ " + make());
        return 0;
    } catch (const std::exception& error) {
        line(std::string("✖ ") + error.what());
        return 1;
    }
}

int notBuilt(const char* sentence)
{
    std::fprintf(stderr, "%s\n", sentence);
    return 1;
}

} // namespace

int run(const CommandLine::ToolRun& run)
{
    const std::filesystem::path value(run.value);
    switch (run.tool) {
    case Tool::makeSample:
        return made([&] {
            DevTools::makeSample(value);
            return run.value;
        });
    case Tool::makeSampleProject:
        return made([&] { return DevTools::makeSampleProject(value).string(); });
    case Tool::marketingShots:
        return notBuilt("The marketing pictures aren't part of this build yet.");
    case Tool::styleTest:
        return notBuilt("The style picture isn't part of this build yet.");
    case Tool::tacticsTest:
        return notBuilt("The tactics self-test isn't part of this build yet.");
    case Tool::zoneTest:
        return notBuilt("The zone self-test isn't part of this build yet.");
    case Tool::renderTest:
        return notBuilt("The render picture isn't part of this build yet.");
    case Tool::clipsTest:
        return notBuilt("The clip-workflow self-test isn't part of this build yet.");
    case Tool::updateCheck:
        return notBuilt("The update check isn't part of this build yet.");
    case Tool::sendTest:
        return notBuilt("The send self-test isn't part of this build yet.");
    case Tool::finishTest:
        return notBuilt("The finish self-test isn't part of this build yet.");
    case Tool::effectsTest:
        return notBuilt("The effects self-test isn't part of this build yet.");
    case Tool::trackerTest:
        return notBuilt("The tracker self-test isn't part of this build yet.");
    case Tool::exportTest:
        return notBuilt("The export self-test isn't part of this build yet.");
    }
    return 1;
}

} // namespace ToolRuns
