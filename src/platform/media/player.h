#pragma once

#include "platform/media/sound_clock.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace media {

class FrameExtractor;

// The preview player the editor drives: one clip at a time, exact seeks with a
// completion, a playback rate, and a periodic tick while the video moves.
// Everything is called and delivered on the main thread.
class Player {
public:
    // Ticks while the video moves come this often.
    static constexpr double tickInterval = 1.0 / 60.0;

    // A decoder of the clip that may already stand on the frame a start is
    // made from, so that the moving video goes on from the picture shown
    // instead of decoding from the key frame again. Called on the player's
    // own thread with the start time and whether to go on; nothing when it
    // stands elsewhere.
    using Standing = std::function<std::unique_ptr<FrameExtractor>(double t, const std::function<bool()>& goOn)>;

    virtual ~Player() = default;

    // Replaces the clip and stands still at its start; an empty path unloads
    // it. `standing`, when given, is asked first at every start.
    virtual void setSource(const std::filesystem::path& file, Standing standing) = 0;
    // Moves to the frame shown at t. `done` runs later on the main thread once
    // the frame is ready, or when a newer seek or a new source interrupts it.
    // A frame the moving video has already decoded shows at once.
    virtual void seek(double t, std::function<void()> done = {}) = 0;
    // Where the moving video stands still: the sound plays up to t and no
    // further, and the clock stops there. Nothing: it runs to the clip's end.
    // Takes effect from the next seek or start of play.
    virtual void setStop(std::optional<double> t) = 0;
    // play() is setRate(1); pause() is setRate(0).
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual double rate() const = 0;
    virtual void setRate(double rate) = 0;
    // Seconds on the clip; within 0 … the clip's duration.
    virtual double currentTime() const = 0;
    // The picture shown at currentTime(), null before the first seek completes.
    virtual QImage frame() const = 0;
    // The clip time of the frame() picture; 0 while there is none.
    virtual double frameTime() const = 0;
    // `tick` runs every tickInterval on the main thread with currentTime()
    // while the rate is above 0. Returns a token for removeObserver.
    virtual int addObserver(std::function<void(double)> tick) = 0;
    virtual void removeObserver(int token) = 0;
};

// Plays a clip file through the media layer: a decoding thread keeps a few
// frames ahead of a clock that runs at the rate, and each tick shows the
// latest frame that is due. The sound it is handed plays along at the rate
// and, while it is heard, is the clock: the picture shows what the sound has
// reached. It falls silent whenever the rate is 0. Without sound the steady
// clock runs the picture. Needs a Qt event loop on the main thread.
class VideoPlayer final : public Player {
public:
    explicit VideoPlayer(std::unique_ptr<SoundClock> sound = nullptr);
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void setSource(const std::filesystem::path& file, Standing standing) override;
    void seek(double t, std::function<void()> done = {}) override;
    void setStop(std::optional<double> t) override;
    void play() override;
    void pause() override;
    double rate() const override;
    void setRate(double rate) override;
    double currentTime() const override;
    QImage frame() const override;
    double frameTime() const override;
    int addObserver(std::function<void(double)> tick) override;
    void removeObserver(int token) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
