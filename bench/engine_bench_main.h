#pragma once

// The main of a benchmark over the real engine's picture in a window: a GUI application that
// renders with OpenGL as the host does, then `run` with the benchmarks set up, which keeps what
// the benchmarks share alive while it runs them.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>
#include <clocale>
#include <functional>

namespace kestro::bench {

inline int runEngineBenchmarks(int argc, char** argv, const std::function<void()>& run) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    run();
    benchmark::Shutdown();
    return 0;
}

} // namespace kestro::bench
