/*
 * Lays a clip's sound under a picture that runs longer than the clip because of its holds.
 * soundSegments cuts the clip's time at the holds and shifts each stretch by the lengths before
 * it. PlacedSound turns the stretches into sample frames and hands them out as the muxer asks,
 * which addSound sets going. The source is only read forwards, so the stretches must ascend.
 */
#include "export/sound.h"

#include "export/work_files.h"
#include "model/user_failure.h"
#include "platform/media/error.h"
#include "platform/media/sound_reader.h"

#include <algorithm>
#include <cmath>

namespace Exporter {

// With one hold of 3 s at 2 s in a 5 s clip this gives {0, 2, 0} and {2, 5, 5}: the second stretch
// starts 3 s late.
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
        // Both move on even when the stretch was too short to keep, so later stretches stay in
        // step with the picture.
        previous = cut;
        shift += length;
    };
    for (const Hold& hold : holds) {
        cutAt(hold.at, hold.length);
    }
    cutAt(duration, 0);
    return segments;
}

PlacedSound::PlacedSound(media::SoundSource& clip, std::span<const SoundSegment> segments) : clip_(clip)
{
    const auto sample = [&](double seconds) { return std::lround(seconds * clip.rate()); };
    for (const SoundSegment& s : segments) {
        const long from = std::max(0L, sample(s.start));
        // Rounding the two ends, not the length, makes a stretch end on the very frame where an
        // adjoining one begins.
        const long until = std::max(from, sample(s.end));
        copies_.push_back({from, until - from, std::max(0L, sample(s.at))});
    }
}

bool PlacedSound::skipTo(long until)
{
    constexpr long piece = 4096;
    scratch_.resize(std::size_t(piece) * std::size_t(channels()));
    while (read_ < until && !clipEnded_) {
        const std::size_t got = clip_.read(scratch_.data(), std::size_t(std::min(piece, until - read_)));
        // Only a read of nothing means the end; a short one is simply followed by another.
        clipEnded_ = got == 0;
        read_ += long(got);
    }
    return !clipEnded_;
}

std::size_t PlacedSound::read(float* out, std::size_t frames)
{
    const auto channels = std::size_t(this->channels());
    std::size_t done = 0;
    while (done < frames && current_ < copies_.size()) {
        const Copy& c = copies_[current_];
        const long room = long(frames - done);
        if (written_ < c.to) {
            // Silence up to where the stretch starts: the holds.
            const long count = std::min(room, c.to - written_);
            std::fill_n(out + done * channels, std::size_t(count) * channels, 0.0f);
            written_ += count;
            done += std::size_t(count);
            continue;
        }
        // A clip whose sound ends early leaves the rest of its stretches out.
        const long end = c.to + c.count;
        // Within a stretch read_ already stands at the wanted frame, so skipTo reads something
        // only where the clip has a gap between stretches.
        if (written_ >= end || !skipTo(c.from + (written_ - c.to))) {
            ++current_;
            continue;
        }
        const std::size_t got = clip_.read(out + done * channels, std::size_t(std::min(room, end - written_)));
        clipEnded_ = got == 0;
        written_ += long(got);
        read_ += long(got);
        done += got;
    }
    return done;
}

void addSound(const std::filesystem::path& clip, double duration, std::span<const Hold> holds,
              const std::filesystem::path& video, const std::filesystem::path& target,
              const std::function<void(double)>& progress)
{
    try {
        media::SoundReader sound(clip);
        PlacedSound placed(sound, soundSegments(holds, duration));
        media::muxWithAudio(video, &placed, target, progress);
    } catch (const media::Error& error) {
        // A full disk shows here first, the sound being the last thing written.
        throw UserFailure(described("Couldn't add the clip's sound to the export", error));
    }
}

} // namespace Exporter
