#include "platform/media/join.h"

#include "model/plain_text.h"
#include "platform/media/audio.h"
#include "platform/media/ffmpeg.h"
#include "platform/media/reader.h"
#include "platform/media/sound_reader.h"
#include "platform/media/writer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace media {

namespace {

// Grid times closer than this to a boundary count as on it.
constexpr double gridSlack = 1e-6;

struct ParametersDeleter {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

// What the join learns of one file before it writes anything.
struct Scanned {
    ff::JoinPart part;
    ParametersPtr parameters;
    int rotation = 0;
    QSize display;
    bool hasAudio = false;
};

Scanned scan(const std::filesystem::path& file, double start)
{
    ff::InputPtr input = ff::openInput(file);
    const Info info = ff::infoOf(input.get());
    if (!info.hasVideo) throw Error(PlainText::shownName(file.filename()) + " has no picture");
    const AVStream* stream = input->streams[ff::firstStream(input.get(), AVMEDIA_TYPE_VIDEO)];
    Scanned s;
    s.part.file = file;
    s.part.start = start;
    // The picture's own length: the next file's picture follows straight on.
    s.part.length = stream->duration != AV_NOPTS_VALUE && stream->duration > 0
        ? ff::secondsOf(stream->duration, stream->time_base)
        : info.duration;
    s.parameters.reset(ff::checkAlloc(avcodec_parameters_alloc()));
    ff::check(avcodec_parameters_copy(s.parameters.get(), stream->codecpar));
    s.rotation = info.rotation;
    s.display = info.size;
    s.hasAudio = info.hasAudio;
    return s;
}

// Packets can go into one track only when a decoder set up for the first
// file decodes them all: the same codec, picture, profile and parameter sets.
// Encoders of other settings (another rate, another quality) write other
// parameter sets, and players show such a track broken.
bool sameEncoding(const Scanned& a, const Scanned& b)
{
    const AVCodecParameters* p = a.parameters.get();
    const AVCodecParameters* q = b.parameters.get();
    return p->codec_id == AV_CODEC_ID_H264 && q->codec_id == p->codec_id && p->width == q->width
        && p->height == q->height && p->format == q->format && p->profile == q->profile && p->level == q->level
        && p->field_order == q->field_order && p->color_range == q->color_range && p->color_space == q->color_space
        && av_cmp_q(p->sample_aspect_ratio, q->sample_aspect_ratio) == 0 && p->extradata_size == q->extradata_size
        && (p->extradata_size == 0 || std::memcmp(p->extradata, q->extradata, std::size_t(p->extradata_size)) == 0)
        && a.rotation == b.rotation;
}

// Each file's sound at its place, no longer than its picture, silence
// between, as long as the whole join; read a file at a time as it is handed
// out, so a join of whole matches never holds their sound in memory. The
// first file with sound sets the rate and channels; empty when no file has
// sound.
class JoinedSound : public SoundSource {
public:
    explicit JoinedSound(const std::vector<Scanned>& files) : files_(files)
    {
        for (const Scanned& file : files) {
            if (file.hasAudio) {
                const SoundReader first(file.part.file);
                rate_ = first.rate();
                channels_ = first.channels();
                break;
            }
        }
        if (!empty()) {
            const ff::JoinPart& last = files.back().part;
            total_ = frameOf(last.start + last.length);
        }
    }

    bool empty() const { return rate_ == 0; }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

    std::size_t read(float* out, std::size_t frames) override
    {
        const auto channels = std::size_t(channels_);
        std::size_t done = 0;
        while (done < frames) {
            if (written_ >= end_ && !open()) break;
            const int64_t room = int64_t(frames - done);
            if (written_ < start_ || !reader_ || readerEnded_) {
                // Silence: before a file's sound, after it ends, and where a
                // file has none.
                const int64_t count = std::min(room, end_ - written_);
                std::fill_n(out + done * channels, std::size_t(count) * channels, 0.0f);
                written_ += count;
                done += std::size_t(count);
            } else {
                const std::size_t got =
                    reader_->read(out + done * channels, std::size_t(std::min(room, end_ - written_)));
                readerEnded_ = got == 0;
                written_ += int64_t(got);
                done += got;
            }
        }
        return done;
    }

private:
    int64_t frameOf(double seconds) const { return std::llround(seconds * rate_); }

    // Moves on to the next file's stretch, reading its sound from the start;
    // false after the last.
    bool open()
    {
        if (next_ >= files_.size()) return false;
        const Scanned& file = files_[next_++];
        start_ = std::max(written_, frameOf(file.part.start));
        end_ = next_ < files_.size() ? frameOf(files_[next_].part.start) : total_;
        reader_.reset();
        readerEnded_ = false;
        if (file.hasAudio) reader_ = std::make_unique<SoundReader>(file.part.file, 0, rate_, channels_);
        return true;
    }

    const std::vector<Scanned>& files_;
    int rate_ = 0;
    int channels_ = 0;
    int64_t total_ = 0;
    std::size_t next_ = 0;
    std::unique_ptr<SoundReader> reader_;
    bool readerEnded_ = false;
    int64_t start_ = 0; // where the file's stretch begins, in frames
    int64_t end_ = 0;   // and where the next one begins
    int64_t written_ = 0;
};

// Removes a working file however the join ends.
struct ScratchFile {
    std::filesystem::path path;
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The picture fitted inside `canvas`, centred, keeping its shape.
void letterbox(const QImage& picture, QImage& canvas)
{
    const double s = std::min(double(canvas.width()) / picture.width(), double(canvas.height()) / picture.height());
    const QSizeF fitted(picture.width() * s, picture.height() * s);
    const QRectF place(QPointF((canvas.width() - fitted.width()) * 0.5, (canvas.height() - fitted.height()) * 0.5),
                       fitted);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, picture);
}

// Decodes every file and writes its pictures on the joined timeline's grid
// of joinedRate, each grid time showing the file's frame of that moment.
void encodeJoin(const std::vector<Scanned>& files, const std::filesystem::path& video,
                const std::function<void(double)>& progress)
{
    const QSize size = files.front().display;
    // The first grid frame at or after a time.
    const auto gridFrom = [](double t) { return std::int64_t(std::ceil(t * joinedRate - gridSlack)); };
    const ff::JoinPart& last = files.back().part;
    const std::int64_t total = gridFrom(last.start + last.length);
    VideoWriter writer(video, size, joinedRate);
    QImage canvas(writer.size(), QImage::Format_ARGB32_Premultiplied);
    std::int64_t written = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ff::JoinPart& part = files[i].part;
        const std::int64_t end = i + 1 < files.size() ? gridFrom(files[i + 1].part.start) : total;
        FrameReader reader(part.file);
        std::optional<Frame> shown = reader.next();
        if (!shown) throw Error(PlainText::shownName(part.file.filename()) + " has no picture");
        std::optional<Frame> next = reader.next();
        VideoWriter::Held held;
        for (std::int64_t n = gridFrom(part.start); n < end; ++n) {
            const double local = n / joinedRate - part.start;
            bool changed = held.isNull();
            while (next && next->time <= local + gridSlack) {
                shown = std::move(next);
                next = reader.next();
                changed = true;
            }
            if (changed) {
                if (shown->image.size() == canvas.size()) {
                    held = writer.hold(shown->image);
                } else {
                    letterbox(shown->image, canvas);
                    held = writer.hold(canvas);
                }
            }
            writer.write(held, n / joinedRate);
            ++written;
            if (progress) progress(std::min(1.0, double(written) / double(std::max<std::int64_t>(total, 1))));
        }
    }
    writer.finish();
}

} // namespace

JoinKind join(const std::vector<std::filesystem::path>& files, const std::filesystem::path& target,
              const std::function<void(double)>& progress)
{
    if (files.empty()) throw Error("There are no videos to join.");
    std::vector<Scanned> scanned;
    double cursor = 0;
    for (const std::filesystem::path& file : files) {
        scanned.push_back(scan(file, cursor));
        cursor += scanned.back().part.length;
    }
    const bool copy =
        std::all_of(scanned.begin(), scanned.end(), [&](const Scanned& s) { return sameEncoding(scanned.front(), s); });
    JoinedSound sound(scanned);
    if (copy) {
        std::vector<ff::JoinPart> parts;
        parts.reserve(scanned.size());
        for (const Scanned& s : scanned) parts.push_back(s.part);
        ff::copyJoin(parts, sound.empty() ? nullptr : &sound, target, progress);
        return JoinKind::copied;
    }
    if (sound.empty()) {
        encodeJoin(scanned, target, progress);
        return JoinKind::encoded;
    }
    // Named rather than a temporary: GCC 12 wrongly warns (-Wrestrict) on "literal" + std::string&&.
    const std::string name = target.filename().string();
    const ScratchFile picture{target.parent_path() / ("." + name + ".picture.mp4")};
    encodeJoin(scanned, picture.path, progress);
    // The pictures are all written: the sound goes in beside them, and a
    // caller can still stop.
    muxWithAudio(picture.path, &sound, target, [&](double) {
        if (progress) progress(1.0);
    });
    return JoinKind::encoded;
}

} // namespace media
