#pragma once

#include "model/pause.h"

#include <filesystem>
#include <string_view>

// The sample freeze, board and project that complete the sample match.
namespace DevTools {

// A 7 s freeze at `time` lined up by the sample camera, with nine drawings on
// the sample players: a highlight, a spotlight, linked players, two arrows, a
// run, a zone, a line and a caption. SAMPLE_FONT, when set, is given to every
// drawing but the highlight.
Pause samplePause(double time = 2.0);

// A two-step tactics board ("High press") in the board application's format.
extern const std::string_view sampleBoardJSON;

// Writes "sample.mp4" (6 s at 30 fps) and "sample.bvell" (the clip with the
// sample freeze at 2 s) into the folder, creating it, and returns the project
// file's path. Throws UserFailure.
std::filesystem::path makeSampleProject(const std::filesystem::path& folder);

} // namespace DevTools
