/*
 * Turns a video file into upright pictures in presentation order, limited to a time range and
 * optionally reduced in size. Each request for a frame or its time goes through fill(), which
 * keeps the next frame at the front of a short queue and makes the skip to the start time on its
 * first call. From there a frame is either converted at once and its buffer recycled, or handed
 * out as decoded and converted only when picture() is asked for it.
 */
#include "platform/media/reader.h"

#include "platform/media/converter.h"
#include "platform/media/video_source.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace media {

QSize scaledSize(QSize display, int maxWidth)
{
    if (maxWidth <= 0 || display.isEmpty()) return display;
    const double m = std::min(double(maxWidth) / display.width(), 1.0);
    // Halving before rounding gives the even side: 1920x1080 at maxWidth 500 has a height of
    // 281.25, half is 140.625, rounded 141, so 282. Even unscaled, an odd side changes: 1079
    // becomes 1080.
    const auto even = [m](int side) { return int(2 * std::round(m * side / 2)); };
    return {even(display.width()), even(display.height())};
}

struct FrameReader::Impl {
    ff::VideoSource source;
    ff::Converter converter;
    Options options;
    QSize size;
    int64_t startTicks = 0;
    int64_t endTicks = 0;
    bool started = false;
    bool finished = false;
    std::deque<ff::FramePtr> queue; // decoded, not yet delivered
    ff::FramePtr spare;

    Impl(const std::filesystem::path& file, Options o) : source(file), options(o)
    {
        size = scaledSize(source.info().size, options.maxWidth);
        // Timestamps are whole ticks, so these roundings keep the comparisons exact: an end at
        // tick 10.4 becomes 11, and the frame at 10 is still delivered.
        startTicks = source.ticksAt(options.start, ff::VideoSource::Round::down);
        endTicks = source.ticksAt(options.end, ff::VideoSource::Round::up);
    }

    ff::FramePtr decodeOne()
    {
        ff::FramePtr frame = spare ? std::move(spare) : ff::makeFrame();
        if (!source.decode(frame.get())) {
            spare = std::move(frame);
            return nullptr;
        }
        return frame;
    }

    void recycle(ff::FramePtr frame)
    {
        // Drops the picture data but keeps the frame structure, which decodeOne() fills again.
        av_frame_unref(frame.get());
        spare = std::move(frame);
    }

    // Skips to the frame shown at the start time: the last one starting at
    // or before it, else the first one after it.
    void start()
    {
        started = true;
        ff::FramePtr candidate;
        if (options.start > 0) {
            candidate = spare ? std::move(spare) : ff::makeFrame();
            if (!source.seekBefore(startTicks, candidate.get())) return;
            // Nothing starts at or before the start time, so this later frame is the first to
            // deliver.
            if (ff::VideoSource::ptsOf(candidate.get()) > startTicks) {
                queue.push_back(std::move(candidate));
                return;
            }
        }
        // Only a frame past the start proves that the one before it is the one shown. With frames
        // at 0, 10, 20 and 30 and a start of 25, 20 is the candidate when 30 arrives; both are
        // queued, as 30 is already decoded and would otherwise be lost.
        while (ff::FramePtr frame = decodeOne()) {
            if (ff::VideoSource::ptsOf(frame.get()) <= startTicks) {
                if (candidate) recycle(std::move(candidate));
                candidate = std::move(frame);
                continue;
            }
            if (candidate) queue.push_back(std::move(candidate));
            queue.push_back(std::move(frame));
            return;
        }
        if (candidate) queue.push_back(std::move(candidate));
    }

    // Puts the next frame to deliver at the front of the queue; false when
    // there is none left in the file or the range.
    bool fill()
    {
        if (finished) return false;
        if (!started) start();
        // start() may have left two frames, which must go out before another is decoded.
        if (queue.empty())
            if (ff::FramePtr frame = decodeOne()) queue.push_back(std::move(frame));
        // The end is sticky: a frame at or past endTicks stays in the queue undelivered, and later
        // calls return false at once.
        if (queue.empty() || size.isEmpty() || ff::VideoSource::ptsOf(queue.front().get()) >= endTicks) {
            finished = true;
            return false;
        }
        return true;
    }
};

FrameReader::FrameReader(const std::filesystem::path& file) : FrameReader(file, Options{}) { }

FrameReader::FrameReader(const std::filesystem::path& file, Options options) : d(std::make_unique<Impl>(file, options))
{
}

FrameReader::~FrameReader() = default;

const Info& FrameReader::info() const { return d->source.info(); }

QSize FrameReader::size() const { return d->size; }

bool FrameReader::cutShort() const { return d->source.cutShort(); }

std::optional<double> FrameReader::nextTime()
{
    // The frame stays queued, so asking again gives the same time and next() still delivers it.
    if (!d->fill()) return std::nullopt;
    return d->source.secondsAt(ff::VideoSource::ptsOf(d->queue.front().get()));
}

Decoded::Decoded() = default;
Decoded::~Decoded() = default;
Decoded::Decoded(const Decoded&) = default;
Decoded& Decoded::operator=(const Decoded&) = default;

double Decoded::time() const { return d ? d->time : 0; }

std::optional<Decoded> FrameReader::nextDecoded()
{
    if (!d->fill()) return std::nullopt;
    Decoded decoded;
    decoded.d = std::make_shared<Decoded::Data>();
    Decoded::Data& data = *decoded.d;
    // The frame now belongs to the caller's copies, so unlike in next() it is not recycled.
    data.frame = std::move(d->queue.front());
    d->queue.pop_front();
    data.time = d->source.secondsAt(ff::VideoSource::ptsOf(data.frame.get()));
    data.rotation = d->source.info().rotation;
    data.fullSize = d->size == d->source.info().size;
    return decoded;
}

QImage FrameReader::picture(const Decoded& frame)
{
    Decoded::Data* data = frame.d.get();
    if (!data) throw Error("The frame is empty.");
    // The picture is stored in the data all copies share, so one conversion serves them all.
    if (data->picture.isNull()) data->picture = d->converter.convert(data->frame.get(), d->size, data->rotation);
    return data->picture;
}

std::optional<Frame> FrameReader::next()
{
    if (!d->fill()) return std::nullopt;
    ff::FramePtr frame = std::move(d->queue.front());
    d->queue.pop_front();
    // Read before recycle(), which resets the frame's fields along with its data.
    const int64_t pts = ff::VideoSource::ptsOf(frame.get());
    Frame result{d->converter.convert(frame.get(), d->size, d->source.info().rotation), d->source.secondsAt(pts)};
    d->recycle(std::move(frame));
    return result;
}

} // namespace media
