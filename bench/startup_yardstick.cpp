// The yardstick startup_bench holds Kestro against: the barest Qt Quick Controls window, set up
// as Kestro's host sets up its own (OpenGL scene graph, shared contexts, the Basic style, the
// same size), writing the same line to stderr at its first frame.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>

namespace {

const char kWindow[] = R"(
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    title: "Yardstick"
    color: "#0f172a"

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text { text: "Yardstick"; color: "white"; font.pixelSize: 24 }
        Button { text: "Press" }
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kWindow));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // Queued, as Kestro marks its own: the line follows the swap, not the render thread's call.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            static bool written = false;
            if (written)
                return;
            written = true;
            std::fputs("[Startup] first frame of the root view\n", stderr);
            std::fflush(stderr);
        },
        Qt::QueuedConnection);
    return app.exec();
}
