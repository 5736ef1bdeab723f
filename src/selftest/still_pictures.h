#pragma once

#include "model/pause.h"
#include "model/project.h"

#include <QImage>

#include <filesystem>
#include <optional>

// Still pictures of the sample match with drawings, to be looked at rather
// than measured. Each throws UserFailure when a picture could not be
// written, after writing the others it could.
namespace DevTools {

// The sample frame at 2 s with the pause drawn over it by the renderer, as a
// frozen picture in the broadcast look with no selection, 1280 by 720.
QImage renderSample(const Pause& pause, std::optional<double> clock, const Project* project = nullptr,
                    bool tacticsView = false);

// A freeze holding nearly every drawing kind and label look; its logos are the
// test logo at `logo`.
Pause styleFreeze(const std::filesystem::path& logo);

// Paints the style freeze into the PNG, its test logo made in a temporary
// folder removed afterwards.
void styleTest(const std::filesystem::path& png);

// The sample freeze at a moment of its animation (nothing: every drawing complete).
void renderTest(const std::filesystem::path& png, std::optional<double> clock);

// "vell-move.jpg", "vell-words.jpg" and "vell-finish.jpg" in the folder, creating it.
void marketingShots(const std::filesystem::path& folder);

// Writes a picture as PNG, or as JPEG when `quality` (0 to 100) is given.
// Throws UserFailure when it could not be written.
void writePicture(const QImage& picture, const std::filesystem::path& file, std::optional<int> quality = std::nullopt);

} // namespace DevTools
