/*
 * Tests that enabled wakelocks keep the screen on through the desktop's screen saver service over
 * D-Bus. The fixture starts a private bus daemon, connects the inhibitor to it and installs that
 * inhibitor for the Wakelock class; a fake service joins the bus when a test asks for it. Holders
 * change a shared count, the inhibitor turns that into Inhibit and UnInhibit calls, and the fake
 * records what arrives. Replies come asynchronously, so the tests run the event loop before they
 * check the service.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <memory>

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "velune_video/utils/screen_saver_inhibitor.h"
#include "velune_video/utils/wakelock.h"

namespace kestro::velune {
namespace {

// The screen saver service of a desktop session, as far as keeping the screen on goes.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies handed out and not yet given back; empty means nothing keeps the screen on.
    QList<uint> held;
    int inhibits = 0;
    int uninhibits = 0;
    QString application;

public slots:
    // The slots are exported by name, so their spelling is the method name callers use on the bus.
    uint Inhibit(const QString& applicationName, const QString&) {
        ++inhibits;
        application = applicationName;
        held.append(nextCookie_);
        return nextCookie_++;
    }
    void UnInhibit(uint cookie) {
        ++uninhibits;
        // An unknown cookie leaves the list unchanged but is still counted, so a wrong release
        // shows up as a count that does not match the list.
        held.removeOne(cookie);
    }

private:
    uint nextCookie_ = 7;
};

// A private session bus, the app's connection to it and, on demand, the screen saver on a
// connection of its own.
class WakelockTest : public test::TempDirTest {
protected:
    void SetUp() override {
        const QString socket = temp.filePath(QStringLiteral("bus"));
        // With --nofork the daemon stays the process QProcess started, so terminate() reaches it;
        // --print-address=1 writes the address to standard output, where it is read below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + socket});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return daemon.canReadLine() || daemon.waitForReadyRead(50); }));
        address = QString::fromUtf8(daemon.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty());
        const QString name = QStringLiteral("kestro-app-%1").arg(++connections);
        appBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, name));
        ASSERT_TRUE(appBus->isConnected());
        inhibitor = std::make_unique<ScreenSaverInhibitor>(*appBus);
        Wakelock::setInhibitor(inhibitor.get());
    }

    void TearDown() override {
        // Wakelock was given a raw pointer, so it has to let go before the inhibitor is destroyed.
        // The connections close next and the daemon stops last.
        Wakelock::setInhibitor(nullptr);
        inhibitor.reset();
        if (serviceBus) {
            serviceBus->unregisterService(QString::fromLatin1(ScreenSaverInhibitor::kService));
            QDBusConnection::disconnectFromBus(serviceBus->name());
        }
        // TearDown also runs when an assertion in SetUp failed, so the connection may not exist
        // yet.
        if (appBus)
            QDBusConnection::disconnectFromBus(appBus->name());
        daemon.terminate();
        daemon.waitForFinished();
    }

    void startScreenSaver() {
        const QString name = QStringLiteral("kestro-screensaver-%1").arg(++connections);
        serviceBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, name));
        // The object is registered before the service name, so a caller that reacts to the name
        // finds the object in place.
        ASSERT_TRUE(serviceBus->registerObject(QString::fromLatin1(ScreenSaverInhibitor::kPath),
                                               &screenSaver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(
            serviceBus->registerService(QString::fromLatin1(ScreenSaverInhibitor::kService)));
    }

    // The fake lives in this thread too, so its slots run only while events are processed; a plain
    // sleep would block both sides of the call.
    bool settles(const std::function<bool()>& predicate) {
        return test::processEventsUntil(predicate, std::chrono::seconds(5));
    }

    // Qt finds connections by name across the process, so the counter is static and goes on from
    // test to test.
    static inline int connections = 0;
    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<ScreenSaverInhibitor> inhibitor;
    FakeScreenSaver screenSaver;
};

TEST_F(WakelockTest, KeepsTheScreenOnWhileAnyHolderIsEnabled) {
    startScreenSaver();
    auto first = std::make_unique<Wakelock>();
    Wakelock second;
    first->enable();
    first->enable();
    EXPECT_EQ(Wakelock::enabledCount(), 1) << "enabling twice counts once";
    ASSERT_TRUE(settles([&] { return inhibitor->inhibited(); }));
    EXPECT_EQ(screenSaver.held.size(), 1);
    EXPECT_EQ(screenSaver.application, QStringLiteral("Kestro"));

    second.enable();
    first.reset(); // an enabled holder going away gives up its share
    EXPECT_EQ(Wakelock::enabledCount(), 1);
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // stray call to arrive. The count went 1, 2, 1 without touching 0, so no release is due.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(inhibitor->inhibited());
    EXPECT_EQ(screenSaver.inhibits, 1);
    EXPECT_EQ(screenSaver.uninhibits, 0);

    second.disable();
    // The repeated disable must not take the count below 0 or send a second UnInhibit.
    second.disable();
    EXPECT_EQ(Wakelock::enabledCount(), 0);
    ASSERT_TRUE(settles([&] { return !inhibitor->inhibited(); }));
    EXPECT_TRUE(screenSaver.held.isEmpty());
    EXPECT_EQ(screenSaver.uninhibits, 1);
}

TEST_F(WakelockTest, ReleasesAnInhibitionThatAnswersAfterTheHoldersLeft) {
    startScreenSaver();
    {
        Wakelock holder;
        // No events are processed in this scope, so the answer to Inhibit is handled after the
        // holder is gone. UnInhibit needs the cookie from that answer, so the release has to wait
        // for it.
        holder.enable();
        holder.disable();
        holder.enable();
    }
    ASSERT_TRUE(settles([&] { return screenSaver.inhibits == 1 && screenSaver.uninhibits == 1; }));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(inhibitor->inhibited());
    EXPECT_TRUE(screenSaver.held.isEmpty());
    EXPECT_EQ(screenSaver.inhibits, 1);
}

TEST_F(WakelockTest, DoesNothingWithoutAScreenSaverAndUsesOneThatAppearsLater) {
    Wakelock holder;
    holder.enable();
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(inhibitor->inhibited());
    holder.disable();

    startScreenSaver();
    // The holder was disabled before the service came up, so this takes the count from 0 to 1
    // again and causes a new request.
    holder.enable();
    ASSERT_TRUE(settles([&] { return inhibitor->inhibited(); }));
    EXPECT_EQ(screenSaver.held.size(), 1);
    holder.disable();
    ASSERT_TRUE(settles([&] { return screenSaver.held.isEmpty(); }));
}

TEST(ScreenSaverInhibitorTest, WithoutABusAskingIsANoOp) {
    ScreenSaverInhibitor inhibitor(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kestro-bus"), QStringLiteral("kestro-dead-bus")));
    inhibitor.setAwake(true);
    test::processEventsFor(std::chrono::milliseconds(50));
    // awake() reports what was asked for, inhibited() whether a screen saver granted it; without a
    // bus the two differ.
    EXPECT_TRUE(inhibitor.awake());
    EXPECT_FALSE(inhibitor.inhibited());
    inhibitor.setAwake(false);
    EXPECT_FALSE(inhibitor.inhibited());
}

} // namespace
} // namespace kestro::velune

#include "wakelock_test.moc"
