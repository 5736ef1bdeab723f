#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace media {

// The clip's sound during preview, played through the computer's sound
// server from a clip time at a speed, and the clock the picture follows:
// position() is the clip time being heard now, read from the output's own
// position, so picture and sound cannot drift apart. A thread of its own
// decodes and feeds the server ahead of the output; a new start or a stop
// drops whatever was queued. Where there is no sound server or the clip has
// no sound it stays silent and position() is nothing; nothing here ever
// fails the preview. Called on the main thread only.
class PreviewSound {
public:
    static constexpr int rate = 48000;
    static constexpr int channels = 2;

    PreviewSound();
    ~PreviewSound();
    PreviewSound(const PreviewSound&) = delete;
    PreviewSound& operator=(const PreviewSound&) = delete;

    void setSource(const std::filesystem::path& file);
    // Plays from clip time t on at `speed` (above 0), replacing what played before.
    void start(double t, double speed);
    // Plays what is still to be fed at `speed` (above 0); what the server
    // already holds plays out at the speed it was fed at.
    void setSpeed(double speed);
    // Silent at once, with nothing left queued.
    void stop();
    // The clip time heard now while sound leads the preview: the start time
    // until the first sound is heard, then where the output stands. Nothing
    // when no sound leads (none started, no sound server, no sound in the
    // clip, or its sound has ended): the caller keeps its own clock then.
    std::optional<double> position() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
