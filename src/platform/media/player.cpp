#include "platform/media/player.h"

#include "platform/media/error.h"
#include "platform/media/extractor.h"
#include "platform/media/reader.h"
#include "platform/threads/handoff.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

namespace {

// Frames decoded ahead of the clock: enough to ride out a slow frame, few
// enough that a 1080p queue stays small.
constexpr std::size_t framesAhead = 4;

using Clock = std::chrono::steady_clock;

// How much faster than the clip the sound's clock may move the picture:
// enough for the server's timing reports to put the clock right, never to
// follow a skip of the sound.
constexpr double fastest = 1.1;

// The sound of a player handed none: never heard, so the steady clock leads.
class Silence final : public SoundClock {
public:
    void setSource(const std::filesystem::path&) override { }
    void prepare(double, std::optional<double>) override { }
    void start(double, double, std::optional<double>) override { }
    void setSpeed(double) override { }
    void stop() override { }
    std::optional<double> position() const override { return std::nullopt; }
};

// One run of the decoding thread, from one seek until the next.
struct Job {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Frame> queue; // guarded by lock
    std::atomic<bool> cancelled{false};
    std::atomic<bool> exited{false};
    std::function<void()> done; // main thread only
    bool shown = false;         // main thread only: its first frame has been shown
    std::thread thread;
};

} // namespace

struct VideoPlayer::Impl {
    QObject context;                   // queued deliveries to the main thread die with it
    std::unique_ptr<SoundClock> sound; // the clock while it is heard
    QTimer ticker;
    std::filesystem::path file;
    Standing standing;
    std::atomic<double> duration{0};
    std::shared_ptr<Job> job;
    std::vector<std::shared_ptr<Job>> retired;

    // The clock's last known moment; now() moves it along with the sound.
    mutable double anchorTime = 0;
    mutable Clock::time_point anchorWall = Clock::now();
    double speed = 0;
    std::optional<double> stop;
    QImage shown;
    double shownTime = 0;

    int nextToken = 1;
    std::map<int, std::function<void(double)>> observers;

    explicit Impl(std::unique_ptr<SoundClock> clock) : sound(clock ? std::move(clock) : std::make_unique<Silence>())
    {
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(int(tickInterval * 1000));
        QObject::connect(&ticker, &QTimer::timeout, &context, [this] { tick(); });
    }

    ~Impl()
    {
        ticker.stop();
        stopJob();
        for (auto& old : retired) {
            old->thread.join();
        }
    }

    // While the clip's sound plays, the clock is where the sound is heard, so
    // the picture waits for the sound and the two cannot drift apart;
    // without sound (none in the clip, no output, past its end) the wall
    // clock runs on from the last moment the sound gave.
    double now() const
    {
        double t = anchorTime;
        if (speed > 0) {
            if (const std::optional<double> heard = sound->position()) {
                // However fast an output takes the sound, the picture never
                // runs faster than the clip plays: it falls behind a sound
                // that skips rather than leap with it.
                const double since = std::chrono::duration<double>(Clock::now() - anchorWall).count();
                t = std::min(*heard, anchorTime + since * std::max(speed, 1.0) * fastest);
                // Anchored where the sound last moved: when it stops leading
                // after standing still (run dry, or stalled at the end), the
                // clock goes on from where the output really was by now.
                if (t != anchorTime) {
                    anchorTime = t;
                    anchorWall = Clock::now();
                }
            } else {
                t += std::chrono::duration<double>(Clock::now() - anchorWall).count() * speed;
            }
        }
        if (stop) t = std::min(t, *stop);
        const double end = duration.load();
        return std::clamp(t, 0.0, end > 0 ? end : std::max(t, 0.0));
    }

    // Stops the current decoding run; its completion, if still owed, is
    // delivered as interrupted.
    void stopJob()
    {
        if (!job) {
            return;
        }
        {
            std::lock_guard guard(job->lock);
            job->cancelled = true;
        }
        job->wake.notify_all();
        if (job->done) {
            QMetaObject::invokeMethod(&context, std::move(job->done), Qt::QueuedConnection);
            job->done = nullptr;
        }
        retired.push_back(std::move(job));
        job.reset();
        // Threads that have already left are joined at once; the others when
        // they leave, at a later seek or at the end.
        std::erase_if(retired, [](const std::shared_ptr<Job>& old) {
            if (!old->exited) {
                return false;
            }
            old->thread.join();
            return true;
        });
    }

    void startJob(double t, std::function<void()> done)
    {
        stopJob();
        job = std::make_shared<Job>();
        job->done = std::move(done);
        job->thread =
            std::thread([this, run = job, file = file, standing = standing, t] { decode(run, file, standing, t); });
    }

    // Runs on the decoding thread.
    void decode(const std::shared_ptr<Job>& run, const std::filesystem::path& source, const Standing& standing,
                double t)
    {
        bool first = true;
        try {
            std::unique_ptr<FrameExtractor> stepping;
            try {
                if (standing) stepping = standing(t, [&] { return !run->cancelled; });
            } catch (const Error&) {
                // Decoding from the file on its own meets the fault, if any, again.
            }
            if (run->cancelled) {
                finish(run, first);
                return;
            }
            std::optional<FrameReader> reader;
            if (!stepping) reader.emplace(source, FrameReader::Options{.start = t});
            duration = stepping ? stepping->info().duration : reader->info().duration;
            while (!run->cancelled) {
                std::optional<Frame> frame = !stepping ? reader->next()
                    : first                            ? stepping->extract(t, true)
                                                       : stepping->stepOn();
                if (!frame) {
                    break;
                }
                std::unique_lock guard(run->lock);
                run->wake.wait(guard, [&] { return run->cancelled || run->queue.size() < framesAhead; });
                if (run->cancelled) {
                    break;
                }
                run->queue.push_back(std::move(*frame));
                guard.unlock();
                if (first) {
                    first = false;
                    threads::post(&context, [this, run] { ready(run); });
                }
            }
        } catch (const Error&) {
            // A clip that stops decoding plays on as a still picture; the
            // editor found the file readable when it loaded it.
        }
        finish(run, first);
    }

    // Runs on the decoding thread as it leaves.
    void finish(const std::shared_ptr<Job>& run, bool first)
    {
        if (first && !run->cancelled) {
            threads::post(&context, [this, run] { ready(run); });
        }
        run->exited = true;
    }

    // The first frame after a seek has arrived (or the clip had none left).
    void ready(const std::shared_ptr<Job>& run)
    {
        if (run != job) {
            return;
        }
        {
            std::lock_guard guard(run->lock);
            if (!run->queue.empty()) {
                show(run->queue.front());
                run->queue.pop_front();
            }
        }
        run->shown = true;
        run->wake.notify_all();
        if (run->done) {
            auto done = std::move(run->done);
            run->done = nullptr;
            done();
        }
    }

    void show(const Frame& frame)
    {
        shown = frame.image;
        shownTime = frame.time;
    }

    // Under the job's lock: shows the frames due by t; true when it took any.
    bool showDue(double t)
    {
        bool taken = false;
        while (!job->queue.empty() && job->queue.front().time <= t + 1e-6) {
            show(job->queue.front());
            job->queue.pop_front();
            taken = true;
        }
        return taken;
    }

    // Shows the frame for t when the moving video has decoded it: the one
    // shown or one queued, with a later one queued. False when it must be
    // decoded anew.
    bool showDecoded(double t)
    {
        if (!job || !job->shown || shownTime > t + 1e-6) return false;
        bool found = false;
        {
            std::lock_guard guard(job->lock);
            showDue(t);
            found = !job->queue.empty();
        }
        job->wake.notify_all();
        return found;
    }

    void tick()
    {
        const double t = now();
        if (job) {
            bool taken = false;
            {
                std::lock_guard guard(job->lock);
                taken = showDue(t);
            }
            if (taken) {
                job->wake.notify_all();
            }
        }
        // An observer may remove itself or others while being called.
        std::vector<int> tokens;
        for (const auto& entry : observers) {
            tokens.push_back(entry.first);
        }
        for (int token : tokens) {
            auto found = observers.find(token);
            if (found != observers.end()) {
                auto call = found->second;
                call(t);
            }
        }
    }

    void setSpeed(double r)
    {
        anchorTime = now();
        anchorWall = Clock::now();
        const bool moving = speed > 0;
        speed = std::max(r, 0.0);
        if (speed == 0) {
            sound->stop();
        } else if (moving) {
            sound->setSpeed(speed);
        } else {
            sound->start(anchorTime, speed, stop);
        }
        if (speed > 0) {
            ticker.start();
        } else {
            ticker.stop();
        }
    }
};

VideoPlayer::VideoPlayer(std::unique_ptr<SoundClock> sound) : d(std::make_unique<Impl>(std::move(sound))) { }

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setSource(const std::filesystem::path& file, Standing standing)
{
    d->setSpeed(0);
    d->stopJob();
    d->file = file;
    d->standing = std::move(standing);
    d->sound->setSource(file);
    d->duration = 0;
    d->anchorTime = 0;
    d->shown = QImage();
    d->shownTime = 0;
}

void VideoPlayer::seek(double t, std::function<void()> done)
{
    d->anchorTime = std::max(t, 0.0);
    d->anchorWall = Clock::now();
    if (d->speed > 0) {
        d->sound->start(d->anchorTime, d->speed, d->stop);
    } else {
        // The preview seeks before it plays, at its start and at each pause.
        d->sound->prepare(d->anchorTime, d->stop);
    }
    if (d->file.empty() || d->showDecoded(d->anchorTime)) {
        if (done) {
            QMetaObject::invokeMethod(&d->context, std::move(done), Qt::QueuedConnection);
        }
        return;
    }
    d->startJob(d->anchorTime, std::move(done));
}

void VideoPlayer::setStop(std::optional<double> t) { d->stop = t; }

void VideoPlayer::play() { d->setSpeed(1); }

void VideoPlayer::pause() { d->setSpeed(0); }

double VideoPlayer::rate() const { return d->speed; }

void VideoPlayer::setRate(double rate) { d->setSpeed(rate); }

double VideoPlayer::currentTime() const { return d->now(); }

QImage VideoPlayer::frame() const { return d->shown; }

double VideoPlayer::frameTime() const { return d->shownTime; }

int VideoPlayer::addObserver(std::function<void(double)> tick)
{
    const int token = d->nextToken++;
    d->observers.emplace(token, std::move(tick));
    return token;
}

void VideoPlayer::removeObserver(int token) { d->observers.erase(token); }

} // namespace media
