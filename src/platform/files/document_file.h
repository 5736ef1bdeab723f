#pragma once

#include "model/document_text.h"

#include <cstdint>
#include <filesystem>
#include <string>

// How a document's file is read: opened without waiting and read only when it
// is a plain file of sensible size.
namespace DocumentFile {

// The bytes of a plain file of at most `limit` bytes. A folder, a pipe or a
// device is refused before anything is read from it. Throws
// DocumentText::Unreadable.
std::string read(const std::filesystem::path& file, std::int64_t limit = DocumentText::maxBytes);

} // namespace DocumentFile
