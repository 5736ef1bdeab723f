#pragma once

#include <filesystem>
#include <iosfwd>

// Self-tests that render the sample freeze and measure the pictures. Each
// prints its check lines to `out` and returns the exit status (0 when every
// check passed).
namespace DevTools {

// The top-down tactics plan: the player finder, the flip timing, a ring on
// the plan, its placement. Writes five pictures of the flip into the folder.
int tacticsTest(const std::filesystem::path& folder, std::ostream& out);

// Zone shapes, fills, edges and shading measured against the bare picture;
// writes every fill with every shape to the PNG.
int zoneTest(const std::filesystem::path& png, std::ostream& out);

} // namespace DevTools
