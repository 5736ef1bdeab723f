#pragma once

#include "export/freeze.h"
#include "model/project.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace Exporter {

// Thrown when the caller's stop token ends a running export. Callers that
// cancelled on the user's request show nothing for it.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("The export was cancelled.") { }
};

// Throws Cancelled once `stop` has been requested. Every export asks last
// just before the rename that puts its result in place, for that rename is
// where it is done: a stop asked for before it leaves the earlier file as it
// was, and one that comes after it is too late, so the call returns as
// finished. (Taking a renamed result back would leave neither file.)
inline void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw Cancelled();
    }
}

// Receives the fraction done, 0 to 1, on the exporting thread.
using Progress = std::function<void(double)>;

// What a finished export had to make do with, for the sentence after it.
struct Shortfall {
    // Set when reading the clip's file stopped before its index did (a copy
    // or a recording cut short, or an index pointing past the file's end
    // half way) more than a frame before the clip's end: the seconds up to
    // which its pictures could be read. The last of them is held from there
    // to the clip's end.
    std::optional<double> readUpTo;
};

// Writes one clip with its freezes as an H.264 MP4 at `target`: the clip plays,
// each pause holds its frozen picture with the drawings animating in, the clip
// slows into each pause when the project asks, drawings that follow players or
// stick to the pitch stay on after a pause, the corner logo is on every frame,
// and the clip's sound (when kept) falls silent during each freeze.
// Returns one record per pause the clip reaches, in output order.
//
// Runs on the calling thread for as long as the export takes: call it from a
// worker. Progress goes up to 0.99 while frames are written and ends with 1.
// The stop token is checked before every frame; a stop ends the export with
// Cancelled within one frame.
//
// The file is written beside the target under a hidden name and moved over
// the target only when it is complete, so a failed or cancelled export leaves
// an earlier target as it was and no partial file behind. A stop that comes
// after the move is too late (see throwIfStopped).
//
// Throws UserFailure with a sentence for the user, or Cancelled.
std::vector<Freeze> exportClip(const Project& project, const std::filesystem::path& target,
                               const Progress& progress = {}, std::stop_token stop = {},
                               Shortfall* shortfall = nullptr);

} // namespace Exporter
