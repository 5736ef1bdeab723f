/*
 * Pins down how a script's text is cut into names with optional values, and how those values are
 * read as numbers. The splitter judges nothing: unknown names and stray blanks come through as
 * they stand. Both number readers take the whole text or return nothing, which lets a caller tell
 * a bad value from a real 0.
 */
#include "selftest/ui_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using DevTools::UICommand;

TEST(UIScript, SplitsCommandsAndValues)
{
    struct Case {
        const char* script;
        std::vector<UICommand> commands;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {";;;", {}},
        {";tab=drawings;scroll=400;", {{"tab", "drawings"}, {"scroll", "400"}}},
        // Only the first "=" cuts; the rest stays in the value.
        {"seek=1=2", {{"seek", "1=2"}}},
        {"calibrate", {{"calibrate", std::nullopt}}},
        {"calibrate=yes", {{"calibrate", "yes"}}},
        // Empty pieces are dropped, so a leading "=" leaves a bare name.
        {"=pitch", {{"pitch", std::nullopt}}},
        {"==x", {{"x", std::nullopt}}},
        {"seek=", {{"seek", std::nullopt}}},
        {"a==b", {{"a", "=b"}}},
        {"===", {}},
        // Nothing is trimmed: a blank belongs to the name.
        {" tab=pitch", {{" tab", "pitch"}}},
        {"tab=Pitch ", {{"tab", "Pitch "}}},
    };
    for (const Case& c : cases) {
        // The comparison tells a missing value from an empty one: "seek=" must give nullopt, not
        // "".
        EXPECT_EQ(DevTools::parseUIScript(c.script), c.commands) << c.script;
    }
}

TEST(UIScript, WholeNumbersOnly)
{
    EXPECT_EQ(DevTools::scriptInteger("1"), 1);
    EXPECT_EQ(DevTools::scriptInteger("+7"), 7);
    EXPECT_EQ(DevTools::scriptInteger("-1"), -1);
    EXPECT_EQ(DevTools::scriptInteger("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // 9223372036854775808 is one above the 64-bit maximum and has to be refused, not wrapped or
    // clamped.
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.0", "1e2", "0x1", "abc", "9223372036854775808", "+-1"}) {
        EXPECT_FALSE(DevTools::scriptInteger(bad).has_value()) << bad;
    }
}

TEST(UIScript, NumbersReadWholeInTheCLocale)
{
    // These values have exact binary forms, so they can be compared without a tolerance.
    EXPECT_EQ(DevTools::scriptNumber("1.5"), 1.5);
    EXPECT_EQ(DevTools::scriptNumber("2"), 2.0);
    EXPECT_EQ(DevTools::scriptNumber("-0.5"), -0.5);
    EXPECT_EQ(DevTools::scriptNumber("3e0"), 3.0);
    for (const char* bad : {"", "abc", "1.5x", " 1.5", "1.5 ", "1,5", "1=2"}) {
        EXPECT_FALSE(DevTools::scriptNumber(bad).has_value()) << bad;
    }
}
