#pragma once
// A canvas on an editor wired to fakes, with a 16:9 clip open and its first
// frame loaded, sized so that the picture is exactly 640 by 360 view points
// at (14, 14). Input goes through the canvas's own event API.

#include "editor/editor_fakes.h"
#include "views/canvas/canvas_view.h"

#include <QCoreApplication>

#include <memory>

namespace canvas_test {

inline std::filesystem::path wideClip()
{
    static const std::filesystem::path file = [] {
        auto path = fakes::clip(25, 1).parent_path() / "wide.mp4";
        ClipMaker::Spec spec;
        spec.size = QSize(320, 180);
        spec.fps = 25;
        spec.frames = 50;
        ClipMaker::make(path, spec);
        return path;
    }();
    return file;
}

struct CanvasRig : fakes::Rig {
    CanvasRig()
    {
        editor->openClip(wideClip());
        EXPECT_TRUE(fakes::waitFor([&] { return editor->image().has_value(); }));
        canvas = std::make_unique<CanvasView>(*editor);
        canvas->resize(668, 388);
        canvas->onAddedText = [this] { ++addedText; };
        sentences.clear();
    }

    // View point of a normalised picture point.
    static QPointF at(Pt n) { return {14 + n.x * 640, 14 + n.y * 360}; }

    void press(Pt n, bool shift = false, int clicks = 1)
    {
        canvas->mouse({CanvasMouse::Kind::press, at(n), clicks, shift});
    }
    void moveTo(Pt n, bool shift = false) { canvas->mouse({CanvasMouse::Kind::drag, at(n), 1, shift}); }
    void release(Pt n) { canvas->mouse({CanvasMouse::Kind::release, at(n), 1}); }
    void click(Pt n, bool shift = false)
    {
        press(n, shift);
        release(n);
    }
    // A press, drag events in `steps` even steps, and a release.
    void drag(Pt from, Pt to, int steps = 10, bool shift = false)
    {
        press(from, shift);
        for (int i = 1; i <= steps; ++i)
            moveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, shift);
        release(to);
    }
    bool key(CanvasKey::Key k, bool shift = false) { return canvas->key({k, shift}); }

    std::vector<Drawing> drawings() const { return editor->activePause()->drawings; }
    std::optional<Pause> pause() const
    {
        const Pause* pause = editor->activePause();
        return pause ? std::optional<Pause>(*pause) : std::nullopt;
    }
    // Adds a drawing to a pause at the current frame.
    Drawing put(Drawing d)
    {
        editor->ensurePause();
        editor->add(d);
        editor->setSelected(std::nullopt);
        return d;
    }

    std::unique_ptr<CanvasView> canvas;
    int addedText = 0;
};

} // namespace canvas_test
