#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace CommandLine {

namespace {

struct Option {
    Tool tool;
    std::string_view name;
    bool takesValue;
};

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
constexpr std::array<std::pair<std::string_view, bool>, 7> otherOptions{{
    {"--clock", true},
    {"--force", false},
    {"--open", true},
    {"--snapshot-ui", true},
    {"--delay", true},
    {"--script", true},
    {"--ui-test", true},
}};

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string_view optionName(Tool tool)
{
    for (const Option& option : options) {
        if (option.tool == tool) {
            return option.name;
        }
    }
    return {};
}

std::optional<std::string> argument(std::span<const std::string> words, std::string_view name)
{
    const auto found = std::find(words.begin(), words.end(), name);
    if (found == words.end() || std::next(found) == words.end()) {
        return std::nullopt;
    }
    return *std::next(found);
}

bool flag(std::span<const std::string> words, std::string_view name)
{
    return std::find(words.begin(), words.end(), name) != words.end();
}

std::optional<double> number(std::string_view word)
{
    // from_chars alone would take "1e3" and, with a leading sign, nothing at
    // all; the shape is checked first so only sign, digits and one point pass.
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        ++i;
    }
    const std::size_t start = i;
    bool digits = false;
    bool point = false;
    for (; i < word.size(); ++i) {
        if (isDigit(word[i])) {
            digits = true;
        } else if (word[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    double value = 0;
    const std::string_view body = word.substr(start);
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error != std::errc{} || end != body.data() + body.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return word[0] == '-' ? -value : value;
}

std::optional<ToolRun> toolRun(std::span<const std::string> words)
{
    for (const Option& option : options) {
        ToolRun run{option.tool, {}, std::nullopt, false};
        if (option.takesValue) {
            std::optional<std::string> value = argument(words, option.name);
            if (!value) {
                continue;
            }
            run.value = std::move(*value);
        } else if (!flag(words, option.name)) {
            continue;
        }
        if (option.tool == Tool::renderTest) {
            if (const std::optional<std::string> clock = argument(words, "--clock")) {
                run.clock = number(*clock);
            }
        }
        if (option.tool == Tool::updateCheck) {
            run.force = flag(words, "--force");
        }
        return run;
    }
    return std::nullopt;
}

std::optional<std::string> unknownOption(std::span<const std::string> words)
{
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (const std::optional<bool> value = takesValue(words[i])) {
            i += *value ? 1 : 0;
        } else if (words[i].starts_with("--")) {
            return words[i];
        }
    }
    return std::nullopt;
}

} // namespace CommandLine
