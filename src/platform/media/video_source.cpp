#include "platform/media/video_source.h"
#include "platform/threads/side_by_side.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include <sys/stat.h>

#include <QScopeGuard>

namespace media::ff {

namespace {

// The index of the packet shown earliest between `first` and `last`, else of
// the last one shown before `first`; the count of packets when there is none.
std::size_t shownBetween(const std::vector<PacketPtr>& packets, int64_t first, int64_t last)
{
    std::size_t chosen = packets.size();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const int64_t pts = packets[i]->pts;
        if (pts >= first && pts <= last && (chosen == packets.size() || pts < packets[chosen]->pts)) chosen = i;
    }
    if (chosen == packets.size())
        for (std::size_t i = 0; i < packets.size(); ++i)
            if (packets[i]->pts < first && (chosen == packets.size() || packets[i]->pts > packets[chosen]->pts))
                chosen = i;
    return chosen;
}

} // namespace

VideoSource::VideoSource(const std::filesystem::path& file)
    : format_(openInput(file, Probing::container)), packet_(makePacket())
{
    const int index = firstStream(format_.get(), AVMEDIA_TYPE_VIDEO);
    stream_ = format_->streams[index];
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != index) format_->streams[i]->discard = AVDISCARD_ALL;
    // Fails at once where the stream cannot be decoded at all; the frame
    // threads start when first needed.
    single_ = openPictureDecoder(Threads::single);
    info_ = infoOf(format_.get());
    if (stream_->start_time != AV_NOPTS_VALUE)
        origin_ = std::clamp<int64_t>(stream_->start_time, INT64_MIN / 4, INT64_MAX / 4);
    const AVRational rate = stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate : stream_->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameTicks_ = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream_->time_base));
    // AVI stamps packets with the count of frames decoded before them, and a
    // decoder that holds pictures back to put B-frames in order hands each
    // one out as a later packet goes in: its frames come out stamped as many
    // frames late as it holds back.
    if (std::strcmp(format_->iformat->name, "avi") == 0 && stream_->codecpar->video_delay > 0)
        lateTicks_ = stream_->codecpar->video_delay * frameTicks_;
}

std::optional<double> VideoSource::readableUntil()
{
    if (!endsEarly(format_.get(), stream_)) return std::nullopt;
    // The last packet the file holds whole; the index lists packets in
    // decoding order, and a picture shown later than it may come before it.
    const int64_t fileSize = avio_size(format_->pb);
    int whole = avformat_index_get_entries_count(stream_) - 1;
    for (; whole >= 0; --whole) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream_, whole);
        if (entry && entry->pos + entry->size <= fileSize) break;
    }
    if (whole < 0) return 0.0;
    // Pictures are put back in order over at most this many packets (the
    // deepest reordering H.264 and HEVC allow): reading from that far back
    // to the end finds the last picture shown.
    constexpr int deepestReordering = 16;
    const AVIndexEntry* from = avformat_index_get_entry(stream_, std::max(0, whole - deepestReordering));
    // The demuxer hands out the packet the file ends in as far as it goes;
    // it decodes to nothing, so only those up to the last whole one count.
    const int64_t lastWhole = avformat_index_get_entry(stream_, whole)->timestamp;
    int64_t last = lastWhole;
    if (from
        && av_seek_frame(format_.get(), stream_->index, from->timestamp, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) >= 0) {
        bool ended = false;
        while (readPacketTolerantly(format_.get(), packet_.get(), ended)) {
            if (packet_->stream_index == stream_->index && packet_->pts != AV_NOPTS_VALUE
                && packet_->dts != AV_NOPTS_VALUE && packet_->dts <= lastWhole)
                last = std::max(last, packet_->pts);
            av_packet_unref(packet_.get());
        }
    }
    seekToStart();
    const double until = secondsAt(last) + 1 / info_.fps;
    return fallsShort(info_, until) ? std::optional(until) : std::nullopt;
}

std::optional<double> VideoSource::soundReadableUntil() const
{
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* sound = format_->streams[i];
        if (sound->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        const std::optional<int64_t> held = heldUntil(format_.get(), sound);
        if (!held) return std::nullopt;
        const double until = std::max(0.0, double(*held) * av_q2d(sound->time_base) - clipStartOf(format_.get()));
        return fallsShort(info_, until) ? std::optional(until) : std::nullopt;
    }
    return std::nullopt;
}

CodecPtr VideoSource::openPictureDecoder(Threads threads)
{
    return openDecoder(stream_, threads, [this](AVCodecContext* context) {
        context->opaque = this;
        context->get_format = formatChosen;
    });
}

AVPixelFormat VideoSource::formatChosen(AVCodecContext* context, const AVPixelFormat* formats)
{
    const AVPixelFormat chosen = avcodec_default_get_format(context, formats);
    const auto* source = static_cast<const VideoSource*>(context->opaque);
    // Nothing may be thrown back through the decoder: a frame that cannot
    // be had only leaves the listener unheard.
    FramePtr like(chosen != AV_PIX_FMT_NONE && source->formatHeard_ ? av_frame_alloc() : nullptr);
    if (like) {
        like->width = context->width;
        like->height = context->height;
        like->format = chosen;
        like->colorspace = context->colorspace;
        like->color_range = context->color_range;
        source->formatHeard_(std::move(like));
    }
    return chosen;
}

AVCodecContext* VideoSource::codec()
{
    // Starting the frame threads is left until a picture is wanted from
    // them: the first picture of a clip is decoded without them.
    if (!codec_) codec_ = openDecoder(stream_);
    return codec_.get();
}

int64_t VideoSource::ticksAt(double clipSeconds, Round round) const
{
    static constexpr AVRounding rounding[] = {AV_ROUND_NEAR_INF, AV_ROUND_DOWN, AV_ROUND_UP};
    int64_t ticks = 0;
    if (__builtin_add_overflow(ticksOf(clipSeconds, stream_->time_base, rounding[int(round)]), origin_, &ticks))
        return clipSeconds > 0 ? INT64_MAX : INT64_MIN;
    return ticks;
}

double VideoSource::secondsAt(int64_t ticks) const
{
    return (double(ticks) - double(origin_)) * av_q2d(stream_->time_base);
}

int64_t VideoSource::ptsOf(const AVFrame* frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

bool VideoSource::decode(AVFrame* frame, const std::function<bool()>& goOn)
{
    if (decodeNext(frame, goOn)) return true;
    if (!decodedAny_ && !stopped_) fail(AVERROR_INVALIDDATA);
    return false;
}

bool VideoSource::decodeNext(AVFrame* frame, const std::function<bool()>& goOn)
{
    stopped_ = false;
    // A decoder that reports nothing but failures for this many calls in a
    // row is given up on, so damage can never keep it turning.
    constexpr int failuresInARow = 1024;
    int failures = 0;
    for (;;) {
        const int received = avcodec_receive_frame(codec(), frame);
        if (received >= 0) {
            restamp(frame);
            return decodedAny_ = true;
        }
        if (received != AVERROR_EOF && received != AVERROR(EAGAIN)) {
            // A picture that cannot be decoded is left out; the decoder
            // carries on at the next one.
            if (received == AVERROR(ENOMEM) || ++failures > failuresInARow) fail(received);
            continue;
        }
        if (received == AVERROR_EOF || draining_) return false;
        if (goOn && !goOn()) {
            stopped_ = true;
            return false;
        }
        if (!readPacketTolerantly(format_.get(), packet_.get(), cutShort_)) {
            draining_ = true;
            check(avcodec_send_packet(codec(), nullptr));
            continue;
        }
        if (packet_->stream_index == stream_->index) {
            const int sent = avcodec_send_packet(codec(), packet_.get());
            // A damaged packet is left out, as players do; the decoder
            // carries on at the next one.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) fail(sent);
        }
        av_packet_unref(packet_.get());
    }
}

void VideoSource::seek(int64_t ticks)
{
    check(av_seek_frame(format_.get(), stream_->index, ticks, AVSEEK_FLAG_BACKWARD));
    flush();
}

void VideoSource::flush()
{
    if (codec_) avcodec_flush_buffers(codec_.get());
    draining_ = false;
    lastShown_ = AV_NOPTS_VALUE;
}

void VideoSource::restamp(AVFrame* frame)
{
    int64_t shown = ptsOf(frame);
    if (shown == AV_NOPTS_VALUE) {
        // Frames drained from the decoder at the end of an AVI file come
        // with no time at all: each follows the one before.
        if (lastShown_ == AV_NOPTS_VALUE) return;
        shown = lastShown_ + frameTicks_;
    } else {
        shown -= lateTicks_;
    }
    frame->best_effort_timestamp = shown;
    lastShown_ = shown;
}

void VideoSource::seekToStart()
{
    // Time stamps lead to the packet decoded at the first frame's time,
    // which with reordered frames is not the first packet: ask for the
    // earliest place the file has instead. A seek to the first byte does
    // that only for demuxers that read straight on from where the file
    // stands (MPEG-TS, raw streams); those that keep their own place
    // (Matroska and WebM, AVI, MP4) read on from it, or read nothing.
    // Raw streams refuse the first way, and a demuxer that refuses both
    // is sent to the first frame's time.
    if (avformat_seek_file(format_.get(), -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) < 0) {
        const bool byBytes = !(format_->iformat->flags & AVFMT_NO_BYTE_SEEK)
            && av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
        if (!byBytes) check(av_seek_frame(format_.get(), stream_->index, origin_, AVSEEK_FLAG_BACKWARD));
    }
    flush();
}

bool VideoSource::seekBefore(int64_t ticks, AVFrame* first, const std::function<bool()>& goOn)
{
    // A stream without an index (MPEG-TS) is searched by time stamps, which
    // can land after the last key frame before the time sought: nothing
    // decodes from there, or only later frames. Each try goes back twice as
    // far; the last starts from the clip's first frame.
    constexpr int attempts = 8;
    int64_t back = std::max<int64_t>(1, ticksOf(1.0, stream_->time_base));
    int64_t target = ticks;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const bool fromStart = attempt == attempts - 1 || target <= origin_;
        if (fromStart)
            seekToStart();
        else
            seek(target);
        av_frame_unref(first);
        if (decodeNext(first, goOn)) {
            const int64_t shown = ptsOf(first);
            // Key frames are found by decode time; frames reordered around
            // one can start after the time sought: go back further.
            if (shown <= ticks || fromStart) return true;
            back = std::max(back, shown - ticks);
        } else if (fromStart || stopped_) {
            return false;
        }
        target = target - back < origin_ ? origin_ : target - back;
        back = back > INT64_MAX / 4 ? back : back * 2;
    }
    return false;
}

bool VideoSource::pictureBetween(int64_t first, int64_t last, AVFrame* picture, int64_t& shownUntil)
{
    // Past this many packets from the key frame, frame threads decoding them
    // side by side give the picture sooner than one thread does.
    constexpr std::size_t mostPackets = 4;
    // Packets read beyond those, to learn that none of them is shown
    // earlier, at most; a stream reordered deeper goes the slow way.
    constexpr std::size_t readAhead = 16;

    if (last <= origin_)
        seekToStart();
    else
        seek(last);
    // Packets from the key frame until one decoded after `last`: as no
    // frame is shown before it is decoded, none after that one is shown
    // by `last`. Reading stops earlier at a frame starting at `first`.
    std::vector<PacketPtr> packets;
    bool ended = false;
    bool exactly = false;
    for (;;) {
        PacketPtr packet = makePacket();
        if (!readPacketTolerantly(format_.get(), packet.get(), cutShort_)) {
            ended = true;
            break;
        }
        if (packet->stream_index != stream_->index) continue;
        // Packets without both times, shown before they are decoded, or
        // marked for the decoder alone leave the choice to decoding on.
        if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE || packet->pts < packet->dts
            || (packet->flags & AV_PKT_FLAG_DISCARD))
            return false;
        // So do pictures shown before their key frame (an open group,
        // which needs the one before) and a key frame after `last`.
        if (packets.empty() ? !(packet->flags & AV_PKT_FLAG_KEY) || packet->pts > last
                            : packet->pts < packets.front()->pts)
            return false;
        packets.push_back(std::move(packet));
        if (packets.back()->dts > last) break;
        // A frame starting right at `first` is the one wanted, whatever
        // follows: no frame starts at the same time.
        if (packets.back()->pts == first) {
            exactly = true;
            break;
        }
        if (packets.size() > mostPackets + readAhead) return false;
    }
    if (packets.empty()) return false;

    const std::size_t chosen = shownBetween(packets, first, last);
    if (chosen >= mostPackets) return false;
    const int64_t wanted = packets[chosen]->pts;
    shownUntil = ended ? INT64_MAX : exactly ? wanted + 1 : packets.back()->dts + 1;
    for (const PacketPtr& packet : packets)
        if (packet->pts > wanted) shownUntil = std::min(shownUntil, packet->pts);

    // Decoding stops at the chosen packet and the decoder is drained, so
    // the picture comes out without waiting for the packets behind it. A
    // picture cut into slices (as cameras write them) is decoded on several
    // threads; for one slice, starting them would only cost.
    const bool sliced = h264Slices(stream_->codecpar, packets.front().get()) > 1;
    if (sliced && !sliced_) sliced_ = openPictureDecoder(Threads::slices);
    AVCodecContext* decoder = sliced ? sliced_.get() : single_.get();
    avcodec_flush_buffers(decoder);
    const auto empty = qScopeGuard([decoder] { avcodec_flush_buffers(decoder); });
    const FramePtr frame = makeFrame();
    const FramePtr found = makeFrame();
    const auto receive = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder, frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received == AVERROR(ENOMEM)) fail(received);
            // Damage is left to decoding on, which passes over it.
            if (received < 0) return false;
            if (ptsOf(frame.get()) == wanted) {
                av_frame_unref(found.get());
                av_frame_move_ref(found.get(), frame.get());
            }
            av_frame_unref(frame.get());
        }
    };
    for (std::size_t i = 0; i <= chosen; ++i)
        if (avcodec_send_packet(decoder, packets[i].get()) < 0 || !receive()) return false;
    if (avcodec_send_packet(decoder, nullptr) < 0 || !receive() || !found->buf[0]) return false;
    av_frame_unref(picture);
    av_frame_move_ref(picture, found.get());
    // Where it came out of the drained decoder, it carries no packet time:
    // its own packet's tells which key frame it follows.
    picture->pkt_dts = packets[chosen]->dts;
    decodedAny_ = true;
    return true;
}

} // namespace media::ff
