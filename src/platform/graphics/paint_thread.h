#pragma once
// Where large pictures are painted.
//
// Qt 6.4's raster engine cuts every large antialiased fill into pieces of 64
// spans, hands them to QThreadPool::globalInstance() and waits for them,
// unless the painting thread is itself one of that pool's threads. On a busy
// machine the hand-offs cost more than the filling: a 1080p picture with
// twenty drawings took more than twice as long painted on the main thread as
// on a pool thread, with the same pixels. paintInline() runs a painting on a
// pool thread and waits for it.
//
// Scratch pictures and caches that a painting keeps between calls belong to
// the thread that asked for the painting, not to the pool thread that happened
// to run it (the pool hands work to its idle threads in turn): callerLocal()
// gives them.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace gfx {

// Runs body where Qt fills inline: straight away on a thread of the global
// pool, otherwise on a pool thread reserved for it while this thread waits.
// Whatever body throws is thrown here.
void paintInline(const std::function<void()>& body);

// A painting that needs nothing of the one in progress, started beside it:
// on another thread of the global pool when one is free at once, otherwise
// here and now. Its kept state (callerLocal) is its own, one set for each
// lane of the thread that asked, so lanes that may run at the same time
// must differ. finish() waits for it and throws what it threw; the
// destructor waits too, as the body may refer to the caller's objects.
class Aside {
public:
    static constexpr int lanes = 3;
    Aside(int lane, std::function<void()> body);
    ~Aside();
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    void finish();

private:
    struct State;
    std::shared_ptr<State> state_;
};

namespace detail {

struct Slot {
    virtual ~Slot() = default;
};

template <typename T> struct Held final : Slot {
    T value{};
};

// The list of the thread a painting is done for.
std::vector<std::unique_ptr<Slot>>& callerSlots();
int newSlot();

} // namespace detail

// One T per thread that asks for paintings, made on first use; Site (a type
// declared once for the purpose) tells apart uses of the same T. Valid until
// that thread ends.
template <typename T, typename Site> T& callerLocal()
{
    static const int slot = detail::newSlot();
    auto& list = detail::callerSlots();
    if (list.size() <= std::size_t(slot)) list.resize(std::size_t(slot) + 1);
    auto& entry = list[std::size_t(slot)];
    if (!entry) entry = std::make_unique<detail::Held<T>>();
    return static_cast<detail::Held<T>&>(*entry).value;
}

// A few values a painting keeps, most recently used last: the one `same`
// picks, moved to the back, or else the one `make` gives, put in the place of
// the least recently used when `most` are kept already.
template <typename T, typename Same, typename Make>
T& recentlyUsed(std::vector<T>& kept, std::size_t most, Same same, Make make)
{
    const auto found = std::find_if(kept.begin(), kept.end(), same);
    if (found != kept.end()) {
        std::rotate(found, found + 1, kept.end());
        return kept.back();
    }
    if (kept.size() >= most) kept.erase(kept.begin());
    kept.push_back(make());
    return kept.back();
}

} // namespace gfx
