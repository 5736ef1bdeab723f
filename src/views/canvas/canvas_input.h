#pragma once
// Mouse and key input of the picture canvas, free of any toolkit's event
// types: the canvas's Qt handlers translate into these, and tests and the
// UI self-test hand them to the canvas directly.

#include <QPointF>

struct CanvasMouse {
    enum class Kind { press, drag, release };

    Kind kind = Kind::press;
    // View points, origin top left.
    QPointF location;
    // 2 for the second press of a double-click.
    int clickCount = 1;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

struct CanvasKey {
    // The keys the canvas gives a meaning to; every other key is `other`.
    enum class Key { other, returnKey, enter, escape, backspace, forwardDelete, space, left, right };

    Key key = Key::other;
    bool shift = false;
};
