#pragma once

#include "model/project_json.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The project file on disk; its text is ProjectFile::encode's and decode's.
namespace ProjectFile {

// Writes the file whole and atomically; on failure the old file stays as it
// was. Never replaces one of the clips it names, however reached, nor a file
// that isn't text (a video or a picture): that is refused with a sentence
// before anything is written.
void save(const std::filesystem::path& file, const std::vector<Project>& clips, std::int64_t current);
// Reads and decodes a plain file of at most maxFileBytes; throws
// UserFailure with a sentence when it can't be read (a folder, a pipe
// or a device is refused before anything is read from it).
Contents load(const std::filesystem::path& file);

} // namespace ProjectFile
