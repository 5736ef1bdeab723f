/*
 * Turns the words of a command line into answers: which tool to run, which file to open, whether
 * help is wanted and what, if anything, is wrong. Words are read in two ways. argument() and
 * flag() look a name up wherever it stands, while roles() walks the words in order and gives each
 * one a part from the word before it, so a value is not mistaken for an option or a file.
 * toolRun() uses only the lookups, wantsHelp(), barePaths() and unknownOption() rest on roles(),
 * and problem() combines both. The only shared state is the constant option tables, so the
 * functions can be called in any order.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace CommandLine {

// This text is written by hand, not built from the tables below: an option added, renamed or
// removed there has to be changed here too. The limit of 3600 seconds is likewise spelled out
// here, in longestDelay and in the sentence problem() passes for --delay.
const char* const usage = "Brenvik Vell: match video with freezes and drawings on the pitch.\n"
                          "\n"
                          "usage: brenvik-vell [<clip or project>] [window options]\n"
                          "       brenvik-vell <sample, picture, self-test or update option>\n"
                          "\n"
                          "Window:\n"
                          "  <clip or project>               open a clip or project at launch\n"
                          "  --open <clip or project>        the same, the path given as a value\n"
                          "  --snapshot-ui <png>             write a picture of the window and exit\n"
                          "  --delay <seconds>               wait before the snapshot, 0 to 3600 (3)\n"
                          "  --script <commands>             set the window up before the snapshot\n"
                          "  --ui-test <folder>              drive the window through the UI self-test\n"
                          "  -h, --help                      print this and exit\n"
                          "\n"
                          "Samples and pictures (no window or display needed):\n"
                          "  --make-sample <file.mp4>        write the synthetic sample match clip\n"
                          "  --make-sample-project <folder>  write a sample clip and a project\n"
                          "  --render-test <png>             paint the sample freeze\n"
                          "  --clock <seconds>               the moment --render-test paints\n"
                          "  --style-test <png>              paint the drawing styles\n"
                          "  --marketing-shots <folder>      paint the marketing pictures\n"
                          "\n"
                          "Self-tests (a PASS or FAIL line a check, exit 0 when all passed):\n"
                          "  --tactics-test <folder>         the tactics view\n"
                          "  --zone-test <png>               zone drawings\n"
                          "  --clips-test <folder>           several clips in one document\n"
                          "  --send-test <folder>            sending clips to the meeting application\n"
                          "  --finish-test <folder>          freeze finish looks and default settings\n"
                          "  --effects-test <folder>         a moved player's replay, drawings on pitch\n"
                          "  --tracker-test <folder>         following a player and the camera\n"
                          "  --export-test <folder>          the video export with a freeze and sound\n"
                          "\n"
                          "Update check:\n"
                          "  --update-check                  print UPDATE or NONE, or why it failed\n"
                          "  --force                         with --update-check: ignore the day's limit\n";

namespace {

// Ties a tool to the word that starts it. The name is a view of a string literal, so views handed
// out by optionName() and optionNames() stay valid for the whole run.
struct Option {
    Tool tool;
    std::string_view name;
    // Read in two places that must agree: toolRun() fetches the following word when this is set,
    // and roles() then counts that word as a value and not as a path.
    bool takesValue;
};

// The order here decides which tool wins, not the order typed: "--export-test out --make-sample
// a.mp4" runs makeSample. Keep the array size equal to the number of rows, because a larger size
// still compiles and leaves rows with an empty name, which an empty word would match.
constexpr std::array<Option, 14> options{{
    {Tool::makeSample, "--make-sample", true},
    {Tool::makeSampleProject, "--make-sample-project", true},
    {Tool::marketingShots, "--marketing-shots", true},
    {Tool::styleTest, "--style-test", true},
    {Tool::tacticsTest, "--tactics-test", true},
    {Tool::zoneTest, "--zone-test", true},
    {Tool::renderTest, "--render-test", true},
    {Tool::clipsTest, "--clips-test", true},
    {Tool::updateCheck, "--update-check", false},
    {Tool::sendTest, "--send-test", true},
    {Tool::finishTest, "--finish-test", true},
    {Tool::effectsTest, "--effects-test", true},
    {Tool::trackerTest, "--tracker-test", true},
    {Tool::exportTest, "--export-test", true},
}};

// The options that start no tool run themselves, with whether a value follows.
constexpr std::array<std::pair<std::string_view, bool>, 9> otherOptions{{
    {"--clock", true},
    {"--force", false},
    {"--open", true},
    {"--snapshot-ui", true},
    {"--delay", true},
    {"--script", true},
    {"--ui-test", true},
    {"--help", false},
    {"-h", false},
}};

// Qt's own options that take the next word ("-platform offscreen"); Qt reads
// them from the same command line, so their values name no file.
constexpr std::array<std::string_view, 14> qtValueOptions{
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry", "-geometry", "-qwindowtitle",
    "-title",    "-qwindowicon",        "-icon",          "-session", "-display",         "-style",    "-stylesheet",
};

// Whether a known option takes a value; nothing for a word that is none.
std::optional<bool> takesValue(std::string_view word)
{
    for (const Option& option : options) {
        if (option.name == word) {
            return option.takesValue;
        }
    }
    for (const auto& [name, value] : otherOptions) {
        if (name == word) {
            return value;
        }
    }
    return std::nullopt;
}

// qtOption stands for any word with a single leading dash that the tables above don't list,
// whether Qt knows it or not. Such words raise no complaint from problem(); only unknownOption
// does.
enum class Role { option, unknownOption, qtOption, value, path };

// Compares the whole word with its single dash, so "--platform" does not match and ends up as an
// unknown option.
bool isQtValueOption(std::string_view word)
{
    return std::find(qtValueOptions.begin(), qtValueOptions.end(), word) != qtValueOptions.end();
}

// What each word after the program path is. Like argument(), a word right
// after an option that takes a value is that value, whatever it looks like,
// so "--open --ui-test out" names a file and a folder and no bare path.
std::vector<Role> roles(std::span<const std::string> words)
{
    // Holds one entry for each word after the program path, so entry k describes words[k + 1]. The
    // callers add that 1 back when they fetch the word.
    std::vector<Role> result;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string& before = words[i - 1];
        // The value test comes first so that "-0.5" after "--clock" is a value and not an option.
        // With i > 1 the program path is never taken for an option that claims the first word.
        if (i > 1 && (takesValue(before).value_or(false) || isQtValueOption(before))) {
            // This asks whether the word is known at all, not whether it takes a value: for
            // "--force" the optional holds false and still counts as true here. "-h" also has to
            // be caught at this point, before the single-dash test makes it a qtOption.
            result.push_back(Role::value);
        } else if (takesValue(word)) {
            result.push_back(Role::option);
        } else if (word.starts_with("--")) {
            result.push_back(Role::unknownOption);
        } else if (word.starts_with("-")) {
            result.push_back(Role::qtOption);
        } else {
            result.push_back(Role::path);
        }
    }
    return result;
}

// The sentence refusing the number after `name`, or nothing when the option
// is absent or its number lies from `low` to `high`.
std::optional<std::string> badNumber(std::span<const std::string> words, std::string_view name, double low, double high,
                                     std::string_view what)
{
    // flag() separates an absent option, which is fine, from one that ends the command line, which
    // argument() alone would report in the same way.
    if (!flag(words, name)) {
        return std::nullopt;
    }
    const std::optional<std::string> word = argument(words, name);
    if (!word) {
        return "The option " + std::string(name) + " needs " + std::string(what) + " after it.";
    }
    const std::optional<double> value = number(*word);
    // Both bounds are allowed: for --delay, 0 and 3600 pass, while 3601 and "3s" are refused with
    // the same sentence.
    if (!value || *value < low || *value > high) {
        return "The value of " + std::string(name) + ", " + *word + ", is not " + std::string(what) + ".";
    }
    return std::nullopt;
}

} // namespace

std::string_view optionName(Tool tool)
{
    // A tool without a row in the table gives an empty view.
    for (const Option& option : options) {
        if (option.tool == tool) {
            return option.name;
        }
    }
    return {};
}

std::vector<std::string_view> optionNames()
{
    std::vector<std::string_view> names;
    names.reserve(options.size() + otherOptions.size());
    for (const Option& option : options) {
        names.push_back(option.name);
    }
    for (const auto& [name, value] : otherOptions) {
        names.push_back(name);
    }
    return names;
}

std::optional<std::string> argument(std::span<const std::string> words, std::string_view name)
{
    const auto found = std::find(words.begin(), words.end(), name);
    // The order of the two tests matters, since stepping past the end iterator is undefined. Only
    // the first match counts, even when a later one has a word after it.
    if (found == words.end() || std::next(found) == words.end()) {
        return std::nullopt;
    }
    return *std::next(found);
}

bool flag(std::span<const std::string> words, std::string_view name)
{
    // Position is ignored, so a name standing as another option's value is found too; wantsHelp()
    // goes through roles() for that reason.
    return std::find(words.begin(), words.end(), name) != words.end();
}

std::optional<double> number(std::string_view word)
{
    // from_chars reads as the C locale does, but takes no leading "+".
    std::string_view body = word;
    // "+5" becomes "5". The second sign is checked because "+-5" would otherwise be read as -5;
    // "++5" and a lone "+" fail in from_chars.
    if (body.starts_with('+')) {
        body.remove_prefix(1);
        if (body.starts_with('-')) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Each test catches something else: the error an empty word or "1e999", the end position
    // leftovers as in "3s" or "0x10", which stops after the 0, and isfinite "inf" and "nan", which
    // from_chars accepts.
    if (error != std::errc{} || end != body.data() + body.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<ToolRun> toolRun(std::span<const std::string> words)
{
    for (const Option& option : options) {
        ToolRun run{option.tool, {}, std::nullopt, false};
        if (option.takesValue) {
            std::optional<std::string> value = argument(words, option.name);
            // An option with no word after it counts as absent, and the search goes on to the next
            // row.
            if (!value) {
                continue;
            }
            run.value = std::move(*value);
        } else if (!flag(words, option.name)) {
            continue;
        }
        if (option.tool == Tool::renderTest) {
            if (const std::optional<std::string> clock = argument(words, "--clock")) {
                // A clock that is no number leaves this empty, just like one not given; problem()
                // is what tells the two apart.
                run.clock = number(*clock);
            }
        }
        if (option.tool == Tool::updateCheck) {
            // Read only for the update check, so --force alone starts no tool.
            run.force = flag(words, "--force");
        }
        return run;
    }
    return std::nullopt;
}

std::optional<std::string> unknownOption(std::span<const std::string> words)
{
    const std::vector<Role> kinds = roles(words);
    const auto found = std::find(kinds.begin(), kinds.end(), Role::unknownOption);
    if (found == kinds.end()) {
        return std::nullopt;
    }
    return words[std::size_t(found - kinds.begin()) + 1];
}

bool wantsHelp(std::span<const std::string> words)
{
    const std::vector<Role> kinds = roles(words);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // For "--open -h" the second word has the role of a value, so no help is asked for.
        if (kinds[i] == Role::option && (words[i + 1] == "--help" || words[i + 1] == "-h")) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> barePaths(std::span<const std::string> words)
{
    const std::vector<Role> kinds = roles(words);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // "a.mp4 -platform offscreen" yields just a.mp4. Paths keep the order typed, and repeated
        // ones are kept.
        if (kinds[i] == Role::path) {
            paths.push_back(words[i + 1]);
        }
    }
    return paths;
}

std::optional<std::string> fileToOpen(std::span<const std::string> words)
{
    // --open wins over a bare path. When it is the last word it has no value and the first bare
    // path is used, a case problem() refuses.
    if (std::optional<std::string> open = argument(words, "--open")) {
        return open;
    }
    std::vector<std::string> paths = barePaths(words);
    if (paths.empty()) {
        return std::nullopt;
    }
    return std::move(paths.front());
}

std::optional<std::string> problem(std::span<const std::string> words)
{
    // Checked first because a mistyped option claims no value: in "--opne a.mp4 b.mp4" both files
    // count as bare paths, and the complaint would otherwise be about the second file.
    if (const std::optional<std::string> unknown = unknownOption(words)) {
        return "There is no option " + *unknown + ".";
    }
    if (flag(words, "--open") && !argument(words, "--open")) {
        return std::string("The option --open needs a clip or project after it.");
    }
    const std::vector<std::string> paths = barePaths(words);
    // The index of the first path too many. "a.mp4 b.mp4" allows one, so paths[1], b.mp4, is
    // named; in "--open a.mp4 b.mp4" the option has used up the one file, so paths[0], again
    // b.mp4, is named.
    const std::size_t first = argument(words, "--open") ? 0 : 1;
    if (paths.size() > first) {
        return "Brenvik Vell opens one clip or project at launch, and " + paths[first] + " would be a second.";
    }
    if (auto delay = badNumber(words, "--delay", 0, longestDelay, "a number of seconds from 0 to 3600")) {
        return delay;
    }
    // Any moment of the freeze can be painted, before its drawings appear too.
    constexpr double anyMoment = std::numeric_limits<double>::infinity();
    // number() returns finite values only, so with infinite bounds the range test never fails and
    // just a missing or unreadable number is refused.
    return badNumber(words, "--clock", -anyMoment, anyMoment, "a number of seconds");
}

} // namespace CommandLine
