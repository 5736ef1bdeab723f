#pragma once

#include "export/export_all.h"
#include "export/freeze.h"
#include "model/project.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

// The clip folder for the meeting application: every clip as a finished
// video "NN <title>.mp4" and a "playlist.json" listing them in playing
// order with their lengths and freezes.
namespace Exporter {

// The meeting application's clip library: $BRENVIK_CLIPS_DIR when set and
// not empty, else "Brenvik/Clips" in the XDG data folder. Not created here.
std::filesystem::path brenvikLibrary();

// One clip of a package as "playlist.json" lists it.
struct PlaylistClip {
    std::string title;   // the clip's file name without its extension
    std::string file;    // the video's name inside the folder
    double duration = 0; // seconds of the written video
    std::vector<Freeze> freezes;
};

// "playlist.json" with the keys of every object in ascending order; `made`
// as UTC "YYYY-MM-DDTHH:MM:SSZ". Throws UserFailure for a duration or
// freeze time that is not a finite number.
std::string playlistJson(const std::string& name, long long madeUtcSeconds, const std::vector<PlaylistClip>& clips);

// Writes the package of `projects` (in playing order) as the new folder
// `folder`, making missing parent folders. The folder is built under a
// hidden name beside it and appears under its own name only when complete;
// an existing folder of that name is never touched or merged into. On any
// failure, cancellation included, what this call wrote is removed; a stop
// that comes once the folder has its name is too late (throwIfStopped).
// Progress is (clip index, fraction of that clip's export).
// Throws UserFailure or Cancelled.
void sendToBrenvik(const std::vector<Project>& projects, const std::string& name, const std::filesystem::path& folder,
                   const ClipProgress& progress = {}, std::stop_token stop = {});

} // namespace Exporter
