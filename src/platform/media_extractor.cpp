#include "platform/media_extractor.h"

#include "platform/media_ffmpeg.h"

#include <cmath>

namespace media {

struct FrameExtractor::Impl {
    ff::VideoSource source;
    ff::Converter converter;
    ff::FramePtr current;  // last frame decoded, the decoder stands right after it
    ff::FramePtr next;     // the frame after `current` when already decoded
    ff::FramePtr spare;
    Frame picture;         // `current` converted, when it has been
    bool converted = false;

    explicit Impl(const std::filesystem::path& file) : source(file) {}

    AVRational base() const { return source.stream()->time_base; }
    static int64_t pts(const ff::FramePtr& f) { return ff::VideoSource::ptsOf(f.get()); }

    // Decodes the frame after `current` into `current`; false at the end.
    bool advance()
    {
        ff::FramePtr frame;
        if (next) {
            frame = std::move(next);
        } else {
            frame = spare ? std::move(spare) : ff::makeFrame();
            av_frame_unref(frame.get());
            if (!source.decode(frame.get())) {
                spare = std::move(frame);
                return false;
            }
        }
        if (current)
            spare = std::move(current);
        current = std::move(frame);
        converted = false;
        return true;
    }

    // Whether decoding on from `current` reaches `ticks` without passing a
    // key frame, so that seeking would not be quicker.
    bool canDecodeOnTo(int64_t ticks) const
    {
        if (!current || pts(current) > ticks)
            return false;
        AVStream* stream = source.stream();
        const int key = av_index_search_timestamp(stream, ticks, AVSEEK_FLAG_BACKWARD);
        if (key < 0)
            return false;
        const AVIndexEntry* entry = avformat_index_get_entry(stream, key);
        return entry && current->pkt_dts != AV_NOPTS_VALUE && entry->timestamp <= current->pkt_dts;
    }

    void seekBefore(int64_t ticks)
    {
        next.reset();
        if (current)
            spare = std::move(current);
        ff::FramePtr frame = spare ? std::move(spare) : ff::makeFrame();
        converted = false;
        if (source.seekBefore(ticks, frame.get()))
            current = std::move(frame);
        else
            spare = std::move(frame);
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

FrameExtractor::FrameExtractor(const std::filesystem::path& file) : d(std::make_unique<Impl>(file)) {}

FrameExtractor::~FrameExtractor() = default;

const Info& FrameExtractor::info() const
{
    return d->source.info();
}

Frame FrameExtractor::extract(double t, bool exact)
{
    const int64_t wanted = d->source.ticksAt(t);
    const int64_t slack = exact ? 0 : ff::ticksOf(tolerance, d->base());
    const auto within = [&](int64_t pts) { return pts >= wanted - slack && pts <= wanted + slack; };

    if (d->current) {
        const int64_t shown = Impl::pts(d->current);
        const bool answers = exact ? shown <= wanted && d->next && Impl::pts(d->next) > wanted : within(shown);
        if (answers)
            return d->deliver();
    }
    if (!d->canDecodeOnTo(wanted + slack))
        d->seekBefore(wanted + slack);
    if (!d->current && !d->advance())
        ff::fail(AVERROR_EOF);
    // Decode on until the frame wanted: for an exact request the last one
    // starting at or before t; otherwise the first within the tolerance.
    while (!(slack > 0 && within(Impl::pts(d->current)))) {
        if (!d->next) {
            auto frame = d->spare ? std::move(d->spare) : ff::makeFrame();
            av_frame_unref(frame.get());
            if (!d->source.decode(frame.get())) {
                d->spare = std::move(frame);
                break;
            }
            d->next = std::move(frame);
        }
        if (Impl::pts(d->next) > wanted + slack)
            break;
        d->advance();
    }
    return d->deliver();
}

} // namespace media
