#pragma once

#include "platform/media/info.h"

#include <QImage>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

namespace media {

// One decoded picture: BGRA in memory (QImage::Format_ARGB32_Premultiplied,
// alpha 255), upright as displayed, with its presentation time in seconds.
// Rows are padded: step through them by bytesPerLine() or scanLine().
struct Frame {
    QImage image;
    double time = 0;
};

// A frame as the decoder gave it, before any conversion: it can go to a
// VideoWriter unconverted (see VideoWriter::write), and its picture is made
// by the reader that decoded it only when asked for. Copies share the frame.
class Decoded {
public:
    Decoded();
    ~Decoded();
    Decoded(const Decoded&);
    Decoded& operator=(const Decoded&);

    double time() const; // presentation time in seconds

    struct Data;
    const std::shared_ptr<Data>& data() const { return d; }

private:
    friend class FrameReader;
    std::shared_ptr<Data> d;
};

// Size of a reduced analysis picture: the display size scaled by
// min(maxWidth / width, 1), each side made even (twice the nearest whole
// number to half of it, halves away from zero). maxWidth <= 0 keeps the
// display size as it is.
QSize scaledSize(QSize display, int maxWidth);

// Decodes a clip's first video track in presentation order.
//
// Pictures come from a small pool. A returned QImage is never written to again
// while any copy of it is alive; the reader reuses its memory for a later
// frame only once every copy has been dropped. Keeping frames is therefore
// safe and costs one allocation per kept frame; dropping (or reassigning) each
// frame before asking for the next one decodes without allocating. Every
// frame handed out has its own QImage::cacheKey(), reused memory or not.
//
// One reader belongs to one thread at a time.
class FrameReader {
public:
    struct Options {
        double start = 0;                                     // first frame delivered: the one shown at this time
        double end = std::numeric_limits<double>::infinity(); // frames shown from here on are not delivered
        int maxWidth = 0;                                     // > 0: pictures of scaledSize(display size, maxWidth)
    };

    // Throws media::Error when the file cannot be opened, has no video track
    // or its decoder cannot start.
    explicit FrameReader(const std::filesystem::path& file);
    FrameReader(const std::filesystem::path& file, Options options);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    const Info& info() const;
    QSize size() const; // size of the delivered pictures

    // The next frame, or nothing after the last one (end of the file or of
    // the range). Throws media::Error when the file cannot be read further.
    std::optional<Frame> next();
    // The same frame as next() would give, not converted yet: for callers
    // that pass most frames on as they are.
    std::optional<Decoded> nextDecoded();
    // A decoded frame's picture, as next() gives it; converted on the first
    // request and kept with the frame. The frame must come from this reader.
    // Throws media::Error.
    QImage picture(const Decoded& frame);
    // The time of the frame next() will deliver, decoding it when need be;
    // nothing when there is none. Throws media::Error as next() does.
    std::optional<double> nextTime();
    // Whether the file ended before its index did, so frames are missing
    // after the last one delivered (a copy or recording that was cut short,
    // or one whose index points past the file's end half way).
    bool cutShort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
