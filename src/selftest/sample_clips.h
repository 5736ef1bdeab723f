#pragma once

#include <filesystem>
#include <vector>

// Files made from the sample match that the rest of the program opens like
// real material.
namespace DevTools {

// Writes the silent sample clip (H.264 MP4, 1280 by 720): frames stamped
// i / fps for i below seconds × fps truncated, each showing the scene at its
// own time. Replaces the file once the clip is complete; refuses a target
// that is not a plain file. Throws UserFailure "Couldn't write the
// sample clip <file> (<reason>).", or "No file name was given.".
void makeSample(const std::filesystem::path& file, double seconds = 6.0, int fps = 30);

// The sample clip with a 0.15 s beep of 880 Hz at the start of every second.
// Leaves "pic-only.mp4" and "tone.m4a" beside the target. Blocks its caller;
// throws UserFailure as makeSample does.
void makeSampleWithSound(const std::filesystem::path& file);

// The mono 44.1 kHz beep track of the clip with sound: 6 s, exactly 264600 samples.
std::vector<float> sampleTone();

// Writes a 256 by 256 shield-shaped crest as PNG. Returns false when the file
// could not be written.
bool makeTestLogo(const std::filesystem::path& file);

} // namespace DevTools
