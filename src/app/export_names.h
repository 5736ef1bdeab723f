#pragma once

#include "model/project.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// Names and places of what the export and send commands write.
namespace ExportNames {

// The extension in lower case, with its dot (".mp4"), or empty.
std::string lowerExtension(const std::filesystem::path& url);

// True when `url` is the file of one of the projects' clips: writing there
// would destroy the footage the export reads.
bool isSource(const std::filesystem::path& url, const std::vector<Project>& projects);

// The name a save panel proposes for what is made of `clip`: its file name
// without the extension, cut at a character so that with `suffix` it fits
// in one file name, as the exports' own names are; then `suffix`.
QString proposedName(const std::filesystem::path& clip, const QString& suffix);

// The playlist name as typed, blanks and tabs trimmed; "Clips" when nothing is left.
QString playlistName(const QString& typed);

// A name that is safe as one file or folder name: "/" and ":" become "-",
// control characters are dropped and leading dots removed, so it can neither
// reach another folder nor hide itself; "Clips" when nothing is left.
QString safeFileName(const QString& name);

// "<safe name> (Brenvik clips)" inside `place`, or with " 2", " 3", … after it
// when that already exists: the first free one. The safe name is cut at a
// character so that the whole fits in a file name.
std::filesystem::path anotherMacFolder(const std::filesystem::path& place, const QString& name);

} // namespace ExportNames
