/*
 * Times the homography maths, a calibration's homographies and the encoding, decoding, copying and
 * comparing of a large project. The homography cases share one chain: a grid of ground points is
 * projected through a fixed camera, and the pairs are handed to the solvers. Inputs are built
 * before each timed loop, so only the operation itself is measured.
 */
#include "model/calibration.h"
#include "model/homography.h"
#include "model/pitch_model.h"
#include "model/project_json.h"
#include "support/big_match.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const Homography camera{{14.2, -3.1, 260, 0.4, 6.3, 310, 0.0008, 0.0032, 1}, 1};

std::vector<Pt> groundGrid(int n)
{
    std::vector<Pt> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int column = i % 7;
        const int row = i / 7;
        // Rows hold seven points and lie 15 apart, with 0.3 more for each point: i = 8 is column
        // 1, row 1, giving x = 5 + 95 / 6 = 20.83 and y = 3 + 15 + 2.4 = 20.4.
        out.push_back({5.0 + 95.0 * column / 6.0, 3.0 + 60.0 * row / 4.0 + 0.3 * i});
    }
    return out;
}

std::vector<Pt> imaged(const std::vector<Pt>& ground)
{
    std::vector<Pt> out;
    out.reserve(ground.size());
    // The result is dereferenced unchecked, so the camera must have an image for every grid point.
    for (Pt g : ground) out.push_back(*camera.apply(g));
    return out;
}

void BM_HomographyFrom(benchmark::State& state)
{
    const auto g = groundGrid(4);
    const auto i = imaged(g);
    for (auto _ : state) benchmark::DoNotOptimize(Homography::from(g, i));
}
BENCHMARK(BM_HomographyFrom);

void BM_HomographyFit(benchmark::State& state)
{
    const auto g = groundGrid(static_cast<int>(state.range(0)));
    const auto i = imaged(g);
    for (auto _ : state) benchmark::DoNotOptimize(Homography::fit(g, i));
}
BENCHMARK(BM_HomographyFit)->Arg(5)->Arg(12)->Arg(35);

void BM_HomographyApply(benchmark::State& state)
{
    const auto g = groundGrid(35);
    std::size_t k = 0;
    // Cycles through the 35 points, so the input changes from one call to the next.
    for (auto _ : state) benchmark::DoNotOptimize(camera.apply(g[k++ % g.size()]));
}
BENCHMARK(BM_HomographyApply);

// What every scene of a pause costs before any drawing is painted.
void BM_CalibrationHomographies(benchmark::State& state)
{
    const Calibration& c = Calibration::standard();
    for (auto _ : state) benchmark::DoNotOptimize(c.homographies(1920, 1080));
}
BENCHMARK(BM_CalibrationHomographies);

std::vector<Project> bigDocument() { return {BenchDocs::bigMatch()}; }

void BM_ProjectFileEncode(benchmark::State& state)
{
    const auto doc = bigDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ProjectFile::encode(doc, 0);
        // Every iteration encodes the same document, so the last size stands for all of them in
        // the throughput below.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_ProjectFileEncode)->Unit(benchmark::kMillisecond);

void BM_ProjectFileDecode(benchmark::State& state)
{
    const std::string text = ProjectFile::encode(bigDocument(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFile::decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ProjectFileDecode)->Unit(benchmark::kMillisecond);

// Every undo step and every look at the document from outside keeps a copy.
void BM_ProjectCopy(benchmark::State& state)
{
    const Project a = BenchDocs::bigMatch();
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so its destruction is timed too.
        Project b = a;
        benchmark::DoNotOptimize(b.pauses.data());
    }
}
BENCHMARK(BM_ProjectCopy)->Unit(benchmark::kMicrosecond);

// Undo compares whole projects after every edit.
void BM_ProjectEquality(benchmark::State& state)
{
    const auto a = bigDocument().front();
    // A copy of its own, so that == compares two documents, not one with itself.
    const Project b = a; // NOLINT(performance-unnecessary-copy-initialization)
    // The two are equal, so no early difference can cut the comparison short.
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_ProjectEquality)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
