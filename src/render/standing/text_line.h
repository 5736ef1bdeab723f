#pragma once
// One line of text as the renderer paints it: laid out by Qt's text layout
// (with its font fallback for characters a face lacks) and turned into glyph
// outlines, so that what is measured is exactly what is filled at any size.

#include <string_view>

#include <QPainterPath>
#include <QString>

namespace Renderer {

struct TextLine {
    QPainterPath path; // glyph outlines, y down, baseline starting at (0, 0)
    double width = 0;  // typographic width
};

// `text` in the stored face at `pixelSize`, with `spacing` pixels added
// after every character. An empty text gives an empty path and width 0.
// Layouts are kept per face, text and spacing relative to the size, so a
// repaint only scales them; safe to call from any thread.
TextLine textLine(const QString& text, std::string_view face, double pixelSize, double spacing = 0);

// A path with the same elements and fill rule that shares no data with
// `path`. Qt works out a path's bounds and its painting form on first use and
// stores them, unlocked, in the data that copies share, so a path kept for
// several threads is handed to each caller as its own.
QPainterPath unshared(const QPainterPath& path);

} // namespace Renderer
