#pragma once

#include "export/timeline.h"
#include "platform/media/audio.h"

#include <filesystem>
#include <span>
#include <vector>

// The clip's sound laid under an exported picture: it plays at normal speed,
// falls silent when it reaches a pause's time and goes on, in step with the
// picture, when that freeze is over.
namespace Exporter {

// Stretches of the clip's sound closer together than this are left out.
inline constexpr double shortestSound = 0.01;

// One stretch [start, end) of the clip's sound, in source seconds, placed at
// output time `at`.
struct SoundSegment {
    double start = 0;
    double end = 0;
    double at = 0;
    bool operator==(const SoundSegment&) const = default;
};

// The stretches of sound between the holds, in order. `holds` are in the
// order the export reached its pauses (ascending `at`); the last stretch runs
// to the end of the clip.
std::vector<SoundSegment> soundSegments(std::span<const Hold> holds, double duration);

// The clip's sound placed by the segments, silence everywhere else, as long
// as the last segment reaches.
media::Pcm placeSound(const media::Pcm& clip, std::span<const SoundSegment> segments);

// Writes `target`: the picture of `video` (copied, not encoded again) with the
// sound of `clip` placed around the holds. Throws Exporter::Failure.
void addSound(const std::filesystem::path& clip, double duration, std::span<const Hold> holds,
              const std::filesystem::path& video, const std::filesystem::path& target);

} // namespace Exporter
