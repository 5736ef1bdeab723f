#include "platform/media/extractor.h"

#include "platform/media/converter.h"
#include "platform/media/video_source.h"
#include "platform/threads/side_by_side.h"

#include <QScopeGuard>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace media {

struct FrameExtractor::Impl {
    ff::VideoSource source;
    ff::Converter converter;
    ff::FramePtr current; // last frame decoded
    ff::FramePtr next;    // the frame after `current` when already decoded
    ff::FramePtr spare;
    Frame picture; // `current` converted, when it has been
    bool converted = false;
    // Whether the frame-threaded decoder stands right after `current` (or
    // `next`). A picture decoded on its own after a seek leaves it short.
    bool onTrack = false;
    // Bringing it up to `current` has begun: it has given a frame from the
    // key frame on and decodes on towards `current`.
    bool catchingUp = false;
    // For a picture decoded on its own: no frame after it starts before this.
    int64_t shownUntil = 0;
    // The converter has got ready for the first picture.
    bool readied = false;

    // Found once, when the file is opened: the source stands at its start again after it.
    std::optional<double> readable;
    std::optional<double> soundReadable;

    explicit Impl(const std::filesystem::path& file)
        : source(file), converter(ff::Converter::Threads::whenPrepared), readable(source.readableUntil()),
          soundReadable(source.soundReadableUntil())
    {
    }

    AVRational base() const { return source.stream()->time_base; }
    static int64_t pts(const ff::FramePtr& f) { return ff::VideoSource::ptsOf(f.get()); }

    ff::FramePtr take()
    {
        ff::FramePtr frame = spare ? std::move(spare) : ff::makeFrame();
        av_frame_unref(frame.get());
        return frame;
    }

    // Decodes the frame after `current` into `next`, unless it is there
    // already; false at the end, or when `goOn` stopped it.
    bool peek(const std::function<bool()>& goOn = {})
    {
        if (next) return true;
        ff::FramePtr frame = take();
        if (!source.decode(frame.get(), goOn)) {
            spare = std::move(frame);
            return false;
        }
        next = std::move(frame);
        return true;
    }

    // Decodes the frame after `current` into `current`; false at the end.
    bool advance()
    {
        if (!peek()) return false;
        if (current) spare = std::move(current);
        current = std::move(next);
        converted = false;
        return true;
    }

    // The source moves: the frames decoded before lead nowhere any more.
    void forgetFrames()
    {
        next.reset();
        if (current) spare = std::move(current);
        converted = false;
        catchingUp = false;
    }

    // Whether decoding on from `current` reaches `ticks` without passing a
    // key frame, so that seeking would not be quicker.
    bool canDecodeOnTo(int64_t ticks) const
    {
        if (!current || pts(current) > ticks) return false;
        AVStream* stream = source.stream();
        const int key = av_index_search_timestamp(stream, ticks, AVSEEK_FLAG_BACKWARD);
        if (key < 0) return false;
        const AVIndexEntry* entry = avformat_index_get_entry(stream, key);
        return entry && current->pkt_dts != AV_NOPTS_VALUE && entry->timestamp <= current->pkt_dts;
    }

    void seekBefore(int64_t ticks)
    {
        forgetFrames();
        ff::FramePtr frame = take();
        onTrack = true;
        if (source.seekBefore(ticks, frame.get()))
            current = std::move(frame);
        else
            spare = std::move(frame);
    }

    // The picture between `first` and `last` decoded on its own (see
    // VideoSource::pictureBetween); false where the frame threads are quicker.
    bool seekPicture(int64_t first, int64_t last)
    {
        // Whatever comes of it, the source moves.
        forgetFrames();
        ff::FramePtr frame = take();
        int64_t until = 0;
        bool found = false;
        if (readied) {
            found = source.pictureBetween(first, last, frame.get(), until);
        } else {
            found = decodeFirstPicture(first, last, frame.get(), until);
            readied = true;
        }
        if (!found) {
            spare = std::move(frame);
            return false;
        }
        current = std::move(frame);
        onTrack = false;
        shownUntil = until;
        return true;
    }

    // pictureBetween() for the clip's first picture, while the converter
    // gets ready for it beside the decoding, which takes far longer: from
    // the moment the decoder knows the picture's format.
    bool decodeFirstPicture(int64_t first, int64_t last, AVFrame* picture, int64_t& shownUntil)
    {
        std::mutex lock;
        std::condition_variable told;
        ff::FramePtr like;
        bool decoded = false;
        source.listenForFormat([&](ff::FramePtr heard) {
            std::lock_guard guard(lock);
            like = std::move(heard);
            told.notify_all();
        });
        const auto deaf = qScopeGuard([&] { source.listenForFormat({}); });
        bool found = false;
        // Parts are taken in order, so the decoding has begun before the
        // other part waits for it.
        pool::sideBySide(2, [&](int part) {
            if (part == 0) {
                const auto over = qScopeGuard([&] {
                    std::lock_guard guard(lock);
                    decoded = true;
                    told.notify_all();
                });
                found = source.pictureBetween(first, last, picture, shownUntil);
                return;
            }
            std::unique_lock guard(lock);
            told.wait(guard, [&] { return like || decoded; });
            const ff::FramePtr known = std::move(like);
            guard.unlock();
            if (known) converter.getReady(known.get(), source.info().size, source.info().rotation);
        });
        return found;
    }

    // Brings the frame-threaded decoder up to `current`, decoding the same
    // frames again from the key frame; `current` and its picture stay.
    // False when `goOn` stopped it first (asked before every packet); the
    // next call goes on from there, or seeks again when stopped before the
    // key frame's picture came.
    bool catchUp(const std::function<bool()>& goOn)
    {
        if (onTrack || !current) return true;
        const int64_t shown = pts(current);
        ff::FramePtr frame;
        if (!catchingUp) {
            // Starting the frame threads is costly: not for a request that
            // is already gone.
            if (!goOn()) return false;
            frame = take();
            if (!source.seekBefore(shown, frame.get(), goOn)) {
                spare = std::move(frame);
                if (source.stopped()) return false;
                ff::fail(AVERROR_INVALIDDATA);
            }
            catchingUp = true;
        }
        for (;;) {
            if (frame && pts(frame) >= shown) {
                // The same frame as `current`, or (should the decoders ever
                // disagree on which frames exist) the one after it.
                if (pts(frame) > shown)
                    next = std::move(frame);
                else
                    spare = std::move(frame);
                break;
            }
            if (frame) spare = std::move(frame);
            frame = take();
            if (!source.decode(frame.get(), goOn)) {
                spare = std::move(frame);
                if (source.stopped()) return false;
                break;
            }
        }
        catchingUp = false;
        onTrack = true;
        return true;
    }

    // Whether `current` is the frame shown at `ticks`.
    bool shows(int64_t ticks) const
    {
        if (!current) return false;
        const int64_t shown = pts(current);
        return next ? shown <= ticks && pts(next) > ticks : !onTrack && shown <= ticks && ticks < shownUntil;
    }

    Frame deliver()
    {
        if (!converted) {
            picture = Frame{converter.convert(current.get(), source.info().size, source.info().rotation),
                            source.secondsAt(pts(current))};
            converted = true;
        }
        return picture;
    }
};

FrameExtractor::FrameExtractor(const std::filesystem::path& file) : d(std::make_unique<Impl>(file)) { }

FrameExtractor::~FrameExtractor() = default;

const Info& FrameExtractor::info() const { return d->source.info(); }

std::optional<double> FrameExtractor::readableUntil() const { return d->readable; }

std::optional<double> FrameExtractor::soundReadableUntil() const { return d->soundReadable; }

Frame FrameExtractor::extract(double t, bool exact)
{
    using Round = ff::VideoSource::Round;
    const int64_t wanted = d->source.ticksAt(t, exact ? Round::down : Round::nearest);
    const int64_t slack = exact ? 0 : ff::ticksOf(tolerance, d->base());
    const auto within = [&](int64_t pts) { return pts >= wanted - slack && pts <= wanted + slack; };

    if (d->current && (exact ? d->shows(wanted) : within(Impl::pts(d->current)))) return d->deliver();
    if (d->canDecodeOnTo(wanted + slack)) {
        d->catchUp([] { return true; });
    } else {
        // After a seek the one picture is decoded on its own where that is
        // quicker than filling the frame threads first.
        if (d->seekPicture(wanted - slack, wanted + slack)) return d->deliver();
        d->seekBefore(wanted + slack);
    }
    if (!d->current && !d->advance()) ff::fail(AVERROR_EOF);
    // Decode on until the frame wanted: for an exact request the last one
    // starting at or before t; otherwise the first within the tolerance.
    while (!(slack > 0 && within(Impl::pts(d->current)))) {
        if (!d->peek() || Impl::pts(d->next) > wanted + slack) break;
        d->advance();
    }
    return d->deliver();
}

void FrameExtractor::prepareToStepOn(const std::function<bool()>& goOn)
{
    if (!d->current || !d->catchUp(goOn) || !goOn()) return;
    d->peek(goOn);
    if (goOn()) d->converter.prepare(d->current.get(), d->source.info().size, d->source.info().rotation);
}

bool FrameExtractor::standsAt(double t) const { return d->shows(d->source.ticksAt(t, ff::VideoSource::Round::down)); }

std::optional<Frame> FrameExtractor::stepOn()
{
    if (!d->current) return std::nullopt;
    d->catchUp([] { return true; });
    if (!d->advance()) return std::nullopt;
    return d->deliver();
}

} // namespace media
