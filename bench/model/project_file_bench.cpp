// Opening a long match's project: time and the memory it takes on the way,
// against reading the same text through a general JSON tree (the reference).
#include "model/project_json.h"

#include "support/big_match.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void noteHeld(std::size_t bytes)
{
    const std::size_t now = heldBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
}

} // namespace

// Every allocation of this program is counted, so a benchmark can report the
// most it held above where it started.
void* operator new(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    noteHeld(malloc_usable_size(p));
    return p;
}

void operator delete(void* p) noexcept
{
    if (p == nullptr) return;
    heldBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The most held above the start while `work` runs, in bytes.
template <typename Work> std::size_t peakOf(const Work& work)
{
    const std::size_t start = heldBytes.load();
    peakBytes.store(start);
    work();
    return peakBytes.load() - start;
}

template <typename Decode> void decodeBigDocument(benchmark::State& state, const Decode& decode)
{
    const std::string text = ProjectFile::encode({BenchDocs::bigMatch()}, 0);
    for (auto _ : state) benchmark::DoNotOptimize(decode(text));
    const std::size_t peak = peakOf([&] { benchmark::DoNotOptimize(decode(text)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["file_MB"] = double(text.size()) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_per_file_byte"] = double(peak) / double(text.size());
}

void BM_ProjectFileDecode(benchmark::State& state)
{
    decodeBigDocument(state, [](const std::string& text) { return ProjectFile::decode(text); });
}
BENCHMARK(BM_ProjectFileDecode)->Unit(benchmark::kMillisecond);

// The reference: the whole text as a general tree, then the same readers.
void BM_ProjectFileDecodeThroughAWholeTree(benchmark::State& state)
{
    decodeBigDocument(state, [](const std::string& text) {
        int omitted = 0;
        return ModelJson::readProject(nlohmann::json::parse(text), &omitted);
    });
}
BENCHMARK(BM_ProjectFileDecodeThroughAWholeTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
