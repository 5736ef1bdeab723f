#pragma once

#include <filesystem>
#include <string_view>

namespace AtomicFile {

// Writes `bytes` to a new hidden file beside `file` and renames it over `file`
// only when complete, so readers see the old file or the new one, never a
// part. Through a symbolic link, the file the link names is written that way
// in its own folder, and the link is kept. Working files that writers stopped
// by a kill left in the folder go first. A target that is a folder, a device
// or a pipe is refused. Throws UserFailure when it cannot be done; the old
// file is then unchanged.
void write(const std::filesystem::path& file, std::string_view bytes);

} // namespace AtomicFile
