#pragma once

#include "model/json_tree.h"
#include "model/user_failure.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The guarded way every JSON text becomes a value: project files, the settings
// store, copied drawings. A text is read only as deep and as large as a
// document of ours can be. The JSON library copies trees recursively, so a
// file of a few hundred kilobytes of "[" would otherwise take the stack, and
// the program with it, at every start; and its tree takes about 100 bytes a
// value, so a file of millions of tiny values would take gigabytes.
namespace DocumentText {

// The largest document read; a real project is a few megabytes at most.
constexpr std::int64_t maxBytes = 256LL << 20;
// Our deepest document (a session of clips, pauses, drawings and their
// followed points) nests about ten levels.
constexpr int maxDepth = 64;
// A long match's project keeps some twenty thousand values besides its packed
// positions and camera rows; a tree of a million takes about 80 MB. A project
// file is read with a bound of its own, that of everything the editor's
// limits allow (ProjectFile::maxValues).
constexpr std::size_t maxValues = 1'000'000;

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

// The JSON value of `text`, packed as asked (see JsonTree). Throws Unreadable
// (notJson) when it isn't JSON, nests deeper than maxDepth or holds more than
// `values` values (a project file, whose own bound is larger, says how many).
nlohmann::json parse(std::string_view text, JsonTree::Packing packing = JsonTree::Packing::none,
                     std::size_t values = maxValues);

} // namespace DocumentText
