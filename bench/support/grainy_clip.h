#pragma once
// A clip like real match footage for the benchmarks: flat test pictures
// decode and encode far faster than a camera's grain and hide the costs that
// matter.

#include <QImage>

#include <filesystem>

namespace BenchClips {

// A 1080p30 pitch of `frames` frames (H.264 in MP4, written by the media
// layer): mown stripes panning slowly, a dozen players running, and fresh
// grain in every pixel of every frame. Made once into the benchmarks'
// temporary folder (BV_BENCH_TMP, else the system's) and reused.
std::filesystem::path grainyPitch(int frames = 360);

// Eight seconds of that pitch as a camera writes them: 1080p25 at 8 Mbit/s
// with one key frame at the start, over a steady tone. Made once into the
// same folder and reused.
std::filesystem::path grainyCamera();

// The sample match's still scene at `at` seconds, at 1080p with sensor grain.
QImage grainySampleFrame(double at);
// One second of that frame at 30 fps, for the sample freeze to stand on;
// made once into the same folder and reused.
std::filesystem::path grainySample(double at);

// One second of the sample match's still scene at 1080p30 with sensor grain
// (the same grain every frame), for the sample freeze to stand on. Made once
// into the same folder and reused.
std::filesystem::path grainySample(double at);

} // namespace BenchClips
