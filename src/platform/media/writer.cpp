#include "platform/media/writer.h"

#include "platform/media/converter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace media {

namespace {

constexpr double referencePixels = 1920.0 * 1080.0;
constexpr double referenceBitRate = 10'000'000;
constexpr double lowestShare = 0.4;
constexpr qsizetype narrowRowBytes = 64;
// The buffer model that holds the encoder to its average: the peak rate and
// the buffer size as multiples of the average rate (a buffer of two seconds
// at the average lets a scene cut or a burst of detail borrow from the
// quieter frames around it).
constexpr std::int64_t peakShare = 2;
constexpr std::int64_t bufferShare = 2;

} // namespace

std::int64_t VideoWriter::bitRate(QSize size)
{
    return std::int64_t(std::max(double(size.width()) * size.height() / referencePixels, lowestShare)
                        * referenceBitRate);
}

struct VideoWriter::Held::Data {
    ff::FramePtr frame;
};

VideoWriter::Held::Held() = default;
VideoWriter::Held::~Held() = default;
VideoWriter::Held::Held(const Held&) = default;
VideoWriter::Held& VideoWriter::Held::operator=(const Held&) = default;

bool VideoWriter::Held::isNull() const { return !d; }

struct VideoWriter::Impl {
    ff::OutputPtr output;
    AVStream* stream = nullptr;
    ff::CodecPtr encoder;
    // BGRA to YUV is the largest fixed cost of a drawn frame (~6 ms at 1080p
    // on one thread): the scaler works through slices on its own threads.
    ff::SwsPtr sws;
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr pending; // written last, sent once the next time is known
    ff::FramePtr spare;
    std::map<int64_t, int64_t> durations; // frame time -> length, both in 1/60000 s
    QSize size;
    QImage narrow; // padded copy of pictures narrower than one block of the scaler
    int64_t frameLength = 0;
    int64_t lastTime = INT64_MIN;
    bool headerWritten = false;
    bool finished = false;

    ff::FramePtr blankFrame()
    {
        ff::FramePtr frame = ff::makeFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = size.width();
        frame->height = size.height();
        ff::check(av_frame_get_buffer(frame.get(), 0));
        return frame;
    }

    void convert(const QImage& picture, AVFrame* frame)
    {
        if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_RGB32
            && picture.format() != QImage::Format_ARGB32)
            throw Error("The picture is not in 32-bit BGRA.");
        if (picture.width() < size.width() || picture.height() < size.height())
            throw Error("The picture is smaller than the video.");
        // The scaler reads rows in blocks of pixels too: a picture only a few
        // pixels wide would be read past its end, so it is copied into padded
        // rows first. Wider pictures are read in place.
        const QImage* source = &picture;
        if (picture.bytesPerLine() < narrowRowBytes) {
            if (narrow.size() != size) narrow = ff::paddedPicture(size);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(narrow.scanLine(y), picture.constScanLine(y), std::size_t(size.width()) * 4);
            source = &narrow;
        }
        // The scaler only reads through this frame.
        const ff::FramePtr from = ff::frameOver(const_cast<uchar*>(source->constBits()), source->bytesPerLine(), size);
        ff::scale(sws.get(), frame, from.get());
    }

    // A frame the encoder no longer reads, ready to be filled.
    ff::FramePtr writableFrame()
    {
        if (spare && av_frame_is_writable(spare.get())) return std::move(spare);
        return blankFrame();
    }

    void drain()
    {
        for (;;) {
            const int result = avcodec_receive_packet(encoder.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            ff::check(result);
            const auto length = durations.find(packet->pts);
            packet->duration = length != durations.end() ? length->second : frameLength;
            if (length != durations.end()) durations.erase(length);
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ff::check(av_interleaved_write_frame(output.get(), packet.get()));
        }
    }

    void send(ff::FramePtr frame, int64_t length)
    {
        durations[frame->pts] = length;
        ff::check(avcodec_send_frame(encoder.get(), frame.get()));
        drain();
        spare = std::move(frame);
    }

    void submit(ff::FramePtr frame, double seconds)
    {
        if (finished) throw Error("The video is already finished.");
        const double ticks = std::round(seconds * timeScale);
        if (!std::isfinite(ticks) || ticks <= double(lastTime)) throw Error("Frame times must increase.");
        lastTime = int64_t(ticks);
        frame->pts = lastTime;
        if (pending) {
            const int64_t length = lastTime - pending->pts;
            send(std::move(pending), length);
        }
        pending = std::move(frame);
    }
};

VideoWriter::VideoWriter(const std::filesystem::path& file, QSize size, double fps, int rotation,
                         Compression compression)
    : d(std::make_unique<Impl>())
{
    d->size = QSize(size.width() & ~1, size.height() & ~1);
    if (d->size.isEmpty()) throw Error("The picture size is too small for video.");
    const double rate = usableFrameRate(fps);
    d->frameLength = std::max<int64_t>(1, std::llround(timeScale / rate));

    d->output = ff::openOutput(file, "mp4");

    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) ff::fail(AVERROR_ENCODER_NOT_FOUND);
    d->encoder.reset(ff::checkAlloc(avcodec_alloc_context3(codec)));
    AVCodecContext* enc = d->encoder.get();
    enc->width = d->size.width();
    enc->height = d->size.height();
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, timeScale};
    enc->framerate = av_d2q(rate, 100000);
    if (compression.averageBitRate > 0) {
        enc->bit_rate = compression.averageBitRate;
    } else {
        enc->bit_rate = bitRate(d->size);
        enc->rc_max_rate = peakShare * enc->bit_rate;
        enc->rc_buffer_size = int(std::min<std::int64_t>(bufferShare * enc->bit_rate, INT_MAX));
    }
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
    enc->colorspace = AVCOL_SPC_BT709;
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->thread_count = compression.threads;
    if (d->output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ff::check(av_opt_set(enc->priv_data, "profile", "high", 0));
    ff::check(avcodec_open2(enc, codec, nullptr));

    d->stream = ff::checkAlloc(avformat_new_stream(d->output.get(), nullptr));
    ff::check(avcodec_parameters_from_context(d->stream->codecpar, enc));
    d->stream->time_base = enc->time_base;
    d->stream->avg_frame_rate = enc->framerate;
    if (rotation % 360 != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(d->stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        ff::checkAlloc(matrix);
        // The matrix's reading (rotationOf) gives the negated angle back.
        av_display_rotation_set(matrix, double(rotation));
    }

    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(d->output.get(), &options);
    av_dict_free(&options);
    ff::check(header);
    d->headerWritten = true;

    d->sws = ff::threadedScaler(d->size, AV_PIX_FMT_BGRA, d->size, AV_PIX_FMT_YUV420P, SWS_BICUBIC);
    // RGB is full range; the video is BT.709 limited range, as tagged above.
    ff::check(sws_setColorspaceDetails(d->sws.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                       sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16));
}

VideoWriter::~VideoWriter() = default;

QSize VideoWriter::size() const { return d->size; }

void VideoWriter::write(const QImage& frame, double time)
{
    ff::FramePtr yuv = d->writableFrame();
    d->convert(frame, yuv.get());
    d->submit(std::move(yuv), time);
}

VideoWriter::Held VideoWriter::hold(const QImage& frame)
{
    Held held;
    held.d = std::make_shared<Held::Data>();
    held.d->frame = d->blankFrame();
    d->convert(frame, held.d->frame.get());
    return held;
}

void VideoWriter::write(const Held& frame, double time)
{
    if (frame.isNull()) throw Error("The held picture is empty.");
    if (frame.d->frame->width != d->size.width() || frame.d->frame->height != d->size.height())
        throw Error("The held picture was made for a video of another size.");
    // A new reference to the same pixels: the encoder copies them in.
    ff::FramePtr copy(ff::checkAlloc(av_frame_clone(frame.d->frame.get())));
    d->submit(std::move(copy), time);
}

bool VideoWriter::write(const Decoded& frame, double time)
{
    const Decoded::Data* data = frame.data().get();
    if (!data || !data->fullSize || data->rotation != 0) return false;
    const AVFrame* decoded = data->frame.get();
    if (decoded->width != d->size.width() || decoded->height != d->size.height() || !ff::encodableAsIs(decoded))
        return false;
    // A new reference to the decoder's pixels, without what the decoder said
    // about the frame: the encoder would take a decoded key frame's type as
    // an order to make one, and pass on captions and other side data.
    ff::FramePtr copy(ff::checkAlloc(av_frame_clone(decoded)));
    copy->pict_type = AV_PICTURE_TYPE_NONE;
    copy->key_frame = 0;
    while (copy->nb_side_data > 0) av_frame_remove_side_data(copy.get(), copy->side_data[0]->type);
    d->submit(std::move(copy), time);
    return true;
}

void VideoWriter::finish()
{
    if (d->finished) return;
    if (d->pending) d->send(std::move(d->pending), d->frameLength);
    d->finished = true;
    ff::check(avcodec_send_frame(d->encoder.get(), nullptr));
    d->drain();
    ff::check(av_write_trailer(d->output.get()));
    ff::check(avio_closep(&d->output->pb));
}

} // namespace media
