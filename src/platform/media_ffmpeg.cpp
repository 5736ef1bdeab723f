#include "platform/media_ffmpeg.h"
#include "platform/side_by_side.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include <sys/stat.h>

#include <QScopeGuard>

namespace media::ff {

std::string describe(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0)
        return "unknown error";
    return text;
}

void fail(int error)
{
    throw Error(describe(error));
}

void OutputDeleter::operator()(AVFormatContext* c) const
{
    if (c && !(c->oformat->flags & AVFMT_NOFILE))
        avio_closep(&c->pb);
    avformat_free_context(c);
}

FramePtr makeFrame()
{
    return FramePtr(checkAlloc(av_frame_alloc()));
}

PacketPtr makePacket()
{
    return PacketPtr(checkAlloc(av_packet_alloc()));
}

namespace {

// Failures reach the caller as exceptions; the library's own chatter on
// standard error would only confuse.
void quietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

namespace {

// Whether the container alone tells every stream's size, rate, timing and
// sound layout. MP4 and MOV files carry it all in their header; finding it
// out otherwise decodes the first frame of each stream (some 100 ms for a
// grainy 1080p key frame) only to learn the same.
bool headerTellsAll(const AVFormatContext* format)
{
    if (!std::strstr(format->iformat->name, "mov") || format->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        const AVCodecParameters* c = s->codecpar;
        if (c->codec_id == AV_CODEC_ID_NONE || s->time_base.num <= 0 || s->time_base.den <= 0)
            return false;
        if (c->codec_type == AVMEDIA_TYPE_VIDEO && (c->width <= 0 || c->height <= 0 || c->extradata_size <= 0))
            return false;
        if (c->codec_type == AVMEDIA_TYPE_AUDIO && (c->sample_rate <= 0 || c->ch_layout.nb_channels <= 0))
            return false;
    }
    return true;
}

// Files are opened through the library's file protocol alone: a clip path
// from a project file ("a:b.mp4", "concat:…", "http://…") is a name in the
// file system, never a protocol, and a playlist cannot lead anywhere else.
std::string fileUrl(const std::filesystem::path& file)
{
    return "file:" + file.string();
}

} // namespace

InputPtr openInput(const std::filesystem::path& file, Probing probing)
{
    quietLibrary();
    // Reading a pipe or a device can block or never end: only plain files
    // are opened.
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw Error(S_ISDIR(status.st_mode) ? "it is a folder" : "it is a device or a pipe, not a file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, fileUrl(file).c_str(), nullptr, &options);
    av_dict_free(&options);
    check(opened);
    InputPtr format(raw);
    if (probing == Probing::decode || !headerTellsAll(format.get()))
        check(avformat_find_stream_info(format.get(), nullptr));
    return format;
}

OutputPtr openOutput(const std::filesystem::path& file, const char* formatName)
{
    quietLibrary();
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, formatName, file.c_str()));
    OutputPtr format(raw);
    if (!(format->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&format->pb, fileUrl(file).c_str(), AVIO_FLAG_WRITE));
    return format;
}

int firstStream(const AVFormatContext* format, AVMediaType type)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == type && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    fail(AVERROR_STREAM_NOT_FOUND);
}

bool endsEarly(AVFormatContext* format, const AVStream* stream)
{
    if (!format->pb)
        return false;
    const int64_t fileSize = avio_size(format->pb);
    if (fileSize <= 0)
        return false;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = count - 1; i >= 0 && i >= count - 16; --i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(stream), i))
            if (entry->pos + entry->size > fileSize)
                return true;
    return false;
}

bool readPacket(AVFormatContext* format, AVPacket* packet)
{
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (format->streams[i]->discard != AVDISCARD_ALL && endsEarly(format, format->streams[i]))
                fail(AVERROR_INVALIDDATA);
        return false;
    }
    check(read);
    return true;
}

bool readPacketTolerantly(AVFormatContext* format, AVPacket* packet, bool& cutShort)
{
    // Damage is passed over a bounded number of times in a row, so a file
    // that is nothing but damage still ends.
    constexpr int damagedInARow = 256;
    for (int damaged = 0;; ++damaged) {
        const int read = av_read_frame(format, packet);
        if (read == AVERROR_EOF) {
            for (unsigned i = 0; i < format->nb_streams; ++i)
                if (format->streams[i]->discard != AVDISCARD_ALL && endsEarly(format, format->streams[i]))
                    cutShort = true;
            return false;
        }
        if (read != AVERROR_INVALIDDATA || damaged >= damagedInARow)
            check(read);
        if (read >= 0)
            return true;
    }
}

int rotationOf(const AVStream* stream)
{
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

const AVStream* videoStreamOf(const AVFormatContext* format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return s;
    }
    return nullptr;
}

namespace {

// A stream's first time stamp in seconds, when it has one that makes sense.
std::optional<double> startSeconds(const AVStream* stream)
{
    if (stream->start_time == AV_NOPTS_VALUE)
        return std::nullopt;
    const double start = stream->start_time * av_q2d(stream->time_base);
    return std::isfinite(start) ? std::optional(start) : std::nullopt;
}

} // namespace

double clipStartOf(const AVFormatContext* format)
{
    const AVStream* video = videoStreamOf(format);
    return video ? startSeconds(video).value_or(0) : 0;
}

Info infoOf(const AVFormatContext* format)
{
    Info info;
    const AVStream* video = videoStreamOf(format);
    // Lengths are measured from the clip's start, so a stream that starts
    // before the first picture (sound in a broadcast recording) counts only
    // from there.
    const double clipStart = clipStartOf(format);
    const auto lengthFrom = [&](double start, double length) {
        return std::isfinite(start + length) ? std::max(0.0, start + length - clipStart) : 0.0;
    };
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->duration == AV_NOPTS_VALUE || s->duration <= 0) {
            if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                info.hasAudio = true;
            continue;
        }
        const double length = lengthFrom(startSeconds(s).value_or(clipStart), s->duration * av_q2d(s->time_base));
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !info.hasAudio) {
            info.hasAudio = true;
            info.audioDuration = length;
        }
        info.duration = std::max(info.duration, length);
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        // The file starts with its earliest stream; the demuxer says so only
        // once streams were decoded, so a header-only probe works it out.
        // It is counted in the demuxer's microseconds, as the demuxer does.
        int64_t first = format->start_time;
        if (first == AV_NOPTS_VALUE) {
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const AVStream* s = format->streams[i];
                if (s->start_time == AV_NOPTS_VALUE)
                    continue;
                const int64_t start = av_rescale_q(s->start_time, s->time_base, AV_TIME_BASE_Q);
                first = first == AV_NOPTS_VALUE ? start : std::min(first, start);
            }
        }
        const double start = first != AV_NOPTS_VALUE ? first / double(AV_TIME_BASE) : clipStart;
        info.duration = std::max(info.duration, lengthFrom(start, format->duration / double(AV_TIME_BASE)));
    }
    if (video) {
        info.hasVideo = true;
        info.codedSize = QSize(video->codecpar->width, video->codecpar->height);
        info.rotation = rotationOf(video);
        info.size = info.rotation % 180 ? info.codedSize.transposed() : info.codedSize;
        AVRational rate = video->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = video->r_frame_rate;
        info.nominalFps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        info.fps = usableFrameRate(info.nominalFps);
    }
    return info;
}

CodecPtr openDecoder(const AVStream* stream, Threads threads, const std::function<void(AVCodecContext*)>& setUp)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        fail(AVERROR_DECODER_NOT_FOUND);
    CodecPtr context(checkAlloc(avcodec_alloc_context3(codec)));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar));
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads == Threads::single ? 1 : 0;
    context->thread_type = threads == Threads::slices ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (setUp)
        setUp(context.get());
    check(avcodec_open2(context.get(), codec, nullptr));
    return context;
}

int h264Slices(const AVCodecParameters* codec, const AVPacket* packet)
{
    if (codec->codec_id != AV_CODEC_ID_H264 || !packet->data)
        return 0;
    const uint8_t* data = packet->data;
    const std::size_t size = std::size_t(packet->size);
    // Coded slices of a non-IDR and an IDR picture.
    const auto isSlice = [](uint8_t header) { return (header & 0x1f) == 1 || (header & 0x1f) == 5; };
    int slices = 0;
    if (codec->extradata_size >= 5 && codec->extradata[0] == 1) {
        // MP4 and MOV: each unit follows its length, in 1 to 4 bytes.
        const std::size_t lengthSize = std::size_t(codec->extradata[4] & 3) + 1;
        for (std::size_t at = 0; at + lengthSize < size;) {
            std::size_t length = 0;
            for (std::size_t i = 0; i < lengthSize; ++i)
                length = length << 8 | data[at + i];
            at += lengthSize;
            if (length == 0 || length > size - at)
                return 0;
            slices += isSlice(data[at]);
            at += length;
        }
        return slices;
    }
    // Elementary streams: each unit follows a 00 00 01 start code.
    for (std::size_t at = 0; at + 3 < size; ++at)
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
            slices += isSlice(data[at + 3]);
            at += 2;
        }
    return slices;
}

int64_t ticksOf(double seconds, AVRational timeBase)
{
    const double grid = std::round(seconds * timeScale);
    if (!std::isfinite(grid))
        return grid > 0 ? INT64_MAX / 2 : INT64_MIN / 2;
    const auto clamped = int64_t(std::clamp(grid, -9e15, 9e15));
    return av_rescale_q_rnd(clamped, AVRational{1, timeScale}, timeBase,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

double secondsOf(int64_t ticks, AVRational timeBase)
{
    return ticks * av_q2d(timeBase);
}

VideoSource::VideoSource(const std::filesystem::path& file)
    : format_(openInput(file, Probing::container)), packet_(makePacket())
{
    const int index = firstStream(format_.get(), AVMEDIA_TYPE_VIDEO);
    stream_ = format_->streams[index];
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != index)
            format_->streams[i]->discard = AVDISCARD_ALL;
    // Fails at once where the stream cannot be decoded at all; the frame
    // threads start when first needed.
    single_ = openPictureDecoder(Threads::single);
    info_ = infoOf(format_.get());
    if (stream_->start_time != AV_NOPTS_VALUE)
        origin_ = std::clamp<int64_t>(stream_->start_time, INT64_MIN / 4, INT64_MAX / 4);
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
    if (!codec_)
        codec_ = openDecoder(stream_);
    return codec_.get();
}

int64_t VideoSource::ticksAt(double clipSeconds) const
{
    int64_t ticks = 0;
    if (__builtin_add_overflow(ticksOf(clipSeconds, stream_->time_base), origin_, &ticks))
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
    if (decodeNext(frame, goOn))
        return true;
    if (!decodedAny_ && !stopped_)
        fail(AVERROR_INVALIDDATA);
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
        if (received >= 0)
            return decodedAny_ = true;
        if (received != AVERROR_EOF && received != AVERROR(EAGAIN)) {
            // A picture that cannot be decoded is left out; the decoder
            // carries on at the next one.
            if (received == AVERROR(ENOMEM) || ++failures > failuresInARow)
                fail(received);
            continue;
        }
        if (received == AVERROR_EOF || draining_)
            return false;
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
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                fail(sent);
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
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    draining_ = false;
}

void VideoSource::seekToStart()
{
    // Time stamps lead to the packet decoded at the first frame's time,
    // which with reordered frames is not the first packet: where the
    // container allows, go back to its first byte instead.
    if (format_->iformat->flags & AVFMT_NO_BYTE_SEEK)
        check(av_seek_frame(format_.get(), stream_->index, origin_, AVSEEK_FLAG_BACKWARD));
    else
        check(av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE));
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
            if (shown <= ticks || fromStart)
                return true;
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
        if (packet->stream_index != stream_->index)
            continue;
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
        if (packets.back()->dts > last)
            break;
        // A frame starting right at `first` is the one wanted, whatever
        // follows: no frame starts at the same time.
        if (packets.back()->pts == first) {
            exactly = true;
            break;
        }
        if (packets.size() > mostPackets + readAhead)
            return false;
    }
    if (packets.empty())
        return false;

    // The earliest between `first` and `last`, else the last before `first`.
    std::size_t chosen = packets.size();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const int64_t pts = packets[i]->pts;
        if (pts >= first && pts <= last && (chosen == packets.size() || pts < packets[chosen]->pts))
            chosen = i;
    }
    if (chosen == packets.size())
        for (std::size_t i = 0; i < packets.size(); ++i)
            if (packets[i]->pts < first && (chosen == packets.size() || packets[i]->pts > packets[chosen]->pts))
                chosen = i;
    if (chosen >= mostPackets)
        return false;
    const int64_t wanted = packets[chosen]->pts;
    shownUntil = ended ? INT64_MAX : exactly ? wanted + 1 : packets.back()->dts + 1;
    for (const PacketPtr& packet : packets)
        if (packet->pts > wanted)
            shownUntil = std::min(shownUntil, packet->pts);

    // Decoding stops at the chosen packet and the decoder is drained, so
    // the picture comes out without waiting for the packets behind it. A
    // picture cut into slices (as cameras write them) is decoded on several
    // threads; for one slice, starting them would only cost.
    const bool sliced = h264Slices(stream_->codecpar, packets.front().get()) > 1;
    if (sliced && !sliced_)
        sliced_ = openPictureDecoder(Threads::slices);
    AVCodecContext* decoder = sliced ? sliced_.get() : single_.get();
    avcodec_flush_buffers(decoder);
    const auto empty = qScopeGuard([decoder] { avcodec_flush_buffers(decoder); });
    const FramePtr frame = makeFrame();
    const FramePtr found = makeFrame();
    const auto receive = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder, frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received == AVERROR(ENOMEM))
                fail(received);
            // Damage is left to decoding on, which passes over it.
            if (received < 0)
                return false;
            if (ptsOf(frame.get()) == wanted) {
                av_frame_unref(found.get());
                av_frame_move_ref(found.get(), frame.get());
            }
            av_frame_unref(frame.get());
        }
    };
    for (std::size_t i = 0; i <= chosen; ++i)
        if (avcodec_send_packet(decoder, packets[i].get()) < 0 || !receive())
            return false;
    if (avcodec_send_packet(decoder, nullptr) < 0 || !receive() || !found->buf[0])
        return false;
    av_frame_unref(picture);
    av_frame_move_ref(picture, found.get());
    // Where it came out of the drained decoder, it carries no packet time:
    // its own packet's tells which key frame it follows.
    picture->pkt_dts = packets[chosen]->dts;
    decodedAny_ = true;
    return true;
}

namespace {

// Memory of large pictures, kept for the next picture of the same size once
// the last copy of one goes. A fresh 1080p picture costs some two thousand
// page faults at its first writes, several times the conversion into it:
// a clip opened after another, or a frame converted after a seek, takes
// memory that is already mapped.
class PictureMemory {
public:
    // Blocks this small are cheap to map; this many bytes are kept at most.
    static constexpr std::size_t smallest = std::size_t(1) << 20;
    static constexpr std::size_t mostKept = std::size_t(64) << 20;
    // Ahead of every block: its size, keeping the pixels 64-byte aligned.
    static constexpr std::size_t header = 64;

    static PictureMemory& shared()
    {
        // Never destroyed: pictures may outlive every other static.
        static auto* memory = new PictureMemory;
        return *memory;
    }

    // Pixels for `bytes`, uninitialised; null when out of memory.
    uchar* take(std::size_t bytes)
    {
        if (bytes >= smallest) {
            std::lock_guard guard(lock_);
            for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
                if (sizeOf(*it) == bytes) {
                    uchar* block = *it;
                    kept_.erase(std::next(it).base());
                    keptBytes_ -= bytes;
                    return block + header;
                }
        }
        auto* block = static_cast<uchar*>(av_malloc(bytes + header));
        if (!block)
            return nullptr;
        std::memcpy(block, &bytes, sizeof bytes);
        return block + header;
    }

    // Takes back what take() gave; the oldest kept blocks go first.
    static void give(void* pixels)
    {
        uchar* block = static_cast<uchar*>(pixels) - header;
        const std::size_t bytes = sizeOf(block);
        if (bytes < smallest || bytes > mostKept) {
            av_free(block);
            return;
        }
        std::vector<uchar*> freed;
        {
            PictureMemory& memory = shared();
            std::lock_guard guard(memory.lock_);
            memory.kept_.push_back(block);
            memory.keptBytes_ += bytes;
            while (memory.keptBytes_ > mostKept) {
                freed.push_back(memory.kept_.front());
                memory.keptBytes_ -= sizeOf(memory.kept_.front());
                memory.kept_.erase(memory.kept_.begin());
            }
        }
        for (uchar* old : freed)
            av_free(old);
    }

private:
    static std::size_t sizeOf(const uchar* block)
    {
        std::size_t bytes = 0;
        std::memcpy(&bytes, block, sizeof bytes);
        return bytes;
    }

    std::mutex lock_;
    std::vector<uchar*> kept_;  // oldest first
    std::size_t keptBytes_ = 0;
};

} // namespace

// The scaler's vector code writes whole blocks of pixels: a row whose width
// is not a multiple of the block runs on past its last pixel, and the last
// row of a tightly packed picture past the end of its memory. Rows padded to
// 64 bytes, with slack after the last, take those writes as frames from the
// library's own allocator do; QImage readers step by bytesPerLine and never
// see the padding. The padding starts zeroed, as the scaler also reads it
// from a source; the pixels are the caller's to fill.
QImage paddedPicture(QSize size)
{
    constexpr qsizetype rowAlignment = 64, slack = 64;
    const qsizetype row = qsizetype(size.width()) * 4;
    const qsizetype stride = (row + rowAlignment - 1) / rowAlignment * rowAlignment;
    const qsizetype bytes = stride * size.height() + slack;
    uchar* data = PictureMemory::shared().take(std::size_t(bytes));
    if (!data)
        fail(AVERROR(ENOMEM));
    QImage picture(data, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
                   PictureMemory::give, data);
    if (picture.isNull()) {
        PictureMemory::give(data);
        fail(AVERROR(ENOMEM));
    }
    if (stride > row)
        for (qsizetype y = 0; y < size.height(); ++y)
            std::memset(data + y * stride + row, 0, std::size_t(stride - row));
    std::memset(data + stride * size.height(), 0, std::size_t(slack));
    return picture;
}

QImage& Converter::takePicture(QSize size)
{
    for (QImage& picture : pool_)
        if (picture.size() == size && picture.isDetached())
            return picture;
    QImage picture = paddedPicture(size);
    constexpr std::size_t poolSize = 4;
    if (pool_.size() < poolSize) {
        pool_.push_back(picture);
        return pool_.back();
    }
    // Every pooled picture is still held: replace one of another size, or
    // the oldest; the caller's copy stays valid.
    auto old = std::find_if(pool_.begin(), pool_.end(), [&](const QImage& p) { return p.size() != size; });
    if (old == pool_.end()) {
        std::rotate(pool_.begin(), pool_.begin() + 1, pool_.end());
        old = pool_.end() - 1;
    }
    *old = picture;
    return *old;
}

namespace {

int colourSpaceOf(const AVFrame* frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default:
        // Untagged video: high definition is BT.709, standard definition BT.601.
        return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool fullRange(const AVFrame* frame)
{
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P: return true;
    default: return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

AVPixelFormat unjpeg(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: return format;
    }
}

} // namespace

bool encodableAsIs(const AVFrame* frame)
{
    return frame->format == AV_PIX_FMT_YUV420P && colourSpaceOf(frame) == SWS_CS_ITU709 && !fullRange(frame);
}

namespace {

// Turns src clockwise by `rotation` into dst, a picture of src's turned size.
void turn(const QImage& src, uchar* dst, qsizetype dstBytesPerLine, int rotation)
{
    const int w = src.width(), h = src.height();
    const auto* in = reinterpret_cast<const uint32_t*>(src.constBits());
    auto* out = reinterpret_cast<uint32_t*>(dst);
    const qsizetype inStride = src.bytesPerLine() / 4, outStride = dstBytesPerLine / 4;
    if (rotation == 180) {
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = in + y * inStride;
            uint32_t* target = out + (h - 1 - y) * outStride + (w - 1);
            for (int x = 0; x < w; ++x)
                *(target - x) = row[x];
        }
        return;
    }
    // Quarter turns go through small tiles so both pictures stay in cache.
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile)
            for (int y = y0; y < std::min(y0 + tile, h); ++y)
                for (int x = x0; x < std::min(x0 + tile, w); ++x) {
                    // clockwise: (x, y) -> (h-1-y, x); counter-clockwise: (x, y) -> (y, w-1-x)
                    if (rotation == 90)
                        out[qsizetype(x) * outStride + (h - 1 - y)] = in[y * inStride + x];
                    else
                        out[qsizetype(w - 1 - x) * outStride + y] = in[y * inStride + x];
                }
}

} // namespace

SwsPtr threadedScaler(QSize from, AVPixelFormat fromFormat, QSize to, AVPixelFormat toFormat, int flags,
                      int threads)
{
    SwsPtr scaler(sws_alloc_context());
    checkAlloc(scaler.get());
    SwsContext* c = scaler.get();
    check(av_opt_set_int(c, "srcw", from.width(), 0));
    check(av_opt_set_int(c, "srch", from.height(), 0));
    check(av_opt_set_int(c, "src_format", fromFormat, 0));
    check(av_opt_set_int(c, "dstw", to.width(), 0));
    check(av_opt_set_int(c, "dsth", to.height(), 0));
    check(av_opt_set_int(c, "dst_format", toFormat, 0));
    check(av_opt_set_int(c, "sws_flags", flags, 0));
    check(av_opt_set_int(c, "threads", threads, 0));
    check(sws_init_context(c, nullptr, nullptr));
    return scaler;
}

FramePtr frameOver(uchar* bits, qsizetype bytesPerLine, QSize size)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = size.width();
    frame->height = size.height();
    frame->data[0] = bits;
    frame->linesize[0] = int(bytesPerLine);
    // A reference the scaler can take without copying; the pixels belong to
    // the picture, so releasing it frees nothing.
    frame->buf[0] = checkAlloc(av_buffer_create(bits, std::size_t(bytesPerLine) * std::size_t(size.height()),
                                                [](void*, uint8_t*) {}, nullptr, 0));
    return frame;
}

void scale(SwsContext* scaler, AVFrame* to, const AVFrame* from)
{
    check(sws_scale_frame(scaler, to, from));
}

Converter::Shape Converter::shapeOf(const AVFrame* frame, QSize unturned)
{
    return Shape{frame->width,        frame->height,        unjpeg(AVPixelFormat(frame->format)),
                 colourSpaceOf(frame), fullRange(frame) ? 1 : 0, unturned};
}

SwsPtr Converter::scalerFor(const Shape& shape, int threads)
{
    const QSize from(shape.width, shape.height);
    SwsPtr scaler = threadedScaler(from, AVPixelFormat(shape.format), shape.size, AV_PIX_FMT_BGRA,
                                   shape.size != from ? SWS_AREA : SWS_BILINEAR, threads);
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(shape.space), shape.range,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    return scaler;
}

namespace {

// How many bands a conversion of so many pixels (the larger of its source
// and its target) is cut into: one for each thread that can take one, but
// below this many pixels a band, waking a thread costs more than it saves.
int bandsFor(qint64 pixels)
{
    constexpr qint64 leastPixels = qint64(1) << 18;
    return int(std::clamp<qint64>(pixels / leastPixels, 1, pool::threads()));
}

} // namespace

void Converter::cutIntoBands(const Shape& shape)
{
    if (bandsShape_ == shape && !bands_.empty())
        return;
    // Bands start at multiples of this many rows, a multiple of every
    // alignment the scaler asks of output slices (its chroma subsampling).
    constexpr int rowStep = 16;
    const int height = shape.size.height();
    const int wanted = bandsFor(std::max(qint64(shape.width) * shape.height, qint64(shape.size.width()) * height));
    bandRows_ = ((height + wanted - 1) / wanted + rowStep - 1) / rowStep * rowStep;
    bands_.clear();
    bands_.resize(std::size_t((height + bandRows_ - 1) / bandRows_));
    bandsShape_ = shape;
}

SwsContext* Converter::bandScaler(int band)
{
    SwsPtr& scaler = bands_[std::size_t(band)];
    if (!scaler)
        scaler = scalerFor(bandsShape_, 1);
    return scaler.get();
}

void Converter::convertInBands(const Shape& shape, AVFrame* target, const AVFrame* source)
{
    cutIntoBands(shape);
    const int height = shape.size.height();
    pool::sideBySide(int(bands_.size()), [&](int band) {
        const int top = band * bandRows_;
        SwsContext* scaler = bandScaler(band);
        check(sws_frame_start(scaler, target, source));
        const auto end = qScopeGuard([scaler] { sws_frame_end(scaler); });
        check(sws_send_slice(scaler, 0, unsigned(source->height)));
        check(sws_receive_slice(scaler, unsigned(top), unsigned(std::min(bandRows_, height - top))));
    });
}

void Converter::getReady(const AVFrame* like, QSize size, int rotation)
{
    const QSize unturned = rotation % 180 ? size.transposed() : size;
    const Shape shape = shapeOf(like, unturned);
    cutIntoBands(shape);
    struct Span {
        uchar* begin = nullptr;
        qsizetype bytes = 0;
    };
    Span spans[2];
    QImage& picture = takePicture(size);
    spans[0] = {picture.bits(), picture.sizeInBytes()};
    if (rotation) {
        if (turned_.size() != unturned)
            turned_ = paddedPicture(unturned);
        spans[1] = {turned_.bits(), turned_.sizeInBytes()};
    }
    // A write to each page maps it.
    constexpr std::uintptr_t page = 4096;
    const int count = int(bands_.size());
    pool::sideBySide(count, [&](int band) {
        bandScaler(band);
        for (const Span& span : spans) {
            uchar* end = span.begin + span.bytes * (band + 1) / count;
            for (uchar* at = span.begin + span.bytes * band / count; at < end;
                 at = reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(at) / page + 1) * page))
                *at = 0;
        }
    });
}

void Converter::prepare(const AVFrame* frame, QSize size, int rotation)
{
    const Shape shape = shapeOf(frame, rotation % 180 ? size.transposed() : size);
    if (!threaded_ || threadedShape_ != shape) {
        threaded_ = scalerFor(shape, 0);
        threadedShape_ = shape;
    }
}

QImage Converter::convert(const AVFrame* frame, QSize size, int rotation)
{
    const QSize unturned = rotation % 180 ? size.transposed() : size;
    const Shape shape = shapeOf(frame, unturned);
    if (threads_ == Threads::fromSecondPicture && shape == last_)
        prepare(frame, size, rotation);
    last_ = shape;
    const bool threaded = threaded_ && threadedShape_ == shape;
    // The pooled picture is held by the pool alone, so bits() writes in
    // place without a copy, and gives the picture a new cacheKey(): caches
    // keyed by it never mistake a new frame for the one before.
    QImage& picture = takePicture(size);
    uchar* pixels = picture.bits();
    if (rotation && turned_.size() != unturned)
        turned_ = paddedPicture(unturned);
    const FramePtr target = rotation ? frameOver(turned_.bits(), turned_.bytesPerLine(), unturned)
                                     : frameOver(pixels, picture.bytesPerLine(), unturned);
    // The scalers were made for the format without its full-range alias.
    if (!source_)
        source_ = makeFrame();
    check(av_frame_ref(source_.get(), frame));
    source_->format = unjpeg(AVPixelFormat(frame->format));
    const auto release = qScopeGuard([&] { av_frame_unref(source_.get()); });
    if (threaded)
        scale(threaded_.get(), target.get(), source_.get());
    else
        convertInBands(shape, target.get(), source_.get());
    if (rotation)
        turn(turned_, pixels, picture.bytesPerLine(), rotation);
    return picture;
}

} // namespace media::ff
