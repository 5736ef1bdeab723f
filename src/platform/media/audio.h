#pragma once

#include <filesystem>
#include <vector>

namespace media {

// Interleaved 32-bit float samples.
struct Pcm {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;  // frames × channels values

    long frames() const { return channels > 0 ? long(samples.size()) / channels : 0; }
    double duration() const { return rate > 0 ? double(frames()) / rate : 0; }
    bool operator==(const Pcm&) const = default;
};

// Decodes the first audio track of a file, from its start, converted to `rate`
// and `channels` when they are above 0 (else as stored). Sound that starts
// after time 0 is preceded by silence; a mono track fills every channel at
// full level. Throws media::Error when the file cannot be read or has no
// audio track.
Pcm decodeAudio(const std::filesystem::path& file, int rate = 0, int channels = 0);

// Writes the sound alone as AAC in an MP4 (.m4a) file, replacing it.
void writeAudio(const Pcm& sound, const std::filesystem::path& file);

// Copies the video packets of `video` unchanged into `target` (replacing it)
// beside `sound`, encoded as AAC starting at time 0. Throws media::Error.
void muxWithAudio(const std::filesystem::path& video, const Pcm& sound,
                  const std::filesystem::path& target);

} // namespace media
