// The document core on a full match's project (two clips of 40 pauses, about
// 4 MB each): one edit with its undo step against the same edit made in place,
// the memory that 200 undo steps hold, switching clips, and the main thread's
// work for one change seen by the window and for one preview tick, playing
// and holding, painting apart.
#include "app/app_delegate.h"
#include "editor/editor.h"
#include "model/project_json.h"
#include "platform/files/project_file.h"
#include "platform/files/stored_settings.h"
#include "selftest/sample_freeze.h"
#include "support/big_match.h"
#include "support/event_loop.h"
#include "views/canvas/canvas_view.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace {

namespace fs = std::filesystem;

using BenchEvents::waitFor;

// The match's pauses stand on frames of the 6-second sample clip.
constexpr double firstPause = 0.1;
constexpr double pauseSpacing = 0.1;
constexpr int undoSteps = 200;

// Where the preview plays on after the match's last pause, before the clip ends.
constexpr double pastLastPause = 4.5;

// The sample clip twice over, each with a full match's drawings, and the
// same with only the match's first pause: made once.
struct MatchFiles {
    fs::path full;
    fs::path onePause;
};

const MatchFiles& matchFiles()
{
    static QTemporaryDir dir;
    static const MatchFiles files = [] {
        const fs::path folder(dir.path().toStdString());
        const fs::path sample = DevTools::makeSampleProject(folder);
        const std::string clip = ProjectFile::load(sample).clips.at(0).clipPath;
        Project match = BenchDocs::bigMatch(clip, firstPause, pauseSpacing);
        MatchFiles made{folder / "match.bvclips", folder / "one pause.bvclips"};
        ProjectFile::save(made.full, {match, match}, 0);
        match.pauses.erase(match.pauses.begin() + 1, match.pauses.end());
        ProjectFile::save(made.onePause, {match, match}, 0);
        return made;
    }();
    return files;
}

const fs::path& matchProject() { return matchFiles().full; }

// An editor with the match open, at the first pause with a drawing selected.
std::unique_ptr<Editor> openMatch()
{
    StoredSettings::setTesting(true);
    auto editor = std::make_unique<Editor>();
    editor->openProject(matchProject());
    editor->seek(firstPause, true);
    waitFor([&] { return editor->image().has_value(); }, 10);
    editor->setSelected(editor->activePause()->drawings.at(1).id);
    return editor;
}

void closeEditor(std::unique_ptr<Editor> editor)
{
    editor.reset();
    QThreadPool::globalInstance()->waitForDone();
}

std::string nextColour(int& turn) { return (turn++ % 2) ? "#ff0000" : "#00ff00"; }

// The reference: the same recolouring made in place on a project, nothing kept.
void BM_RecolourInPlace(benchmark::State& state)
{
    Project project = BenchDocs::bigMatch();
    int turn = 0;
    for (auto _ : state) {
        project.pauses[0].drawings[1].color = nextColour(turn);
        benchmark::DoNotOptimize(project.pauses[0].drawings[1].color.data());
    }
}
BENCHMARK(BM_RecolourInPlace)->Unit(benchmark::kMicrosecond);

// Recolouring the selected drawing through the editor: the edit and its undo step.
void BM_RecolourWithUndoStep(benchmark::State& state)
{
    auto editor = openMatch();
    int turn = 0;
    for (auto _ : state) {
        const std::string colour = nextColour(turn);
        editor->updateSelected(std::nullopt, [&](Drawing& d) { d.color = colour; });
    }
    closeEditor(std::move(editor));
}
BENCHMARK(BM_RecolourWithUndoStep)->Unit(benchmark::kMicrosecond);

// What 200 undo steps of single recolourings hold above the document.
void BM_UndoMemory(benchmark::State& state)
{
    for (auto _ : state) {
        auto editor = openMatch();
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        int turn = 0;
        for (int i = 0; i < undoSteps; ++i) {
            const std::string colour = nextColour(turn);
            editor->updateSelected(std::nullopt, [&](Drawing& d) { d.color = colour; });
        }
        const std::size_t after = mallinfo2().uordblks;
        state.counters["undo_MB"] = double(after - before) / (1 << 20);
        closeEditor(std::move(editor));
    }
}
BENCHMARK(BM_UndoMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Showing the other clip, as the clip list's row is clicked (its picture
// arrives later, off the main thread), with 200 undo steps on the first.
void BM_SwitchClips(benchmark::State& state)
{
    auto editor = openMatch();
    int turn = 0;
    for (int i = 0; i < undoSteps; ++i) {
        const std::string colour = nextColour(turn);
        editor->updateSelected(std::nullopt, [&](Drawing& d) { d.color = colour; });
    }
    for (auto _ : state) editor->showClip(1 - editor->current());
    closeEditor(std::move(editor));
}
BENCHMARK(BM_SwitchClips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window with `file` open at `t`, its picture in and nothing left to
// do; none, with the benchmark skipped, when the picture did not come.
std::unique_ptr<AppDelegate> windowAt(benchmark::State& state, const fs::path& file, double t)
{
    StoredSettings::setTesting(true);
    auto delegate = std::make_unique<AppDelegate>();
    delegate->checkUpdatesOnLaunch = false;
    delegate->openOnLaunch = file;
    delegate->launch();
    Editor& editor = delegate->editor();
    if (!waitFor([&] { return editor.image().has_value(); }, 10)) {
        state.SkipWithError("no picture arrived");
        return nullptr;
    }
    editor.seek(t, true);
    waitFor([&] { return editor.image().has_value(); }, 10);
    BenchEvents::drain();
    return delegate;
}

void closeWindow(std::unique_ptr<AppDelegate> delegate)
{
    delegate.reset();
    QThreadPool::globalInstance()->waitForDone();
}

// One change as the window sees it while a pause is held: every control
// brought in line, and the canvas finding that its picture still holds.
void BM_WindowChangeWhileHolding(benchmark::State& state)
{
    auto delegate = windowAt(state, matchProject(), firstPause);
    if (!delegate) return;
    QImage target(delegate->canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    delegate->canvas()->paint(target);
    for (auto _ : state) {
        delegate->refresh();
        delegate->canvas()->paint(target);
    }
    closeWindow(std::move(delegate));
}
BENCHMARK(BM_WindowChangeWhileHolding)->Unit(benchmark::kMicrosecond);

// The window's refresh after one kind of change at a held pause, painting
// left out. The first is the reference: everything brought in line, as
// every change did before notifications said what changed.
void BM_WindowRefreshByKind(benchmark::State& state)
{
    static const std::array<std::pair<const char*, Changes>, 5> kinds{{
        {"everything", Changes::all()},
        {"a hold tick", Changes::playback},
        {"a play tick", Changes::time},
        {"a selection", Changes::selection},
        {"an edit", Changes::document},
    }};
    const auto& [name, what] = kinds.at(std::size_t(state.range(0)));
    state.SetLabel(name);
    auto delegate = windowAt(state, matchProject(), firstPause);
    if (!delegate) return;
    for (auto _ : state) delegate->refresh(what);
    closeWindow(std::move(delegate));
}
BENCHMARK(BM_WindowRefreshByKind)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The main thread's work for one preview tick, painting apart: the window's
// refresh for what a tick changes, while the video plays on past the last
// pause (holding 0: time) or while the first pause holds (1: playback). The
// reference in the same run is the same tick on the match cut to its first
// pause (full 0): a tick that copies or walks the document costs more on the
// full match, one that doesn't costs the same.
void BM_PreviewTick(benchmark::State& state)
{
    const bool holding = state.range(0) != 0;
    auto delegate = windowAt(state, state.range(1) != 0 ? matchFiles().full : matchFiles().onePause,
                             holding ? firstPause : pastLastPause);
    if (!delegate) return;
    Editor& editor = delegate->editor();
    editor.startPreview();
    const bool ready = waitFor(
        [&] { return editor.playing() && (holding ? editor.previewClock().has_value() : !editor.previewClock()); }, 10);
    if (!ready) {
        state.SkipWithError("the preview did not start");
        return;
    }
    BenchEvents::drain();
    const Changes tick = holding ? Changes::playback : Changes::time;
    for (auto _ : state) delegate->refresh(tick);
    editor.stopPreview();
    closeWindow(std::move(delegate));
}
BENCHMARK(BM_PreviewTick)->ArgNames({"holding", "full"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
