#pragma once
// A clip like real match footage for the benchmarks: flat test pictures
// decode and encode far faster than a camera's grain and hide the costs that
// matter.

#include <filesystem>

namespace BenchClips {

// A 1080p30 pitch of `frames` frames (H.264 in MP4, written by the media
// layer): mown stripes panning slowly, a dozen players running, and fresh
// grain in every pixel of every frame. Made once into the benchmarks'
// temporary folder (BV_BENCH_TMP, else the system's) and reused.
std::filesystem::path grainyPitch(int frames = 360);

} // namespace BenchClips
