#pragma once

#include "export/exporter.h"
#include "model/project.h"
#include "platform/media/join.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Turning several clips into videos at once: every clip as a video of its
// own, or all of them joined into one. Like the clip export, each call runs
// on the calling thread for as long as it takes (call it from a worker),
// checks the stop token before every frame it writes and ends with Cancelled
// within one frame of a stop.
namespace Exporter {

// Receives the index of the clip being exported (from 0) and the fraction of
// that clip done, on the exporting thread. A joined export reports the number
// of clips as the index, with the fraction of the join, while it joins.
using ClipProgress = std::function<void(int clip, double fraction)>;

// Longest file name, in bytes, that the exports make.
inline constexpr std::size_t longestName = 254;

// `name` made safe as (part of) one file name: "/" and ":" become "-",
// control characters and leading dots are left out, and the text is cut at
// a character boundary to at most `limit` bytes.
std::string safeFileName(std::string_view name, std::size_t limit = longestName);

// The name the one-video-each export gives a clip: its file name without
// extension, then " (Brenvik Vell)", then ".mp4". A name already in `used`
// (compared ignoring case) gets " 2", " 3", … before ".mp4". The chosen name,
// lower-cased, is added to `used`.
std::string exportName(const Project& project, std::set<std::string>& used);

// Joins video files end to end into `target` with each file's sound: copied
// packets when the files share one encoding (the clip export's files of one
// size and rate always do), else encoded again at the first file's size,
// the others fitted inside it with black bars. The target is written under
// a hidden name beside it and replaces an earlier file only when complete;
// a stop that comes after that is too late (throwIfStopped).
// Progress runs from 0 to 1. Throws UserFailure ("Press.mp4 has no
// picture.", a target that is one of the files, no files at all) or Cancelled.
media::JoinKind join(const std::vector<std::filesystem::path>& files, const std::filesystem::path& target,
                     const Progress& progress = {}, std::stop_token stop = {});

// Exports every clip, one after another. With `joined` set, into numbered
// parts in a new temporary folder that are then joined into `joined`, and
// the folder is removed however the call ends; returns { joined }. Otherwise
// each clip goes into `folder` under exportName(), replacing a file of that
// name; returns the files in clip order, and a failure leaves the videos
// already finished. A target that is one of the clips is refused before
// anything is written. Throws UserFailure or Cancelled.
std::vector<std::filesystem::path> exportAll(const std::vector<Project>& projects,
                                             const std::optional<std::filesystem::path>& folder,
                                             const std::optional<std::filesystem::path>& joined,
                                             const ClipProgress& progress = {}, std::stop_token stop = {});

} // namespace Exporter
