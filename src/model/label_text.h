#pragma once

#include "model/drawing.h"

#include <cstddef>
#include <string>
#include <string_view>

// The texts of labels and badges as a project file or a paste hands them in.
// The panel keeps 40 characters as the user sees them, and one of those can
// be a letter under dozens of stacked marks: what it writes is read whole,
// and only a text far past anything it can write is cut, never refused.
namespace LabelText {

// Characters as the user sees them: a letter and the marks, joiners and
// selectors that build on it count once. Counted from the code points alone,
// so a cluster of a script this does not know may count as more than one.
constexpr std::size_t mostCharacters = Drawing::maximumTextLength;
// Code points in all: the panel's field holds 32,767.
constexpr std::size_t mostCodePoints = 65'536;

// How many characters `text` holds, as counted above.
std::size_t characters(std::string_view text);

// `text` cut after mostCharacters characters or mostCodePoints code points,
// whichever comes first; whole when it has fewer.
std::string kept(std::string_view text);

} // namespace LabelText
