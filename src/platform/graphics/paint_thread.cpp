#include "platform/graphics/paint_thread.h"

#include "platform/threads/handoff.h"

#include <array>
#include <atomic>
#include <exception>
#include <semaphore>
#include <stdexcept>
#include <utility>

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

} // namespace

namespace detail {

Slots& callerSlots() { return borrowed ? *borrowed : ownSlots(); }

int newSlot()
{
    static std::atomic<int> next{0};
    return next++;
}

} // namespace detail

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
    // The standard semaphore rather than Qt's: its hand-off is one that
    // thread checkers see, so the caller's later reads are not reported.
    std::binary_semaphore done{0};
    pool->reserveThread();
    threads::startOnReservedThread(*pool, [&] {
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
    if (failure) std::rethrow_exception(failure);
}

struct Aside::State {
    std::binary_semaphore done{0};
    std::exception_ptr failure;
    bool waited = false;
};

Aside::Aside(int lane, std::function<void()> body) : state_(std::make_shared<State>())
{
    if (lane < 0 || lane >= lanes)
        throw std::out_of_range("A painting beside another asked for a lane that does not exist.");
    Slots* own = &callerLocal<std::array<Slots, lanes>, struct AsideLanes>()[std::size_t(lane)];
    auto run = [state = state_, own, body = std::move(body)] {
        Slots* before = borrowed;
        borrowed = own;
        try {
            body();
        } catch (...) {
            state->failure = std::current_exception();
        }
        borrowed = before;
        state->done.release();
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || !threads::tryStart(*pool, run)) run();
}

Aside::~Aside()
{
    if (!state_->waited) state_->done.acquire();
}

void Aside::finish()
{
    if (!state_->waited) {
        state_->done.acquire();
        state_->waited = true;
    }
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

} // namespace gfx
