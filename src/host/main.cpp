#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <clocale>
#include <cstdio>
#include <sys/stat.h>

#include "host/host_main_window.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/app_host.h"
#include "toolkit/plugin_registry.h"

using namespace kestro;

int main(int argc, char** argv) {
    // Whatever the process writes, from the window's shader cache on, is its user's alone; App
    // sets the same mode for itself, as tests start it without this host.
    ::umask(077);
    // Video is drawn with OpenGL into textures that the scene graph shares.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication app(argc, argv);
    // The application object resets the locale from the environment; libmpv refuses to create
    // a player unless numbers are formatted the C way. Set it before any other thread starts.
    std::setlocale(LC_NUMERIC, "C");
    // The window's close and the signals a logout sends become one exit request, which lets
    // App finish its bounded exit work before the event loop quits.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    AppExitRequest::installSignalHandlers();

    HostMainWindow window;
    window.registerPlugins(PluginRegistry::instance());

    QLibrary appLibrary(QDir(QCoreApplication::applicationDirPath()).filePath("libkestro_app.so"));
    if (!appLibrary.load()) {
        std::fprintf(stderr, "[Kestro] cannot load App: %s\n", qUtf8Printable(appLibrary.errorString()));
        return 1;
    }
    auto entry = reinterpret_cast<AppEntryFunction>(appLibrary.resolve(kAppEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "[Kestro] App has no entry %s\n", kAppEntrySymbol);
        return 1;
    }
    window.show();
    AppHost host{&window, &PluginRegistry::instance()};
    if (const int status = entry(&host); status != 0) return status;
    return app.exec();
}
