#include "export/exporter.h"

#include "editor/composition.h"
#include "export/sound.h"
#include "export/timeline.h"
#include "export/work_files.h"
#include "model/user_failure.h"
#include "platform/files/replaced_file.h"
#include "platform/graphics/context.h"
#include "platform/graphics/paint_thread.h"
#include "platform/media/error.h"
#include "platform/media/reader.h"
#include "platform/media/writer.h"
#include "render/finish/finish.h"
#include "render/players/grass_mask.h"
#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Exporter {

namespace {

namespace fs = std::filesystem;

// Seconds as the writer stores them: the nearest tick, halves away from zero.
std::int64_t tick(double seconds) { return std::llround(seconds * media::timeScale); }

// The frame loop: takes the clip's frames in order and writes, for each, the
// held frames of every pause frozen on it, then the frame itself (slowed,
// with drawings over it, with the logo, or as decoded). A source frame at t
// is written at the output offset plus t, so frames keep their own spacing
// even where it differs from the clip's nominal rate.
class FrameLoop {
public:
    FrameLoop(const Project& project, std::vector<Pause> pauses, const media::Info& info, media::VideoWriter& writer,
              const Progress& progress, std::stop_token stop)
        : project_(project), pauses_(std::move(pauses)), info_(info), fps_(info.fps), half_(0.5 / info.fps),
          duration_(info.duration), size_(info.size), writer_(writer), progress_(progress), stop_(std::move(stop)),
          estimate_(progressEstimate(project, info.duration)),
          logo_(project.logoCorner != "off" && !project.logo.empty())
    {
        for (QImage& canvas : canvases_) {
            canvas = QImage(size_, QImage::Format_ARGB32_Premultiplied);
            if (canvas.isNull()) {
                throw UserFailure("Ran out of memory while exporting.");
            }
        }
    }

    void run(media::FrameReader& reader)
    {
        reader_ = &reader;
        std::optional<media::Decoded> last;
        while (std::optional<media::Decoded> frame = read(reader, &media::FrameReader::nextDecoded)) {
            // A pause freezes on the frame covering its place on the clip's
            // frame grid, which is the picture the editor shows (and the
            // coach drew on) at that pause, whatever the spacing of frames:
            // this frame when the next one starts later (or the clip ends).
            const double t = frame->time();
            const std::optional<double> following = read(reader, &media::FrameReader::nextTime);
            const double coveredUntil = following ? *following : duration_;
            std::vector<Uuid> held;
            while (next_ < pauses_.size() && gridTime(pauses_[next_].time) < coveredUntil - sameInstant) {
                freeze(pauses_[next_], picture(*frame), t);
                held.push_back(pauses_[next_].id);
                ++next_;
            }
            step(*frame, t, held);
            last = std::move(frame);
        }
        // The last picture lasts as long as the clip and its sound: in a clip
        // cut short it stands for the frames that are missing, and in one of
        // sparse frames (a picture every few tenths of a second) it is shown
        // until the end, not one frame at the nominal rate. Where reading
        // stopped before the index's end (a file cut, or pointing past its
        // end half way) with more than a frame missing, the export says so.
        if (last && reader.cutShort() && media::fallsShort(info_, last->time() + 1 / fps_)) {
            readUpTo = last->time() + 1 / fps_;
        }
        if (last) {
            for (long k = 1; last->time() + k / fps_ < duration_ - half_; ++k) {
                step(*last, last->time() + k / fps_);
            }
        }
    }

    std::vector<Freeze> freezes;
    std::vector<Hold> holds;
    std::optional<double> readUpTo; // where a clip cut short ends

private:
    // Two times closer than this are the same instant (half a tick of the
    // writer's time scale).
    static constexpr double sameInstant = 0.5 / media::timeScale;

    template <typename Result> static Result read(media::FrameReader& reader, Result (media::FrameReader::*what)())
    {
        try {
            return (reader.*what)();
        } catch (const media::Error& error) {
            throw UserFailure(described("Reading the video failed", error));
        }
    }

    // A frame's picture, converted from the decoder's colours once asked for.
    QImage picture(const media::Decoded& frame)
    {
        try {
            return reader_->picture(frame);
        } catch (const media::Error& error) {
            throw UserFailure(described("Reading the video failed", error));
        }
    }

    // A time moved to the nearest frame of the clip's nominal rate (halves
    // away from zero), as the editor places its pauses.
    double gridTime(double t) const { return std::round(t * fps_) / fps_; }

    void freeze(const Pause& pause, const QImage& picture, double t)
    {
        const std::optional<QImage> mask = GrassMask::make(picture);
        const int n = heldFrames(pause, fps_);
        // A pause only freezes on a frame later than every frame written so
        // far, so the held frames always follow the last one.
        const double at = offset_ + t;
        // Once the drawings have come in, the held picture stays the same for
        // a while: a run of equal frames is converted for the encoder once.
        media::VideoWriter::Held held;
        for (int k = 0; k < n; ++k) {
            const double time = at + k / fps_;
            QImage& canvas = canvases_[k % 2];
            {
                gfx::Context ctx(canvas);
                Renderer::draw(ctx,
                               {.frame = &picture,
                                .size = sizeF(),
                                .pause = pause,
                                .mask = mask ? &*mask : nullptr,
                                .clock = k / fps_,
                                .broadcast = project_.broadcast(),
                                .project = &project_,
                                .frozen = true});
            }
            checkStop();
            const bool same = k > 0 && canvas == canvases_[(k + 1) % 2];
            try {
                if (!same) {
                    held = {};
                    writer_.write(canvas, time);
                } else {
                    if (held.isNull()) {
                        held = writer_.hold(canvas);
                    }
                    writer_.write(held, time);
                }
            } catch (const media::Error& error) {
                throw UserFailure(described("Couldn't write a frame", error));
            }
            report(time);
        }
        freezes.push_back(freezeRecord(pause, at, n, fps_));
        holds.push_back({pause.time, n / fps_ + slowExtra_});
        last_ = tick(at + (n - 1) / fps_);
        offset_ += n / fps_;
        slowExtra_ = 0;
        previous_ = QImage();
    }

    // Frames with nothing drawn over them (the most by far) go from the
    // decoder to the encoder in the decoder's colours; only the others are
    // converted to be painted on. `held` names the pauses just frozen on
    // this frame, which it now leaves.
    void step(const media::Decoded& frame, double t, const std::vector<Uuid>& held = {})
    {
        const double at = offset_ + t;
        if (tick(at) <= last_) {
            return; // time stamps that do not increase
        }
        const std::optional<Pause> overlay = overlays(project_, t, fps_, duration_, held);
        const std::optional<double> speed = project_.slowSpeed(t, fps_);
        if (speed) {
            slowIn(picture(frame), overlay, *speed, at);
            return;
        }
        if (!overlay && !logo_ && appendAsIs(frame, at)) {
            last_ = tick(at);
            report(at);
            return;
        }
        const QImage picture = this->picture(frame);
        if (overlay) {
            const std::optional<QImage> mask = GrassMask::make(picture);
            paint([&](gfx::Context& ctx) {
                Renderer::draw(ctx,
                               {.frame = &picture,
                                .size = sizeF(),
                                .pause = *overlay,
                                .mask = mask ? &*mask : nullptr,
                                .broadcast = project_.broadcast(),
                                .project = &project_});
            });
            append(canvases_[0], at);
        } else if (!logo_) {
            append(picture, at);
        } else {
            paint([&](gfx::Context& ctx) {
                Renderer::image(ctx, picture, sizeF());
                Finish::bug(ctx, sizeF(), &project_);
            });
            append(canvases_[0], at);
        }
        last_ = tick(at);
        report(at);
    }

    // One source frame shown several times while the clip slows into a pause,
    // cross-fading from the previous slowed frame.
    void slowIn(const QImage& picture, const std::optional<Pause>& overlay, double speed, double at)
    {
        const SlowInStep slow = slowInStep(speed, carry_);
        std::optional<QImage> mask;
        if (overlay) {
            mask = GrassMask::make(picture);
        }
        for (int j = 1; j <= slow.count; ++j) {
            paint([&](gfx::Context& ctx) {
                const double blend = double(j) / slow.count;
                if (!previous_.isNull() && blend < 1) {
                    Renderer::image(ctx, previous_, sizeF());
                    ctx.save();
                    ctx.setAlpha(blend);
                    Renderer::image(ctx, picture, sizeF());
                    ctx.restore();
                } else {
                    Renderer::image(ctx, picture, sizeF());
                }
                if (overlay) {
                    Renderer::draw(ctx,
                                   {.size = sizeF(),
                                    .pause = *overlay,
                                    .mask = mask ? &*mask : nullptr,
                                    .broadcast = project_.broadcast(),
                                    .project = &project_});
                } else {
                    Finish::bug(ctx, sizeF(), &project_);
                }
            });
            append(canvases_[0], at + (j - 1) / fps_);
        }
        const double added = (slow.count - 1) / fps_;
        previous_ = picture;
        last_ = tick(at + added);
        report(at);
        slowExtra_ += added;
        offset_ += added;
        carry_ = slow.carry;
    }

    template <typename Painting> void paint(const Painting& painting)
    {
        gfx::paintInline([&] {
            gfx::Context ctx(canvases_[0]);
            painting(ctx);
        });
    }

    bool appendAsIs(const media::Decoded& frame, double time)
    {
        checkStop();
        try {
            return writer_.write(frame, time);
        } catch (const media::Error& error) {
            throw UserFailure(described("Couldn't write a frame", error));
        }
    }

    void append(const QImage& image, double time)
    {
        checkStop();
        try {
            writer_.write(image, time);
        } catch (const media::Error& error) {
            throw UserFailure(described("Couldn't write a frame", error));
        }
    }

    void checkStop() const { throwIfStopped(stop_); }

    void report(double time) const
    {
        if (progress_) {
            progress_(std::min(0.99, time / estimate_));
        }
    }

    QSizeF sizeF() const { return QSizeF(size_); }

    const Project& project_;
    const std::vector<Pause> pauses_;
    const media::Info info_;
    const double fps_;
    const double half_;
    const double duration_;
    const QSize size_;
    media::VideoWriter& writer_;
    const Progress& progress_;
    const std::stop_token stop_;
    const double estimate_;
    const bool logo_;

    // Drawn frames are painted into these and handed to the writer, which
    // converts them before the next one is painted; held frames alternate
    // between the two so each can be compared with the one before.
    std::array<QImage, 2> canvases_;
    media::FrameReader* reader_ = nullptr;
    std::size_t next_ = 0;         // the first pause not frozen yet
    double offset_ = 0;            // output seconds added by freezes and slow-in
    double slowExtra_ = 0;         // output seconds added by slow-in since the last freeze
    double carry_ = 0;             // part of a frame carried between slowed frames
    std::int64_t last_ = tick(-1); // writer tick of the last frame written
    QImage previous_;              // the previous slowed source picture
};

} // namespace

std::vector<Freeze> exportClip(const Project& project, const fs::path& target, const Progress& progress,
                               std::stop_token stop, Shortfall* shortfall)
{
    checkPauses(project.pauses);
    const fs::path clip = project.clipURL();

    media::Info info;
    try {
        info = media::probe(clip);
    } catch (const media::Error& error) {
        throw UserFailure(described("Couldn't read this video", error, "unknown format"));
    }
    if (!info.hasVideo) {
        throw UserFailure("This file has no video picture.");
    }
    if (ReplacedFile::sameFile(clip, target)) {
        throw UserFailure("The export can't replace the clip it is made from; choose another file.");
    }

    std::vector<Pause> pauses = project.pauses;
    std::stable_sort(pauses.begin(), pauses.end(), [](const Pause& a, const Pause& b) { return a.time < b.time; });
    const bool withSound = project.keepSound && info.hasAudio;

    // The finished file is renamed over the target, as a save is: through a
    // link onto the file it names, never over a folder, a device, a pipe, a
    // read-only file or the clip. Said now rather than after the work.
    const std::string sentence = "Couldn't save the export there";
    ReplacedFile::Kept kept;
    kept.sources = {clip};
    const fs::path written = ReplacedFile::through(target, sentence);
    if (const auto why = ReplacedFile::refusal(written, kept)) {
        throw UserFailure(sentence + " (" + *why + ").");
    }
    WorkFiles temporary(written.parent_path());
    const fs::path video = temporary.make();

    std::optional<media::FrameReader> reader;
    try {
        reader.emplace(clip);
    } catch (const media::Error& error) {
        throw UserFailure(described("Couldn't read this video", error, "unknown format"));
    }
    std::optional<media::VideoWriter> writer;
    try {
        writer.emplace(video, info.size, info.fps);
    } catch (const media::Error& error) {
        throw UserFailure(described("Couldn't write the export", error));
    }
    temporary.hold(video);

    FrameLoop loop(project, std::move(pauses), info, *writer, progress, stop);
    loop.run(*reader);
    reader.reset();
    try {
        writer->finish();
    } catch (const media::Error& error) {
        throw UserFailure(described("Saving the export failed", error));
    }
    writer.reset();

    fs::path finished = video;
    if (withSound) {
        finished = temporary.make();
        // A match's sound takes a while to encode: a stop still ends it.
        addSound(clip, info.duration, loop.holds, video, finished, [&](double) { throwIfStopped(stop); });
    }
    throwIfStopped(stop);
    temporary.moveInto(finished, written, sentence, kept);
    if (shortfall) {
        shortfall->readUpTo = loop.readUpTo;
    }
    if (progress) {
        progress(1.0);
    }
    return std::move(loop.freezes);
}

} // namespace Exporter
