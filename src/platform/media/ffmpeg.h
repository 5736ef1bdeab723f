#pragma once

// FFmpeg plumbing shared by the files of platform/media. Only they include this
// header: FFmpeg stays out of every public header.

#include "platform/media/audio.h"
#include "platform/media/error.h"
#include "platform/media/info.h"
#include "platform/media/reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media::ff {

std::string describe(int error);
[[noreturn]] void fail(int error);
inline int check(int result)
{
    if (result < 0) fail(result);
    return result;
}
template <typename T> T* checkAlloc(T* p)
{
    if (!p) fail(AVERROR(ENOMEM));
    return p;
}

struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* c) const;
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

FramePtr makeFrame();
PacketPtr makePacket();

// How an input's stream parameters are found: from the container where it
// tells them all (MP4, MOV), else by decoding the start of every stream; or
// always by decoding, where every detail a decoder reports must be known.
enum class Probing { container, decode };
// Opens a file and reads its stream parameters.
InputPtr openInput(const std::filesystem::path& file, Probing probing = Probing::decode);
// Makes an output context for the file's extension and opens the file. A
// file already there is written over in place, never removed and made
// again: a working file stays the one its maker holds (and has locked).
OutputPtr openOutput(const std::filesystem::path& file, const char* format = nullptr);

// Index of the first stream of a kind (cover pictures are not video).
// Throws media::Error when there is none.
int firstStream(const AVFormatContext* format, AVMediaType type);

// Whether the stream's index lists samples past the end of the file, as in
// a copy or a recording that was cut short, or one whose index points past
// the end anywhere on the way. The demuxer then reads such a file as a
// shorter one without an error, stopping at the first of them.
bool endsEarly(AVFormatContext* format, const AVStream* stream);
// The time stamp, in the stream's ticks, of the first sample its index lists
// that the file does not hold whole: where reading the stream stops. Nothing
// for a stream the file holds whole.
std::optional<int64_t> heldUntil(AVFormatContext* format, const AVStream* stream);
// av_read_frame, failing on a file that ends before its index does.
// Returns false at the end of the file.
bool readPacket(AVFormatContext* format, AVPacket* packet);
// av_read_frame for playing what a damaged file still holds: a packet the
// demuxer cannot make sense of is passed over, and a file that ends before
// its index does ends there, setting `cutShort`. Returns false at the end.
bool readPacketTolerantly(AVFormatContext* format, AVPacket* packet, bool& cutShort);

// Clockwise display rotation of a stream, in quarter turns as degrees.
int rotationOf(const AVStream* stream);
// The first video stream, or null (cover pictures are not video).
const AVStream* videoStreamOf(const AVFormatContext* format);
// Seconds on the file's own clock at which the clip starts: the first video
// frame's time. Broadcast and camcorder streams (MPEG-TS) start well after 0;
// clip time 0 is that first frame for pictures and sound alike. 0 for a file
// without video.
double clipStartOf(const AVFormatContext* format);
// Width over height of one stored pixel: 64/45 for 16:9 PAL DV, 4/3 for
// HDV; 1 for square pixels and where the file does not say.
double pixelAspectOf(const AVFormatContext* format, const AVStream* stream);
// The size at which a picture of `coded` pixels of that shape shows in
// square pixels.
QSize squarePixels(QSize coded, double pixelAspect);
Info infoOf(const AVFormatContext* format);

// How a decoder spreads its work. Frame threads decode several pictures at
// once, which keeps playback and stepping fed but makes the first picture
// wait until a packet for every thread has gone in; a single thread gives
// each picture as soon as its packet is decoded; slice threads do too, and
// decode the slices of a picture cut into several side by side.
enum class Threads { frames, single, slices };
// An opened decoder for one stream; `setUp`, when given, adjusts the context
// before it opens.
CodecPtr openDecoder(const AVStream* stream, Threads threads = Threads::frames,
                     const std::function<void(AVCodecContext*)>& setUp = {});

// How many slices an H.264 packet's picture is cut into (0 for other codecs
// or a packet that cannot be read).
int h264Slices(const AVCodecParameters* codec, const AVPacket* packet);

// Seconds as stream ticks, through the 1/60000 s grid of frame requests.
int64_t ticksOf(double seconds, AVRational timeBase, AVRounding rounding = AV_ROUND_NEAR_INF);
double secondsOf(int64_t ticks, AVRational timeBase);

} // namespace media::ff

namespace media {

struct Decoded::Data {
    ff::FramePtr frame;
    double time = 0;
    int rotation = 0;     // the clip's display turn, still to apply
    bool fullSize = true; // delivered at the size it was decoded at
    QImage picture;       // converted, once asked for
};

} // namespace media

namespace media::ff {

// One file of a join, placed on the joined timeline from `start` for
// `length` seconds.
struct JoinPart {
    std::filesystem::path file;
    double start = 0;
    double length = 0;
};

// Copies the parts' video packets end to end into `target` (replacing it),
// with `sound` encoded as AAC beside them (no audio track when there is none
// or it is empty).
// The parts must share one encoding; the first part's stream settings and
// rotation are used for all. `progress` gets the fraction of the joined
// timeline written and may throw to stop.
void copyJoin(const std::vector<JoinPart>& parts, SoundSource* sound, const std::filesystem::path& target,
              const std::function<void(double)>& progress);

} // namespace media::ff
