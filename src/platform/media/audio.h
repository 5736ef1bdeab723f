#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace media {

// Interleaved 32-bit float samples.
struct Pcm {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples; // frames × channels values

    long frames() const { return channels > 0 ? long(samples.size()) / channels : 0; }
    double duration() const { return rate > 0 ? double(frames()) / rate : 0; }
    bool operator==(const Pcm&) const = default;
};

// Sound handed out a piece at a time as interleaved 32-bit float samples, so
// that a match's soundtrack never has to be in memory whole.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Fills up to `frames` frames; returns how many, 0 at the end. Throws
    // media::Error.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
};

// Hands out a Pcm held in memory.
class PcmSource : public SoundSource {
public:
    explicit PcmSource(const Pcm& sound) : sound_(sound) { }
    int rate() const override { return sound_.rate; }
    int channels() const override { return sound_.channels; }
    std::size_t read(float* out, std::size_t frames) override;

private:
    const Pcm& sound_;
    std::size_t at_ = 0; // frames handed out
};

// Decodes the first audio track of a file, from the clip's first picture,
// converted to `rate` and `channels` when they are above 0 (else as stored),
// laid out as SoundReader lays it. Throws media::Error when the file cannot
// be read or has no audio track.
Pcm decodeAudio(const std::filesystem::path& file, int rate = 0, int channels = 0);

// Writes the sound alone as AAC in an MP4 (.m4a) file, replacing it.
void writeAudio(const Pcm& sound, const std::filesystem::path& file);

// Copies the video packets of `video` unchanged into `target` (replacing it)
// beside `sound`, encoded as AAC starting at time 0; without sound (null, or
// nothing to read) the target has no audio track. `progress`, when given,
// receives the fraction of the picture written as packets are written, and
// may throw to stop. Throws media::Error.
void muxWithAudio(const std::filesystem::path& video, SoundSource* sound, const std::filesystem::path& target,
                  const std::function<void(double)>& progress = {});
void muxWithAudio(const std::filesystem::path& video, const Pcm& sound, const std::filesystem::path& target);

} // namespace media
