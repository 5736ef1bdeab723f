/*
 * Runs reports into a string stream and compares the whole text, order included, with the result
 * their failures add up to.
 */
#include "selftest/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Report, WritesOneLinePerCheckAndFailsOnAnyFailure)
{
    std::ostringstream out;
    DevTools::Report report(out);
    EXPECT_EQ(report.result(), 0);
    // 3.25 is an exact tie, which %.1f rounds to the even digit: 3.2.
    report.check(true, DevTools::format("keeps up (worst %.1f px of 1280)", 3.25));
    report.info(DevTools::format("camera: %d frames", 199));
    EXPECT_FALSE(report.check(false, "stops at the cut"));
    report.check(true, "and goes on after a failure");
    EXPECT_EQ(out.str(),
              "PASS  keeps up (worst 3.2 px of 1280)\n"
              "      camera: 199 frames\n"
              "FAIL  stops at the cut\n"
              "PASS  and goes on after a failure\n");
    EXPECT_EQ(report.result(), 1);
}

TEST(Report, CountsAFailedStepWithoutAnyFailedCheck)
{
    std::ostringstream out;
    DevTools::Report report(out);
    report.check(true, "ok");
    // A failed step writes its own FAIL line and counts once, so the result is 1 though the one
    // check passed.
    report.stepFailed("making the clip", "clip failed: Permission denied");
    report.note("LIBRARY /tmp/clips");
    EXPECT_EQ(out.str(), "PASS  ok\nFAIL  making the clip: clip failed: Permission denied\nLIBRARY /tmp/clips\n");
    EXPECT_EQ(report.failures(), 1);
    EXPECT_EQ(report.result(), 1);
}

} // namespace
