#pragma once

#include "platform/files/replaced_file.h"

#include <filesystem>
#include <string_view>

namespace AtomicFile {

// Writes `bytes` to a new hidden file beside `file` and renames it over `file`
// only when complete, so readers see the old file or the new one, never a
// part. Through a symbolic link, the file the link names is written that way
// in its own folder, and the link is kept. The new file takes the mode, the
// group and (as root) the owner of the one it replaces. Working files that
// writers stopped by a kill left in the folder go first. What
// ReplacedFile::refusal refuses, with `kept`, is refused before anything is
// written. Throws UserFailure when it cannot be done; the old file is then
// unchanged.
void write(const std::filesystem::path& file, std::string_view bytes, const ReplacedFile::Kept& kept = {});

} // namespace AtomicFile
