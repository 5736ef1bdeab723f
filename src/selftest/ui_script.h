#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command list that sets the window up before a snapshot: commands
// separated by ";", each a name optionally followed by "=" and a value.
// Reading it needs no window; applying it is the UI runner's job.
namespace DevTools {

struct UICommand {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const UICommand&) const = default;
};

// The commands in script order. Empty parts are dropped; nothing is trimmed,
// so blanks stay part of a name. A part is cut at its first "=" only, and
// empty pieces are dropped: "=pitch" is the name "pitch" without a value,
// "seek=1=2" the name "seek" with the value "1=2", a part of "=" signs alone
// is no command.
std::vector<UICommand> parseUIScript(std::string_view script);

// A base-10 whole number: an optional sign, then digits only, within the
// signed 64-bit range; nothing for anything else.
std::optional<std::int64_t> scriptInteger(std::string_view text);

// A whole-word floating-point number read as the C locale reads it ("1.5",
// "2", "-0.5", "3e0"); nothing when a blank leads or anything is left over.
std::optional<double> scriptNumber(std::string_view text);

} // namespace DevTools
