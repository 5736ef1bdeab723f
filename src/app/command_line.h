#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading the process's command line. Every lookup works on a copy of the
// words taken before Qt sees (and edits) them, the program path first.
namespace CommandLine {

// The window-less runs, in the order they are looked for: the first one
// present runs and no later one is looked at.
enum class Tool {
    makeSample,
    makeSampleProject,
    marketingShots,
    styleTest,
    tacticsTest,
    zoneTest,
    renderTest,
    clipsTest,
    updateCheck,
    sendTest,
    finishTest,
    effectsTest,
    trackerTest,
    exportTest,
};

// One tool run as the command line asks for it.
struct ToolRun {
    Tool tool;
    std::string value;           // the file or folder word, unchanged; empty for the update check
    std::optional<double> clock; // the render test's moment of the freeze, when given as a number
    bool force = false;          // the update check ignores its once-a-day limit

    bool operator==(const ToolRun&) const = default;
};

// The longest wait before a window snapshot: long enough for any slow
// machine, short enough to be a mistake past it.
constexpr double longestDelay = 3600;

// What --help prints: every option in its group, one line each.
extern const char* const usage;

// The option's name as typed ("--make-sample").
std::string_view optionName(Tool tool);

// Every option of this program, as typed.
std::vector<std::string_view> optionNames();

// The word after the first word equal to `name` (whole word, case-sensitive,
// the program path searched too), whatever it looks like; nothing when no word
// equals the name or the first such word is the last.
std::optional<std::string> argument(std::span<const std::string> words, std::string_view name);

// True when any word equals `name`.
bool flag(std::span<const std::string> words, std::string_view name);

// A finite number as the C locale reads it ("3", "-0.5", ".25", "1e0"),
// whatever the user's locale; nothing for any other word, including blanks
// around it, hexadecimal, "inf", "nan" and numbers too large for a double.
std::optional<double> number(std::string_view word);

// The first tool run present, or nothing when the GUI should start.
std::optional<ToolRun> toolRun(std::span<const std::string> words);

// The first word after the program path that starts with "--" and is no
// option of this program (the value after an option taking one excepted),
// as typed; nothing when there is none. Qt's own options start with one "-".
std::optional<std::string> unknownOption(std::span<const std::string> words);

// True when --help or -h stands as an option (not as another option's value).
bool wantsHelp(std::span<const std::string> words);

// The words after the program path that are neither options nor the values
// of options (this program's or Qt's): the files named the way the shell and
// the file manager name them.
std::vector<std::string> barePaths(std::span<const std::string> words);

// The clip or project to open at launch: the word after --open, else the
// first bare path.
std::optional<std::string> fileToOpen(std::span<const std::string> words);

// One sentence for the first thing wrong with the words, or nothing when the
// process can go on: an unknown option, --open without a path, a second file
// to open, or a --delay or --clock that is not a number in its range.
std::optional<std::string> problem(std::span<const std::string> words);

} // namespace CommandLine
