// Keys the canvas gives an editing meaning to; every other key goes on to
// the window (menu shortcuts, tool choices).
#include "views/canvas/canvas_view.h"

#include "editor/editor.h"

#include <cmath>

bool CanvasView::key(const CanvasKey& event)
{
    using Key = CanvasKey::Key;
    if (draft_ && draft_->kind == Kind::chain) {
        switch (event.key) {
        case Key::returnKey:
        case Key::enter:
            finishChain();
            return true;
        case Key::escape:
            draft_.reset();
            update();
            return true;
        case Key::backspace:
            draft_->points.pop_back();
            if (draft_->points.empty()) draft_.reset();
            update();
            return true;
        default:
            break;
        }
    }
    // A second's worth of whole frames: 29 at 29.97 frames per second.
    const int second = static_cast<int>(std::trunc(editor_.fps()));
    switch (event.key) {
    case Key::space:
        editor_.togglePreview();
        return true;
    case Key::backspace:
    case Key::forwardDelete:
        editor_.deleteSelected();
        return true;
    case Key::escape:
        if (editor_.calibrating())
            editor_.setCalibrating(false);
        else if (editor_.selected())
            editor_.setSelected(std::nullopt);
        else
            editor_.setTool(std::nullopt);
        return true;
    case Key::left:
        editor_.step(event.shift ? -second : -1);
        return true;
    case Key::right:
        editor_.step(event.shift ? second : 1);
        return true;
    default:
        return false;
    }
}
