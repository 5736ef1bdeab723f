#include "platform/media/converter.h"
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
        if (!block) return nullptr;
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
        for (uchar* old : freed) av_free(old);
    }

private:
    static std::size_t sizeOf(const uchar* block)
    {
        std::size_t bytes = 0;
        std::memcpy(&bytes, block, sizeof bytes);
        return bytes;
    }

    std::mutex lock_;
    std::vector<uchar*> kept_; // oldest first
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
    if (!data) fail(AVERROR(ENOMEM));
    QImage picture(data, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied, PictureMemory::give,
                   data);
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
        if (picture.size() == size && picture.isDetached()) return picture;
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
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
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
    case AV_PIX_FMT_YUVJ440P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

AVPixelFormat unjpeg(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    default:
        return format;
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
            for (int x = 0; x < w; ++x) *(target - x) = row[x];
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

SwsPtr threadedScaler(QSize from, AVPixelFormat fromFormat, QSize to, AVPixelFormat toFormat, int flags, int threads)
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
    frame->buf[0] = checkAlloc(av_buffer_create(
        bits, std::size_t(bytesPerLine) * std::size_t(size.height()), [](void*, uint8_t*) {}, nullptr, 0));
    return frame;
}

void scale(SwsContext* scaler, AVFrame* to, const AVFrame* from) { check(sws_scale_frame(scaler, to, from)); }

Converter::Shape Converter::shapeOf(const AVFrame* frame, QSize unturned)
{
    return Shape{frame->width,
                 frame->height,
                 unjpeg(AVPixelFormat(frame->format)),
                 colourSpaceOf(frame),
                 fullRange(frame) ? 1 : 0,
                 unturned};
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
    if (bandsShape_ == shape && !bands_.empty()) return;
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
    if (!scaler) scaler = scalerFor(bandsShape_, 1);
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
        if (turned_.size() != unturned) turned_ = paddedPicture(unturned);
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
                 at += page - reinterpret_cast<std::uintptr_t>(at) % page)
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
    if (threads_ == Threads::fromSecondPicture && shape == last_) prepare(frame, size, rotation);
    last_ = shape;
    const bool threaded = threaded_ && threadedShape_ == shape;
    // The pooled picture is held by the pool alone, so bits() writes in
    // place without a copy, and gives the picture a new cacheKey(): caches
    // keyed by it never mistake a new frame for the one before.
    QImage& picture = takePicture(size);
    uchar* pixels = picture.bits();
    if (rotation && turned_.size() != unturned) turned_ = paddedPicture(unturned);
    const FramePtr target = rotation ? frameOver(turned_.bits(), turned_.bytesPerLine(), unturned)
                                     : frameOver(pixels, picture.bytesPerLine(), unturned);
    // The scalers were made for the format without its full-range alias.
    if (!source_) source_ = makeFrame();
    check(av_frame_ref(source_.get(), frame));
    source_->format = unjpeg(AVPixelFormat(frame->format));
    const auto release = qScopeGuard([&] { av_frame_unref(source_.get()); });
    if (threaded)
        scale(threaded_.get(), target.get(), source_.get());
    else
        convertInBands(shape, target.get(), source_.get());
    if (rotation) turn(turned_, pixels, picture.bytesPerLine(), rotation);
    return picture;
}

} // namespace media::ff
