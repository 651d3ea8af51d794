#pragma once

#include <QQuickWindow>

namespace kestro {

class PluginRegistry;

// The host's one window: minimum 960 x 600, centred on its screen. App fills its content.
class HostMainWindow : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 600;

    HostMainWindow();

    // Registers the generated plug-ins, then the host's own three, in that order.
    void registerPlugins(PluginRegistry& registry);

protected:
    // Closing the window hides it and requests the app's exit.
    bool event(QEvent* event) override;
};

} // namespace kestro
