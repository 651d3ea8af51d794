/*
 * Runs a private D-Bus daemon for a test and answers screen saver calls on it. The constructor
 * starts the daemon and reads its address, and both the app's connection and the service's are
 * opened from that address. Calls that arrive over the bus land in the two slots, which record
 * them in public fields for the test to read.
 */
#include "support/fake_screen_saver.h"

#include "support/run_task.h"

namespace kestro::test {

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
// Qt keys connections by name and hands back the existing one for a name in use, so each
// connection takes a fresh number.
int connections = 0;

} // namespace

uint FakeScreenSaver::Inhibit(const QString& applicationName, const QString&) {
    ++inhibits;
    application = applicationName;
    held.append(nextCookie_);
    return nextCookie_++;
}

void FakeScreenSaver::UnInhibit(uint cookie) {
    ++uninhibits;
    held.removeOne(cookie);
}

ScreenSaverBus::ScreenSaverBus(const QString& folder) {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:path=") + folder + QStringLiteral("/bus")});
    if (!daemon_.waitForStarted())
        return;
    processEventsUntil([&] { return daemon_.canReadLine() || daemon_.waitForReadyRead(50); });
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    if (address_.isEmpty())
        return;
    const QString name = QStringLiteral("kestro-app-%1").arg(++connections);
    appBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, name));
}

ScreenSaverBus::~ScreenSaverBus() {
    if (serviceBus_) {
        serviceBus_->unregisterService(QString::fromLatin1(kService));
        QDBusConnection::disconnectFromBus(serviceBus_->name());
    }
    if (appBus_)
        QDBusConnection::disconnectFromBus(appBus_->name());
    daemon_.terminate();
    daemon_.waitForFinished();
}

bool ScreenSaverBus::startScreenSaver() {
    const QString name = QStringLiteral("kestro-screensaver-%1").arg(++connections);
    serviceBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, name));
    // The object is exported before the name is claimed, so a client that sees the name can
    // already call it.
    return serviceBus_->registerObject(QString::fromLatin1(kPath), &screenSaver,
                                       QDBusConnection::ExportAllSlots) &&
           serviceBus_->registerService(QString::fromLatin1(kService));
}

} // namespace kestro::test
