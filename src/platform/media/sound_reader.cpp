#include "platform/media/sound_reader.h"

#include "platform/media/error.h"
#include "platform/media/ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace media {

struct SoundReader::Impl {
    ff::InputPtr input;
    int index = -1;
    AVStream* stream = nullptr;
    ff::CodecPtr decoder;
    ff::SwrPtr swr;
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    AVChannelLayout layout{};
    int rate = 0;
    int channels = 0;
    // Stream seconds of clip time 0.
    double origin = 0;
    double start = 0;
    // Converted samples not yet handed out.
    std::vector<std::int16_t> pending;
    std::size_t pendingAt = 0;
    bool drained = false;

    ~Impl() { av_channel_layout_uninit(&layout); }

    void convert(const AVFrame* in)
    {
        if (!swr) {
            SwrContext* raw = nullptr;
            ff::check(swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, rate,
                                          const_cast<AVChannelLayout*>(&in->ch_layout), AVSampleFormat(in->format),
                                          in->sample_rate, 0, nullptr));
            swr.reset(raw);
            ff::check(swr_init(raw));
        }
        const int room = swr_get_out_samples(swr.get(), in != nullptr ? in->nb_samples : 0);
        if (room <= 0) return;
        std::vector<std::int16_t> out(std::size_t(room) * channels);
        auto* target = reinterpret_cast<uint8_t*>(out.data());
        const int made = ff::check(swr_convert(swr.get(), &target, room,
                                               in != nullptr ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                               in != nullptr ? in->nb_samples : 0));
        out.resize(std::size_t(made) * channels);
        // Samples before the start are what the seek landed early on.
        std::size_t skip = 0;
        if (in != nullptr && in->best_effort_timestamp != AV_NOPTS_VALUE) {
            const double at = ff::secondsOf(in->best_effort_timestamp, stream->time_base) - origin;
            if (at < start) skip = std::min(out.size(), std::size_t(std::llround((start - at) * rate)) * channels);
        }
        pending.insert(pending.end(), out.begin() + std::ptrdiff_t(skip), out.end());
    }

    void receive()
    {
        for (;;) {
            const int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            ff::check(result);
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    }

    // Decodes until some samples are pending or the sound has ended.
    void fill()
    {
        while (pendingAt >= pending.size() && !drained) {
            pending.clear();
            pendingAt = 0;
            if (ff::readPacket(input.get(), packet.get())) {
                if (packet->stream_index == index) {
                    const int sent = avcodec_send_packet(decoder.get(), packet.get());
                    if (sent < 0 && sent != AVERROR_INVALIDDATA) ff::fail(sent);
                }
                av_packet_unref(packet.get());
                receive();
            } else {
                avcodec_send_packet(decoder.get(), nullptr);
                receive();
                if (swr) convert(nullptr);
                drained = true;
            }
        }
    }
};

SoundReader::SoundReader(const std::filesystem::path& file, double start, int rate, int channels)
    : d(std::make_unique<Impl>())
{
    d->input = ff::openInput(file);
    d->index = ff::firstStream(d->input.get(), AVMEDIA_TYPE_AUDIO);
    d->stream = d->input->streams[d->index];
    for (unsigned i = 0; i < d->input->nb_streams; ++i) {
        if (int(i) != d->index) d->input->streams[i]->discard = AVDISCARD_ALL;
    }
    d->decoder = ff::openDecoder(d->stream);
    d->rate = rate;
    d->channels = channels;
    av_channel_layout_default(&d->layout, channels);
    // Clip time 0 is the first picture, as for the reader and the export's sound.
    d->origin = ff::clipStartOf(d->input.get());
    d->start = std::max(start, 0.0);
    if (d->start > 0) {
        const int64_t target = ff::ticksOf(d->start + d->origin, d->stream->time_base);
        if (av_seek_frame(d->input.get(), d->index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(d->decoder.get());
        }
    }
}

SoundReader::~SoundReader() = default;

std::size_t SoundReader::read(std::int16_t* out, std::size_t frames)
{
    std::size_t done = 0;
    while (done < frames) {
        d->fill();
        const std::size_t available = (d->pending.size() - d->pendingAt) / std::size_t(d->channels);
        if (available == 0) break;
        const std::size_t take = std::min(available, frames - done);
        std::memcpy(out + done * d->channels, d->pending.data() + d->pendingAt, take * d->channels * sizeof(std::int16_t));
        d->pendingAt += take * d->channels;
        done += take;
    }
    return done;
}

} // namespace media
