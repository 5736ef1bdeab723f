#include "motion/clip_frames.h"

#include "platform/media/error.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace Motion {

namespace {

// Decoded pictures waiting for the analysis: enough to keep the decoder busy
// while a frame is analysed, few enough to hold little memory.
constexpr std::size_t readAhead = 4;
// A frame stamped this close after a grid time (in frames) still counts as
// shown at it, so that rounded time stamps do not shift a constant-rate clip
// by one frame.
constexpr double stampSlack = 0.125;
// Seconds read before the first and after the last grid time.
constexpr double readMargin = 0.25;

} // namespace

// The decoder runs on its own thread, one picture ahead of the analysis, so
// that decoding and analysing overlap.
struct GridFrames::Impl {
    Source source;
    double fps;
    double until;
    long long k = 0;
    bool done = false;
    std::optional<media::Frame> current; // shown at the last grid time
    std::optional<media::Frame> pending; // the next decoded frame
    bool pendingRead = false;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<media::Frame> queue;
    bool ended = false;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread decoder;

    Impl(Source source_, double start, double until_) : source(std::move(source_)), fps(source.info.fps), until(until_)
    {
        k = std::max(0LL, (long long)std::ceil((start - 0.5 / fps) * fps - 1e-6));
        decoder = std::thread([this] { decode(); });
    }

    ~Impl()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        decoder.join();
    }

    // The rate is not known before the clip is open, so the reader starts a
    // little early and reads on a little late; next() picks the frames.
    static Source clipSource(const std::filesystem::path& clip, double start, double until, int maxWidth)
    {
        const media::FrameReader::Options options{std::max(0.0, start - readMargin), until + readMargin, maxWidth};
        auto reader = std::make_shared<media::FrameReader>(clip, options);
        return {reader->info(), reader->size(), [reader] { return reader->next(); }};
    }

    void decode()
    {
        try {
            while (true) {
                std::optional<media::Frame> frame = source.next();
                std::unique_lock guard(lock);
                if (!frame) {
                    break;
                }
                changed.wait(guard, [&] { return stopping || queue.size() < readAhead; });
                if (stopping) {
                    return;
                }
                queue.push_back(std::move(*frame));
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard guard(lock);
            failure = std::current_exception();
        }
        std::lock_guard guard(lock);
        ended = true;
        changed.notify_all();
    }

    std::optional<media::Frame> fetch()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return !queue.empty() || ended; });
        if (!queue.empty()) {
            media::Frame frame = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
            return frame;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::nullopt;
    }

    std::optional<Frame> next()
    {
        if (done) {
            return std::nullopt;
        }
        const double g = double(k) / fps;
        if (g > until + 0.25 / fps + 1e-9) {
            done = true;
            return std::nullopt;
        }
        if (!pendingRead) {
            pending = fetch();
            pendingRead = true;
        }
        while (pending && (!current || pending->time <= g + stampSlack / fps)) {
            current = std::move(pending);
            pending = fetch();
        }
        // After the last frame the clip ends one frame later.
        if (!current || (!pending && g >= current->time + (1 - stampSlack) / fps)) {
            done = true;
            return std::nullopt;
        }
        ++k;
        return Frame{current->image, g};
    }
};

GridFrames::GridFrames(const std::filesystem::path& clip, double start, double until, int maxWidth)
    : GridFrames(Impl::clipSource(clip, start, until, maxWidth), start, until)
{
}

GridFrames::GridFrames(Source source, double start, double until)
    : d(std::make_unique<Impl>(std::move(source), start, until))
{
}

GridFrames::~GridFrames() = default;

const media::Info& GridFrames::info() const { return d->source.info; }

QSize GridFrames::size() const { return d->source.size; }

std::optional<GridFrames::Frame> GridFrames::next() { return d->next(); }

std::optional<GridFrames::Frame> GridFrames::nextReadable()
{
    try {
        return d->next();
    } catch (const media::Error&) {
        return std::nullopt;
    }
}

} // namespace Motion
