#include "platform/desktop/preview_sound.h"

#include "platform/media/error.h"
#include "platform/media/sound_reader.h"
#include "platform/media/stretch.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

namespace media {

namespace {

// Source frames decoded at a time.
constexpr std::size_t piece = 1024;
// What the server is asked to hold ahead of what is heard; it keeps about
// half of it queued. On a busy machine the feeding thread can go half a
// second without a processor, and whatever is queued must outlast that. A
// change of speed replaces what is queued past the output's lead, so a long
// queue does not delay it.
constexpr double buffered = 1.2;
// While the sound is slowed, what is queued ahead of what is heard: a change
// of speed replaces it, past what the output has already taken and this margin.
constexpr double slowedAhead = 0.2;
constexpr double replaceMargin = 0.02;
// What the stream kept while a clip is open asks for: it holds the output's
// lead over what is heard to about half of it.
constexpr double keptAhead = 0.1;
// Once all of the sound is fed, an output that stands still this long has
// run dry or stalled: the picture goes on by its own clock.
constexpr double stillAtEnd = 0.25;
// Decoded sound kept behind what was fed, to stretch again after a change of
// speed: more than the server ever holds.
constexpr double keptSeconds = 2.0;
constexpr std::size_t frameBytes = sizeof(float) * PreviewSound::channels;

// What a stream asks of the server.
pa_buffer_attr asking(double length)
{
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(length * PreviewSound::rate) * std::uint32_t(frameBytes);
    // Played only while it holds all it asks for, at the start and after
    // running dry: see Playback::uncorkWhenFull.
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    return attr;
}

const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, PreviewSound::rate, PreviewSound::channels};
// Connected held: a stream is heard once it has what the output takes at once.
const auto streamFlags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                           | PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);

void wake(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

// One connection to the sound server, whose events the library handles on a
// thread of its own. Everything on the connection and on its streams happens
// under its lock.
class Server {
public:
    Server() : loop_(pa_threaded_mainloop_new())
    {
        if (!loop_) return;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Brenvik Vell");
        if (!context_) return;
        pa_context_set_state_callback(
            context_,
            [](pa_context* context, void* self) {
                auto* server = static_cast<Server*>(self);
                if (pa_context_get_state(context) == PA_CONTEXT_READY) server->keep();
                wake(server->loop_);
            },
            this);
        // Starting a server behind the user's back is not ours to do.
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(loop_);
    }

    ~Server()
    {
        if (!loop_) return;
        pa_threaded_mainloop_stop(loop_);
        if (kept_) {
            pa_stream_disconnect(kept_);
            pa_stream_unref(kept_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // Under the lock: false once the connection failed or ended.
    bool usable() const { return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }

    // False when the connection could not be set up, failed or ended.
    bool alive() const
    {
        if (!loop_) return false;
        pa_threaded_mainloop_lock(loop_);
        const bool good = usable();
        pa_threaded_mainloop_unlock(loop_);
        return good;
    }

    // Under the lock: waits until the connection is up, or until `stop`;
    // false when it failed or was stopped.
    template <typename Stop> bool connected(Stop stop)
    {
        for (;;) {
            if (!usable() || stop()) return false;
            if (pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
            pa_threaded_mainloop_wait(loop_);
        }
    }

private:
    // On the library's thread, once connected: a stream that is never
    // played keeps the output's lead short. Left to itself, an output nothing
    // plays to renders silence far ahead in long blocks (two seconds on a
    // null sink) and takes back no more than a stream's own latency of it
    // when a stream starts: the preview's sound would be heard only after
    // the rest, and the picture waits for it. Even what it takes back is
    // lost where the output has already handed it on (a null sink's monitor,
    // which a remote desktop plays): at the lead the preview's own stream
    // asks for, the first fifth of a second of every start and of the way on
    // after each hold went unheard.
    void keep()
    {
        if (kept_) return;
        kept_ = pa_stream_new(context_, "Preview ready", &spec, nullptr);
        const pa_buffer_attr attr = asking(keptAhead);
        if (kept_) pa_stream_connect_playback(kept_, nullptr, &attr, streamFlags, nullptr, nullptr);
    }

    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_stream* kept_ = nullptr;
};

class Locked {
public:
    explicit Locked(const Server& server) : loop_(server.loop()) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Where a run of output frames comes from in the clip's sound.
struct Mark {
    std::size_t frame; // output frame, from the stream's first
    double source;     // source frame, from the start time
    double speed;
};

// The clip's sound decoded from a start time on, up to a limit when it has
// one, kept from a little behind what was stretched, so that a change of
// speed can stretch again what was queued but not yet heard. Frames count
// from the start time.
class Decoded {
public:
    Decoded(const std::filesystem::path& file, double start, std::optional<double> until)
        : reader_(file, start, PreviewSound::rate, PreviewSound::channels),
          limit_(until ? std::size_t(std::max(std::lround((*until - start) * PreviewSound::rate), 0L))
                       : std::numeric_limits<std::size_t>::max())
    {
    }

    // The first frame still kept, and the frame after the last decoded.
    std::size_t first() const { return first_; }
    std::size_t end() const { return end_; }
    bool ended() const { return ended_; }
    const float* at(std::size_t frame) const { return kept_.data() + (frame - first_) * channels; }

    // Decodes one more piece, and lets go of what lies well behind `used`.
    void decodeMore(std::size_t used)
    {
        const std::size_t old = kept_.size();
        kept_.resize(old + piece * channels);
        const std::size_t frames = reader_.read(kept_.data() + old, std::min(piece, limit_ - end_));
        kept_.resize(old + frames * channels);
        end_ += frames;
        ended_ = frames == 0 || end_ == limit_;
        const auto keep = std::size_t(keptSeconds * PreviewSound::rate);
        if (end_ - first_ > 2 * keep) {
            const std::size_t drop = std::min(end_ - first_ - keep, used - first_);
            kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(drop * channels));
            first_ += drop;
        }
    }

private:
    static constexpr auto channels = std::size_t(PreviewSound::channels);
    SoundReader reader_;
    std::size_t limit_;
    std::vector<float> kept_; // frames from first_ on
    std::size_t first_ = 0, end_ = 0;
    bool ended_ = false;
};

// The stretch that makes the output from the decoded sound at a speed, and
// the source frames it began at and has been given.
struct Stretching {
    std::unique_ptr<Stretch> stretch;
    std::size_t from = 0, pushed = 0;

    Stretching(std::size_t source, double speed)
        : stretch(std::make_unique<Stretch>(PreviewSound::channels)), from(source), pushed(source)
    {
        stretch->setSpeed(speed);
    }

    // Gives the stretch what is decoded and not yet given, the end of the
    // sound once it is all given, or decodes more; one step a call.
    void fill(Decoded& sound)
    {
        if (pushed < sound.end()) {
            stretch->push(sound.at(pushed), sound.end() - pushed);
            pushed = sound.end();
        } else if (sound.ended()) {
            stretch->finish();
        } else {
            sound.decodeMore(pushed);
        }
    }
};

// Where the output goes next: frames written so far, and where the next
// write replaces what the server holds, when it does.
struct Written {
    std::size_t frames = 0;
    bool replacing = false;
    std::size_t over = 0;
};

// One start's sound: a stream of its own on the server, fed by a thread
// that decodes from the start time on.
class Playback {
public:
    // A held playback fills the server but waits for release() before it is heard.
    Playback(std::shared_ptr<Server> server, const std::filesystem::path& file, double start,
             std::optional<double> until, double speed, bool held)
        : server_(std::move(server)), start_(start), until_(until), speed_(speed), held_(held)
    {
        thread_ = std::thread([this, file] { feed(file); });
    }

    // Silences the stream and lets the thread go; what the server held is dropped.
    void cancel()
    {
        {
            Locked locked(*server_);
            cancelled_ = true;
            if (stream_) pa_stream_disconnect(stream_);
        }
        wake(server_->loop());
    }

    bool exited() const { return exited_; }

    ~Playback()
    {
        cancel();
        thread_.join();
        Locked locked(*server_);
        if (stream_) pa_stream_unref(stream_);
    }

    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    void setSpeed(double speed)
    {
        speed_ = speed;
        wake(server_->loop());
    }

    // True when it plays the same stretch of the clip.
    bool plays(double start, std::optional<double> until) const
    {
        const auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        return same(start_, start) && until_.has_value() == until.has_value() && (!until || same(*until_, *until));
    }

    // Lets a held playback be heard.
    void release()
    {
        Locked locked(*server_);
        held_ = false;
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) uncorkWhenFull();
    }

    std::optional<double> position()
    {
        Locked locked(*server_);
        if (off_) return std::nullopt;
        const pa_stream_state_t state = stream_ ? pa_stream_get_state(stream_) : PA_STREAM_UNCONNECTED;
        if (state == PA_STREAM_UNCONNECTED || state == PA_STREAM_CREATING) return start_;
        if (state != PA_STREAM_READY) return std::nullopt;
        const std::size_t frame = heardFrame();
        // Once the server has taken all there is, the output's clock tells
        // little more (a null sink renders its silence after it in blocks of
        // seconds), and the picture goes on from the moment last heard by
        // its own.
        if (total_ && (frame >= *total_ || takenFrames() >= *total_ || standsStill(frame))) {
            off_ = true;
            return std::nullopt;
        }
        if (marks_.empty() || marks_.front().frame > frame) return start_;
        const double source = sourceAt(frame);
        return start_ + std::max(source, 0.0) / PreviewSound::rate;
    }

private:
    // Runs on the thread.
    void feed(const std::filesystem::path& file)
    {
        try {
            if (open()) stream(file);
        } catch (const Error&) {
            // A clip without sound, or sound that stops decoding, previews silently.
        }
        {
            Locked locked(*server_);
            off_ = off_ || !total_;
        }
        exited_ = true;
    }

    // Opens the stream; false when there is no server or a stop came first.
    bool open()
    {
        Locked locked(*server_);
        if (!server_->connected([this] { return cancelled_; })) return false;
        stream_ = pa_stream_new(server_->context(), "Preview", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(
            stream_, [](pa_stream*, void* loop) { wake(loop); }, server_->loop());
        pa_stream_set_write_callback(
            stream_, [](pa_stream*, std::size_t, void* loop) { wake(loop); }, server_->loop());
        const pa_buffer_attr attr = asking(buffered);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, streamFlags, nullptr, nullptr) < 0) return false;
        if (!waitFor([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; })) return false;
        return true;
    }

    // Under the lock: lets an unheld stream play once it holds all the
    // server asks for, or all of the sound. An output renders its whole
    // latency ahead the moment a stream plays (half a second and more when
    // the program is alone on it): a stream holding less runs dry at once,
    // and the output then takes each later write as it comes, rendering it
    // over what it had rendered ahead. The sound skipped on as fast as it
    // was decoded, seconds of it in a fraction of one, and the clock with it.
    void uncorkWhenFull()
    {
        if (held_ || pa_stream_is_corked(stream_) == 0) return;
        if (pa_stream_writable_size(stream_) < frameBytes || total_) uncork();
    }

    // Under the lock.
    void uncork()
    {
        if (pa_operation* done = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(done);
    }

    // Under the lock: waits until `ready`; false when a stop or a failure
    // came first.
    template <typename Ready> bool waitFor(Ready ready)
    {
        for (;;) {
            if (cancelled_ || !server_->usable() || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) return false;
            if (ready()) return true;
            pa_threaded_mainloop_wait(server_->loop());
        }
    }

    // Under the lock: the output frame being heard now, from the server's
    // last timing report: what it had taken from the stream, less what its
    // output still held ahead of what is heard, moved on by the time since.
    // The output plays out what it holds whether the stream still gives it
    // more or has run dry (at a stop, at the end), but never past what it
    // took. While the output still plays what it held before the stream
    // began, that lies before the first frame and the first frame is what is
    // heard: counted from nought instead, the clock would run on before
    // anything is heard and then stand still until the sound caught up with
    // it. It never goes back.
    std::size_t heardFrame()
    {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        if (!timing || timing->read_index_corrupt) return heard_;
        constexpr double perMicrosecond = PreviewSound::rate / 1e6;
        const double taken = double(std::max<std::int64_t>(timing->read_index, 0)) / double(frameBytes);
        double frame = taken;
        if (pa_stream_is_corked(stream_) == 0 && pa_stream_is_suspended(stream_) == 0) {
            frame += (double(pa_timeval_age(&timing->timestamp)) - double(timing->sink_usec)) * perMicrosecond;
            if (!timing->playing) frame = std::min(frame, taken);
        }
        heard_ = std::max(heard_, std::size_t(std::max(frame, 0.0)));
        return heard_;
    }

    // Under the lock: the output frames the server has taken from the stream.
    std::size_t takenFrames() const
    {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        if (!timing || timing->read_index_corrupt) return 0;
        return std::size_t(std::max<std::int64_t>(timing->read_index, 0)) / frameBytes;
    }

    // Under the lock, once all is fed: true when the heard frame has not moved
    // for stillAtEnd since it first moved. The server's clock stops short of
    // the end when the output runs dry, and a stalled output must not hold
    // the picture at the end for ever.
    bool standsStill(std::size_t frame)
    {
        const auto now = std::chrono::steady_clock::now();
        if (frame != lastHeard_) {
            lastHeard_ = frame;
            lastMoved_ = now;
            return false;
        }
        return frame > 0 && std::chrono::duration<double>(now - lastMoved_).count() >= stillAtEnd;
    }

    // Under the lock: the output frames from what is heard to what the
    // output has already been given, and `margin` seconds more.
    std::size_t leadFrames(double margin) const
    {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        const double lead = (timing ? double(timing->sink_usec) / 1e6 : 0) + margin;
        return std::size_t(lead * PreviewSound::rate);
    }

    // Under the lock: the source frame that output frame `frame` plays.
    double sourceAt(std::size_t frame) const
    {
        auto mark = std::upper_bound(marks_.begin(), marks_.end(), frame,
                                     [](std::size_t f, const Mark& m) { return f < m.frame; });
        if (mark == marks_.begin()) return 0;
        --mark;
        return mark->source + double(frame - mark->frame) * mark->speed;
    }

    // Decodes, stretches to the speed asked and writes to the server until
    // the playback is cancelled. Once all is written it waits: a change of
    // speed (slowing into the stop) still rewrites what the server holds.
    void stream(const std::filesystem::path& file)
    {
        Decoded sound(file, start_, until_);
        double applied = speed_;
        Stretching stretching(0, applied);
        Written written;
        std::vector<float> out;
        for (;;) {
            if (speed_ != applied) {
                applied = speed_;
                respeed(applied, sound, stretching, written);
            } else if (stretching.stretch->done()) {
                if (!writtenAll(written.frames, applied)) return;
            } else if (stretching.stretch->ready() == 0) {
                stretching.fill(sound);
            } else if (!write(applied, stretching, written, out)) {
                return;
            }
        }
    }

    // Marks the end of what is written and waits for a change of speed;
    // false when the playback ended or failed first.
    bool writtenAll(std::size_t frames, double speed)
    {
        Locked locked(*server_);
        if (!total_) {
            total_ = frames;
            uncorkWhenFull();
            // A sound shorter than the server waits for before it plays
            // still plays. Only then: a trigger drops what the output has
            // already rendered of the stream and renders on from what comes
            // next, so a stream that plays skipped its output's whole lead.
            const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_);
            if (!attr || frames * frameBytes < attr->prebuf) {
                if (pa_operation* started = pa_stream_trigger(stream_, nullptr, nullptr)) pa_operation_unref(started);
            }
        }
        return waitFor([&] { return speed_ != speed; });
    }

    // After a change of speed: what the server holds past the output's lead
    // is stretched again from the decoded sound and written over, so the new
    // speed is heard as soon as the output can take it.
    void respeed(double speed, const Decoded& sound, Stretching& stretching, Written& written)
    {
        Locked locked(*server_);
        const std::size_t from = heardFrame() + leadFrames(replaceMargin);
        if (from < written.frames) {
            const auto source = std::max(std::size_t(sourceAt(from)), sound.first());
            while (!marks_.empty() && marks_.back().frame >= from) marks_.pop_back();
            written = Written{from, true, from};
            total_.reset();
            stretching = Stretching(source, speed);
        }
        stretching.stretch->setSpeed(speed);
    }

    // Writes what the stretch has ready once the server has room, marking
    // where it comes from in the clip's sound; false when the playback ended
    // or failed meanwhile.
    bool write(double speed, Stretching& stretching, Written& written, std::vector<float>& out)
    {
        Locked locked(*server_);
        // While slowed, little is queued past the output's lead, so that
        // the next change of speed has little to play again.
        if (!waitFor([&] {
                return speed_ != speed
                    || (pa_stream_writable_size(stream_) >= frameBytes
                        && (speed == 1 || written.frames < heardFrame() + leadFrames(slowedAhead)));
            }))
            return false;
        if (speed_ != speed) return true;
        const std::size_t room = pa_stream_writable_size(stream_) / frameBytes;
        out.resize(std::min(room, stretching.stretch->ready()) * PreviewSound::channels);
        Mark mark{written.frames, 0, 1};
        const std::size_t count =
            stretching.stretch->pull(out.data(), out.size() / PreviewSound::channels, mark.source, mark.speed);
        mark.source += double(stretching.from);
        marks_.push_back(mark);
        const std::size_t heard = heardFrame();
        while (marks_.size() > 1 && marks_[1].frame <= heard) marks_.pop_front();
        const int placed = written.replacing
            ? pa_stream_write(stream_, out.data(), count * frameBytes, nullptr, std::int64_t(written.over * frameBytes),
                              PA_SEEK_ABSOLUTE)
            : pa_stream_write(stream_, out.data(), count * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        if (placed < 0) return false;
        written.replacing = false;
        written.frames += count;
        uncorkWhenFull();
        return true;
    }

    std::shared_ptr<Server> server_;
    const double start_;
    const std::optional<double> until_;
    std::atomic<double> speed_;
    std::atomic<bool> exited_{false};
    // Under the server's lock:
    bool held_;
    pa_stream* stream_ = nullptr;
    bool cancelled_ = false;
    bool off_ = false;                 // nothing to hear: no server, no sound, a failure
    std::optional<std::size_t> total_; // output frames in all, once fed to the end
    std::deque<Mark> marks_;
    std::size_t heard_ = 0; // the output frame heard when last asked
    std::size_t lastHeard_ = 0;
    std::chrono::steady_clock::time_point lastMoved_;
    std::thread thread_;
};

} // namespace

struct PreviewSound::Impl {
    std::filesystem::path file;
    std::shared_ptr<Server> server;
    std::unique_ptr<Playback> playback;
    // Stopped playbacks whose threads are still finishing a piece; let go
    // once they have left, so a stop never waits for the decoder.
    std::vector<std::unique_ptr<Playback>> retired;

    void retire()
    {
        if (playback) {
            playback->cancel();
            retired.push_back(std::move(playback));
        }
        std::erase_if(retired, [](const std::unique_ptr<Playback>& old) { return old->exited(); });
    }

    // A server that went away may be back: each start after that connects anew.
    void connect()
    {
        if (!server || !server->alive()) server = std::make_shared<Server>();
    }

    void begin(double t, std::optional<double> until, double speed, bool held)
    {
        retire();
        if (file.empty()) return;
        connect();
        if (!server->loop()) return;
        playback = std::make_unique<Playback>(server, file, t, until, speed, held);
    }
};

PreviewSound::PreviewSound() : d(std::make_unique<Impl>()) { }

PreviewSound::~PreviewSound()
{
    d->playback.reset();
    d->retired.clear();
}

void PreviewSound::setSource(const std::filesystem::path& file)
{
    stop();
    d->file = file;
    // Connected while the clip is looked at, the output is ready for the
    // first start.
    if (!file.empty()) d->connect();
}

void PreviewSound::prepare(double t, std::optional<double> until) { d->begin(t, until, 1, true); }

void PreviewSound::start(double t, double speed, std::optional<double> until)
{
    if (speed <= 0) return stop();
    if (d->playback && d->playback->plays(t, until)) {
        d->playback->setSpeed(speed);
        d->playback->release();
        return;
    }
    d->begin(t, until, speed, false);
}

void PreviewSound::setSpeed(double speed)
{
    if (d->playback && speed > 0) d->playback->setSpeed(speed);
}

void PreviewSound::stop() { d->retire(); }

std::optional<double> PreviewSound::position() const
{
    if (!d->playback) return std::nullopt;
    return d->playback->position();
}

} // namespace media
