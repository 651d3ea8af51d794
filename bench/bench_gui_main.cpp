// The main of every benchmark that shows windows and needs no set-up of its own: a Qt GUI
// application for the scenes and the awaited tasks, then the registered benchmarks.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
