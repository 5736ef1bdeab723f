#pragma once

// The first video stream of a file with its decoder: frames in presentation
// order, seeks, and the single pictures a seek is for. Only platform/media
// includes this header: FFmpeg stays out of every public header.

#include "platform/media/ffmpeg.h"

#include <optional>

namespace media::ff {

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
    // Whether the file ended before its index did, at its end or where the
    // index points past it half way: frames are missing from there.
    bool cutShort() const { return cutShort_; }
    // For a file that ends before its index does, the clip seconds up to
    // which its pictures can be read (the end of the last one whose packet
    // the file holds); nothing where they reach the clip's end within a
    // frame. Costs a look at the index and, only for a file cut short, a
    // read of the last packets there are, none decoded. Leaves the source at
    // the start.
    std::optional<double> readableUntil();
    // Likewise for the clip's sound (its first track): the clip seconds up
    // to the first of its packets that the file does not hold whole, where
    // that falls more than a frame short of the clip's end. Costs a look at
    // the index.
    std::optional<double> soundReadableUntil() const;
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
    // Clip seconds (0 at the first frame) as stream ticks, and back. A
    // stream's ticks can be as long as its frames (AVI counts frames): the
    // frame shown at a time starts at the tick at or before it (`down`),
    // and one starting after it at the tick at or after it (`up`).
    enum class Round { nearest, down, up };
    int64_t ticksAt(double clipSeconds, Round round = Round::nearest) const;
    double secondsAt(int64_t ticks) const;

private:
    InputPtr format_;
    AVStream* stream_ = nullptr;
    CodecPtr codec_;  // frame threads; started when first needed
    CodecPtr single_; // without threads, for pictureBetween
    CodecPtr sliced_; // slice threads, for pictureBetween; started when first needed
    PacketPtr packet_;
    Info info_;
    int64_t origin_ = 0;                 // stream ticks of clip time 0
    int64_t frameTicks_ = 1;             // one frame at the stream's rate
    int64_t lateTicks_ = 0;              // how late the decoder's frames are stamped
    int64_t lastShown_ = AV_NOPTS_VALUE; // time of the frame decoded last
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
    // Gives a decoded frame the time it is shown at, where the decoder's
    // guess from packet times is late or missing.
    void restamp(AVFrame* frame);
    void seekToStart();
    // decode() without its check that the track gave a picture at all.
    bool decodeNext(AVFrame* frame, const std::function<bool()>& goOn);
};
} // namespace media::ff
