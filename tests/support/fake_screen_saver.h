#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

namespace kestro::test {

// The screen saver service of a desktop session, as far as keeping the screen on goes.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> held;
    int inhibits = 0;
    int uninhibits = 0;
    QString application;

public slots:
    uint Inhibit(const QString& applicationName, const QString& reason);
    void UnInhibit(uint cookie);

private:
    uint nextCookie_ = 7;
};

// A private session bus for one test: its own dbus-daemon on a socket in `folder`, the app's
// connection to it and, on demand, the fake screen saver on a connection of its own.
class ScreenSaverBus {
public:
    explicit ScreenSaverBus(const QString& folder);
    ~ScreenSaverBus();
    ScreenSaverBus(const ScreenSaverBus&) = delete;
    ScreenSaverBus& operator=(const ScreenSaverBus&) = delete;

    // The daemon answered and the app's connection is up.
    bool started() const { return appBus_ && appBus_->isConnected(); }
    QDBusConnection& appBus() { return *appBus_; }
    const QString& address() const { return address_; }
    // Registers the screen saver service; false when the bus refused it.
    bool startScreenSaver();

    FakeScreenSaver screenSaver;

private:
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> appBus_;
    std::unique_ptr<QDBusConnection> serviceBus_;
};

} // namespace kestro::test
