#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

namespace kestro::velune {

// Keeps the screen awake through org.freedesktop.ScreenSaver (Inhibit / UnInhibit) on a D-Bus
// connection. Without a bus, or with no such service on it, asking does nothing but log; a
// service that appears later is used from the next request on. Requests are asynchronous, so
// the UI loop never waits for the bus. Used on the UI thread.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

    explicit ScreenSaverInhibitor(QDBusConnection bus, QObject* parent = nullptr);
    // The one on the session bus, made at first use.
    static ScreenSaverInhibitor& sessionInhibitor();

    // What the holders want: the screen kept on (true) or released.
    void setAwake(bool awake);
    bool awake() const { return awake_; }
    // Whether the service holds an inhibition of ours right now.
    bool inhibited() const { return cookie_.has_value(); }

signals:
    void inhibitedChanged(bool inhibited);

private:
    void sync();
    void inhibit();
    void uninhibit();
    void logUnavailable(const QString& reason);

    QDBusConnection bus_;
    bool awake_ = false;
    bool requestInFlight_ = false;
    std::optional<uint> cookie_;
    bool unavailableLogged_ = false;
};

} // namespace kestro::velune
