/*
 * Sizes and centres the application's window, turns an accepted close into an exit request and
 * registers the plug-ins. The host calls registerPlugins before it loads App, so the registrations
 * exist when App's entry runs.
 */
#include "host/host_main_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "host/generated_plugins.h"
#include "host/plugins/secure_bookmark_plugin.h"
#include "host/plugins/sparkle_update_plugin.h"
#include "host/plugins/storage_info_plugin.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/plugin_registry.h"

namespace kestro {

HostMainWindow::HostMainWindow() {
    setTitle(QStringLiteral("Kestro"));
    setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    const QSize initial(1280, 800);
    resize(initial);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The minimum is applied last and so wins on a small screen: 1024 x 560 available gives
        // 1024 x 600.
        const QSize size = initial.boundedTo(available.size()).expandedTo(minimumSize());
        resize(size);
        setPosition(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

bool HostMainWindow::event(QEvent* event) {
    const bool handled = QQuickWindow::event(event);
    // The base class must handle the event first, as a handler there may still refuse the close,
    // and a refused close requests no exit.
    if (event->type() == QEvent::Close && event->isAccepted())
        AppExitRequest::instance().request();
    return handled;
}

void HostMainWindow::registerPlugins(PluginRegistry& registry) {
    registerGeneratedPlugins(registry);
    SecureBookmarkPlugin::registerWith(registry.registrarFor(QStringLiteral("SecureBookmarkPlugin")));
    SparkleUpdatePlugin::registerWith(registry.registrarFor(QStringLiteral("SparkleUpdatePlugin")));
    StorageInfoPlugin::registerWith(registry.registrarFor(QStringLiteral("StorageInfoPlugin")));
}

} // namespace kestro
