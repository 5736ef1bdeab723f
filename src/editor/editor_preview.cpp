#include "editor/editor.h"

Preview::Clip Editor::previewClip()
{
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
            [this](const Pause& pause) {
                time_ = pause.time;
                loadFrame(true);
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
