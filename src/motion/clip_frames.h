#pragma once

#include "platform/media/reader.h"

#include <filesystem>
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

    // Throws media::Error when the clip cannot be opened or read.
    GridFrames(const std::filesystem::path& clip, double start, double until, int maxWidth);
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
