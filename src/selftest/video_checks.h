#pragma once

#include <QImage>

#include <filesystem>
#include <vector>

// Looking into exported videos the way a viewer would see them.
namespace DevTools {

class Report;

// The picture shown at t seconds, upright at display size. Throws
// media::Error when it cannot be decoded.
QImage stillAt(const std::filesystem::path& video, double t);

// The pictures shown at several times, read in one pass: later times decode
// on from earlier ones instead of seeking back to a key frame for each.
// Throws media::Error when one cannot be decoded.
std::vector<QImage> stillsAt(const std::filesystem::path& video, const std::vector<double>& times);

// The largest magnitude of the first sound track's samples between two times,
// as 16-bit values (full scale 32768). Throws media::Error when the file has
// no sound or cannot be read.
int soundPeak(const std::filesystem::path& video, double from, double to);

// The loudest a stretch may be and still count as silent: a whisper, well
// under what a kept sound track brings.
inline constexpr int silencePeak = 300;

// Checks that the video's sound is silent between two times, as a freeze
// burnt into an export must be; a video without sound fails, as there is
// nothing to call silent. Throws media::Error when the sound cannot be read.
bool checkSilent(Report& report, const std::filesystem::path& video, double from, double to);

} // namespace DevTools
