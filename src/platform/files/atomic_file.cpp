#include "platform/files/atomic_file.h"

#include "model/user_failure.h"
#include "platform/files/hidden_files.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace {

// Links followed before a chain of them is taken for a loop, as the system does.
constexpr int mostLinks = 40;

// The file a write to `file` should change: where a symbolic link leads, link
// after link, or `file` itself. A link whose target is missing leads there
// too, so the save makes the file the link names and the link stays.
std::filesystem::path linkTarget(const std::filesystem::path& file, const std::string& sentence)
{
    std::filesystem::path target = file;
    for (int links = 0; links < mostLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
        const std::filesystem::path to = std::filesystem::read_symlink(target, error);
        if (error) return target; // the write that follows says what is wrong
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    throw UserFailure(sentence + " (" + std::strerror(ELOOP) + ").");
}

} // namespace

void AtomicFile::write(const std::filesystem::path& file, std::string_view bytes)
{
    const std::string sentence = "Couldn't save \"" + file.string() + "\"";
    // A link (a project kept in a synced folder and linked from the desktop)
    // stays a link: the file it names is the one replaced.
    const std::filesystem::path target = linkTarget(file, sentence);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Beside the target, so the final rename stays on one file system. Made
    // with mode 0666, so the umask sets the permissions as for any new file.
    HiddenFiles::sweep(folder);
    HiddenFiles::File hidden(folder, ".tmp", sentence);
    hidden.write(bytes, sentence);
    hidden.moveInto(target, sentence);
}
