// Benchmark main for programs that paint or decode into Qt pictures: fonts
// and images need the application object, and no display is ever needed.
#include <benchmark/benchmark.h>

#ifdef BV_BENCH_WIDGETS
#include <QApplication>
using BenchApp = QApplication;
#else
#include <QGuiApplication>
using BenchApp = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
