// The side panel's refresh, which runs after every edit: many times a second
// while a slider is dragged, and with the drawing rows rebuilt when the
// selection changes. Measured on the sample freeze (nine drawings).
#include "editor/editor.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "selftest/sample_freeze.h"
#include "views/panel/inspector.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

struct Sample {
    Sample()
    {
        StoredSettings::setTesting(true);
        const auto folder = std::filesystem::path(QDir::tempPath().toStdString())
            / ("panel-bench-" + std::to_string(QCoreApplication::applicationPid()));
        editor.openProject(DevTools::makeSampleProject(folder));
        std::filesystem::remove_all(folder);
        editor.seek(2.0, true);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        panel = std::make_unique<Inspector>(editor);
        panel->resize(290, 840);
        editor.onChange = [this](const EditorChange&) { panel->refresh(); };
        panel->refresh();
    }

    Editor editor;
    std::unique_ptr<Inspector> panel;
};

// Made on first use, gone before the application object.
std::unique_ptr<Sample> made;

Sample& sample()
{
    if (!made) {
        made = std::make_unique<Sample>();
    }
    return *made;
}

// One step of a slider drag on the selected zone: the edit and its refresh.
void BM_RefreshDuringSliderDrag(benchmark::State& state)
{
    Sample& s = sample();
    const auto drawings = s.editor.activePause()->drawings;
    for (const Drawing& d : drawings) {
        if (d.kind == Kind::zone) {
            s.editor.setSelected(d.id);
        }
    }
    double size = 1;
    for (auto _ : state) {
        size = size > 2 ? 1 : size + 0.01;
        s.editor.updateSelected("size", [size](Drawing& d) { d.size = size; });
    }
}
BENCHMARK(BM_RefreshDuringSliderDrag)->Unit(benchmark::kMicrosecond);

// Clicking another drawing: the list is rebuilt and the other kind's rows set.
void BM_RefreshNewSelection(benchmark::State& state)
{
    Sample& s = sample();
    const auto drawings = s.editor.activePause()->drawings;
    std::size_t i = 0;
    for (auto _ : state) {
        s.editor.setSelected(drawings[i++ % drawings.size()].id);
    }
    QCoreApplication::processEvents(); // the replaced rows are deleted
}
BENCHMARK(BM_RefreshNewSelection)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
