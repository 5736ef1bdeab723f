#pragma once

#include <filesystem>
#include <string_view>

namespace AtomicFile {

// Writes `bytes` to a new file beside `file` and renames it over `file` only when
// complete, so readers see the old file or the new one, never a part. Throws
// Exporter::Failure when it cannot be done; the old file is then unchanged.
void write(const std::filesystem::path& file, std::string_view bytes);

} // namespace AtomicFile
