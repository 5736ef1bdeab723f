#pragma once

// Decoded frames turned into upright BGRA pictures, and the scalers and
// padded pictures that work on them. Only platform/media includes this
// header: FFmpeg stays out of every public header.

#include "platform/media/ffmpeg.h"

#include <QImage>

#include <vector>

namespace media::ff {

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
    explicit Converter(Threads threads = Threads::fromSecondPicture) : threads_(threads) { }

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
    std::vector<SwsPtr> bands_; // one single-threaded scaler for each band
    Shape bandsShape_;
    int bandRows_ = 0;
    Shape last_;      // of the picture converted last
    FramePtr source_; // a reference to the frame being converted
    std::vector<QImage> pool_;
    QImage turned_; // unrotated scratch picture for rotated clips
};

} // namespace media::ff
