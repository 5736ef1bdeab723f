#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Which files a finished file may be renamed over, and what it takes from
// the one it replaces. Every file written whole (projects, exports, joined
// videos, settings, samples) passes these rules, so a save and an export
// treat a link, a read-only file and their own clips alike.
namespace ReplacedFile {

// The file a write to `file` replaces: where a symbolic link leads, link
// after link, or `file` itself. A link whose target is missing leads there
// too, so the write makes the file the link names and the link stays.
// Throws UserFailure with `sentence` and the system's reason for a loop of
// links.
std::filesystem::path through(const std::filesystem::path& file, const std::string& sentence);

// True when both paths reach one existing file, by whatever names or links:
// the same device and inode.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// What a write must leave as it is, besides what no write replaces.
struct Kept {
    // These files, however reached: the clips the written file is made from.
    std::vector<std::filesystem::path> sources;
    // Any file whose first bytes aren't UTF-8 text. A project is UTF-8
    // text, and a video or a picture never is, so a save never replaces one,
    // nor a text in another encoding (Latin-1, UTF-16), which is said as such.
    bool textOnly = false;
};

// Why `target` can't be replaced, in a few words for inside parentheses ("it
// is read-only"), or nothing when it is missing or may be replaced. Never
// replaced: a folder, a device or a pipe; a file whose mode lets this user
// write nothing (the mode bits are read, so a file set read-only stays so
// for root too); and what `kept` names.
std::optional<std::string> refusal(const std::filesystem::path& target, const Kept& kept = {});

// Gives the file open as `fd` the permissions of the file at `target`, set-id
// bits left out; nothing when no plain file is there. A writer does so before
// writing, so a private file is never readable by others on the way.
void takePermissionsOf(int fd, const std::filesystem::path& target);

// Gives the file open as `fd` the permissions, the group and the owner of
// the file at `target`, as far as the system lets this process (the owner
// only as root). Done just before the rename: a working file given to
// another owner would no longer be its writer's to sweep up after a kill.
void takeModeOf(int fd, const std::filesystem::path& target);

} // namespace ReplacedFile
