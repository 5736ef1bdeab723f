#pragma once

#include "platform/media/info.h"
#include "platform/media/reader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace media {

// Fetches single pictures of a clip at full display size, upright, in any
// order of requests. Stepping forward decodes on from the previous request
// instead of seeking again. One extractor belongs to one thread at a time.
class FrameExtractor {
public:
    static constexpr double tolerance = 0.15; // seconds either side of an inexact request

    // Throws media::Error when the file cannot be opened or has no video track.
    explicit FrameExtractor(const std::filesystem::path& file);
    ~FrameExtractor();
    FrameExtractor(const FrameExtractor&) = delete;
    FrameExtractor& operator=(const FrameExtractor&) = delete;

    const Info& info() const;
    // For a file cut short (it ends before its index does), the seconds up
    // to which its pictures can be read; nothing for a whole file, or where
    // they reach the clip's end within a frame. Past there, extract() gives
    // the last picture there is.
    std::optional<double> readableUntil() const;
    // Likewise for the clip's sound, which a cut can leave short while every
    // picture is there: sound is stored beside the pictures of its time.
    std::optional<double> soundReadableUntil() const;

    // exact: the frame shown at t (the last one starting at or before t; the
    // first frame for earlier times, the last for later ones). Otherwise any
    // frame starting within `tolerance` of t, whichever is quickest to decode.
    // Frame::time tells which frame it is. Throws media::Error when the
    // picture cannot be decoded.
    Frame extract(double t, bool exact);

    // A picture fetched after a seek is decoded on its own, without the
    // frame threads that keep stepping quick; this brings them up to it, so
    // that stepping on from it (or fetching a picture shortly after it) is as
    // quick as from any other. Call it while the picture is being looked at.
    // Stops early when `goOn` says no (asked before every packet read);
    // extract() then finishes the work as far as it needs. Throws
    // media::Error.
    void prepareToStepOn(const std::function<bool()>& goOn);

    // Whether the picture fetched last is the frame shown at t, which
    // extract(t, true) gives at once.
    bool standsAt(double t) const;
    // The frame after the one fetched or stepped to last, decoding on from
    // it: a moving picture. Nothing after the clip's last frame, or before
    // anything was fetched. Throws media::Error.
    std::optional<Frame> stepOn();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
