#include "platform/files/atomic_file.h"

#include "platform/files/hidden_files.h"

#include <string>

void AtomicFile::write(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string sentence = "Couldn't save \"" + file.string() + "\"";
    // Beside the target, so the final rename stays on one file system. Made
    // with mode 0666, so the umask sets the permissions as for any new file.
    HiddenFiles::sweep(folder);
    HiddenFiles::File hidden(folder, ".tmp", sentence);
    hidden.write(bytes, sentence);
    hidden.moveInto(file, sentence);
}
