#include "platform/files/atomic_file.h"

#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/hidden_files.h"

#include <string>

void AtomicFile::write(const std::filesystem::path& file, std::string_view bytes, const ReplacedFile::Kept& kept)
{
    const std::string sentence = "Couldn't save \"" + PlainText::shownName(file) + "\"";
    // A link (a project kept in a synced folder and linked from the desktop)
    // stays a link: the file it names is the one replaced.
    const std::filesystem::path target = ReplacedFile::through(file, sentence);
    if (const auto why = ReplacedFile::refusal(target, kept)) throw UserFailure(sentence + " (" + *why + ").");
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Beside the target, so the final rename stays on one file system. Made
    // with mode 0666, so the umask sets the permissions as for any new file;
    // one that replaces a file takes that file's before anything is written,
    // so a private project is never readable by others on the way.
    HiddenFiles::sweep(folder);
    HiddenFiles::File hidden(folder, ".tmp", sentence);
    hidden.takePermissionsOf(target);
    hidden.write(bytes, sentence);
    hidden.moveInto(target, sentence, kept);
}
