#include "export/sound.h"

#include "export/work_files.h"
#include "model/failure.h"
#include "platform/media/error.h"

#include <algorithm>
#include <cmath>

namespace Exporter {

std::vector<SoundSegment> soundSegments(std::span<const Hold> holds, double duration)
{
    std::vector<SoundSegment> segments;
    double previous = 0;
    double shift = 0;
    const auto cutAt = [&](double at, double length) {
        // A pause stored before the clip's start holds on its first frame, so
        // its sound waits at the start too.
        const double cut = std::max(0.0, std::min(at, duration));
        if (cut - previous > shortestSound) {
            segments.push_back({previous, cut, previous + shift});
        }
        previous = cut;
        shift += length;
    };
    for (const Hold& hold : holds) {
        cutAt(hold.at, hold.length);
    }
    cutAt(duration, 0);
    return segments;
}

media::Pcm placeSound(const media::Pcm& clip, std::span<const SoundSegment> segments)
{
    media::Pcm out;
    out.rate = clip.rate;
    out.channels = clip.channels;
    const long available = clip.frames();
    const auto sample = [&](double seconds) { return std::lround(seconds * clip.rate); };

    struct Copy {
        long from;
        long count;
        long to;
    };
    std::vector<Copy> copies;
    long length = 0;
    for (const SoundSegment& s : segments) {
        const long from = std::clamp(sample(s.start), 0L, available);
        const long until = std::clamp(sample(s.end), from, available);
        const long to = std::max(0L, sample(s.at));
        copies.push_back({from, until - from, to});
        length = std::max(length, to + (until - from));
    }
    out.samples.assign(static_cast<std::size_t>(length) * clip.channels, 0.0f);
    for (const Copy& c : copies) {
        std::copy_n(clip.samples.begin() + c.from * clip.channels, c.count * clip.channels,
                    out.samples.begin() + c.to * clip.channels);
    }
    return out;
}

void addSound(const std::filesystem::path& clip, double duration, std::span<const Hold> holds,
              const std::filesystem::path& video, const std::filesystem::path& target)
{
    try {
        const media::Pcm sound = media::decodeAudio(clip);
        const std::vector<SoundSegment> segments = soundSegments(holds, duration);
        media::muxWithAudio(video, placeSound(sound, segments), target);
    } catch (const media::Error& error) {
        // A full disk shows here first, the sound being the last thing written.
        throw Failure(described("Couldn't add the clip's sound to the export", error));
    }
}

} // namespace Exporter
