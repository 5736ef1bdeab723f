/*
 * Pins down how the program's words are read: which tool run they ask for, which file they open,
 * which numbers and options are accepted, and the sentence that refuses the rest. Most tests walk
 * a table of cases with EXPECT checks, so one failing row does not hide the rows after it. The
 * last test compares the option names with the usage text and the README, whose path the build has
 * to supply as BV_README.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <optional>
#include <string>
#include <vector>

namespace {

using CommandLine::Tool;
using CommandLine::ToolRun;

// An expected nullopt means that the words ask for no tool run.
struct RunCase {
    std::vector<std::string> words; // after the program path
    std::optional<ToolRun> expected;
};

// The order of the words does not decide: --style-test wins over an earlier --zone-test. A tool
// that lacks its word is passed over, so "--export-test e --tracker-test" runs the export test,
// whereas --update-check needs no word and yields an empty one. A --clock that is missing its
// number or cannot be read leaves the time unset but does not cancel the run.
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
        {{"--export-test", "e", "--tracker-test", "t", "--effects-test", "f"},
         ToolRun{Tool::effectsTest, "f", {}, false}},
        {{"--export-test", "e", "--tracker-test"}, ToolRun{Tool::exportTest, "e", {}, false}},
        {{"--open", "--ui-test", "out"}, std::nullopt},
        {{"--Make-Sample", "x"}, std::nullopt},
    };
    for (const RunCase& c : cases) {
        // The cases leave out the program path, which toolRun expects as the first word.
        std::vector<std::string> words{"/usr/bin/brenvik-vell"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The whole row goes into the failure message, because several rows start with the same
        // word.
        std::string shown;
        for (const std::string& w : c.words) {
            shown += w + " ";
        }
        EXPECT_EQ(CommandLine::toolRun(words), c.expected) << shown;
    }
}

// argument takes the next word whatever it looks like, so --make-sample yields "--open" here. An
// option at the end has no word to give, but flag still finds it.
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

// The whole word has to be a number: "1s", "1e" and a blank on either side are refused, as is a
// second sign. The decimal mark is a point, so "1,5" fails. "1e400" and 400 nines exceed the range
// of a double and give nullopt rather than infinity, and the spelled-out infinities and NaN are
// refused as well.
TEST(CommandLine, ReadsFiniteNumbersAsTheCLocaleDoes)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"3", 3.0},
        {"0.25", 0.25},
        {".5", 0.5},
        {"2.", 2.0},
        {"-1.5", -1.5},
        {"+4", 4.0},
        {"1e0", 1.0},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1s", std::nullopt},
        {"1e", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1e400", std::nullopt},
        {std::string(400, '9'), std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        // The results can be compared exactly because the expected values, such as 0.25 and 1.5,
        // have exact binary forms. The quotes make blanks and the empty word visible in a failure.
        EXPECT_EQ(CommandLine::number(word), expected) << "'" << word << "'";
    }
}

// Options that take a value use up the next word before the search goes on: --make-sample takes
// "--x", so "--y" is the one reported. --force takes none, so the --colour after it is examined. A
// known option that lacks its value, like the lone --style-test, is not unknown; problem reports
// such a gap for --open and --delay.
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
        // front() needs a word to return, so the row without words is named by an empty text.
        EXPECT_EQ(CommandLine::unknownOption(words), unknown) << (after.empty() ? "" : after.front());
    }
}

// The value of an option is neither a request for help nor a bare path: "--open --help" opens a
// file called --help. --open wins over a bare path on either side of it, and without it the first
// bare path is opened. Among the options with one dash, -platform uses up the word after it while
// -reverse does not, which leaves game.bvclips as the file.
TEST(CommandLine, FindsHelpAndTheFileToOpenAmongOptionsAndTheirValues)
{
    struct Case {
        std::vector<std::string> words; // after the program path
        bool help;
        std::vector<std::string> bare;
        std::optional<std::string> open;
    };
    const std::vector<Case> cases{
        {{}, false, {}, std::nullopt},
        {{"--help"}, true, {}, std::nullopt},
        {{"clip.mp4", "-h"}, true, {"clip.mp4"}, "clip.mp4"},
        {{"--open", "--help"}, false, {}, "--help"},
        {{"--open", "a.bvell", "b.mp4"}, false, {"b.mp4"}, "a.bvell"},
        {{"b.mp4", "--open", "a.bvell"}, false, {"b.mp4"}, "a.bvell"},
        {{"-platform", "offscreen", "-reverse", "game.bvclips"}, false, {"game.bvclips"}, "game.bvclips"},
        {{"--open", "--ui-test", "out"}, false, {}, "--ui-test"},
        {{"--snapshot-ui", "s.png", "--delay", "2", "x.mp4", "y.mp4"}, false, {"x.mp4", "y.mp4"}, "x.mp4"},
        {{"--make-sample", "s.mp4"}, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"/usr/bin/brenvik-vell"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const std::string shown = c.words.empty() ? "" : c.words.front();
        EXPECT_EQ(CommandLine::wantsHelp(words), c.help) << shown;
        EXPECT_EQ(CommandLine::barePaths(words), c.bare) << shown;
        EXPECT_EQ(CommandLine::fileToOpen(words), c.open) << shown;
    }
}

// nullopt means that there is nothing to refuse. --delay accepts both ends of its range, 0 and
// 3600, but not -1 or 3600.5; --clock has no such range and takes -1e0. Values are quoted as they
// were typed, "1e9" rather than 1000000000. The file given to --open counts as the one to open, so
// a single bare path beside it is already the second. The sentences are compared word for word, so
// a change of wording has to be made here too.
TEST(CommandLine, RefusesWhatItCannotDoInOneSentence)
{
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases{
        {{}, std::nullopt},
        {{"clip.mp4"}, std::nullopt},
        {{"--open", "clip.mp4", "--snapshot-ui", "s.png", "--delay", "0"}, std::nullopt},
        {{"--snapshot-ui", "s.png", "--delay", "3600", "--render-test", "r.png", "--clock", "-1e0"}, std::nullopt},
        {{"--make-smaple", "x.mp4"}, "There is no option --make-smaple."},
        {{"--open"}, "The option --open needs a clip or project after it."},
        {{"a.mp4", "b.mp4"}, "Brenvik Vell opens one clip or project at launch, and b.mp4 would be a second."},
        {{"--open", "a.mp4", "b.mp4"},
         "Brenvik Vell opens one clip or project at launch, and b.mp4 would be a second."},
        {{"--snapshot-ui", "s.png", "--delay", "-1"},
         "The value of --delay, -1, is not a number of seconds from 0 to 3600."},
        {{"--snapshot-ui", "s.png", "--delay", "3600.5"},
         "The value of --delay, 3600.5, is not a number of seconds from 0 to 3600."},
        {{"--snapshot-ui", "s.png", "--delay", "1e9"},
         "The value of --delay, 1e9, is not a number of seconds from 0 to 3600."},
        {{"--snapshot-ui", "s.png", "--delay"},
         "The option --delay needs a number of seconds from 0 to 3600 after it."},
        {{"--render-test", "r.png", "--clock", "nan"}, "The value of --clock, nan, is not a number of seconds."},
        {{"--render-test", "r.png", "--clock", "1,5"}, "The value of --clock, 1,5, is not a number of seconds."},
    };
    for (const auto& [after, sentence] : cases) {
        std::vector<std::string> words{"/usr/bin/brenvik-vell"};
        words.insert(words.end(), after.begin(), after.end());
        // The last word tells the rows apart better than the first, which many of them share.
        EXPECT_EQ(CommandLine::problem(words), sentence) << (after.empty() ? "" : after.back());
    }
}

// Whoever adds an option adds its line to the usage and the README.
TEST(CommandLine, UsageAndReadmeListEveryOption)
{
    std::ifstream file(BV_README);
    // Stops the test here, as without the README's lines the check below would fail for each
    // option and hide the cause.
    ASSERT_TRUE(file) << BV_README;
    std::vector<std::string> readme;
    for (std::string line; std::getline(file, line);) {
        readme.push_back(line);
    }
    // The usage's option lines: two blanks, the options ("-h, --help" or
    // "--open <clip or project>"), a gap, what they do.
    std::vector<std::string> listedInUsage;
    std::istringstream usage(CommandLine::usage);
    for (std::string line; std::getline(usage, line);) {
        // size() counts bytes, so a character beyond ASCII takes up more than one of the 80.
        EXPECT_LE(line.size(), 80u) << "wider than a terminal: " << line;
        if (!line.starts_with("  -")) {
            continue;
        }
        // The search for the gap starts after the two leading blanks, which it would otherwise
        // find first. In "  -h, --help  Shows" the gap is at 12, so 10 characters are kept: "-h,
        // --help". A line without a gap is kept to its end.
        std::istringstream column(line.substr(2, line.find("  ", 2) - 2));
        for (std::string word; column >> word;) {
            // Drops the words of a placeholder such as "<clip or project>" and the comma after a
            // short form: "-h," is listed as "-h".
            if (word.starts_with("-")) {
                listedInUsage.push_back(word.ends_with(",") ? word.substr(0, word.size() - 1) : word);
            }
        }
    }
    for (const std::string_view name : CommandLine::optionNames()) {
        const std::string word(name);
        // Exactly one, so an option listed twice fails just as a forgotten one does.
        EXPECT_EQ(std::count(listedInUsage.begin(), listedInUsage.end(), word), 1) << word << " in the usage";
        const bool inReadme = std::any_of(readme.begin(), readme.end(), [&](const std::string& line) {
            // The name has to be followed by the closing backtick or a blank, so an item for
            // --make-sample-project does not count for --make-sample.
            return line.starts_with("- ")
                && (line.find("`" + word + "`") != std::string::npos
                    || line.find("`" + word + " ") != std::string::npos);
        });
        EXPECT_TRUE(inReadme) << word << " has no list item of its own in the README";
    }
}

} // namespace
