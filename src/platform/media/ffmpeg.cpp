#include "platform/media/ffmpeg.h"
#include "platform/threads/side_by_side.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include <QScopeGuard>

namespace media::ff {

std::string describe(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0) return "unknown error";
    return text;
}

void fail(int error) { throw Error(describe(error)); }

void OutputDeleter::operator()(AVFormatContext* c) const
{
    if (c && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
}

FramePtr makeFrame() { return FramePtr(checkAlloc(av_frame_alloc())); }

PacketPtr makePacket() { return PacketPtr(checkAlloc(av_packet_alloc())); }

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
    if (!std::strstr(format->iformat->name, "mov") || format->nb_streams == 0) return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        const AVCodecParameters* c = s->codecpar;
        if (c->codec_id == AV_CODEC_ID_NONE || s->time_base.num <= 0 || s->time_base.den <= 0) return false;
        if (c->codec_type == AVMEDIA_TYPE_VIDEO && (c->width <= 0 || c->height <= 0 || c->extradata_size <= 0))
            return false;
        if (c->codec_type == AVMEDIA_TYPE_AUDIO && (c->sample_rate <= 0 || c->ch_layout.nb_channels <= 0)) return false;
    }
    return true;
}

// Files are opened through the library's file protocol alone: a clip path
// from a project file ("a:b.mp4", "concat:…", "http://…") is a name in the
// file system, never a protocol, and a playlist cannot lead anywhere else.
std::string fileUrl(const std::filesystem::path& file) { return "file:" + file.string(); }

} // namespace

InputPtr openInput(const std::filesystem::path& file, Probing probing)
{
    quietLibrary();
    // Reading a pipe or a device can block or never end: only plain files
    // are opened.
    struct stat status { };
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
    if (!(format->oformat->flags & AVFMT_NOFILE)) check(avio_open(&format->pb, fileUrl(file).c_str(), AVIO_FLAG_WRITE));
    return format;
}

int firstStream(const AVFormatContext* format, AVMediaType type)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == type && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) return int(i);
    }
    fail(AVERROR_STREAM_NOT_FOUND);
}

bool endsEarly(AVFormatContext* format, const AVStream* stream) { return heldUntil(format, stream).has_value(); }

std::optional<int64_t> heldUntil(AVFormatContext* format, const AVStream* stream)
{
    if (!format->pb) return std::nullopt;
    const int64_t fileSize = avio_size(format->pb);
    if (fileSize <= 0) return std::nullopt;
    // Every sample is looked at, not only the last ones: an index can point
    // past the end half way through (a copy that lost a piece), and reading
    // ends there as it does at a cut.
    for (int i = 0, count = avformat_index_get_entries_count(stream); i < count; ++i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(stream), i))
            if (entry->pos + entry->size > fileSize) return entry->timestamp;
    return std::nullopt;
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
        if (read != AVERROR_INVALIDDATA || damaged >= damagedInARow) check(read);
        if (read >= 0) return true;
    }
}

int rotationOf(const AVStream* stream)
{
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

const AVStream* videoStreamOf(const AVFormatContext* format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) return s;
    }
    return nullptr;
}

namespace {

// A stream's first time stamp in seconds, when it has one that makes sense.
std::optional<double> startSeconds(const AVStream* stream)
{
    if (stream->start_time == AV_NOPTS_VALUE) return std::nullopt;
    const double start = stream->start_time * av_q2d(stream->time_base);
    return std::isfinite(start) ? std::optional(start) : std::nullopt;
}

// The length of uncompressed sound whose header leaves it out (PCM in
// AVI), from the bytes its index lists.
std::optional<double> indexedLength(const AVStream* stream)
{
    const AVCodecParameters* c = stream->codecpar;
    if (c->codec_type != AVMEDIA_TYPE_AUDIO || c->block_align <= 0 || c->sample_rate <= 0
        || av_get_exact_bits_per_sample(c->codec_id) <= 0)
        return std::nullopt;
    auto* s = const_cast<AVStream*>(stream);
    int64_t bytes = 0;
    for (int i = 0, count = avformat_index_get_entries_count(s); i < count; ++i)
        bytes += avformat_index_get_entry(s, i)->size;
    // Whole sample frames only: a block cut short holds no sound.
    const int64_t frames = bytes / c->block_align;
    const double length = double(frames) / c->sample_rate;
    return length > 0 ? std::optional(length) : std::nullopt;
}

// A packet's own length and the reordering of pictures keep a file's end
// at most this far past its last listed packet, beyond its longest spacing.
constexpr double indexSlack = 1;

// Whether an MP4 or QuickTime file ending at `end` seconds reaches past
// what its streams' indexes list: its movie header's own figure can say 49
// days of a 3 s clip, and an export would write frozen frames for as long.
// What a clip lasts is then what its streams hold. Only those files list
// every packet in their header; other demuxers build their index as they
// read, and it says nothing about where the file ends.
bool beyondIndex(const AVFormatContext* format, double end)
{
    if (format->iformat == nullptr || !std::string_view(format->iformat->name).starts_with("mov,")) return false;
    std::optional<double> reach;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        auto* s = format->streams[i];
        const int count = avformat_index_get_entries_count(s);
        if (count < 2) continue;
        int64_t widest = 0;
        for (int k = 1; k < count; ++k) {
            widest = std::max(
                widest, avformat_index_get_entry(s, k)->timestamp - avformat_index_get_entry(s, k - 1)->timestamp);
        }
        const double last = avformat_index_get_entry(s, count - 1)->timestamp * av_q2d(s->time_base);
        const double listed = last + std::max(widest * av_q2d(s->time_base), indexSlack);
        if (std::isfinite(listed)) reach = std::max(reach.value_or(listed), listed);
    }
    return reach && end > *reach;
}

} // namespace

double clipStartOf(const AVFormatContext* format)
{
    const AVStream* video = videoStreamOf(format);
    return video ? startSeconds(video).value_or(0) : 0;
}

double pixelAspectOf(const AVFormatContext* format, const AVStream* stream)
{
    // Where container and stream disagree, the container wins, as players
    // take it: it is what the recording was tagged with.
    const AVRational aspect =
        av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(format), const_cast<AVStream*>(stream), nullptr);
    // Pixels more than this many times as wide as high, or as high as wide,
    // are damage, not a recording: such a clip is shown as stored.
    constexpr double widest = 4;
    const double ratio = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1;
    return ratio >= 1 / widest && ratio <= widest ? ratio : 1;
}

QSize squarePixels(QSize coded, double pixelAspect)
{
    // The height stays: a 720 × 576 picture of wide pixels is shown 1024
    // wide, as players show it, and keeps every line it was recorded with.
    const int width = std::max(1, int(std::lround(coded.width() * pixelAspect)));
    return coded.isEmpty() ? coded : QSize(width, coded.height());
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
        const std::optional<double> own = s->duration != AV_NOPTS_VALUE && s->duration > 0
            ? std::optional(s->duration * av_q2d(s->time_base))
            : indexedLength(s);
        if (!own) {
            if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) info.hasAudio = true;
            continue;
        }
        const double length = lengthFrom(startSeconds(s).value_or(clipStart), *own);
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
                if (s->start_time == AV_NOPTS_VALUE) continue;
                const int64_t start = av_rescale_q(s->start_time, s->time_base, AV_TIME_BASE_Q);
                first = first == AV_NOPTS_VALUE ? start : std::min(first, start);
            }
        }
        const double start = first != AV_NOPTS_VALUE ? first / double(AV_TIME_BASE) : clipStart;
        const double length = format->duration / double(AV_TIME_BASE);
        if (!beyondIndex(format, start + length)) info.duration = std::max(info.duration, lengthFrom(start, length));
    }
    if (video) {
        info.hasVideo = true;
        info.codedSize = QSize(video->codecpar->width, video->codecpar->height);
        info.rotation = rotationOf(video);
        const QSize shown = squarePixels(info.codedSize, pixelAspectOf(format, video));
        info.size = info.rotation % 180 ? shown.transposed() : shown;
        AVRational rate = video->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = video->r_frame_rate;
        info.nominalFps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        info.fps = usableFrameRate(info.nominalFps);
    }
    return info;
}

CodecPtr openDecoder(const AVStream* stream, Threads threads, const std::function<void(AVCodecContext*)>& setUp)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) fail(AVERROR_DECODER_NOT_FOUND);
    CodecPtr context(checkAlloc(avcodec_alloc_context3(codec)));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar));
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads == Threads::single ? 1 : 0;
    context->thread_type = threads == Threads::slices ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (setUp) setUp(context.get());
    check(avcodec_open2(context.get(), codec, nullptr));
    return context;
}

int h264Slices(const AVCodecParameters* codec, const AVPacket* packet)
{
    if (codec->codec_id != AV_CODEC_ID_H264 || !packet->data) return 0;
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
            for (std::size_t i = 0; i < lengthSize; ++i) length = length << 8 | data[at + i];
            at += lengthSize;
            if (length == 0 || length > size - at) return 0;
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

int64_t ticksOf(double seconds, AVRational timeBase, AVRounding rounding)
{
    const double grid = std::round(seconds * timeScale);
    if (!std::isfinite(grid)) return grid > 0 ? INT64_MAX / 2 : INT64_MIN / 2;
    const auto clamped = int64_t(std::clamp(grid, -9e15, 9e15));
    return av_rescale_q_rnd(clamped, AVRational{1, timeScale}, timeBase, AVRounding(rounding | AV_ROUND_PASS_MINMAX));
}

double secondsOf(int64_t ticks, AVRational timeBase) { return ticks * av_q2d(timeBase); }
} // namespace media::ff
