#pragma once

#include "platform/media/reader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Motion {

// A clip's pictures at a reduced analysis size, one for each time k / fps on
// the clip's frame grid from the grid time nearest `start` to `until`: the
// frame shown at that time, so that a clip whose frames are not evenly spaced
// (or miss a few) still gives one picture per grid step, as the jobs count
// frames by the grid.
class GridFrames {
public:
    struct Frame {
        QImage image;    // BGRA, Format_ARGB32_Premultiplied
        double time = 0; // the grid time, seconds of the clip
    };

    // Pictures in presentation order as a decoder hands them out, already at
    // the analysis size: a clip's, or pictures made in memory. `next` gives
    // nothing after the last one and may throw media::Error; it is called on
    // the reading thread only.
    struct Source {
        media::Info info;
        QSize size;
        std::function<std::optional<media::Frame>()> next;
    };

    // Throws media::Error when the clip cannot be opened or read.
    GridFrames(const std::filesystem::path& clip, double start, double until, int maxWidth);
    // The source's pictures from the one shown at `start`; it may begin
    // earlier.
    GridFrames(Source source, double start, double until);
    ~GridFrames();
    GridFrames(const GridFrames&) = delete;
    GridFrames& operator=(const GridFrames&) = delete;

    const media::Info& info() const;
    QSize size() const;

    // The picture for the next grid time, or nothing after the window or the
    // clip's last frame. Throws media::Error.
    std::optional<Frame> next();

    // As next(), but a clip that can't be read further also gives nothing:
    // following ends where the clip stops being readable.
    std::optional<Frame> nextReadable();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Motion
