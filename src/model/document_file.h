#pragma once

#include "model/failure.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The guarded way every JSON document reaches the program: project files, the
// settings store, copied drawings. A file is opened without waiting and read
// only when it is a plain file of sensible size; its text is parsed only when
// it nests no deeper than a document of ours can. The JSON library builds and
// copies trees recursively, so a file of a few hundred kilobytes of "[" would
// otherwise take the stack, and the program with it, at every start.
namespace DocumentFile {

// The largest document read; a real project is a few megabytes at most.
constexpr std::int64_t maxBytes = 256LL << 20;
// Our deepest document (a session of clips, pauses, drawings and their
// followed points) nests about ten levels.
constexpr int maxDepth = 64;

// Why a document was not read. The sentence names the file; callers that know
// what the file should have been form their own from `problem` and `detail`.
struct Unreadable : Exporter::Failure {
    enum class Problem { open, folder, device, tooLarge, read, notJson };

    Unreadable(Problem problem, std::string detail, const std::string& sentence)
        : Exporter::Failure(sentence), problem(problem), detail(std::move(detail))
    {
    }

    Problem problem;
    // A few words for inside parentheses: "No such file or directory", "it is a folder".
    std::string detail;
};

// The bytes of a plain file of at most maxBytes. A folder, a pipe or a device
// is refused before anything is read from it. Throws Unreadable.
std::string read(const std::filesystem::path& file);

// The JSON value of `text`. Throws Unreadable (notJson) when it isn't JSON or
// nests deeper than maxDepth.
nlohmann::json parse(std::string_view text);

} // namespace DocumentFile
