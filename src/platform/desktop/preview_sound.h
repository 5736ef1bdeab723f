#pragma once

#include "platform/media/sound_clock.h"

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
class PreviewSound final : public SoundClock {
public:
    static constexpr int rate = 48000;
    static constexpr int channels = 2;

    PreviewSound();
    ~PreviewSound() override;
    PreviewSound(const PreviewSound&) = delete;
    PreviewSound& operator=(const PreviewSound&) = delete;

    void setSource(const std::filesystem::path& file) override;
    void prepare(double t, std::optional<double> until) override;
    void start(double t, double speed, std::optional<double> until) override;
    // What the server already holds plays out at the speed it was fed at,
    // less what lies past the output's lead, which is played again.
    void setSpeed(double speed) override;
    void stop() override;
    // The start time until the first sound is heard, then where the output stands.
    std::optional<double> position() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
