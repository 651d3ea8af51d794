#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <clocale>
#include <gtest/gtest.h>

// Every test binary runs inside a real Qt application, as the app does: queued replies,
// timers and QML need its event loop. Rendering is OpenGL, as in the host.
int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
