#include "platform/paint_thread.h"

#include <atomic>
#include <exception>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace gfx {

namespace {

using Slots = std::vector<std::unique_ptr<detail::Slot>>;

// The slots a pool thread uses while it paints for another thread.
thread_local Slots* borrowed = nullptr;

Slots& ownSlots()
{
    thread_local Slots own;
    return own;
}

}

namespace detail {

Slots& callerSlots() { return borrowed ? *borrowed : ownSlots(); }

int newSlot()
{
    static std::atomic<int> next{0};
    return next++;
}

}

void paintInline(const std::function<void()>& body)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        body();
        return;
    }
    // A reserved thread starts at once even when the pool is busy, so the
    // painting never queues behind other work.
    Slots& caller = detail::callerSlots();
    std::exception_ptr failure;
    QSemaphore done;
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        borrowed = &caller;
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        borrowed = nullptr;
        done.release();
    });
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
}

}
