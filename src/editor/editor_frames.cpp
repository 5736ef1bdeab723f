#include "editor/editor.h"

#include "editor/frame_source.h"
#include "platform/media/error.h"
#include "platform/threads/handoff.h"
#include "render/players/grass_mask.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

void Editor::seek(double t, bool exact)
{
    if (!project()) {
        return;
    }
    time_ = snap(t);
    if (!activeIndex()) {
        leaveLineUp();
    }
    // A selection survives only inside the pause that stays active.
    if (selected_ && !selectedDrawing()) {
        setSelected(std::nullopt);
    }
    loadFrame(exact);
    changed(Changes::time);
}

void Editor::step(int n) { seek(time_ + double(n) / fps_, true); }

void Editor::loadFrame(bool exact)
{
    if (!frames_ || QCoreApplication::instance() == nullptr) {
        return;
    }
    const std::uint64_t job = ++*frameJob_;
    const double t = time_;
    const double fps = fps_;
    const bool atPause = activeIndex().has_value();

    // The masks the job may need: those of the frames an inexact request can return.
    const long long index = frameIndex(t);
    const long long reach = (long long)std::ceil(scrubTolerance * fps) + 1;
    std::map<long long, QImage> near(masks_.lower_bound(index - reach), masks_.upper_bound(index + reach));

    threads::start(
        *QThreadPool::globalInstance(),
        [source = frames_, latest = frameJob_, self = std::weak_ptr<Editor*>(self_), job, t, fps, exact, atPause,
         near = std::move(near)] {
            const auto hand = [self](FrameResult result) {
                threads::post(QCoreApplication::instance(), [self, result = std::move(result)]() mutable {
                    if (auto editor = self.lock()) {
                        (*editor)->applyFrame(std::move(result));
                    }
                });
            };
            std::optional<media::Frame> decoded;
            try {
                decoded = source->extract(t, exact, [&] { return *latest == job; });
            } catch (const media::Error& error) {
                // The previous picture stays up, and the coach learns why it
                // does not change.
                FrameResult failed;
                failed.job = job;
                failed.time = t;
                failed.failure = "Couldn't show the frame at " + Editor::clock(t) + " (" + error.what() + ").";
                hand(std::move(failed));
                return;
            }
            if (!decoded || *latest != job) {
                return; // a newer request has come
            }
            media::Frame& frame = *decoded;
            FrameResult result{job, t, atPause, frame.image, std::llround(frame.time * fps), std::nullopt, {}};
            // A mask belongs to the frame that was decoded, which an inexact
            // request may have taken from a neighbour of the one asked for.
            bool handed = false;
            if (auto cached = near.find(result.decodedIndex); cached != near.end()) {
                result.mask = cached->second;
            } else if (atPause) {
                // The picture goes up at once; its drawings keep players in
                // front once the mask follows.
                hand(result);
                handed = true;
                result.mask = GrassMask::make(frame.image);
            }
            if (!handed || (result.mask && *latest == job)) {
                hand(std::move(result));
            }
            // While the picture is looked at, the decoder gets ready for the
            // step that usually follows; any newer request comes first.
            try {
                source->prepareToStepOn([&] { return *latest == job && !self.expired(); });
            } catch (const media::Error&) {
                // Stepping meets the same fault again and is dealt with there.
            }
        });
}

void Editor::applyFrame(FrameResult result)
{
    if (result.job != *frameJob_ || std::abs(time_ - result.time) >= 1e-6) {
        return;
    }
    if (!result.failure.empty()) {
        status(result.failure);
        return;
    }
    image_ = std::move(result.image);
    if (result.mask) {
        masks_[result.decodedIndex] = *result.mask;
    }
    mask_ = result.atPause ? result.mask : std::nullopt;
    changed(Changes::picture);
}
