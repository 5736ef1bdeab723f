#include "platform/side_by_side.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace pool {

namespace {

struct Shared {
    explicit Shared(int count, const std::function<void(int)>& part) : count(count), part(&part) {}

    // Takes parts until none is left.
    void work()
    {
        for (int i = next++; i < count; i = next++) {
            try {
                (*part)(i);
            } catch (...) {
                std::lock_guard guard(lock);
                if (!failure)
                    failure = std::current_exception();
            }
            done.release();
        }
    }

    const int count;
    // Valid while a part is left: the caller waits for all of them.
    const std::function<void(int)>* part;
    std::atomic<int> next{0};
    QSemaphore done;
    std::mutex lock;
    std::exception_ptr failure;
};

} // namespace

void sideBySide(int count, const std::function<void(int)>& part)
{
    if (count <= 0)
        return;
    const auto shared = std::make_shared<Shared>(count, part);
    // A helper that starts after the parts are gone finds none left and
    // touches nothing but the shared counters.
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int helper = 1; helper < count && pool; ++helper)
        if (!pool->tryStart([shared] { shared->work(); }))
            break;
    shared->work();
    shared->done.acquire(count);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace pool
