/*
 * Writes AAC sound into MP4-family files, alone or beside video packets copied from one clip or
 * several joined ones, and decodes a file's sound into memory. Tracks are pulled one packet at a
 * time: the audio side drains its encoder and feeds it from a SoundSource when it runs dry, while
 * the video side reads its input one packet ahead. The writers share an order: open the output,
 * add the streams, write the header, write the packets, then finish with the trailer. Streams must
 * exist before the header, and the muxer may change their time bases while writing it, so
 * timestamps are converted only as packets are handed out.
 */
#include "platform/media/audio.h"

#include "platform/media/ffmpeg.h"
#include "platform/media/sound_reader.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace media {

namespace {

constexpr int aacBitRatePerChannel = 64000;
constexpr int aacBitRateCeiling = 320000;

struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// Releases the channel layout on every way out of a scope, including a throw. Copying is off
// because two copies would both uninitialise the same layout.
struct Layout {
    AVChannelLayout value{};
    explicit Layout(int channels) { av_channel_layout_default(&value, channels); }
    ~Layout() { av_channel_layout_uninit(&value); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

// Encodes sound as AAC one packet at a time, so a muxer can interleave the
// packets with another track's without holding either track in memory.
class AacSource {
public:
    // Reads the sound's first piece: a sound with nothing in it makes no
    // stream (see empty()).
    AacSource(SoundSource& sound, AVFormatContext* output) : sound_(sound)
    {
        // Checked first because both values go into sizes and time bases below.
        if (sound.rate() <= 0 || sound.channels() <= 0) throw Error("The sound has no sample rate or no channels.");
        input_.resize(std::size_t(chunk) * std::size_t(sound.channels()));
        // Read before any stream is added, since a stream can't be taken back from the output. The
        // piece stays in input_ and feed() converts it first.
        inputFrames_ = sound_.read(input_.data(), chunk);
        // Leaves the encoder and stream null, so next() must not be called on an empty source.
        // Callers test empty() first.
        if (inputFrames_ == 0) return;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) ff::fail(AVERROR_ENCODER_NOT_FOUND);
        encoder_.reset(ff::checkAlloc(avcodec_alloc_context3(codec)));
        AVCodecContext* enc = encoder_.get();
        int rate = sound.rate();
        // The list ends with a zero; a null list means the codec doesn't state its rates, and the
        // sound's own rate is kept. A rate that isn't listed, such as 50000, becomes 48000 and the
        // resampler makes up the difference.
        if (codec->supported_samplerates) {
            bool supported = false;
            for (const int* r = codec->supported_samplerates; *r; ++r) supported = supported || *r == rate;
            if (!supported) rate = 48000;
        }
        enc->sample_rate = rate;
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, sound.channels());
        // Stereo gets 128000 bits per second; six channels would come to 384000 and are held at
        // 320000.
        enc->bit_rate = std::min(aacBitRatePerChannel * sound.channels(), aacBitRateCeiling);
        enc->time_base = AVRational{1, rate};
        // Such containers keep the codec's setup data in the file header rather than in the
        // packets. The flag only works if set before the encoder is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ff::check(avcodec_open2(enc, codec, nullptr));

        stream_ = ff::checkAlloc(avformat_new_stream(output, nullptr));
        // Must follow avcodec_open2, which fills in the setup data that is copied here.
        ff::check(avcodec_parameters_from_context(stream_->codecpar, enc));
        stream_->time_base = enc->time_base;

        SwrContext* swr = nullptr;
        Layout layout(sound.channels());
        ff::check(swr_alloc_set_opts2(&swr, &enc->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &layout.value, AV_SAMPLE_FMT_FLT,
                                      sound.rate(), 0, nullptr));
        // Ownership passes to swr_ before swr_init, so a failure there still frees the resampler.
        swr_.reset(swr);
        ff::check(swr_init(swr));
        // The size is only a starting point, as av_audio_fifo_write grows the queue when needed.
        // frameSize() is meaningful only once the encoder is open.
        fifo_.reset(ff::checkAlloc(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, sound.channels(), 4 * frameSize())));
        frame_ = ff::makeFrame();
    }

    // True when the sound had nothing to encode; there is no stream then.
    bool empty() const { return stream_ == nullptr; }
    AVStream* stream() const { return stream_; }

    // The next encoded packet, its time in the stream's time base; false
    // after the last one.
    bool next(AVPacket* packet)
    {
        // The encoder may want several frames before it gives a packet, so this alternates between
        // asking and feeding. Once feed() has sent the end of the sound, the remaining packets
        // come out and then AVERROR_EOF.
        for (;;) {
            const int result = avcodec_receive_packet(encoder_.get(), packet);
            if (result >= 0) {
                // The encoder counts in 1/rate, but the muxer may have picked another time base
                // for the stream when the header was written.
                av_packet_rescale_ts(packet, encoder_->time_base, stream_->time_base);
                packet->stream_index = stream_->index;
                return true;
            }
            if (result == AVERROR_EOF) return false;
            if (result != AVERROR(EAGAIN)) ff::fail(result);
            feed();
        }
    }

private:
    // Frames of sound read and converted at a time.
    static constexpr int chunk = 4096;

    // A frame size of 0 means the encoder takes any length, so 1024 is used.
    int frameSize() const { return encoder_->frame_size > 0 ? encoder_->frame_size : 1024; }

    // Gives the encoder one more frame, or the end of the sound.
    void feed()
    {
        // Gathers at least one encoder frame. With a frame size of 1024 and no rate change, one
        // 4096-frame piece serves four calls, and the next three skip this loop.
        while (av_audio_fifo_size(fifo_.get()) < frameSize() && !converted_) {
            if (!firstRead_) inputFrames_ = ended_ ? 0 : sound_.read(input_.data(), chunk);
            firstRead_ = false;
            // Remembers the end so that the source isn't read again while the resampler is being
            // emptied.
            ended_ = ended_ || inputFrames_ == 0;
            const int count = int(inputFrames_);
            const auto* in = reinterpret_cast<const uint8_t*>(input_.data());
            // The estimate is an upper bound for this call. At least 1 is kept so the scratch
            // frame can always be allocated.
            const int room = std::max(swr_get_out_samples(swr_.get(), count), 1);
            if (!scratch_ || scratch_->nb_samples < room) {
                scratch_ = ff::makeFrame();
                scratch_->format = AV_SAMPLE_FMT_FLTP;
                scratch_->nb_samples = room;
                ff::check(av_channel_layout_copy(&scratch_->ch_layout, &encoder_->ch_layout));
                ff::check(av_frame_get_buffer(scratch_.get(), 0));
            }
            // No input left: swr hands out what it still holds.
            const int made =
                ff::check(swr_convert(swr_.get(), scratch_->extended_data, room, count > 0 ? &in : nullptr, count));
            if (made > 0)
                ff::check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(scratch_->extended_data), made));
            // Running out of input isn't enough: the resampler may still hold samples, so the loop
            // goes on until a call with no input also yields nothing.
            converted_ = count == 0 && made == 0;
        }
        const int available = av_audio_fifo_size(fifo_.get());
        // The queue is empty only when everything has been converted. A null frame tells the
        // encoder so, and flushed_ keeps it from being sent twice.
        if (available == 0) {
            if (!flushed_) {
                flushed_ = true;
                ff::check(avcodec_send_frame(encoder_.get(), nullptr));
            }
            return;
        }
        // The encoder may still hold a reference to the previous buffer, so each frame gets a new
        // one instead of overwriting it.
        av_frame_unref(frame_.get());
        frame_->format = AV_SAMPLE_FMT_FLTP;
        // Only the last frame can be short: 2500 samples at 1024 a frame go out as 1024, 1024 and
        // 452, with times 0, 1024 and 2048.
        frame_->nb_samples = std::min(available, frameSize());
        frame_->sample_rate = encoder_->sample_rate;
        ff::check(av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout));
        ff::check(av_frame_get_buffer(frame_.get(), 0));
        ff::check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), frame_->nb_samples));
        frame_->pts = samplesSent_;
        samplesSent_ += frame_->nb_samples;
        ff::check(avcodec_send_frame(encoder_.get(), frame_.get()));
    }

    // Held by reference, so the sound must outlive this object.
    SoundSource& sound_;
    std::vector<float> input_;
    std::size_t inputFrames_ = 0;
    bool firstRead_ = true; // the constructor's piece is still to be converted
    bool ended_ = false;
    ff::CodecPtr encoder_;
    // Belongs to the output context; stays null when the sound was empty.
    AVStream* stream_ = nullptr;
    ff::SwrPtr swr_;
    FifoPtr fifo_;
    ff::FramePtr frame_;
    // Receives the resampler's output and is kept between rounds; its nb_samples is the room it
    // has, not what was last written.
    ff::FramePtr scratch_;
    int64_t samplesSent_ = 0;
    bool converted_ = false;
    bool flushed_ = false;
};

void writeHeader(AVFormatContext* output)
{
    AVDictionary* options = nullptr;
    // Has the muxer move the index to the front of the file when it finishes, so playback can
    // begin before the whole file has arrived.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int result = avformat_write_header(output, &options);
    // Freed before the result is checked, so a failed header doesn't leak the options.
    av_dict_free(&options);
    ff::check(result);
}

void finishOutput(AVFormatContext* output)
{
    ff::check(av_write_trailer(output));
    // Closing writes out what is still buffered, so its result is checked as well; a full disk may
    // show up only here.
    ff::check(avio_closep(&output->pb));
}

// Writes packets of two sources in time order.
template <typename NextVideo, typename NextAudio>
void interleave(AVFormatContext* output, NextVideo nextVideo, NextAudio nextAudio, AVStream* videoStream,
                AVStream* audioStream)
{
    ff::PacketPtr video = ff::makePacket(), audio = ff::makePacket();
    bool haveVideo = nextVideo(video.get());
    // A null audioStream means no audio, and then nextAudio is never called. Callers rely on this,
    // as their lambda dereferences an optional that may be empty.
    bool haveAudio = audioStream && nextAudio(audio.get());
    while (haveVideo || haveAudio) {
        // Decode times are compared across different time bases: video at 3000 in 1/90000 (33 ms)
        // waits for audio at 1024 in 1/48000 (21 ms). On a tie the video goes first.
        const bool takeVideo = haveVideo
            && (!haveAudio
                || av_compare_ts(video->dts, videoStream->time_base, audio->dts, audioStream->time_base) <= 0);
        if (takeVideo) {
            // The muxer takes over the packet's data and leaves the packet blank, ready to be
            // filled again.
            ff::check(av_interleaved_write_frame(output, video.get()));
            haveVideo = nextVideo(video.get());
        } else {
            ff::check(av_interleaved_write_frame(output, audio.get()));
            haveAudio = nextAudio(audio.get());
        }
    }
}

} // namespace

std::size_t PcmSource::read(float* out, std::size_t frames)
{
    // at_ counts frames, not samples, and never passes the end. A sound of 10000 frames read 4096
    // at a time gives 4096, 4096, 1808 and then 0. The Pcm must not shrink between reads, or the
    // subtraction would wrap.
    const std::size_t count = std::min(frames, std::size_t(sound_.frames()) - at_);
    const auto channels = std::size_t(sound_.channels);
    std::copy_n(sound_.samples.begin() + std::ptrdiff_t(at_ * channels), count * channels, out);
    at_ += count;
    return count;
}

Pcm decodeAudio(const std::filesystem::path& file, int rate, int channels)
{
    SoundReader reader(file, 0, rate, channels);
    Pcm pcm{reader.rate(), reader.channels(), {}};
    constexpr std::size_t piece = 4096;
    for (;;) {
        const std::size_t old = pcm.samples.size();
        pcm.samples.resize(old + piece * std::size_t(pcm.channels));
        const std::size_t read = reader.read(pcm.samples.data() + old, piece);
        // Cuts the buffer back to what was really read, so a short piece leaves no silence in the
        // middle and the final empty read adds nothing.
        pcm.samples.resize(old + read * std::size_t(pcm.channels));
        if (read == 0) return pcm;
    }
}

void writeAudio(const Pcm& sound, const std::filesystem::path& file)
{
    ff::OutputPtr output = ff::openOutput(file, "ipod");
    PcmSource source(sound);
    AacSource aac(source, output.get());
    if (aac.empty()) throw Error("There is no sound to write.");
    writeHeader(output.get());
    ff::PacketPtr packet = ff::makePacket();
    while (aac.next(packet.get())) ff::check(av_interleaved_write_frame(output.get(), packet.get()));
    finishOutput(output.get());
}

namespace {

// Copies one input's video packets into an output stream, placed to start
// at a given output time. Every packet leaves with its length set (the
// distance to the next one in decode order; for the last, what is left of
// the track), so the track keeps the length of its last frame.
class VideoCopy {
public:
    explicit VideoCopy(const std::filesystem::path& file)
        : input_(ff::openInput(file)), held_(ff::makePacket()), read_(ff::makePacket())
    {
        index_ = ff::firstStream(input_.get(), AVMEDIA_TYPE_VIDEO);
        // Lets the demuxer skip the other tracks; readOne() still filters by index in case some
        // packets come through.
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (int(i) != index_) input_->streams[i]->discard = AVDISCARD_ALL;
    }

    AVStream* stream() const { return input_->streams[index_]; }
    AVFormatContext* input() const { return input_.get(); }

    // Length of the track in seconds.
    double length() const
    {
        const AVStream* s = stream();
        // An unknown length is given as 0, which turns progress reports off in muxWithAudio.
        return s->duration != AV_NOPTS_VALUE ? ff::secondsOf(s->duration, s->time_base) : 0;
    }

    // The next packet for `out`, its first frame shown at `start` (output
    // ticks); false after the last one.
    bool next(AVPacket* packet, const AVStream* out, int64_t start)
    {
        // Done on the first call rather than in the constructor, because the output's time base is
        // settled only once the header is written. `start` therefore counts only on that call.
        if (!started_) {
            started_ = true;
            haveHeld_ = readOne(held_.get());
            const AVStream* s = stream();
            const int64_t first = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
            // With both time bases at 1/12800, a track starting at 1024 and placed at 25600 gets a
            // shift of 24576, so its first picture lands on 25600.
            shift_ = start - av_rescale_q(first, s->time_base, out->time_base);
            firstDts_ = haveHeld_ ? held_->dts : 0;
            // In input ticks. With an unknown duration this equals the first decode time, so the
            // last packet keeps the length it came with.
            trackEnd_ = firstDts_ + (s->duration != AV_NOPTS_VALUE ? s->duration : 0);
        }
        if (!haveHeld_) return false;
        const bool more = readOne(read_.get());
        // The packet in hand can be given its length only once the next one is known. Decode times
        // 0, 512 and 1024 in a track of 2048 ticks give lengths 512, 512 and 1024.
        if (more && read_->dts != AV_NOPTS_VALUE && held_->dts != AV_NOPTS_VALUE)
            held_->duration = read_->dts - held_->dts;
        else if (!more && held_->dts != AV_NOPTS_VALUE && trackEnd_ > held_->dts)
            held_->duration = trackEnd_ - held_->dts;
        av_packet_unref(packet);
        av_packet_move_ref(packet, held_.get());
        // Also converts the length set above. The shift is added afterwards because it is already
        // in output ticks.
        av_packet_rescale_ts(packet, stream()->time_base, out->time_base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift_;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift_;
        packet->stream_index = out->index;
        // The byte position belonged to the input file and means nothing in the output.
        packet->pos = -1;
        if (more) av_packet_move_ref(held_.get(), read_.get());
        haveHeld_ = more;
        return true;
    }

private:
    bool readOne(AVPacket* packet)
    {
        for (;;) {
            av_packet_unref(packet);
            if (!ff::readPacket(input_.get(), packet)) return false;
            if (packet->stream_index == index_) return true;
        }
    }

    ff::InputPtr input_;
    ff::PacketPtr held_, read_;
    int index_ = -1;
    bool started_ = false, haveHeld_ = false;
    int64_t shift_ = 0, firstDts_ = 0, trackEnd_ = 0;
};

AVStream* addCopiedStream(AVFormatContext* output, const AVStream* source)
{
    AVStream* stream = ff::checkAlloc(avformat_new_stream(output, nullptr));
    ff::check(avcodec_parameters_copy(stream->codecpar, source->codecpar));
    // The tag comes from the source's container and may not suit this one; 0 lets the muxer
    // choose.
    stream->codecpar->codec_tag = 0;
    stream->time_base = source->time_base;
    stream->avg_frame_rate = source->avg_frame_rate;
    // The matrix tells players how to rotate or flip the picture, so without it a clip filmed
    // sideways would play sideways. It is nine 32-bit integers.
    if (const uint8_t* matrix = av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        uint8_t* copy = ff::checkAlloc(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        std::memcpy(copy, matrix, 9 * sizeof(int32_t));
    }
    return stream;
}

} // namespace

void muxWithAudio(const std::filesystem::path& video, SoundSource* sound, const std::filesystem::path& target,
                  const std::function<void(double)>& progress)
{
    VideoCopy copy(video);
    const double total = copy.length();
    ff::OutputPtr output = ff::openOutput(target, "mp4");
    AVStream* videoOut = addCopiedStream(output.get(), copy.stream());
    std::optional<AacSource> aac;
    if (sound) {
        aac.emplace(*sound, output.get());
        // Dropping the encoder makes the stream passed to interleave null, and the target gets no
        // audio track.
        if (aac->empty()) aac.reset();
    }
    writeHeader(output.get());
    const auto nextVideo = [&](AVPacket* p) {
        const bool more = copy.next(p, videoOut, 0);
        // Reported when a packet is fetched, just before it is written. The clamp is needed
        // because decode times can fall below 0 when frames are stored out of display order.
        if (more && progress && total > 0 && p->dts != AV_NOPTS_VALUE)
            progress(std::clamp(ff::secondsOf(p->dts, videoOut->time_base) / total, 0.0, 1.0));
        return more;
    };
    interleave(
        output.get(), nextVideo, [&](AVPacket* p) { return aac->next(p); }, videoOut, aac ? aac->stream() : nullptr);
    finishOutput(output.get());
}

void muxWithAudio(const std::filesystem::path& video, const Pcm& sound, const std::filesystem::path& target)
{
    PcmSource source(sound);
    muxWithAudio(video, &source, target);
}

namespace ff {

void copyJoin(const std::vector<JoinPart>& parts, SoundSource* sound, const std::filesystem::path& target,
              const std::function<void(double)>& progress)
{
    const double total = parts.empty() ? 0 : parts.back().start + parts.back().length;
    OutputPtr output = openOutput(target, "mp4");
    auto copy = std::make_unique<VideoCopy>(parts.front().file);
    // The output takes its codec settings from the first part alone, so the packets of later parts
    // must be decodable with those same settings.
    AVStream* videoOut = addCopiedStream(output.get(), copy->stream());
    std::optional<AacSource> aac;
    if (sound) {
        aac.emplace(*sound, output.get());
        if (aac->empty()) aac.reset();
    }
    writeHeader(output.get());
    std::size_t current = 0;
    const auto nextVideo = [&](AVPacket* p) {
        for (;;) {
            // Worked out after the header, in the time base the muxer settled on: 2.5 seconds at
            // 1/12800 is tick 32000.
            const int64_t start = ticksOf(parts[current].start, videoOut->time_base);
            if (copy->next(p, videoOut, start)) {
                if (progress && total > 0 && p->dts != AV_NOPTS_VALUE)
                    progress(std::clamp(secondsOf(p->dts, videoOut->time_base) / total, 0.0, 1.0));
                return true;
            }
            // Moves on when a part runs out, passing over parts with no packets. After false,
            // `current` is past the end, so this must not be called again; interleave stops asking
            // at the first false.
            if (++current >= parts.size()) return false;
            copy = std::make_unique<VideoCopy>(parts[current].file);
        }
    };
    interleave(
        output.get(), nextVideo, [&](AVPacket* p) { return aac->next(p); }, videoOut, aac ? aac->stream() : nullptr);
    finishOutput(output.get());
}

} // namespace ff

} // namespace media
