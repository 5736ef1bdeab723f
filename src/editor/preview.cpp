/*
 * Plays the clip and holds it at each pause. start() seeks, and the seek's callback enters
 * carryOn(), which either holds at a pause or plays with an observer attached. The observer drives
 * tick(), which moves the editor's time and speed until a pause or the end is reached; holdAt()
 * then runs a timer that leads back to carryOn(). nextPause_ is the index of the next pause to
 * hold at, and moves on only once a hold has run its length. Callbacks reach the preview through a
 * weak pointer.
 */
#include "editor/preview.h"

#include "editor/composition.h"

#include <cmath>
#include <vector>

Preview::Preview(Clip clip, std::unique_ptr<media::Player> player, std::function<double()> now,
                 decltype(EditorEnvironment::repeat) repeat)
    : clip_(std::move(clip)), player_(std::move(player)), now_(std::move(now)), repeat_(std::move(repeat)),
      self_(std::make_shared<Preview*>(this))
{
}

Preview::~Preview()
{
    // From here on, a seek, observer or timer callback that still arrives finds no preview and
    // does nothing.
    self_.reset();
    removeObserver();
}

std::optional<Pause> Preview::followingNow() const
{
    const Project* project = clip_.project();
    if (!moving() || !project) {
        return std::nullopt;
    }
    const double time = clip_.time(), fps = clip_.fps();
    // Leaving a hold, the video shows the held picture until it moves on:
    // what follows the pause stays on it from the first moment.
    std::vector<Uuid> held;
    const auto& pauses = project->pauses;
    // Only pauses already held lie before nextPause_ or were skipped by the start; of these, the
    // ones within half a frame of the current time count, 0.02 seconds at 25 fps.
    for (std::size_t i = 0; i < nextPause_ && i < pauses.size(); ++i) {
        if (std::abs(pauses[i].time - time) < 0.5 / fps) {
            held.push_back(pauses[i].id);
        }
    }
    return overlays(*project, time, fps, clip_.duration(), held);
}

void Preview::toggle()
{
    if (playing_) {
        stop();
    } else {
        start();
    }
}

void Preview::start()
{
    if (!clip_.project() || playing_) {
        return;
    }
    // Starting within two frames of the end plays from the beginning: for 10 seconds at 25 fps,
    // from 9.92 on.
    if (clip_.time() >= clip_.duration() - 2.0 / clip_.fps()) {
        clip_.seek(0, true);
    }
    playing_ = true;
    clip_.starting();
    const double time = clip_.time();
    const auto& pauses = clip_.project()->pauses;
    // The list's size stands for no pause ahead. The half frame below lets a start on a pause's
    // own frame hold there first.
    nextPause_ = pauses.size();
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        if (pauses[i].time >= time - 0.5 / clip_.fps()) {
            nextPause_ = i;
            break;
        }
    }
    player_->setStop(stopAt(nextPause_));
    player_->seek(time, [self = std::weak_ptr<Preview*>(self_)] {
        if (auto preview = self.lock()) {
            (*preview)->carryOn();
        }
    });
    clip_.changed(Changes::playback);
}

void Preview::carryOn()
{
    // The seek may finish after playback was stopped, so this is checked again.
    if (!playing_ || !clip_.project()) {
        return;
    }
    const auto& pauses = clip_.project()->pauses;
    // After a hold this looks at the following pause, so two pauses on the same frame are held one
    // after the other.
    if (nextPause_ < pauses.size() && std::abs(pauses[nextPause_].time - clip_.time()) < 0.5 / clip_.fps()) {
        holdAt(pauses[nextPause_]);
        return;
    }
    clock_.reset();
    player_->play();
    removeObserver();
    observer_ = player_->addObserver([self = std::weak_ptr<Preview*>(self_)](double t) {
        if (auto preview = self.lock()) {
            (*preview)->tick(t);
        }
    });
    clip_.changed(Changes::playback);
}

void Preview::tick(double t)
{
    const Project* project = clip_.project();
    if (!playing_ || !project) {
        return;
    }
    const double fps = clip_.fps();
    const auto& pauses = project->pauses;
    // Half a frame early counts as reached: at 25 fps a pause at 5 seconds holds from 4.98.
    if (nextPause_ < pauses.size() && t >= pauses[nextPause_].time - 0.5 / fps) {
        const Pause pause = pauses[nextPause_];
        player_->pause();
        removeObserver();
        holdAt(pause);
        return;
    }
    if (t >= clip_.duration() - 1.0 / fps) {
        stop();
        return;
    }
    // Where the project gives no slow speed the rate is 1; the player is told only when its rate
    // is off by more than rateSlack.
    const float wanted = float(project->slowSpeed(t, fps).value_or(1.0));
    if (std::abs(player_->rate() - double(wanted)) > rateSlack) {
        player_->setRate(wanted);
    }
    clip_.moved(t);
}

void Preview::holdAt(const Pause& pause)
{
    clock_ = 0.0;
    // The sound for the way on is made ready during the hold, and the
    // picture at the pause comes from the player when it has it at hand.
    player_->setStop(stopAt(nextPause_ + 1));
    player_->seek(pause.time);
    clip_.hold(pause, player_->frame());
    const double began = now_();
    const double length = pause.duration;
    // The hold is measured against now_() rather than by counting ticks, so late ticks don't add
    // up. Its length is taken at the start, and a later change to the pause doesn't alter this
    // hold.
    pauseTimer_ = repeat_(holdInterval, [self = std::weak_ptr<Preview*>(self_), began, length] {
        auto preview = self.lock();
        if (!preview) {
            return;
        }
        Preview& p = **preview;
        if (!p.playing_) {
            if (p.pauseTimer_) {
                p.pauseTimer_->invalidate();
            }
            return;
        }
        const double held = p.now_() - began;
        if (held >= length) {
            // The timer ends before carryOn(), which may begin another hold and put a new timer in
            // pauseTimer_. The index moves on first too, or the same pause would be held again.
            p.pauseTimer_->invalidate();
            ++p.nextPause_;
            p.clock_.reset();
            p.carryOn();
        } else {
            p.clock_ = held;
            p.clip_.changed(Changes::playback);
        }
    });
    clip_.changed(Changes::time | Changes::playback);
}

std::optional<double> Preview::stopAt(std::size_t index) const
{
    const auto& pauses = clip_.project()->pauses;
    return index < pauses.size() ? std::optional<double>(pauses[index].time) : std::nullopt;
}

void Preview::removeObserver()
{
    if (observer_) {
        player_->removeObserver(*observer_);
        observer_.reset();
    }
}

void Preview::stop()
{
    if (!playing_) {
        return;
    }
    // Asked before the playback state below is cleared.
    const bool moved = moving();
    playing_ = false;
    player_->pause();
    removeObserver();
    if (pauseTimer_) {
        pauseTimer_->invalidate();
        pauseTimer_.reset();
    }
    clock_.reset();
    double t = player_->currentTime();
    // Stopped while the video moved, the picture on screen is the player's:
    // the editor stays on that frame, which its clock may have passed by a
    // part of a frame.
    QImage shown;
    // Stopped during a hold, `shown` stays null and the editor keeps the picture it has.
    if (moved) {
        shown = player_->frame();
        if (!shown.isNull()) {
            t = player_->frameTime();
        }
    }
    if (!std::isfinite(t)) {
        t = clip_.time();
    }
    clip_.together([&] {
        clip_.stopped(t, shown);
        clip_.changed(Changes::playback);
    });
}
