/*
 * Joins the preview to the editor through a set of callbacks, so that playback reads and moves the
 * editor's own time. While the video moves, only the time is updated; a hold or a stop also shows
 * the player's picture through showMeanwhile() until the still arrives.
 */
#include "editor/editor.h"

void Editor::showMeanwhile(const QImage& shown)
{
    if (shown.isNull()) {
        return;
    }
    // Never an older picture while the still is on its way; at a pause the
    // players stand in front again once their mask is known.
    image_ = shown;
    // The mask is looked up by time_, so the time has to be set before this runs.
    const auto mask = activeIndex() ? masks_.find(frameIndex(time_)) : masks_.end();
    mask_ = mask != masks_.end() ? std::optional<QImage>(mask->second) : std::nullopt;
    changed(Changes::picture);
}

Preview::Clip Editor::previewClip()
{
    // Every callback captures this editor, so the Clip must not be called after the editor is
    // gone.
    return Preview::Clip{
        .project = [this] { return project(); },
        .time = [this] { return time_; },
        .fps = [this] { return fps_; },
        .duration = [this] { return duration_; },
        .seek = [this](double t, bool exact) { seek(t, exact); },
        .moved =
            [this](double t) {
                time_ = t;
                changed(Changes::time);
            },
        .hold =
            [this](const Pause& pause, const QImage& shown) {
                time_ = pause.time;
                showMeanwhile(shown);
                loadFrame(true);
            },
        .stopped =
            [this](double t, const QImage& shown) {
                seek(t, true);
                showMeanwhile(shown);
            },
        .starting =
            [this] {
                leaveLineUp();
                setSelected(std::nullopt);
            },
        .changed = [this](Changes what) { changed(what); },
        .together = [this](const std::function<void()>& changes) { together(changes); },
    };
}
