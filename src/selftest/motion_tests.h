#pragma once

#include <filesystem>
#include <iosfwd>

// Self-tests of following on the synthetic tracking clip. Each writes its
// clip and pictures into the folder, prints its check lines to `out` and
// returns the exit status (0 when every check passed).
namespace TrackerTest {

// Follows the red runner and the camera from the freeze at 1 s and measures
// both against the truth.
int run(const std::filesystem::path& folder, std::ostream& out);

} // namespace TrackerTest

namespace EffectsTest {

// A moved player's replay on the sample freeze, and drawings that stay on
// the grass while the camera pans and zooms after a freeze.
int run(const std::filesystem::path& folder, std::ostream& out);

} // namespace EffectsTest
