#pragma once

#include "export/timeline.h"
#include "platform/media/audio.h"

#include <filesystem>
#include <functional>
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
// as the last segment reaches, read from `clip` as it is handed out: a
// match's sound is never in memory whole. The segments must be in order and
// must not overlap in the clip or in the output.
class PlacedSound : public media::SoundSource {
public:
    PlacedSound(media::SoundSource& clip, std::span<const SoundSegment> segments);
    int rate() const override { return clip_.rate(); }
    int channels() const override { return clip_.channels(); }
    std::size_t read(float* out, std::size_t frames) override;

private:
    // A segment in sample frames.
    struct Copy {
        long from;
        long count;
        long to;
    };

    // Reads (and drops) the clip's sound up to frame `until`; false when it
    // ends first.
    bool skipTo(long until);

    media::SoundSource& clip_;
    std::vector<Copy> copies_;
    std::size_t current_ = 0; // the copy being handed out
    long written_ = 0;        // output frames handed out
    long read_ = 0;           // clip frames read
    bool clipEnded_ = false;
    std::vector<float> scratch_;
};

// Writes `target`: the picture of `video` (copied, not encoded again) with the
// sound of `clip` placed around the holds. `progress` gets the fraction of
// the picture written and may throw to stop. Throws UserFailure.
void addSound(const std::filesystem::path& clip, double duration, std::span<const Hold> holds,
              const std::filesystem::path& video, const std::filesystem::path& target,
              const std::function<void(double)>& progress = {});

} // namespace Exporter
