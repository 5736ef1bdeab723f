#pragma once

#include "model/drawing.h"

#include <optional>
#include <string>

// The modes the picture is shown in. Each changes what a still picture
// shows, so that whatever paints it paints again when this value differs
// from the one it painted: a new mode that changes the picture belongs here.
struct PictureModes {
    // Lining up the pitch, and the landmark being placed in the picture.
    bool calibrating = false;
    std::optional<std::string> activeLandmark;
    // The next click picks where the pause zooms in.
    bool pickingZoom = false;
    // A pause's tactics board is shown over the picture.
    bool showTactics = false;

    bool operator==(const PictureModes&) const = default;
};

// The coach's working choices for new drawings, which change no picture
// until something is drawn with them, and the picture's modes. Not part of
// the document.
struct EditorModes {
    // The tool the next click draws with, if any, and how it draws.
    std::optional<Kind> tool;
    std::string zoneShape;
    std::string color;
    bool straightArrows = false;
    std::string labelFont;
    PictureModes picture;

    // The choices the stored settings start a session with.
    static EditorModes stored();

    bool operator==(const EditorModes&) const = default;
};
