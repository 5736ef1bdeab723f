#pragma once

#include "platform/media/reader.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace media {

// How a file that must look like the output of another encoder is
// compressed; the defaults are this program's own files.
struct Compression {
    // Average bits a second; 0 takes VideoWriter::bitRate(size), which the
    // encoder keeps to over the whole file through a buffer model (its
    // average-rate control alone spends two or three times as much on a
    // few seconds of grainy footage). Another rate is left to the average-
    // rate control, as the files it imitates were written.
    std::int64_t averageBitRate = 0;
    // Encoder threads; 0 takes as many as the machine suits. The encoder's
    // choices depend on how many frames it works on at once, so a file that
    // must come out the same on every machine names a number.
    int threads = 0;
};

// Writes H.264 (High profile, 4:2:0, BT.709) in MP4 with the index at the
// front. Every file of the default compression is written with the same
// encoder configuration, so files of one size and rate can be joined by
// copying their packets.
class VideoWriter {
public:
    // Average bit rate for a picture size: max(W·H / 1920·1080, 0.4) · 10 Mbit/s.
    static std::int64_t bitRate(QSize size);

    // A picture already converted for the encoder, to be written many times
    // (a held freeze) without paying for the colour conversion again.
    class Held {
    public:
        Held();
        ~Held();
        Held(const Held&);
        Held& operator=(const Held&);
        bool isNull() const;

    private:
        friend class VideoWriter;
        struct Data;
        std::shared_ptr<Data> d;
    };

    // Opens the file (replacing it) for pictures of `size`; odd sides are
    // rounded down to even and the extra column or row of each picture is
    // left out. fps is the clip's rate: it sets the encoder's rate control
    // and the length of the last frame. rotation (0, 90, 180 or 270) tags
    // the track to be shown turned clockwise by that much. Throws media::Error.
    VideoWriter(const std::filesystem::path& file, QSize size, double fps, int rotation = 0,
                Compression compression = {});
    // Closes an unfinished file without completing it.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    QSize size() const; // the encoded (even) size

    // Appends a picture (Format_ARGB32_Premultiplied or Format_RGB32, at
    // least size() large) shown from `time` seconds (rounded to 1/60000 s)
    // until the next picture's time. Times must increase. Throws media::Error.
    void write(const QImage& frame, double time);
    Held hold(const QImage& frame);
    void write(const Held& frame, double time);
    // Appends a decoded frame as it is, without converting it, when it is
    // what the video holds already: decoded at the video's size, not turned
    // for display, 8-bit 4:2:0 in BT.709 limited range. False, and nothing
    // written, otherwise: write its picture instead. Throws media::Error.
    bool write(const Decoded& frame, double time);

    // Drains the encoder and completes the file; the last picture lasts one
    // frame at the rate given. Throws media::Error.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace media
