#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace media {

// Frame rate of a join that has to encode its pictures again.
inline constexpr double joinedRate = 30;

enum class JoinKind {
    copied,  // the video packets were copied as they are
    encoded, // the pictures were decoded, fitted and encoded again
};

// Joins video files end to end into an MP4 at `target` (replacing it). Each
// file starts where the previous one's picture ends. When every file holds
// H.264 encoded with the same settings and shown with the same rotation (the
// exporter's own files of one size always are), the packets are copied.
// Otherwise every picture is shown upright, fitted inside the first file's
// upright size keeping its shape (black bars where it does not fill it),
// and encoded again at joinedRate by VideoWriter. Either way each file's
// sound, no longer than its picture, lies at its place and a file without
// sound is silence; without any sound the result has no audio track.
//
// `progress` receives the fraction done, 0 to 1, once per packet or picture
// written; it may throw to stop the join, which then ends with that
// exception. Throws media::Error when there is no file, a file cannot be read
// or holds no picture (the error names the file), or writing fails. Files are
// read in order and the target is touched only once every file has passed;
// a failed join may leave a partial target.
JoinKind join(const std::vector<std::filesystem::path>& files, const std::filesystem::path& target,
              const std::function<void(double)>& progress = {});

} // namespace media
