// The live player page in the app's window: the guide, lines that drop or stall, a one-line
// channel's keys, swipes, the blocking panel's Retry and a minimised window.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QProcess>
#include <algorithm>

#include "domain/audio_session/audio_session_providers.h"
#include "domain/audio_session/mpris_audio_session_controller.h"
#include "domain/epg/epg_providers.h"
#include "domain/epg/programme_guide.h"
#include "presentation/pages/live/source_switcher_model.h"
#include "presentation/pages/live/window/live_window_fixture.h"
#include "support/live_line_proxy.h"

namespace kestro::test {
namespace {

using LivePlayerPageWindowTest = LiveWindowFixture;

// The XMLTV time form of a moment from now.
QByteArray xmltvTime(std::chrono::minutes fromNow) {
    // The clock is read in UTC to agree with the fixed +0000 offset, so the result doesn't depend
    // on the machine's time zone. A negative value gives a past moment: -30min subtracts 1800 s.
    return QDateTime::currentDateTimeUtc()
               .addSecs(std::chrono::duration_cast<std::chrono::seconds>(fromNow).count())
               .toString(QStringLiteral("yyyyMMddhhmmss"))
               .toUtf8() +
           " +0000";
}

// The media session's Metadata as a desktop on the bus reads it.
QVariantMap mprisMetadata(QDBusConnection& desktop) {
    // The service answering this call lives in the same process and thread. BlockWithGui keeps
    // events running during the wait; a plain blocking call would stop the answer from being
    // produced.
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisAudioSessionController::serviceName(),
        QString::fromLatin1(MprisAudioSessionController::kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments(
        {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata")});
    const QDBusMessage reply = desktop.call(message, QDBus::BlockWithGui);
    // An error or an empty reply becomes an empty map, so a caller that polls simply tries again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its result in a D-Bus variant. The map inside normally arrives still
    // marshalled as a QDBusArgument and needs qdbus_cast; toMap covers a value that is already
    // decoded.
    const QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
    return value.metaType() == QMetaType::fromType<QDBusArgument>()
               ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>())
               : value.toMap();
}

TEST_F(LivePlayerPageWindowTest, TheGuideOnLoopbackNamesTheProgrammeOnNow) {
    // A private session bus from dbus-run-session, never the desktop's own.
    QProcess bus;
    // The shell prints the new bus's address, then cat waits on standard input. This keeps the bus
    // alive until the test closes the write channel.
    bus.start(QStringLiteral("dbus-run-session"),
              {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(
        processEventsUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }, 20s));
    const QString address = QString::fromUtf8(bus.readLine().trimmed());
    // Two separately named connections to one bus: the app publishes its session on the first, and
    // the second reads it as another client would.
    QDBusConnection appBus = QDBusConnection::connectToBus(address, QStringLiteral("live-app"));
    QDBusConnection desktop =
        QDBusConnection::connectToBus(address, QStringLiteral("live-desktop"));
    ASSERT_TRUE(appBus.isConnected() && desktop.isConnected());
    app.container().provide<AudioSessionController>(
        audioSessionControllerProvider, std::make_shared<MprisAudioSessionController>(appBus));

    // The current programme runs from 30 minutes ago to 30 minutes ahead, so a slow start doesn't
    // cross its edges. The one after it is there to show that the choice goes by time.
    const QByteArray xmltv =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv><channel id=\"one.tv\"><display-name>One"
        "</display-name></channel><programme channel=\"one.tv\" start=\"" +
        xmltvTime(-30min) + "\" stop=\"" + xmltvTime(30min) +
        "\"><title>Evening news</title></programme><programme channel=\"one.tv\" start=\"" +
        xmltvTime(30min) + "\" stop=\"" + xmltvTime(90min) +
        "\"><title>Weather</title></programme></tv>";
    server.route("GET", "/guide.xml", HttpReply::bytes(xmltv.toStdString(), "application/xml"));
    const QString guideUrl = server.baseUrl() + QStringLiteral("/guide.xml");
    TempDir downloads;
    ProgrammeGuideOptions options;
    // The folder is captured by value because the guide is handed to the app's container, which
    // outlives this test's locals.
    const QString folder = downloads.path();
    options.xmltv.temporaryDirectory = [folder] { return folder; };
    // With no endpoints of this second kind, the loopback XMLTV file is what the programme has to
    // come from.
    options.diypEndpoints = [] { return std::vector<DiypEndpoint>{}; };
    auto guide = std::make_shared<ProgrammeGuide>(nullptr, options);
    // The id "one.tv" must agree in three places for the lookup to match: here, in the XMLTV
    // channel element and in the channel's tvgId below.
    guide->registerChannels(guideUrl, {{QStringLiteral("One"), QStringLiteral("one.tv")}});
    app.container().provide<EpgService>(epgServiceProvider, guide);

    LiveChannel one =
        channel(QStringLiteral("One"), {server.baseUrl() + QStringLiteral("/good.ts")});
    one.tvgId = QStringLiteral("one.tv");
    openLive({one}, guideUrl);
    ASSERT_TRUE(
        processEventsUntil([&] { return model->programmeLine() == "NOW · Evening news"; }, 30s))
        << model->programmeLine().toStdString();
    // The model's text is already right at this point; this checks that the visible item is bound
    // to it.
    QQuickItem* line = visual(QStringLiteral("liveProgrammeLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), "NOW · Evening news");
    EXPECT_EQ(model->nowTitle(), "Evening news");

    // Kept outside the wait so that a timeout can print the keys of the last metadata read.
    QVariantMap metadata;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            metadata = mprisMetadata(desktop);
            // The title carries the channel's name. The programme may sit under another key, as a
            // string or inside a list, so the values are searched in both forms.
            return metadata.value("xesam:title").toString() == "One" &&
                   std::any_of(metadata.cbegin(), metadata.cend(), [](const QVariant& v) {
                       return v.toString() == "Evening news" ||
                              v.toStringList().contains("Evening news");
                   });
        },
        20s))
        << QStringList(metadata.keys()).join(", ").toStdString();

    // The page goes first, while its bus is still there to talk to. Then both connections close,
    // and closing standard input ends cat, the shell and the bus in turn; kill covers a process
    // that lingers beyond 5 s.
    app.router().popRouteAndAbove(app.router().currentRoute());
    processEventsUntil([&] { return model.isNull(); }, 5s);
    QDBusConnection::disconnectFromBus(appBus.name());
    QDBusConnection::disconnectFromBus(desktop.name());
    bus.closeWriteChannel();
    if (!bus.waitForFinished(5000))
        bus.kill();
}

// Waits until the page plays `url`, and answers the notice shown when it began to.
QString noticeOnceOn(LivePlayerPageModel* model, PlayerNotifier* notifier, const QString& url) {
    QString notice;
    processEventsUntil(
        [&] {
            // The notice is read before the address is compared, so both belong to the same pass.
            // On a timeout the last notice is returned, and the caller's comparison has to report
            // the failure.
            notice = model->notice();
            return notifier->state().currentMediaUrl == url;
        },
        60s);
    return notice;
}

TEST_F(LivePlayerPageWindowTest, ALineThatKeepsDroppingOrStallsIsLeft) {
    LiveLineProxy line(bytes, 60s);
    const QString good = server.baseUrl() + QStringLiteral("/good.ts");
    openLive({channel(QStringLiteral("Two"), {line.url(), good})});
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return notifier->state().currentMediaUrl == line.url() && notifier->state().isPlaying;
        },
        30s));

    // Cut again and again: reopened after its wait, then left.
    const int before = line.connections();
    line.cutAfter(256 * 1024);
    EXPECT_EQ(noticeOnceOn(model, notifier, good),
              "Switched to Line 2: the previous line kept dropping");
    EXPECT_GT(line.connections(), before + 1) << "reopened before the switch";
    ASSERT_TRUE(processEventsUntil([&] { return notifier->state().isPlaying; }, 20s));

    // Back on line 1 by hand; once it shows its first frame it stalls: judged hung at N = 5,
    // reopened, left for line 2, which starts without a connect timeout.
    line.play();
    // Skipping the earlier log makes the next "first" entry belong to this tune; without it the
    // wait could end on a frame shown before.
    log.skip();
    model->selectSourceKeepMenu(0);
    ASSERT_TRUE(
        processEventsUntil([&] { return !log.lines(QStringLiteral("] first ")).isEmpty(); }, 30s));
    log.skip();
    line.stall();
    const QString notice = noticeOnceOn(model, notifier, good);
    // The reason after the colon is left open; the log entries below check how the stall was
    // judged.
    EXPECT_TRUE(notice.startsWith("Switched to Line 2: ")) << notice.toStdString();
    ASSERT_TRUE(
        processEventsUntil([&] { return !log.lines(QStringLiteral("] first ")).isEmpty(); }, 30s))
        << log.lines(QStringLiteral("Live")).join('\n').toStdString();
    const QStringList judged = log.lines(QStringLiteral("LiveLine"));
    EXPECT_FALSE(log.lines(QStringLiteral("sig=hang")).isEmpty())
        << judged.join('\n').toStdString();
    EXPECT_FALSE(log.lines(QStringLiteral("reopen line=1/2")).isEmpty());
    for (const QString& line : log.lines(QStringLiteral("sig=connectTimeout")))
        EXPECT_TRUE(line.contains("line=1/2")) << line.toStdString();
    EXPECT_FALSE(log.lines(QStringLiteral("first  ch=\"Two\" line=2/2")).isEmpty());
    line.play();
}

TEST_F(LivePlayerPageWindowTest, AOneLineChannelKeysAndMediaKeys) {
    const QString good = server.baseUrl() + QStringLiteral("/good.ts");
    // Both channels use the same address, so a channel change is recognised by its name and not by
    // what plays.
    openLive({channel(QStringLiteral("Solo"), {good}), channel(QStringLiteral("Next"), {good})});
    ASSERT_TRUE(processEventsUntil([&] { return notifier->state().isPlaying; }, 30s));
    QQuickItem* badge = visual(QStringLiteral("liveLineBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible()) << "no line badge on a one-line channel";
    EXPECT_EQ(model->lineButtonText(), "Source 1/1");
    // The video height can arrive after playback is reported, and the resolution label depends on
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return notifier->state().videoHeight.has_value(); }, 20s));
    EXPECT_EQ(model->resolutionLabel(), "240P");

    // Back opens the question, closes it, opens it again.
    const auto question = [&] { return visual(QStringLiteral("liveExitConfirmation")); };
    // press sends to the page's key item whatever holds the focus, so the second Escape reaches
    // the page even with the question open.
    press(Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return question() != nullptr; }, 20s));
    press(Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return question() == nullptr; }, 20s));
    press(Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return question() != nullptr; }, 20s));
    // Closes the question left open by the third Escape, so that the Info key below is tried in
    // plain playback.
    model->closeOverlay();

    // Info toggles the statistics in playback.
    const auto stats = [&] {
        QQuickItem* loader = visual(QStringLiteral("live-stats"));
        return loader && loader->property("active").toBool();
    };
    press(Qt::Key_Info);
    EXPECT_TRUE(processEventsUntil(stats, 20s));
    press(Qt::Key_Info);
    EXPECT_TRUE(processEventsUntil([&] { return !stats(); }, 20s));

    // A media key changes the channel and is logged; with an overlay open it does nothing.
    log.skip();
    model->openChannelList();
    press(Qt::Key_MediaNext);
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
    // channel change time to show.
    QTest::qWait(400);
    EXPECT_EQ(model->channelName(), "Solo");
    EXPECT_TRUE(log.lines(QStringLiteral("LiveNextChannel")).isEmpty());
    model->closeOverlay();
    press(Qt::Key_MediaNext);
    EXPECT_TRUE(processEventsUntil([&] { return model->channelName() == "Next"; }, 20s));
    // The log was skipped before the first media key, so a count of one covers both presses: the
    // blocked one left no entry.
    EXPECT_EQ(log.lines(QStringLiteral("-> LiveNextChannel")).size(), 1);
}

// A pointer drag from the middle of the window, `step` every 10 ms of event time over `steps`
// moves and released one step on, so it keeps its speed to the release.
void dragThroughWindow(QWindow& window, QPoint step, int steps) {
    // Speed is the step over 10 ms: a step of 10 px is 1000 px/s. The release lies one step past
    // the last move, so 10 moves of 10 px travel 110 px in all.
    QPoint at(window.width() / 2, window.height() / 2);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at, 10);
    for (int i = 0; i < steps; ++i) {
        at += step;
        QTest::mouseMove(&window, at, 10);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at + step, 10);
    // Lets the page handle the release now, as callers check the line or channel right after this
    // returns.
    QCoreApplication::processEvents();
}

TEST_F(LivePlayerPageWindowTest, OnlyAClearSwipeChangesTheLineOrTheChannel) {
    openLive({channel(QStringLiteral("One"), {url("/good.ts"), url("/good2.ts")}),
              channel(QStringLiteral("Two"), {url("/good.ts"), url("/good2.ts")})});
    ASSERT_TRUE(processEventsUntil([&] { return playing(url("/good.ts")); }, 30s));
    // The overlay is checked too, since a drag mistaken for another gesture could open one without
    // changing line or channel.
    const auto unchanged = [&] {
        return model->channelName() == "One" && model->lineIndex() == 0 &&
               model->overlayName() == "none";
    };

    // 1 px every 10 ms of event time down: 100 px/s exactly.
    dragThroughWindow(app.window(), {0, 1}, 40);
    EXPECT_TRUE(unchanged()) << "a drag at 100 px/s";
    // 3 px every 10 ms is 300 px/s on each axis, three times the drag above, but both axes move
    // equally far and neither leads.
    dragThroughWindow(app.window(), {3, -3}, 15);
    EXPECT_TRUE(unchanged()) << "an even diagonal";
    dragThroughWindow(app.window(), {-3, 3}, 15);
    EXPECT_TRUE(unchanged()) << "an even diagonal";

    // A flick right takes the previous line, which wraps to the last; one up the next channel.
    dragThroughWindow(app.window(), {10, 0}, 10);
    // The model's index changes at once, while the new address takes time to play and is waited
    // for below.
    EXPECT_EQ(model->lineIndex(), 1);
    EXPECT_TRUE(processEventsUntil([&] { return playing(url("/good2.ts")); }, 30s));
    dragThroughWindow(app.window(), {0, -10}, 10);
    EXPECT_EQ(model->channelName(), "Two");
}

TEST_F(LivePlayerPageWindowTest, AfterRetryOnAMissingLineTheArrowsWork) {
    // Set before the page opens, with automatic switching at zero, so the missing line leads to
    // the blocking panel.
    runTask(prefs->setInt(SourceSwitcherSettings::autoSwitchTimeoutKey, 0));
    openLive({channel(QStringLiteral("Gone"), {url("/missing.ts")}),
              channel(QStringLiteral("Next"), {url("/good.ts")})});
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "liveRetryButton"; }, 30s))
        << app.focused();
    EXPECT_EQ(model->ownerName(), "ScreenOwner.blockingRecovery");

    // Drops the log of the first tune; otherwise it alone would satisfy the check that Retry tuned
    // again.
    log.skip();
    // type goes to whatever holds the window's focus, here the Retry button; press would go past
    // it to the page's key item.
    type(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil(
        [&] { return !log.lines(QStringLiteral("tune   ch=\"Gone\"")).isEmpty(); }, 20s))
        << "Retry tuned again";
    type(Qt::Key_Down);
    EXPECT_TRUE(processEventsUntil([&] { return model->channelName() == "Next"; }, 20s));
    EXPECT_TRUE(processEventsUntil([&] { return playing(url("/good.ts")); }, 30s));
}

TEST_F(LivePlayerPageWindowTest, AMinimisedWindowSavesTheChannelAndPlaysOnWhenRestored) {
    // Built from "iptv1", the source id that openLive gives the route; with another id the test
    // would watch a key the page doesn't write.
    const QString lastChannel = PreferenceKeys::iptvLastChannelName(QStringLiteral("iptv1"));
    openLive({channel(QStringLiteral("Solo"), {url("/good.ts")})});
    ASSERT_TRUE(processEventsUntil([&] { return playing(url("/good.ts")); }, 30s));
    // Playing may already have saved the channel. Removing the entry means that "Solo" found later
    // was written after this point.
    runTask(prefs->remove(lastChannel));

    log.skip();
    app.window().showMinimized();
    EXPECT_TRUE(processEventsUntil(
        [&] { return !log.lines(QStringLiteral("bg     ch=\"Solo\"")).isEmpty(); }, 20s));
    EXPECT_TRUE(processEventsUntil([&] { return prefs->getString(lastChannel) == "Solo"; }, 20s));

    app.window().showNormal();
    EXPECT_TRUE(processEventsUntil(
        [&] { return !log.lines(QStringLiteral("fg     ch=\"Solo\"")).isEmpty(); }, 20s));
    // Being reported as playing isn't enough after a restore, so the position must also advance by
    // more than a second.
    EXPECT_TRUE(processEventsUntil([&] { return playing(url("/good.ts")); }, 20s));
    EXPECT_TRUE(positionMoves());
}

} // namespace
} // namespace kestro::test
