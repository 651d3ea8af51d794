#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

namespace kestro {

// Opens the system settings page where the user grants local-network access.
class LocalNetworkPermission {
public:
    // The settings address of the one platform that has such a page.
    static QString settingsUri();

    // Answers whether the page was opened. Linux has no local-network privacy setting, so
    // there is nothing to open and the answer is false.
    static QCoro::Task<bool> openSettings();

    using Launcher = std::function<bool(const QUrl&)>;
};

// What opens the settings page: platforms with one, and tests through
// ScopedInstance<LocalNetworkSettingsLauncher>, hand in `launch`; it answers whether the launch
// succeeded and may throw. Without one, nothing is launched.
struct LocalNetworkSettingsLauncher {
    LocalNetworkPermission::Launcher launch;
    static LocalNetworkSettingsLauncher& instance();
};

} // namespace kestro
