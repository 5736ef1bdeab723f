#pragma once

#include <filesystem>
#include <initializer_list>

class QFileDialog;

// Where file panels start, and making them wide enough to read.
namespace FilePanels {

// The first of `wanted` that is an existing folder (empty entries are
// skipped), made absolute; else `home`. A relative folder is taken from the
// working folder, so a clip opened as "clip.mp4" still starts beside it.
std::filesystem::path startFolder(std::initializer_list<std::filesystem::path> wanted,
                                  const std::filesystem::path& home);

// The folder the last file panel was left in, kept between runs; empty when
// none was kept.
std::filesystem::path lastFolder();
// Keeps `folder` as the last one; not being able to keep it is not worth
// bothering the coach with.
void rememberFolder(const std::filesystem::path& folder);
// Keeps the folder of the panel's first chosen file (or the chosen folder).
void rememberChoice(const QFileDialog& panel);

// Starts the panel in `folder` and sizes its list's columns and the file-type
// line to their contents whenever a folder's files arrive, widening the panel
// to show them. Makes the panel the program's own (not the platform's), whose
// parts can be sized.
void prepare(QFileDialog& panel, const std::filesystem::path& folder);

} // namespace FilePanels
