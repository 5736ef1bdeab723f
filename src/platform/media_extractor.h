#pragma once

#include "platform/media_info.h"
#include "platform/media_reader.h"

#include <filesystem>
#include <memory>

namespace media {

// Fetches single pictures of a clip at full display size, upright, in any
// order of requests. Stepping forward decodes on from the previous request
// instead of seeking again. One extractor belongs to one thread at a time.
class FrameExtractor {
public:
    static constexpr double tolerance = 0.15;  // seconds either side of an inexact request

    // Throws media::Error when the file cannot be opened or has no video track.
    explicit FrameExtractor(const std::filesystem::path& file);
    ~FrameExtractor();
    FrameExtractor(const FrameExtractor&) = delete;
    FrameExtractor& operator=(const FrameExtractor&) = delete;

    const Info& info() const;

    // exact: the frame shown at t (the last one starting at or before t; the
    // first frame for earlier times, the last for later ones). Otherwise any
    // frame starting within `tolerance` of t, whichever is quickest to decode.
    // Frame::time tells which frame it is. Throws media::Error when the
    // picture cannot be decoded.
    Frame extract(double t, bool exact);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
