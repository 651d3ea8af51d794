/*
 * Runs the MPRIS controller on a real but private D-Bus session bus and looks at it from the
 * outside, as a desktop would. The app and the desktop have separate connections in one process
 * and one thread, so calls have to keep the event loop turning while they wait. State flows from
 * openSession, update and updateTransport to properties and signals; method calls flow back
 * through the newest session to its binding's handler. The last test does without a bus and checks
 * that the controller stays quiet.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <memory>
#include <vector>

#include "domain/audio_session/audio_session_binding.h"
#include "domain/audio_session/mpris_audio_session_controller.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QString kPath = QString::fromLatin1(MprisAudioSessionController::kObjectPath);
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// What the desktop heard in PropertiesChanged, one map per signal.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    // Changes to the player interface, in order of arrival. Tests clear it before a step whose
    // signals they want to count exactly.
    std::vector<QVariantMap> changes;
    // Positions from Seeked, in microseconds.
    std::vector<qlonglong> seeks;

public slots:
    // Connected by the string form of SLOT, so the argument types must match the signature in the
    // connect call, and the class needs the moc output included at the end of the file.
    void changed(const QString& interface, const QVariantMap& properties,
                 const QStringList& /*invalidated*/) {
        // The subscription covers the properties of every interface on the object, so changes to
        // others are dropped here to keep the counts exact.
        if (interface == QStringLiteral("org.mpris.MediaPlayer2.Player"))
            changes.push_back(properties);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

// Values of a{sv} arrive as marshalled arguments; turn them into maps.
QVariant plain(const QVariant& value) {
    // Qt leaves a nested container undecoded because it cannot know the wanted type. Values that
    // are already plain pass through unchanged.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value;
}

// A private session bus from dbus-run-session (never the desktop's own), the app's connection
// and a desktop's connection to it.
class MprisTest : public ::testing::Test {
protected:
    // The order matters: the bus first, then both connections, then the subscriptions, and the
    // controller last, so that no signal it sends can be missed.
    void SetUp() override {
        // The shell prints the address that dbus-run-session put in its environment, then becomes
        // a cat that waits on standard input. The bus lives as long as that cat does, so the test
        // ends it by closing the write channel.
        bus.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
        ASSERT_TRUE(bus.waitForStarted());
        // Looks for a buffered line before waiting, since waitForReadyRead reports only new data
        // and the address may already have arrived. The short wait of 50 ms lets the event loop
        // run between tries.
        ASSERT_TRUE(
            processEventsUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }));
        const QString address = QString::fromUtf8(bus.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty());
        // Qt keeps connections by name for the whole process, and connecting under a known name
        // gives back the existing connection. The counter gives each test fresh names, and so
        // connections to its own bus.
        ++connections;
        app = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            address, QStringLiteral("mpris-app-%1").arg(connections)));
        desktop = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            address, QStringLiteral("mpris-desktop-%1").arg(connections)));
        ASSERT_TRUE(app->isConnected());
        ASSERT_TRUE(desktop->isConnected());
        // The empty service name matches any sender. That way the subscription does not depend on
        // the player's name, which is not claimed until a session opens.
        ASSERT_TRUE(desktop->connect(QString(), kPath, kProperties,
                                     QStringLiteral("PropertiesChanged"), &recorder,
                                     SLOT(changed(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(desktop->connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), &recorder,
                                     SLOT(seeked(qlonglong))));
        controller = std::make_unique<MprisAudioSessionController>(*app);
    }

    // Runs even when an assertion stopped SetUp halfway, hence the null checks. The controller
    // goes first, while its connection is still up.
    void TearDown() override {
        controller.reset();
        if (app)
            QDBusConnection::disconnectFromBus(app->name());
        if (desktop)
            QDBusConnection::disconnectFromBus(desktop->name());
        // Ends the waiting cat, after which dbus-run-session shuts its bus down. The process is
        // killed if that takes longer than five seconds.
        bus.closeWriteChannel();
        if (!bus.waitForFinished(5000))
            bus.kill();
    }

    // Asks the bus itself, through the desktop's connection, so the answer does not rest on what
    // the controller believes.
    bool registered() const {
        return desktop->interface()->isServiceRegistered(
            MprisAudioSessionController::serviceName());
    }

    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            MprisAudioSessionController::serviceName(), kPath, interface, method);
        message.setArguments(arguments);
        // BlockWithGui keeps the event loop running during the wait. The controller lives in this
        // same thread, so a plain blocking call would keep it from ever answering.
        return desktop->call(message, QDBus::BlockWithGui);
    }

    // Get wraps its result in a D-Bus variant, which is taken off here before nested maps are
    // decoded. A failed call is recorded as a test failure and gives an invalid value, so the
    // caller carries on and compares against an empty one.
    QVariant property(const QString& interface, const QString& name) {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty())
            return {};
        return plain(reply.arguments().at(0).value<QDBusVariant>().variant());
    }

    QVariantMap metadata() { return property(kPlayer, QStringLiteral("Metadata")).toMap(); }

    // Lets the signals in flight arrive: a round trip to the player goes after them.
    void settle() { property(kRoot, QStringLiteral("Identity")); }

    QProcess bus;
    // Shared by all tests of the fixture, because a new fixture object is made for each one.
    static inline int connections = 0;
    std::unique_ptr<QDBusConnection> app;
    std::unique_ptr<QDBusConnection> desktop;
    ChangeRecorder recorder;
    std::unique_ptr<MprisAudioSessionController> controller;
};

// The second string is the line shown below the title; it carries a non-ASCII character, so it
// also checks the text encoding on the way through the bus. No artwork, not live.
const AudioSessionMetadata kMprisPilot{QStringLiteral("Pilot"), QStringLiteral("Show · S1E1"),
                                  std::nullopt, false};
// Next and seek are offered, previous is not.
const AudioSessionActions kNextAndSeek{true, false, true};

TEST_F(MprisTest, PublishesIdentityMetadataWithItsTypesAndTheStatus) {
    ScriptedClock clock;
    // Reported before any session exists. It must be remembered, because the checks further down
    // find its status and length once the session is open.
    controller->updateTransport({TransportStatus::playing, 5s, 1.0, 90s});
    EXPECT_FALSE(registered()) << "no registration before a session opens";
    std::shared_ptr<AudioSessionLease> lease = controller->openSession(kMprisPilot, kNextAndSeek);
    ASSERT_TRUE(registered());

    EXPECT_EQ(property(kRoot, QStringLiteral("Identity")).toString(), "Kestro");
    for (const char* flag : {"CanQuit", "CanRaise", "HasTrackList"})
        EXPECT_FALSE(property(kRoot, QString::fromLatin1(flag)).toBool()) << flag;
    EXPECT_TRUE(property(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList().isEmpty());
    EXPECT_TRUE(property(kPlayer, QStringLiteral("CanControl")).toBool());
    EXPECT_TRUE(property(kPlayer, QStringLiteral("CanGoNext")).toBool());
    EXPECT_FALSE(property(kPlayer, QStringLiteral("CanGoPrevious")).toBool());
    EXPECT_TRUE(property(kPlayer, QStringLiteral("CanSeek")).toBool());

    const QVariantMap shown = metadata();
    // The stored types are checked as well as the values, since conversions such as toString or
    // toLongLong would hide a value sent with the wrong D-Bus type.
    const QVariant track = shown.value(QStringLiteral("mpris:trackid"));
    // The track id has to be an object path and not a string, and it must lie below the player's
    // own path.
    ASSERT_EQ(track.metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_TRUE(track.value<QDBusObjectPath>().path().startsWith(kPath + QLatin1Char('/')));
    EXPECT_EQ(shown.value(QStringLiteral("xesam:title")).metaType(),
              QMetaType::fromType<QString>());
    EXPECT_EQ(shown.value(QStringLiteral("xesam:title")).toString(), "Pilot");
    // MPRIS defines the artist as a list of strings, so the single second line becomes a list with
    // one entry.
    EXPECT_EQ(shown.value(QStringLiteral("xesam:artist")).metaType(),
              QMetaType::fromType<QStringList>());
    EXPECT_EQ(shown.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("Show · S1E1")});
    // Lengths are 64-bit microseconds: 90 s becomes 90'000'000.
    EXPECT_EQ(shown.value(QStringLiteral("mpris:length")).metaType(),
              QMetaType::fromType<qlonglong>());
    EXPECT_EQ(shown.value(QStringLiteral("mpris:length")).toLongLong(), 90'000'000);

    // The position moves on with the clock while playing, at the rate.
    EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), "Playing");
    // The playhead was reported at 5 s with rate 1.0, so two seconds on the clock make it 7 s. No
    // new report is needed for that.
    clock.advance(2s);
    EXPECT_EQ(property(kPlayer, QStringLiteral("Position")).toLongLong(), 7'000'000);

    struct StatusCase {
        TransportStatus status;
        const char* shown;
    };
    // MPRIS knows three states, so buffering shows as Playing, and both ended and idle as Stopped.
    for (const StatusCase& c : {StatusCase{TransportStatus::buffering, "Playing"},
                                StatusCase{TransportStatus::paused, "Paused"},
                                StatusCase{TransportStatus::ended, "Stopped"},
                                StatusCase{TransportStatus::idle, "Stopped"}}) {
        controller->updateTransport({c.status, 5s, 1.5, 90s});
        EXPECT_EQ(property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), c.shown)
            << toName(c.status).toStdString();
    }
    // The loop's last report was idle at 1.5, so the rate is shown as reported even when nothing
    // plays.
    EXPECT_EQ(property(kPlayer, QStringLiteral("Rate")).toDouble(), 1.5);
}

TEST_F(MprisTest, SendsPropertiesChangedForWhatChangedAndSeekedOnAJump) {
    ScriptedClock clock;
    std::shared_ptr<AudioSessionLease> lease = controller->openSession(kMprisPilot, kNextAndSeek);
    controller->updateTransport({TransportStatus::playing, 0s, 1.0, 60s});
    settle();
    // Opening the session may send changes of its own, so only the last map is looked at.
    ASSERT_FALSE(recorder.changes.empty());
    const QVariantMap started = recorder.changes.back();
    EXPECT_EQ(started.value(QStringLiteral("PlaybackStatus")).toString(), "Playing");
    // The length is part of the metadata, so a newly known duration is announced by sending the
    // metadata map.
    EXPECT_EQ(plain(started.value(QStringLiteral("Metadata")))
                  .toMap()
                  .value(QStringLiteral("mpris:length"))
                  .toLongLong(),
              60'000'000);
    // The position is not announced as a property change; listeners work it out from the rate and
    // hear of jumps through Seeked.
    EXPECT_FALSE(started.contains(QStringLiteral("Position")));

    recorder.changes.clear();
    // Moves the clock as far as the playhead is about to move, so the pause at 3 s is where
    // playback was expected to be.
    clock.advance(3s);
    controller->updateTransport({TransportStatus::paused, 3s, 1.0, 60s});
    lease->update(std::nullopt, AudioSessionActions{true, true, true});
    settle();
    // Two calls give two signals, each with nothing but the changed key. The first leaves out rate
    // and metadata, which stayed the same, and the second leaves out the two actions that were
    // already true.
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0],
              (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}));
    EXPECT_EQ(recorder.changes[1], (QVariantMap{{QStringLiteral("CanGoPrevious"), true}}));
    EXPECT_TRUE(recorder.seeks.empty()) << "the playhead went where the clock put it";

    // A paused playhead is expected to stay at 3 s, so 42 s counts as a jump and sends Seeked with
    // the new position in microseconds.
    controller->updateTransport({TransportStatus::paused, 42s, 1.0, 60s});
    settle();
    EXPECT_EQ(recorder.seeks, std::vector<qlonglong>{42'000'000});
}

// Both bindings open a session on the same controller. The later one receives the commands and
// decides what is shown, while the earlier one stays open behind it.
TEST_F(MprisTest, MethodsBecomePlatformSessionCommandsOfTheNewestSession) {
    AudioSessionBinding older{*controller};
    AudioSessionBinding newer{*controller};
    std::vector<MediaCommand> toOlder;
    std::vector<MediaCommand> toNewer;
    older.activate(kNextAndSeek, kMprisPilot, [&](const MediaCommand& c) { toOlder.push_back(c); });
    newer.activate(kNextAndSeek, vodSessionMetadata(QStringLiteral("Second"), QString()),
                   [&](const MediaCommand& c) { toNewer.push_back(c); });

    call(kPlayer, QStringLiteral("PlayPause"));
    // Only the sign of the offset counts: -5 s becomes rewind and 30 s becomes fastForward, with
    // no amount attached, and an offset of zero gives no command.
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-5'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(30'000'000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(0)});
    // SetPosition and OpenUri are called as well but produce nothing, so the seven calls here end
    // in four commands.
    call(kPlayer, QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(kPath)), qlonglong(1)});
    call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///tmp/a.mkv")});
    call(kPlayer, QStringLiteral("Stop"));
    const auto session = [](MediaCommandKind kind) {
        return MediaCommand{kind, MediaCommandSource::platformSession, MediaCommandReason::user};
    };
    EXPECT_EQ(toNewer, (std::vector<MediaCommand>{session(MediaCommandKind::togglePlayPause),
                                                  session(MediaCommandKind::rewind),
                                                  session(MediaCommandKind::fastForward),
                                                  session(MediaCommandKind::stop)}));
    EXPECT_TRUE(toOlder.empty());

    // The superseded page updating does not overwrite what the newer one shows.
    older.update(vodSessionMetadata(QStringLiteral("Stale"), QString()));
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), "Second");

    // Property writes are ignored, not refused.
    const QDBusMessage set =
        call(kProperties, QStringLiteral("Set"),
             {kPlayer, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(2.0))});
    // An ignored write still gets a normal reply, not an error. The rate stays at 1.0, its value
    // with no transport reported yet.
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(property(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);

    // Detaching cuts the handler off without releasing the session, so the Next call below must
    // leave the count at the earlier four.
    newer.detach();
    call(kPlayer, QStringLiteral("Next"));
    EXPECT_EQ(toNewer.size(), 4u) << "nothing reaches a detached page";
}

TEST_F(MprisTest, TheNameStaysUntilTheLastSessionIsReleased) {
    AudioSessionBinding older{*controller};
    AudioSessionBinding newer{*controller};
    older.activate(kNextAndSeek, kMprisPilot, [](const MediaCommand&) {});
    newer.activate(kNextAndSeek, vodSessionMetadata(QStringLiteral("Second"), QString()),
                   [](const MediaCommand&) {});
    ASSERT_TRUE(registered());

    // The older session goes first, which must neither drop the service name nor disturb what the
    // newer one shows.
    runTask(older.release());
    EXPECT_TRUE(registered());
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), "Second");

    // No session is left now, so the name has to disappear from the bus.
    runTask(newer.release());
    EXPECT_FALSE(registered());

    // A session opened later registers again.
    AudioSessionBinding later{*controller};
    // Uses a new binding, since a released one does not open a session again.
    later.activate(kNextAndSeek, kMprisPilot, [](const MediaCommand&) {});
    EXPECT_TRUE(registered());
}

TEST(MprisWithoutABus, SessionsDoNothingAndOneWarningSaysSo) {
    AppLogTail log;
    // Nothing listens at this path, so the connection is never established and the controller has
    // to work without one.
    MprisAudioSessionController controller{QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("mpris-no-bus"))};
    // Focus does not depend on the bus: playback must be allowed even where no desktop session
    // exists.
    EXPECT_EQ(runTask(controller.requestFocus()), AudioFocusResult::granted);
    AudioSessionBinding first{controller};
    AudioSessionBinding second{controller};
    int commands = 0;
    first.activate(kNextAndSeek, kMprisPilot, [&](const MediaCommand&) { ++commands; });
    second.activate(kNextAndSeek, kMprisPilot, [&](const MediaCommand&) { ++commands; });
    second.update(vodSessionMetadata(QStringLiteral("Second"), QString()));
    // By now opening, updating and reporting transport have each been tried; the releases follow,
    // and none of them may fail or add another warning.
    controller.updateTransport({TransportStatus::playing, 1s, 1.0, 10s});
    runTask(first.release());
    runTask(second.release());
    EXPECT_EQ(commands, 0);
    // One line in the log although two sessions were opened, so the warning is not repeated per
    // session.
    EXPECT_EQ(log.lines(QStringLiteral("no D-Bus session bus")).size(), 1);
    // Drops the named connection from Qt's process-wide list, so it does not linger for later
    // tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-no-bus"));
}

} // namespace
} // namespace kestro::test

#include "mpris_test.moc"
