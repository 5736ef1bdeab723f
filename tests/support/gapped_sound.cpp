/*
 * Builds test clips whose time stamps are set by hand, and measures decoded sound for a tone or
 * silence. The picture and the tone are first encoded into two temporary files beside the target.
 * Their packets are then copied into one MP4 without encoding again, with only their time stamps
 * and other packet details rewritten. Encoded pictures are kept in memory for the life of the
 * process.
 */
#include "support/gapped_sound.h"

#include "platform/media/audio.h"
#include "platform/media/ffmpeg.h"
#include "platform/media_test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <string>

namespace GappedSound {

namespace ff = media::ff;

// The tone's level of 0.4 gives a root mean square of 0.4 / √2, about 0.28, so a tone window
// passes 0.2 only when more than half of it holds the tone. A silent window fails on a far shorter
// piece of it.
void expectWindows(const media::Pcm& sound, const std::vector<Window>& windows)
{
    // Root mean square of the first channel over the window.
    const auto loudness = [&](double from, double to) {
        double sum = 0;
        long count = 0;
        // The window is cut at the end of the sound. One wholly past the end has no samples and
        // counts as loudness 0, so it passes as silence and fails as a tone.
        for (long i = std::lround(from * sound.rate); i < std::min(std::lround(to * sound.rate), sound.frames());
             ++i, ++count) {
            const double v = sound.samples[std::size_t(i * sound.channels)];
            sum += v * v;
        }
        return count ? std::sqrt(sum / double(count)) : 0;
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(std::to_string(w.from) + " to " + std::to_string(w.to) + " s");
        if (w.tone)
            EXPECT_GT(loudness(w.from, w.to), 0.2);
        else
            EXPECT_LT(loudness(w.from, w.to), 0.01);
    }
}

namespace {

// Writes the green picture of `spec`'s rate and length. Every clip of a rate
// and length has the same one, so it is encoded once a process and written
// again from memory after that.
void writePicture(const std::filesystem::path& picture, const Spec& spec)
{
    static std::map<std::pair<double, int>, std::string> made;
    const auto key = std::pair(spec.fps, spec.frames);
    if (const auto found = made.find(key); found != made.end()) {
        std::ofstream(picture, std::ios::binary | std::ios::trunc) << found->second;
        return;
    }
    // A picture without reordered frames, so its time stamps can all move
    // by the same offset.
    const std::string fps = std::to_string(spec.fps);
    commandOutput("ffmpeg -v error -y -f lavfi -i color=c=green:s=64x48:r=" + fps + " -frames:v "
                  + std::to_string(spec.frames) + " -c:v libx264 -bf 0 -pix_fmt yuv420p " + quoted(picture));
    // If the picture cannot be read back nothing is kept, and the next call encodes it again.
    if (std::ifstream in(picture, std::ios::binary); in) {
        made.emplace(key, std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

} // namespace

void make(const std::filesystem::path& file, const Spec& spec)
{
    const std::filesystem::path picture = file.parent_path() / (file.stem().string() + ".picture.mp4");
    const std::filesystem::path sound = file.parent_path() / (file.stem().string() + ".sound.m4a");
    writePicture(picture, spec);
    media::Pcm pcm{rate, 1, {}};
    // The samples start at zero, so what lies outside the tone is already silent; 1.5 s makes
    // 72000 samples.
    pcm.samples.resize(std::size_t(std::lround(spec.soundSeconds * rate)));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        const double t = double(i) / rate;
        if (t >= spec.toneFrom && t < spec.toneTo)
            pcm.samples[i] = float(toneLevel * std::sin(2 * std::numbers::pi * toneHz * t));
    }
    media::writeAudio(pcm, sound);

    ff::InputPtr pictureIn = ff::openInput(picture);
    ff::InputPtr soundIn = ff::openInput(sound);
    const int pictureIndex = ff::firstStream(pictureIn.get(), AVMEDIA_TYPE_VIDEO);
    const int soundIndex = ff::firstStream(soundIn.get(), AVMEDIA_TYPE_AUDIO);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    ff::OutputPtr output = ff::openOutput(file, "mp4");
    AVStream* pictureOut = ff::checkAlloc(avformat_new_stream(output.get(), nullptr));
    ff::check(avcodec_parameters_copy(pictureOut->codecpar, pictureIn->streams[pictureIndex]->codecpar));
    // A zero tag lets the MP4 muxer choose its own instead of taking over the input's.
    pictureOut->codecpar->codec_tag = 0;
    pictureOut->time_base = pictureIn->streams[pictureIndex]->time_base;
    AVStream* soundOut = ff::checkAlloc(avformat_new_stream(output.get(), nullptr));
    ff::check(avcodec_parameters_copy(soundOut->codecpar, soundIn->streams[soundIndex]->codecpar));
    soundOut->codecpar->codec_tag = 0;
    soundOut->time_base = AVRational{1, rate};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "use_editlist", "0", 0);
    const int opened = avformat_write_header(output.get(), &options);
    // The options are freed before the result is checked, so a throw does not leak them.
    av_dict_free(&options);
    ff::check(opened);

    // The picture keeps its decode times from 0 and shows from pictureFrom:
    // without an edit list, the composition offset is where a late first
    // picture lives in an MP4.
    ff::PacketPtr packet = ff::makePacket();
    std::optional<int64_t> firstDts, firstPts;
    while (ff::readPacket(pictureIn.get(), packet.get())) {
        if (packet->stream_index != pictureIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        // Writing the header may change the stream's time base, so the stamps are scaled to the
        // one it holds now.
        av_packet_rescale_ts(packet.get(), pictureIn->streams[pictureIndex]->time_base, pictureOut->time_base);
        if (!firstDts) {
            firstDts = packet->dts;
            firstPts = packet->pts;
        }
        packet->dts -= *firstDts;
        packet->pts += ff::ticksOf(spec.pictureFrom, pictureOut->time_base) - *firstPts;
        packet->stream_index = pictureOut->index;
        packet->pos = -1;
        // This call takes over the packet's data and leaves the packet blank for the next read. It
        // also orders packets by decode time, so the whole picture can go in ahead of the sound.
        ff::check(av_interleaved_write_frame(output.get(), packet.get()));
    }
    // Counted in samples, the ticks of the sound stream, so these stamps need no scaling.
    int64_t at = 0;
    for (int i = 0; ff::readPacket(soundIn.get(), packet.get());) {
        if (packet->stream_index != soundIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        // A gap shifts its own packet and, as `at` runs on, those after it. In lateStart packet 1
        // would stand at 1024; the gap adds 26816 and puts it at 27840, which is 0.58 s. A gap of
        // -500 samples makes the packet overlap the one before, yet stamps still rise by 524.
        for (const auto& [before, seconds] : spec.gaps)
            if (before == i) at += std::llround(seconds * rate);
        // The decoder is to play every packet, the priming too.
        av_packet_free_side_data(packet.get());
        packet->pts = packet->dts = at;
        packet->duration = packetFrames;
        packet->stream_index = soundOut->index;
        packet->pos = -1;
        ff::check(av_interleaved_write_frame(output.get(), packet.get()));
        at += packetFrames;
        ++i;
    }
    ff::check(av_write_trailer(output.get()));
    // Closing by hand lets a failure to write out the last bytes throw.
    ff::check(avio_closep(&output->pb));
    std::filesystem::remove(picture, ignored);
    std::filesystem::remove(sound, ignored);
}

} // namespace GappedSound
