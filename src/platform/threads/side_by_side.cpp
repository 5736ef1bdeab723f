#include "platform/threads/side_by_side.h"

#include "platform/threads/handoff.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>

namespace pool {

namespace {

struct Shared {
    explicit Shared(int count, const std::function<void(int)>& part) : count(count), part(&part), done(count) { }

    // Takes parts until none is left.
    void work()
    {
        for (int i = next++; i < count; i = next++) {
            try {
                (*part)(i);
            } catch (...) {
                std::lock_guard guard(lock);
                if (!failure) failure = std::current_exception();
            }
            done.count_down();
        }
    }

    const int count;
    // Valid while a part is left: the caller waits for all of them.
    const std::function<void(int)>* part;
    std::atomic<int> next{0};
    // The standard latch rather than a Qt semaphore: its hand-off is one
    // that thread checkers see, so the caller's later reads are not reported.
    std::latch done;
    std::mutex lock;
    std::exception_ptr failure;
};

QThreadPool& helpers()
{
    // Never destroyed: parts may still be handed out while statics go.
    static QThreadPool* const helpers = [] {
        auto* made = new QThreadPool;
        made->setExpiryTimeout(-1);
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return *helpers;
}

} // namespace

int threads() { return helpers().maxThreadCount() + 1; }

void sideBySide(int count, const std::function<void(int)>& part)
{
    if (count <= 0) return;
    const auto shared = std::make_shared<Shared>(count, part);
    // A helper that starts after the parts are gone finds none left and
    // touches nothing but the shared counters.
    for (int helper = 1; helper < count; ++helper)
        if (!threads::tryStart(helpers(), [shared] { shared->work(); })) break;
    shared->work();
    shared->done.wait();
    if (shared->failure) std::rethrow_exception(shared->failure);
}

} // namespace pool
