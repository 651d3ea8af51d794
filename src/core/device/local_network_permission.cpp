/*
 * Opens the local-network settings page through a replaceable launcher and reports whether that
 * worked. With no launcher installed it answers false without trying anything.
 */
#include "core/device/local_network_permission.h"

#include "core/logging/debug_console.h"

#include <exception>

namespace kestro {

namespace {

const LocalNetworkPermission::Launcher& launcher() {
    return LocalNetworkSettingsLauncher::instance().launch;
}

} // namespace

LocalNetworkSettingsLauncher& LocalNetworkSettingsLauncher::instance() {
    static LocalNetworkSettingsLauncher installed;
    return installed;
}

QString LocalNetworkPermission::settingsUri() {
    return QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork");
}

QCoro::Task<bool> LocalNetworkPermission::openSettings() {
    // Handing this address to xdg-open would at best fail and at worst start a browser on it.
    if (!launcher())
        co_return false;
    // A launcher may throw anything, so both handlers log the failure and fall through to the
    // false below. Callers therefore get one kind of failure and need no handler for the
    // launcher's exceptions.
    try {
        co_return launcher()(QUrl(settingsUri()));
    } catch (const std::exception& e) {
        debugConsole(QStringLiteral("[LocalNetworkPermission] openSettings failed: ") +
                     QString::fromUtf8(e.what()));
    } catch (...) {
        debugConsole(QStringLiteral("[LocalNetworkPermission] openSettings failed: unknown error"));
    }
    co_return false;
}

} // namespace kestro
