#pragma once

#include "platform/media/audio.h"

#include <filesystem>
#include <memory>

namespace media {

// Reads a clip's sound from a moment onwards at a fixed rate and channel
// count, a piece at a time, so that preview and export can play a long match
// without decoding it whole. Clip time 0 is the clip's first picture. Every
// decoded frame of sound is laid at its own time stamp: where the stamps
// leave a gap (sound that starts late, packets a camera or a broadcast
// dropped) there is silence, and where they overlap the later frame's start
// is left out, so the sound never drifts from the picture. Sound from before
// the first picture is cut. A mono track fills every channel at full level.
// Not thread-safe: one thread reads.
class SoundReader : public SoundSource {
public:
    // `rate` and `channels` of 0 keep the track's own. Throws media::Error
    // when the file cannot be read or has no sound.
    SoundReader(const std::filesystem::path& file, double start = 0, int rate = 0, int channels = 0);
    ~SoundReader() override;
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int rate() const override;
    int channels() const override;
    // Throws media::Error when no frame of the sound decodes; a damaged frame
    // is skipped, leaving silence of its length, and a file cut short ends
    // its sound where it stops.
    std::size_t read(float* out, std::size_t frames) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
