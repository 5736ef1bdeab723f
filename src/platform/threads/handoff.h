#pragma once
// Work handed to another thread through a library built without
// ThreadSanitizer: a task started on a QThreadPool, a call queued to an
// object's thread, a parallel loop of OpenCV's. The library orders the
// hand-off with locks and atomics of its own that the checker cannot see, so
// the first read of what was handed over would look like a race with its
// writing. The functions here hand work over with that order marked, and
// have the work destroyed by the thread that ran it; in any other build they
// are the library's calls and nothing more.

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace threads {

// On the thread that hands over what `token` stands for, before it does.
inline void give([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

// On the thread that takes it, before it reads any of it.
inline void take([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

#if defined(__SANITIZE_THREAD__)
// The work while the library holds it, through copies of the task that share
// this. The library lets go of its last copy wherever its own count of the
// task says: for a call queued from another thread, that can be the thread
// that queued it, once the run has ended. That order is real, but the count
// lives in the library and the checker does not see it: destroying there
// what the run moved from would look like a race with the run. So the thread
// that runs the work takes it out through an atomic and destroys it itself,
// and any other thread finds the holder empty, ordered after the taking.
template <class Work> class Held {
public:
    explicit Held(Work work) : work_(new Work(std::move(work))) { }
    ~Held() { delete work_.load(std::memory_order_acquire); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // The work, to the one thread that runs it.
    std::unique_ptr<Work> takeOut()
    {
        return std::unique_ptr<Work>(work_.exchange(nullptr, std::memory_order_acq_rel));
    }

private:
    std::atomic<Work*> work_; // nothing once taken out
};
#endif

// Passes `work` to `hand`, which gives it to the library, and returns what
// `hand` returns. The library stores its own copy of the task while `hand`
// runs, after the hand-off was marked: those writes are left unwatched, and
// the task's first read on the other thread is of that copy.
template <class Work, class Hand> decltype(auto) handOver(Work work, Hand hand)
{
#if defined(__SANITIZE_THREAD__)
    auto handed = std::make_shared<Held<Work>>(std::move(work));
    auto task = [handed] {
        take(handed.get());
        return (*handed->takeOut())();
    };
    give(handed.get());
    struct Unwatched {
        Unwatched() { AnnotateIgnoreWritesBegin(__FILE__, __LINE__); }
        ~Unwatched() { AnnotateIgnoreWritesEnd(__FILE__, __LINE__); }
        Unwatched(const Unwatched&) = delete;
        Unwatched& operator=(const Unwatched&) = delete;
    } unwatched;
    return hand(std::move(task));
#else
    return hand(std::move(work));
#endif
}

// QThreadPool::start.
template <class Work> void start(QThreadPool& pool, Work work)
{
    handOver(std::move(work), [&](auto task) { pool.start(std::move(task)); });
}

// QThreadPool::tryStart: false, with `work` not run, when no thread was free.
template <class Work> bool tryStart(QThreadPool& pool, Work work)
{
    return handOver(std::move(work), [&](auto task) { return pool.tryStart(std::move(task)); });
}

// QThreadPool::startOnReservedThread.
template <class Work> void startOnReservedThread(QThreadPool& pool, Work work)
{
    handOver(std::move(work), [&](auto task) { pool.startOnReservedThread(std::move(task)); });
}

// Runs `work` on `context`'s thread when its event loop comes to it.
template <class Work> void post(QObject* context, Work work)
{
    handOver(std::move(work),
             [&](auto task) { QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection); });
}

} // namespace threads
