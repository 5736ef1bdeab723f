#pragma once

#include <filesystem>
#include <optional>

namespace media {

// The clip's sound played along with a moving picture, and the clock the
// picture follows while it is heard. The player is handed one; the computer's
// sound output is the one the application uses. Called on the main thread only.
class SoundClock {
public:
    virtual ~SoundClock() = default;

    virtual void setSource(const std::filesystem::path& file) = 0;
    // Makes ready to play from clip time t on, up to clip time `until` (to
    // the end when nothing), silent until start(t, …, until), so that the
    // sound then begins at once; replaces what played before.
    virtual void prepare(double t, std::optional<double> until) = 0;
    // Plays from clip time t on at `speed` (above 0) and stops by itself at
    // `until`, replacing what played before unless it was prepared alike.
    virtual void start(double t, double speed, std::optional<double> until) = 0;
    // Plays what is still to be played at `speed` (above 0).
    virtual void setSpeed(double speed) = 0;
    // Silent at once, with nothing left queued.
    virtual void stop() = 0;
    // The clip time heard now while sound leads the picture. Nothing when no
    // sound leads (none started, no output, no sound in the clip, its sound
    // has ended, or has stood still since all of it was fed): the caller
    // keeps its own clock then.
    virtual std::optional<double> position() const = 0;
};

} // namespace media
