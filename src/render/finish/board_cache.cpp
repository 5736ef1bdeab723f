// The boards decoded from drawings' texts, kept while a drawing holds the text.
#include "render/finish/board_inset.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace BoardInset {

namespace {

// Boards on screen and in an export at once are a handful; beyond this the
// oldest is decoded again when next asked for.
constexpr std::size_t keptBoards = 32;

struct Kept {
    // Held weakly: the entry neither keeps the text alive nor is mistaken for
    // a later text stored at the same address.
    std::weak_ptr<const std::string> text;
    std::shared_ptr<const Board> board;
};

std::mutex keptMutex;
std::vector<Kept> kept;

bool sameStorage(const std::weak_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

std::shared_ptr<const Board> parsed(const Shared<std::string>& text)
{
    const std::shared_ptr<const std::string> storage = text.storage();
    if (!storage) return nullptr;
    {
        const std::lock_guard lock(keptMutex);
        for (const Kept& k : kept) {
            if (sameStorage(k.text, storage)) return k.board;
        }
    }
    // Decoded outside the lock: a large board takes a while, and two threads
    // decoding the same text at once only do the work twice.
    std::optional<Board> board = decode(*storage);
    std::shared_ptr<const Board> result = board ? std::make_shared<const Board>(std::move(*board)) : nullptr;
    const std::lock_guard lock(keptMutex);
    std::erase_if(kept, [](const Kept& k) { return k.text.expired(); });
    if (kept.size() >= keptBoards) kept.erase(kept.begin());
    kept.push_back({storage, result});
    return result;
}

} // namespace BoardInset
