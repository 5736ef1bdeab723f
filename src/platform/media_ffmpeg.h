#pragma once

// FFmpeg plumbing shared by the media_*.cpp files. Only they include this
// header: FFmpeg stays out of every public header.

#include "platform/media_audio.h"
#include "platform/media_error.h"
#include "platform/media_info.h"
#include "platform/media_reader.h"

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
#include <string>
#include <vector>

namespace media::ff {

std::string describe(int error);
[[noreturn]] void fail(int error);
inline int check(int result)
{
    if (result < 0)
        fail(result);
    return result;
}
template <typename T>
T* checkAlloc(T* p)
{
    if (!p)
        fail(AVERROR(ENOMEM));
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
// Makes an output context for the file's extension and opens the file.
OutputPtr openOutput(const std::filesystem::path& file, const char* format = nullptr);

// Index of the first stream of a kind (cover pictures are not video).
// Throws media::Error when there is none.
int firstStream(const AVFormatContext* format, AVMediaType type);

// Whether the stream's index lists samples past the end of the file, as in
// a copy or a recording that was cut short. The demuxer then reads such a
// file as a shorter one without an error.
bool endsEarly(AVFormatContext* format, const AVStream* stream);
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
int64_t ticksOf(double seconds, AVRational timeBase);
double secondsOf(int64_t ticks, AVRational timeBase);

// The first video stream of an input with its decoder; hands out decoded
// frames in presentation order.
class VideoSource {
public:
    explicit VideoSource(const std::filesystem::path& file);
    // The decoders of single pictures know where to find it.
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;

    const Info& info() const { return info_; }
    AVStream* stream() const { return stream_; }
    AVFormatContext* format() const { return format_.get(); }

    // The next decoded frame into `frame`; false after the last one. Frames
    // that cannot be decoded are left out and a file cut short ends where
    // it stops, as players do; a track that ends without giving a single
    // picture is an error. `goOn`, when given, is asked before each packet
    // read: when it says no, decode() returns false, stopped() tells why,
    // and a later call carries on where this one stopped.
    bool decode(AVFrame* frame, const std::function<bool()>& goOn = {});
    // Whether the file ended before its index did: frames are missing at
    // the end.
    bool cutShort() const { return cutShort_; }
    // Moves to a key frame from which the first frame decoded, put into
    // `first`, starts at or before `ticks` (or is the first of the clip),
    // and empties the decoder. False when nothing could be decoded.
    // `goOn` as for decode(); stopped, the seek must be made again.
    bool seekBefore(int64_t ticks, AVFrame* first, const std::function<bool()>& goOn = {});
    // Whether the last decode() or seekBefore() gave nothing because its
    // `goOn` said no.
    bool stopped() const { return stopped_; }

    // The one picture a seek is for, decoded without frame threads from the
    // key frame before it and handed out at once (the decoder is drained
    // instead of waiting for the packets after it). `first` and `last` bound
    // the presentation times wanted: the picture is the one with the
    // earliest time between them, else the last one before `first`...`last`
    // ends; for first == last, the frame shown at that time. The picture
    // goes into `picture`, with its own packet's decoding time, and
    // `shownUntil` is a time before which no later frame starts. Leaves
    // decode() unusable until the next seekBefore(). False, with `picture`
    // untouched, where only decoding on from the key frame can tell (streams
    // without time stamps on every packet, times before the first frame) or
    // where it would be slower (a picture too far past its key frame).
    bool pictureBetween(int64_t first, int64_t last, AVFrame* picture, int64_t& shownUntil);
    // Hands `heard` a frame without pixels that has the size, pixel format
    // and colours of the picture pictureBetween() decodes, as soon as the
    // decoder knows them: when it has the whole picture still to decode.
    // Called on the thread that decodes, from inside the decoder: `heard`
    // must not throw. Some decoders never tell. An empty function stops it.
    void listenForFormat(std::function<void(FramePtr)> heard) { formatHeard_ = std::move(heard); }
    // Presentation time of a decoded frame in stream ticks.
    static int64_t ptsOf(const AVFrame* frame);
    // Clip seconds (0 at the first frame) as stream ticks, and back.
    int64_t ticksAt(double clipSeconds) const;
    double secondsAt(int64_t ticks) const;

private:
    InputPtr format_;
    AVStream* stream_ = nullptr;
    CodecPtr codec_;   // frame threads; started when first needed
    CodecPtr single_;  // without threads, for pictureBetween
    CodecPtr sliced_;  // slice threads, for pictureBetween; started when first needed
    PacketPtr packet_;
    Info info_;
    int64_t origin_ = 0;  // stream ticks of clip time 0
    bool draining_ = false;
    bool decodedAny_ = false;
    bool stopped_ = false;
    bool cutShort_ = false;
    std::function<void(FramePtr)> formatHeard_;

    // The decoders' choice of pixel format, passed on to formatHeard_.
    static AVPixelFormat formatChosen(AVCodecContext* context, const AVPixelFormat* formats);
    CodecPtr openPictureDecoder(Threads threads);
    AVCodecContext* codec();
    void seek(int64_t ticks);
    void flush();
    void seekToStart();
    // decode() without its check that the track gave a picture at all.
    bool decodeNext(AVFrame* frame, const std::function<bool()>& goOn);
};

// A BGRA picture (Format_ARGB32_Premultiplied) whose rows are padded to 64
// bytes, with slack after the last, for the scaler to write into or read
// from: its vector code works in whole blocks of pixels. Its pixels are
// left for the caller to fill; large pictures reuse the memory of pictures
// of the same size that are gone.
QImage paddedPicture(QSize size);

// A scaler that works through each picture's slices on the library's own
// threads (sws_scale_frame), so a 1080p conversion takes a fraction of the
// caller's time. flags as for sws_getContext; threads 0 uses every core, 1
// none but the caller's. Throws media::Error.
SwsPtr threadedScaler(QSize from, AVPixelFormat fromFormat, QSize to, AVPixelFormat toFormat, int flags,
                      int threads = 0);
// A frame over the pixels of a BGRA picture for such a scaler to read or
// write; the pixels must outlive it. Throws media::Error.
FramePtr frameOver(uchar* bits, qsizetype bytesPerLine, QSize size);
// Runs a threaded scaler from one frame into another. Throws media::Error.
void scale(SwsContext* scaler, AVFrame* to, const AVFrame* from);

// Whether a decoded frame is already what the writer encodes: 8-bit 4:2:0 in
// BT.709 colours and limited range (untagged high definition counts as
// BT.709, as the converter reads it).
bool encodableAsIs(const AVFrame* frame);

// Turns decoded frames into upright BGRA pictures of a chosen size. Keeps its
// scalers for as long as the frames' geometry stays the same, and a small pool
// of pictures reused once the caller has dropped every copy.
//
// Starting the scaler's threads takes several times as long as converting one
// picture without them, so the first picture of a geometry is converted in
// bands side by side (pool::sideBySide), each band with a scaler of its own.
// The scaler's threads start with the second picture, or, for a caller that
// fetches single pictures, when it calls prepare() at a moment nobody waits.
// Both give the same bytes.
class Converter {
public:
    enum class Threads { fromSecondPicture, whenPrepared };
    explicit Converter(Threads threads = Threads::fromSecondPicture) : threads_(threads) {}

    QImage convert(const AVFrame* frame, QSize size, int rotation);
    // Starts the threaded scaler for frames like `frame`.
    void prepare(const AVFrame* frame, QSize size, int rotation);
    // Makes the scalers of the bands and maps the memory of the picture for
    // the first conversion of frames like `like` (of which only the size,
    // format and colours count), so that it waits for neither: fresh memory
    // is mapped a page at a time at its first write, which for a 1080p
    // picture takes several times as long as the conversion. For running
    // beside the decoding of that frame. Throws media::Error.
    void getReady(const AVFrame* like, QSize size, int rotation);

private:
    // What a scaler is made for: the frames' size, format (without its
    // full-range alias), colours and range, and the unturned picture size.
    struct Shape {
        int width = 0, height = 0, format = -1, space = -1, range = -1;
        QSize size;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const AVFrame* frame, QSize unturned);
    // A scaler for `shape` working on `threads` threads (0: every core).
    static SwsPtr scalerFor(const Shape& shape, int threads);
    // Sets the bands for pictures of `shape`, keeping their scalers when
    // they are set for it already.
    void cutIntoBands(const Shape& shape);
    // The scaler of one band, made when first needed.
    SwsContext* bandScaler(int band);
    void convertInBands(const Shape& shape, AVFrame* target, const AVFrame* source);
    QImage& takePicture(QSize size);

    Threads threads_;
    SwsPtr threaded_;
    Shape threadedShape_;
    std::vector<SwsPtr> bands_;  // one single-threaded scaler for each band
    Shape bandsShape_;
    int bandRows_ = 0;
    Shape last_;       // of the picture converted last
    FramePtr source_;  // a reference to the frame being converted
    std::vector<QImage> pool_;
    QImage turned_;  // unrotated scratch picture for rotated clips
};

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
// with `sound` encoded as AAC beside them (no audio track when it is empty).
// The parts must share one encoding; the first part's stream settings and
// rotation are used for all. `progress` gets the fraction of the joined
// timeline written and may throw to stop.
void copyJoin(const std::vector<JoinPart>& parts, const Pcm& sound, const std::filesystem::path& target,
              const std::function<void(double)>& progress);

} // namespace media::ff
