#pragma once

#include "platform/media/audio.h"

#include <filesystem>
#include <utility>
#include <vector>

// Clips whose sound has gaps in its time stamps, as cameras and broadcast
// recordings write them when sound packets are dropped, and as an MP4 muxer
// without edit lists writes a late start: the packets are laid at the times
// asked for, with nothing in the file filling the gaps.
namespace GappedSound {

inline constexpr int rate = 48000;
inline constexpr int packetFrames = 1024; // one AAC packet
inline constexpr double toneHz = 440;
inline constexpr double toneLevel = 0.4;

struct Spec {
    double fps = 25;
    int frames = 50;
    // Time stamp of the first picture; its time stamps grow from there.
    double pictureFrom = 0;
    // Seconds of the sound's own timeline (as encoded, without gaps).
    double soundSeconds = 2;
    double toneFrom = 0; // a mono tone over [toneFrom, toneTo), silence elsewhere
    double toneTo = 1;
    // Sound packet i and every one after it are stamped this many seconds
    // later than the packet before it ends; packet 0 (the encoder's priming,
    // silent) is at time 0, and sound second s is in packet 1 + s × rate /
    // packetFrames.
    std::vector<std::pair<int, double>> gaps;
};

// Writes the MP4 (replacing the file). Throws media::Error.
void make(const std::filesystem::path& file, const Spec& spec);

// Seconds from the start of the first sound packet to the sound's own
// second 0: the encoder's silent priming packet.
inline constexpr double priming = double(packetFrames) / rate;

// The clips the export and the preview are both checked with.
// The first picture at 0.08 s, the first sound packet at 0 s lasting until
// the next at 0.58 s (an MP4 written without edit lists): the tone starts at
// 0.5 s of the clip and lasts 1 s.
inline Spec lateStart()
{
    return {.pictureFrom = 0.08, .soundSeconds = 1.5, .toneTo = 1, .gaps = {{1, 0.58 - priming}}};
}
// Sound packets missing for 0.3 s after 0.512 s: the tone, meant to end at
// 1.02 s, ends at 1.32 s.
inline Spec gapInTheMiddle() { return {.gaps = {{24, 0.3}}}; }
// Ten packets after 0.512 s each stamped 500 samples before the one before it
// ends: the tone, meant to end at 1.02 s, ends 0.1 s earlier.
inline Spec overlaps()
{
    Spec spec;
    for (int i = 24; i < 34; ++i) spec.gaps.push_back({i, -500.0 / rate});
    return spec;
}

// A stretch of sound, in seconds, that holds the tone or silence.
struct Window {
    double from;
    double to;
    bool tone;
};

// Checks each window of the first channel of `sound`.
void expectWindows(const media::Pcm& sound, const std::vector<Window>& windows);

} // namespace GappedSound
