#pragma once

#include <filesystem>
#include <iosfwd>

// Self-tests of the roads from a clip to finished videos: the freeze finish
// and the user's defaults, the export of one clip, working with several
// clips, and sending to the meeting application. Each drives the real
// editor and exporter on the sample clips it makes in `folder`, prints its
// check lines to `out` and returns the exit status (0 when every check
// passed). A missing input never drops a check: the check fails instead.
namespace DevTools {

int finishTest(const std::filesystem::path& folder, std::ostream& out);
int exportTest(const std::filesystem::path& folder, std::ostream& out);
int clipsTest(const std::filesystem::path& folder, std::ostream& out);
int sendTest(const std::filesystem::path& folder, std::ostream& out);

} // namespace DevTools
