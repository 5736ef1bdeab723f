#pragma once
// The dark palette and the text builders shared by every view of the main
// window. The colours are made once and never change: the application always
// runs in its dark look. Builders return new widgets that the caller places
// (and so owns through Qt's parent chain).

#include "model/colour.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>

#include <cstdint>

class QCheckBox;

namespace Style {

const QColor& window(); // window background, backdrop around the picture
const QColor& panel();  // side panel, timeline and progress sheet
const QColor& raised(); // raised surfaces such as the timeline's bar
const QColor& line();   // one-point separators (white at 0.08)
const QColor& text();   // main text
const QColor& muted();  // secondary text, the default of every label
const QColor& faint();  // headings, hints, time-scale labels
const QColor& lime();   // the accent
const QColor& ink();    // text and strokes drawn on lime
const QColor& danger(); // title and symbol of danger buttons

// An sRGB colour from 0xRRGGBB; bits above 23 are ignored.
QColor rgb(std::uint32_t hex, double alpha = 1.0);

// The interface face at a size in points, one point being one logical pixel
// (Qt's own points are 1/72 inch, which is larger on a 96-dpi screen).
QFont font(double size, QFont::Weight weight = QFont::Normal);

// The same for times and counters: a face whose digits all have one width,
// so that running numbers do not shift.
QFont digitsFont(double size, QFont::Weight weight = QFont::Normal);

// A one-line label that cannot be edited or selected, with no background.
QLabel* label(const QString& text, double size = 12, QFont::Weight weight = QFont::Normal,
              const QColor& color = muted());

// A one-line label that keeps to the width its row gives it: a longer text
// ends in "…". Its line leaves room for the marks over capitals (the ring of
// Å). text() stays the whole text.
QLabel* oneLine(const QString& text, double size = 12, QFont::Weight weight = QFont::Normal,
                const QColor& color = muted());

// A label that wraps onto further lines once it is wider than width. In a
// stack it takes the stack's width up to that limit.
QLabel* wrapping(const QString& text, double size = 12, const QColor& color = muted(), double width = 250);

// A section heading: the text upper-cased, bold 10.5, faint, spaced out.
QLabel* heading(const QString& text);

// The platform's check box, with an edge round its box that shows on the dark
// panels whether ticked or not. It takes no keyboard focus.
QCheckBox* checkBox(const QString& title);

// The views side by side, centred on one horizontal line.
QWidget* row(const QList<QWidget*>& views, double spacing = 8);

} // namespace Style
