#pragma once

#include <QSize>

#include <filesystem>

namespace media {

// Frame rate used wherever a clip's rate matters: the nominal rate when it
// lies strictly between 1 and 241 frames per second, else 30.
double usableFrameRate(double nominal);

// Seconds as a count of 1/60000 s, the time scale of frame requests and of
// written frames (nearest tick, halves away from zero).
constexpr int timeScale = 60000;

struct Info {
    bool hasVideo = false;
    bool hasAudio = false;
    QSize codedSize;  // pixels as stored
    int rotation = 0; // clockwise quarter turns applied for display: 0, 90, 180 or 270
    // Display size in square pixels: codedSize widened or narrowed by the
    // shape of its pixels (720 × 576 DV of wide pixels shows 1024 × 576),
    // with the rotation applied. Pictures are delivered, drawn on and
    // exported at this size.
    QSize size;
    double nominalFps = 0;    // the video stream's own rate, 0 when it gives none
    double fps = 30;          // usableFrameRate(nominalFps)
    double duration = 0;      // seconds, the longest of the container and its streams; the container's
                              // only as far as the streams' packets reach
    double audioDuration = 0; // seconds of the first audio track, 0 without one

    bool operator==(const Info&) const = default;
};

// Whether pictures or sound that can be read up to `readUpTo` (clip seconds)
// end more than a frame before the clip does. A file that lost less than
// that, its last picture or a few hundredths of its sound, shows and sounds
// whole.
bool fallsShort(const Info& clip, double readUpTo);

// Reads a file's tracks and properties. Throws media::Error when the file is
// missing, unreadable or not a media file.
Info probe(const std::filesystem::path& file);

} // namespace media
