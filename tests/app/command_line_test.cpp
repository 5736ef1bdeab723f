#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using CommandLine::Tool;
using CommandLine::ToolRun;

struct RunCase {
    std::vector<std::string> words;  // after the program path
    std::optional<ToolRun> expected;
};

TEST(CommandLine, PicksTheFirstToolRunInTheFixedOrder)
{
    const std::vector<RunCase> cases{
        {{}, std::nullopt},
        {{"--zone-test", "out.png", "--style-test", "other.png"}, ToolRun{Tool::styleTest, "other.png", {}, false}},
        {{"--style-test"}, std::nullopt},
        {{"--make-sample-project", "dir", "--make-sample"}, ToolRun{Tool::makeSampleProject, "dir", {}, false}},
        {{"--make-sample", "--zone-test"}, ToolRun{Tool::makeSample, "--zone-test", {}, false}},
        {{"--make-sample", "a.mp4", "--make-sample", "b.mp4"}, ToolRun{Tool::makeSample, "a.mp4", {}, false}},
        {{"--render-test", "r.png", "--clock", "1.5"}, ToolRun{Tool::renderTest, "r.png", 1.5, false}},
        {{"--clock", "2", "--render-test", "r.png"}, ToolRun{Tool::renderTest, "r.png", 2.0, false}},
        {{"--render-test", "r.png", "--clock", "soon"}, ToolRun{Tool::renderTest, "r.png", {}, false}},
        {{"--render-test", "r.png", "--clock"}, ToolRun{Tool::renderTest, "r.png", {}, false}},
        {{"--send-test", "s", "--clips-test", "c"}, ToolRun{Tool::clipsTest, "c", {}, false}},
        {{"--send-test", "s", "--update-check"}, ToolRun{Tool::updateCheck, "", {}, false}},
        {{"--force", "--update-check"}, ToolRun{Tool::updateCheck, "", {}, true}},
        {{"--export-test", "e", "--tracker-test", "t", "--effects-test", "f"}, ToolRun{Tool::effectsTest, "f", {}, false}},
        {{"--export-test", "e", "--tracker-test"}, ToolRun{Tool::exportTest, "e", {}, false}},
        {{"--open", "--ui-test", "out"}, std::nullopt},
        {{"--Make-Sample", "x"}, std::nullopt},
    };
    for (const RunCase& c : cases) {
        std::vector<std::string> words{"/usr/bin/brenvik-vell"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::string shown;
        for (const std::string& w : c.words) {
            shown += w + " ";
        }
        EXPECT_EQ(CommandLine::toolRun(words), c.expected) << shown;
    }
}

TEST(CommandLine, TakesTheWordAfterTheFirstOccurrence)
{
    const std::vector<std::string> words{"--make-sample", "--open", "a", "--open", "b", "--delay"};
    EXPECT_EQ(CommandLine::argument(words, "--open"), "a");
    EXPECT_EQ(CommandLine::argument(words, "--make-sample"), "--open");
    EXPECT_EQ(CommandLine::argument(words, "--delay"), std::nullopt);
    EXPECT_EQ(CommandLine::argument(words, "--script"), std::nullopt);
    EXPECT_TRUE(CommandLine::flag(words, "--delay"));
    EXPECT_FALSE(CommandLine::flag(words, "--force"));
}

TEST(CommandLine, CountsOnlyFinitePlainDecimalsAsNumbers)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"3", 3.0},
        {"0.25", 0.25},
        {".5", 0.5},
        {"2.", 2.0},
        {"-1.5", -1.5},
        {"+4", 4.0},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1s", std::nullopt},
        {"1e3", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"--1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {std::string(400, '9'), std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(CommandLine::number(word), expected) << "'" << word << "'";
    }
}

TEST(CommandLine, NamesTheFirstOptionItDoesNotKnow)
{
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases{
        {{}, std::nullopt},
        {{"--make-smaple", "x.mp4"}, "--make-smaple"},
        {{"--render-test", "r.png", "--clock", "1", "--force", "--colour"}, "--colour"},
        // A value is never taken for an option, and Qt's own options have one dash.
        {{"--open", "--nonsense", "-platform", "offscreen"}, std::nullopt},
        {{"--make-sample", "--x", "--y"}, "--y"},
        {{"--style-test"}, std::nullopt},
        {{"loose.mp4", "--ui-test", "out"}, std::nullopt},
    };
    for (const auto& [after, unknown] : cases) {
        std::vector<std::string> words{"/usr/bin/brenvik-vell"};
        words.insert(words.end(), after.begin(), after.end());
        EXPECT_EQ(CommandLine::unknownOption(words), unknown) << (after.empty() ? "" : after.front());
    }
}

} // namespace
