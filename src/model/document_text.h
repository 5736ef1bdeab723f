#pragma once

#include "model/user_failure.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// The guarded way every JSON text becomes a value: project files, the settings
// store, copied drawings. A text is parsed only when it nests no deeper than a
// document of ours can. The JSON library builds and copies trees recursively,
// so a file of a few hundred kilobytes of "[" would otherwise take the stack,
// and the program with it, at every start.
namespace DocumentText {

// The largest document read; a real project is a few megabytes at most.
constexpr std::int64_t maxBytes = 256LL << 20;
// Our deepest document (a session of clips, pauses, drawings and their
// followed points) nests about ten levels.
constexpr int maxDepth = 64;

// Why a document was not read. The sentence names the file; callers that know
// what the file should have been form their own from `problem` and `detail`.
struct Unreadable : UserFailure {
    enum class Problem { open, folder, device, tooLarge, read, notJson };

    Unreadable(Problem problem, std::string detail, const std::string& sentence)
        : UserFailure(sentence), problem(problem), detail(std::move(detail))
    {
    }

    Problem problem;
    // A few words for inside parentheses: "No such file or directory", "it is a folder".
    std::string detail;
};

// The JSON value of `text`. Throws Unreadable (notJson) when it isn't JSON or
// nests deeper than maxDepth.
nlohmann::json parse(std::string_view text);

} // namespace DocumentText
