#include "app/tool_runs.h"

#include "app/update_check.h"
#include "model/plain_text.h"
#include "platform/files/defaults_store.h"
#include "selftest/motion_tests.h"
#include "selftest/picture_tests.h"
#include "selftest/sample_clips.h"
#include "selftest/sample_freeze.h"
#include "selftest/still_pictures.h"
#include "selftest/workflow_tests.h"

#include <QEventLoop>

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
template <typename Make> int made(Make make)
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
template <typename Paint> int painted(Paint paint)
{
    try {
        paint();
        return 0;
    } catch (const std::exception& error) {
        line(std::string("✖ ") + error.what());
        return 1;
    }
}

// "NONE" only when the feed was read (or not yet due) and offers nothing
// newer; a feed that could not be read is said on standard error, status 1.
int updateCheck(bool force)
{
    // A store the check found unreadable and set aside is said once, as the
    // window's status line would.
    Defaults::onUnreadable(
        [](const std::string& sentence) { std::fputs((PlainText::oneLine(sentence) + "\n").c_str(), stderr); });
    UpdateCheck::Outcome outcome;
    QEventLoop loop;
    UpdateCheck::checkInBackground(force, &loop, [&](UpdateCheck::Outcome result) {
        outcome = std::move(result);
        loop.quit();
    });
    loop.exec();
    Defaults::onUnreadable(nullptr);
    if (outcome.failure) {
        std::fputs((PlainText::oneLine(*outcome.failure) + "\n").c_str(), stderr);
        return 1;
    }
    if (outcome.latest) {
        line("UPDATE " + PlainText::oneLine(outcome.latest->version) + " build " + std::to_string(outcome.latest->build)
             + ": " + PlainText::oneLine(outcome.latest->notes.value_or("")));
    } else {
        line("NONE");
    }
    return 0;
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
        return updateCheck(run.force);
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
