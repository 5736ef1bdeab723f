#include "app/tool_runs.h"

#include "selftest/motion_tests.h"
#include "selftest/picture_tests.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/still_pictures.h"
#include "selftest/workflow_tests.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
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

// The still pictures print nothing when they are written; a picture that
// could not be written is reported like a failed sample.
template <typename Paint>
int painted(Paint paint)
{
    try {
        paint();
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
        return painted([&] { DevTools::marketingShots(value); });
    case Tool::styleTest:
        return painted([&] { DevTools::styleTest(value); });
    case Tool::tacticsTest:
        return DevTools::tacticsTest(value, std::cout);
    case Tool::zoneTest:
        return DevTools::zoneTest(value, std::cout);
    case Tool::renderTest:
        return painted([&] { DevTools::renderTest(value, run.clock); });
    case Tool::clipsTest:
        return DevTools::clipsTest(value, std::cout);
    case Tool::updateCheck:
        return notBuilt("The update check isn't part of this build yet.");
    case Tool::sendTest:
        return DevTools::sendTest(value, std::cout);
    case Tool::finishTest:
        return DevTools::finishTest(value, std::cout);
    case Tool::effectsTest:
        return EffectsTest::run(value, std::cout);
    case Tool::trackerTest:
        return TrackerTest::run(value, std::cout);
    case Tool::exportTest:
        return DevTools::exportTest(value, std::cout);
    }
    return 1;
}

} // namespace ToolRuns
