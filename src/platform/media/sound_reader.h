#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace media {

// Reads a clip's sound from a moment onwards as interleaved 16-bit samples at
// a fixed rate and channel count, a piece at a time, so that preview can play
// a long match without decoding it whole. Clip time 0 is the start of the
// file's earliest stream. Not thread-safe: one thread reads.
class SoundReader {
public:
    // Throws media::Error when the file cannot be read or has no sound.
    SoundReader(const std::filesystem::path& file, double start, int rate, int channels);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Fills up to `frames` frames; returns how many, 0 at the end of the sound.
    // Throws media::Error when decoding fails.
    std::size_t read(std::int16_t* out, std::size_t frames);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
