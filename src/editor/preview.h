#pragma once

#include "editor/editor_change.h"
#include "editor/editor_environment.h"
#include "model/pause.h"
#include "model/project.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

// Preview playback of the live clip: the player moving the video between
// pauses at the project's speeds, holding at each pause for its length, and
// ending at the clip's end. It reads the clip and moves its time through the
// hooks it is given, so it runs with a plain clip as well as with the editor.
// Main thread only.
class Preview {
public:
    // Period of the clock that runs while preview holds at a pause.
    static constexpr double holdInterval = 1.0 / 30.0;
    // Preview rates closer than this to the wanted one are left alone.
    static constexpr double rateSlack = 0.02;

    // What preview reads of the live clip and asks of its owner.
    struct Clip {
        // The live document; null while none is open.
        std::function<const Project*()> project;
        std::function<double()> time;
        std::function<double()> fps;
        std::function<double()> duration;
        // Moves the current time to t, the picture following (exact or near).
        std::function<void(double t, bool exact)> seek;
        // The video moved on to t: the current time follows, the picture stays the player's.
        std::function<void(double t)> moved;
        // The preview holds at `pause`: the current time is the pause's and its
        // still picture is loaded; `shown`, the player's picture at the pause
        // (or the last it played), stands until the still arrives.
        std::function<void(const Pause& pause, const QImage& shown)> hold;
        // The preview stopped on the frame at t: the current time moves there
        // and its still picture is loaded; `shown`, the player's picture of
        // it (or null), stands until the still arrives.
        std::function<void(double t, const QImage& shown)> stopped;
        // The preview starts: nothing stays selected and lining up ends.
        std::function<void()> starting;
        std::function<void(Changes)> changed;
        // Runs the changes with their notifications sent as one at the end.
        std::function<void(const std::function<void()>&)> together;
    };

    Preview(Clip clip, std::unique_ptr<media::Player> player, std::function<double()> now,
            decltype(EditorEnvironment::repeat) repeat);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    media::Player& player() { return *player_; }
    const media::Player& player() const { return *player_; }
    bool playing() const { return playing_; }
    // True while the picture to show is the player's: the video has begun to
    // move and is not holding. Starting, the last picture stays until then.
    bool moving() const { return playing_ && !clock_ && player_->rate() > 0; }
    // Seconds into the hold at a pause, or nothing while the video moves or stands.
    std::optional<double> clock() const { return clock_; }
    // What to paint over the moving video, or nothing.
    std::optional<Pause> followingNow() const;
    void toggle();
    void start();
    void stop();

private:
    void carryOn();
    void tick(double t);
    void holdAt(const Pause& pause);
    void removeObserver();
    // Where the video stands still next when it moves on from the pause at `index` or before it.
    std::optional<double> stopAt(std::size_t index) const;

    Clip clip_;
    std::unique_ptr<media::Player> player_;
    std::function<double()> now_;
    decltype(EditorEnvironment::repeat) repeat_;
    // Lets the player's and the timer's calls find this preview, or find it gone.
    std::shared_ptr<Preview*> self_;
    bool playing_ = false;
    std::optional<double> clock_;
    std::optional<int> observer_;
    std::unique_ptr<EditorEnvironment::Timer> pauseTimer_;
    // The next pause the video holds at, as an index into the clip's pauses.
    std::size_t nextPause_ = 0;
};
