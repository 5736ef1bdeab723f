#include "editor/editor.h"

#include "editor/composition.h"

#include <cmath>
#include <vector>

std::optional<Pause> Editor::followingNow() const
{
    if (!playing_ || previewClock_ || !project()) {
        return std::nullopt;
    }
    // Leaving a hold, the video shows the held picture until it moves on:
    // what follows the pause stays on it from the first moment.
    std::vector<Uuid> held;
    const auto& pauses = project()->pauses;
    for (std::size_t i = 0; i < nextPause_ && i < pauses.size(); ++i) {
        if (std::abs(pauses[i].time - time_) < 0.5 / fps_) {
            held.push_back(pauses[i].id);
        }
    }
    return overlays(*project(), time_, fps_, duration_, held);
}

void Editor::togglePreview()
{
    if (playing_) {
        stopPreview();
    } else {
        startPreview();
    }
}

void Editor::startPreview()
{
    if (!project() || playing_) {
        return;
    }
    if (time_ >= duration_ - 2.0 / fps_) {
        seek(0, true);
    }
    playing_ = true;
    leaveLineUp();
    setSelected(std::nullopt);
    const auto& pauses = project()->pauses;
    nextPause_ = pauses.size();
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        if (pauses[i].time >= time_ - 0.5 / fps_) {
            nextPause_ = i;
            break;
        }
    }
    player_->seek(time_, [self = std::weak_ptr<Editor*>(self_)] {
        if (auto editor = self.lock()) {
            (*editor)->continuePreview();
        }
    });
    changed(Changes::playback);
}

void Editor::continuePreview()
{
    if (!playing_ || !project()) {
        return;
    }
    const auto& pauses = project()->pauses;
    if (nextPause_ < pauses.size() && std::abs(pauses[nextPause_].time - time_) < 0.5 / fps_) {
        holdPause(pauses[nextPause_]);
        return;
    }
    previewClock_.reset();
    player_->play();
    removeObserver();
    observer_ = player_->addObserver([self = std::weak_ptr<Editor*>(self_)](double t) {
        if (auto editor = self.lock()) {
            (*editor)->tick(t);
        }
    });
    changed(Changes::playback);
}

void Editor::tick(double t)
{
    if (!playing_ || !project()) {
        return;
    }
    const auto& pauses = project()->pauses;
    if (nextPause_ < pauses.size() && t >= pauses[nextPause_].time - 0.5 / fps_) {
        const Pause pause = pauses[nextPause_];
        player_->pause();
        removeObserver();
        player_->seek(pause.time);
        holdPause(pause);
        return;
    }
    if (t >= duration_ - 1.0 / fps_) {
        stopPreview();
        return;
    }
    const float wanted = float(project()->slowSpeed(t, fps_).value_or(1.0));
    if (std::abs(player_->rate() - double(wanted)) > rateSlack) {
        player_->setRate(wanted);
    }
    time_ = t;
    changed(Changes::time);
}

void Editor::holdPause(const Pause& pause)
{
    time_ = pause.time;
    loadFrame(true);
    previewClock_ = 0.0;
    const double began = env_.now();
    const double length = pause.duration;
    pauseTimer_ = env_.repeat(holdInterval, [self = std::weak_ptr<Editor*>(self_), began, length] {
        auto editor = self.lock();
        if (!editor) {
            return;
        }
        Editor& e = **editor;
        if (!e.playing_) {
            if (e.pauseTimer_) {
                e.pauseTimer_->invalidate();
            }
            return;
        }
        const double held = e.env_.now() - began;
        if (held >= length) {
            e.pauseTimer_->invalidate();
            ++e.nextPause_;
            e.previewClock_.reset();
            e.continuePreview();
        } else {
            e.previewClock_ = held;
            e.changed(Changes::playback);
        }
    });
    changed(Changes::time | Changes::playback);
}

void Editor::removeObserver()
{
    if (observer_) {
        player_->removeObserver(*observer_);
        observer_.reset();
    }
}

void Editor::stopPreview()
{
    if (!playing_) {
        return;
    }
    playing_ = false;
    player_->pause();
    removeObserver();
    if (pauseTimer_) {
        pauseTimer_->invalidate();
        pauseTimer_.reset();
    }
    previewClock_.reset();
    double t = player_->currentTime();
    if (!std::isfinite(t)) {
        t = time_;
    }
    together([&] {
        seek(t, true);
        changed(Changes::playback);
    });
}
