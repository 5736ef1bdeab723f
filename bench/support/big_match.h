#pragma once
// A long match as a coach's project holds it: 40 pauses of 8 drawings, half
// of them followed for 15 s at 50 fps, with 15 s of camera rows after every
// pause; about 4 MB as a file.

#include "model/project.h"

#include <string>

namespace BenchDocs {

// The pauses stand at first, first + spacing, … seconds of the clip.
Project bigMatch(std::string clipPath = "/media/matches/first half.mp4", double first = 10, double spacing = 30);

} // namespace BenchDocs
