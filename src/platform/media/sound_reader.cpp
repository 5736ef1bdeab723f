#include "platform/media/sound_reader.h"

#include "platform/media/error.h"
#include "platform/media/ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace media {

namespace {

// Sound this close to where its time stamp puts it plays on unbroken: such
// differences are the jitter of a recorder's clock, and mending them would
// click. A dropped packet (21 ms and more) is further off.
constexpr double timingSlack = 0.015;
// Time stamps of a damaged file can be anything: the sound is never moved by
// more than this, and a later jump this large is taken as a new count of the
// same, unbroken sound.
constexpr double trustedJump = 600;
// Input frames of silence converted at a time, so a long gap is handed out
// in pieces.
constexpr int silencePiece = 4096;

} // namespace

struct SoundReader::Impl {
    ff::InputPtr input;
    int index = -1;
    AVStream* stream = nullptr;
    ff::CodecPtr decoder;
    ff::SwrPtr swr;
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    ff::FramePtr quiet; // silence in the decoder's own sample format
    AVChannelLayout layout{};
    // What the converter was set up for: a recording can change any of them
    // between two frames (a broadcast switches stereo, mono and 5.1 at every
    // programme), and a converter handed another layout reads past the frame.
    AVChannelLayout fromLayout{};
    int fromRate = 0;
    int fromFormat = -1;
    int rate = 0;
    int channels = 0;
    // Stream seconds of clip time 0.
    double origin = 0;
    // Output frames from clip time 0 to the next sample converted.
    int64_t converted = 0;
    // Output frames added to every time stamp since a jump in them.
    int64_t shift = 0;
    // Whether a frame has been placed yet: the first is placed exactly.
    bool placed = false;

    // The decoded frame being handed out: silence owed before it, then the
    // frame from `skip` on.
    bool holding = false;
    int64_t owed = 0; // input frames of silence
    int skip = 0;     // input frames left out

    // Converted samples not yet handed out.
    std::vector<float> pending;
    std::size_t pendingAt = 0;
    bool fileEnded = false;
    bool drained = false;
    bool cutShort = false;
    // Whether a frame decoded, and the first damage met before or after.
    bool decoded = false;
    int firstDamage = 0;

    ~Impl()
    {
        av_channel_layout_uninit(&layout);
        av_channel_layout_uninit(&fromLayout);
    }

    void convert(const uint8_t* const* in, int count)
    {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room <= 0) return;
        const std::size_t old = pending.size();
        pending.resize(old + std::size_t(room) * std::size_t(channels));
        auto* target = reinterpret_cast<uint8_t*>(pending.data() + old);
        const int made = ff::check(swr_convert(swr.get(), &target, room, const_cast<const uint8_t**>(in), count));
        pending.resize(old + std::size_t(made) * std::size_t(channels));
        converted += made;
    }

    bool convertsFrom(const AVFrame* in) const
    {
        return swr && in->sample_rate == fromRate && in->format == fromFormat
            && av_channel_layout_compare(&in->ch_layout, &fromLayout) == 0;
    }

    // Sets the converter up for the frame's layout, rate and format; the old
    // converter first hands out what it still holds, so nothing is lost at a
    // change.
    void setUpConversion(const AVFrame* in)
    {
        if (swr) convert(nullptr, 0);
        av_channel_layout_uninit(&fromLayout);
        ff::check(av_channel_layout_copy(&fromLayout, &in->ch_layout));
        fromRate = in->sample_rate;
        fromFormat = in->format;
        SwrContext* raw = nullptr;
        ff::check(swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, rate,
                                      const_cast<AVChannelLayout*>(&in->ch_layout), AVSampleFormat(in->format),
                                      in->sample_rate, 0, nullptr));
        swr.reset(raw);
        // A mono track plays at full level on every channel (the library's
        // own mix lowers it by 3 dB).
        if (in->ch_layout.nb_channels == 1 && channels > 1) {
            const std::vector<double> copyToAll(std::size_t(channels), 1.0);
            ff::check(swr_set_matrix(raw, copyToAll.data(), 1));
        }
        ff::check(swr_init(raw));
        quiet = ff::makeFrame();
        quiet->format = in->format;
        quiet->nb_samples = silencePiece;
        ff::check(av_channel_layout_copy(&quiet->ch_layout, &in->ch_layout));
        ff::check(av_frame_get_buffer(quiet.get(), 0));
        ff::check(av_samples_set_silence(quiet->extended_data, 0, silencePiece, in->ch_layout.nb_channels,
                                         AVSampleFormat(in->format)));
    }

    // Works out where the decoded frame goes: after silence when its time
    // stamp is later than the sound so far ends, cut at its start when it is
    // earlier.
    void place()
    {
        if (!convertsFrom(frame.get())) setUpConversion(frame.get());
        holding = true;
        owed = 0;
        skip = 0;
        const int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE || frame->sample_rate <= 0) return;
        const auto limit = int64_t(trustedJump * rate);
        const int64_t at = std::llround((ff::secondsOf(stamp, stream->time_base) - origin) * rate) + shift;
        int64_t off = at - (converted + swr_get_delay(swr.get(), rate));
        if (!placed) {
            off = std::clamp(off, -limit, limit);
        } else if (std::abs(off) > limit) {
            shift -= off;
            off = 0;
        }
        const int64_t slack = placed ? std::llround(timingSlack * rate) : 0;
        if (off > slack)
            owed = av_rescale(off, frame->sample_rate, rate);
        else if (off < -slack)
            skip = int(std::min<int64_t>(av_rescale(-off, frame->sample_rate, rate), frame->nb_samples));
        if (skip >= frame->nb_samples) {
            // Wholly before the sound so far: nothing of it is played.
            holding = false;
            av_frame_unref(frame.get());
            return;
        }
        placed = true;
    }

    // Converts the held frame's silence, a piece at a time, then the frame.
    void handOutHeld()
    {
        if (owed > 0) {
            const int count = int(std::min<int64_t>(owed, silencePiece));
            convert(quiet->extended_data, count);
            owed -= count;
            return;
        }
        const AVFrame* in = frame.get();
        const auto format = AVSampleFormat(in->format);
        const int planes = av_sample_fmt_is_planar(format) ? in->ch_layout.nb_channels : 1;
        const int step = av_get_bytes_per_sample(format) * (planes == 1 ? in->ch_layout.nb_channels : 1);
        std::vector<const uint8_t*> from(static_cast<std::size_t>(planes));
        for (int p = 0; p < planes; ++p) from[std::size_t(p)] = in->extended_data[p] + std::ptrdiff_t(skip) * step;
        convert(from.data(), in->nb_samples - skip);
        av_frame_unref(frame.get());
        holding = false;
    }

    // Decodes until some samples are pending or the sound has ended.
    void fill()
    {
        while (pendingAt >= pending.size() && !drained) {
            pending.clear();
            pendingAt = 0;
            if (holding) {
                handOutHeld();
                continue;
            }
            const int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result >= 0) {
                decoded = true;
                place();
            } else if (result == AVERROR(EAGAIN)) {
                readPacket();
            } else if (result == AVERROR_EOF) {
                finish();
            } else {
                skipDamaged(result);
            }
        }
    }

    // A frame that does not decode is skipped, as the library's own tools
    // skip it, whatever the decoder calls the damage ("Invalid data", "Not
    // yet implemented", "Operation not permitted"): the next frame's time
    // stamp leaves silence of its length in its place. Only running out of
    // memory stops the sound.
    void skipDamaged(int error)
    {
        if (error == AVERROR(ENOMEM)) ff::fail(error);
        firstDamage = firstDamage != 0 ? firstDamage : error;
    }

    // The converter hands out what it still holds, and nothing comes after.
    // Sound of which not one frame decoded is no sound to play.
    void finish()
    {
        if (!decoded && firstDamage != 0) ff::fail(firstDamage);
        if (swr) convert(nullptr, 0);
        drained = true;
    }

    void readPacket()
    {
        if (!fileEnded && !ff::readPacketTolerantly(input.get(), packet.get(), cutShort)) {
            fileEnded = true;
            ff::check(avcodec_send_packet(decoder.get(), nullptr));
            return;
        }
        if (fileEnded) {
            // A decoder that still wants input after the end has no more to give.
            finish();
            return;
        }
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0) skipDamaged(sent);
        }
        av_packet_unref(packet.get());
    }
};

SoundReader::SoundReader(const std::filesystem::path& file, double start, int rate, int channels)
    : d(std::make_unique<Impl>())
{
    // What the container says is enough: probing by decoding would decode
    // the first picture too, a tenth of a second and more of a camera's
    // 1080p clip, before the first sound.
    d->input = ff::openInput(file, ff::Probing::container);
    d->index = ff::firstStream(d->input.get(), AVMEDIA_TYPE_AUDIO);
    d->stream = d->input->streams[d->index];
    for (unsigned i = 0; i < d->input->nb_streams; ++i) {
        if (int(i) != d->index) d->input->streams[i]->discard = AVDISCARD_ALL;
    }
    d->decoder = ff::openDecoder(d->stream);
    d->rate = rate > 0 ? rate : d->decoder->sample_rate;
    d->channels = channels > 0 ? channels : d->decoder->ch_layout.nb_channels;
    if (d->rate <= 0 || d->channels <= 0) ff::fail(AVERROR_INVALIDDATA);
    av_channel_layout_default(&d->layout, d->channels);
    // Clip time 0 is the first picture, as for the reader.
    d->origin = ff::clipStartOf(d->input.get());
    start = std::max(start, 0.0);
    d->converted = std::llround(start * d->rate);
    if (start > 0) {
        const int64_t target = ff::ticksOf(start + d->origin, d->stream->time_base);
        if (av_seek_frame(d->input.get(), d->index, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(d->decoder.get());
    }
}

SoundReader::~SoundReader() = default;

int SoundReader::rate() const { return d->rate; }

int SoundReader::channels() const { return d->channels; }

std::size_t SoundReader::read(float* out, std::size_t frames)
{
    const auto channels = std::size_t(d->channels);
    std::size_t done = 0;
    while (done < frames) {
        d->fill();
        const std::size_t available = (d->pending.size() - d->pendingAt) / channels;
        if (available == 0) break;
        const std::size_t take = std::min(available, frames - done);
        std::memcpy(out + done * channels, d->pending.data() + d->pendingAt, take * channels * sizeof(float));
        d->pendingAt += take * channels;
        done += take;
    }
    return done;
}

} // namespace media
