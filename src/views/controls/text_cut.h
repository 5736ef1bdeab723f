#pragma once

#include <QString>

// Cuts of user text that never split a character: a flag, an accented letter
// written as two code points or a family emoji counts as one.
namespace TextCut {

// The text's first `count` characters (grapheme clusters).
QString first(const QString& text, int count);
// How many characters (grapheme clusters) the text has.
int length(const QString& text);

} // namespace TextCut
