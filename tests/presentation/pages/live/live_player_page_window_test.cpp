// The live player page in the app's window over the real libmpv session: an M3U's channels with
// two lines each, a refused port and an MPEG-TS clip served on loopback, worked with key events.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "domain/audio_session/audio_session_providers.h"
#include "domain/audio_session/mpris_audio_session_controller.h"
#include "domain/epg/epg_providers.h"
#include "domain/epg/programme_guide.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "presentation/pages/live/live_player_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "support/app_log_tail.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/live_line_proxy.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "support/video_plugin_registration.h"
#include "toolkit/texture_item.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Checks the predicate first, then every 20 ms, and answers false only when a check fails after
// the timeout. QTest::qWait runs the event loop between checks, so timers, queued signals and bus
// traffic go on. The predicate can run many times, and several callers use that to refresh a
// captured variable.
bool liveUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A port nothing listens on: bound, then closed again.
int refusedPort() {
    LoopbackHttpServer probe;
    const int port = probe.port();
    probe.stop();
    return port;
}

// Gives each test its own player session, preferences file and loopback server. SetUp fills the
// container before openLive shows the page, and the tests then read the page through its model,
// the session through notifier and the page's items through visual().
class LivePlayerPageWindowTest : public ::testing::Test {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        registerVideoPluginOnce();
    }

    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        auto session = std::make_shared<PlayerNotifier>(PlayerSessionSetup{});
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        // The native player must be initialized before the property below is set on it.
        runTask(native.initialized().wait());
        // The null audio output plays in real time without a sound device, so the playing position
        // still advances on a machine with no audio.
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app.container().provide(playerProvider, session);
        notifier = session.get();
        // The plain pointer is kept for the assertions while ownership moves into the container,
        // so prefs is valid only as long as the container holds the store.
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        prefs = opened.get();
        app.container().provide(sharedPreferencesProvider,
                                std::shared_ptr<PreferencesStore>(std::move(opened)));
        app.container().provide(routerProvider, unowned(app.router()));

        // A clip of 60 s outlasts the usual waits of 20 and 30 s, so a test does not run into the
        // end of the stream while it watches playback.
        const QString clip = ClipMaker(app.temp().path())
                                 .make(ClipSpec{.duration = 60s, .container = ClipContainer::Ts},
                                       QStringLiteral("live.ts"));
        QFile file(clip);
        // A fatal failure here keeps the test body from running, but TearDown still runs, which is
        // why the session is provided before this point.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes stay in the fixture because the dropping-line test hands the same clip to its
        // proxy.
        bytes = file.readAll();
        server.route("GET", "/good.ts",
                     HttpReply{.body = bytes.toStdString(), .contentType = "video/mp2t"});
    }

    // Takes things down in order: the page first, so that its model is gone before the session it
    // works with is disposed, then the player, then a wait for the native core to end.
    void TearDown() override {
        if (model)
            app.router().popRouteAndAbove(app.router().currentRoute());
        // The result is not checked, so a page that lingers delays the teardown by at most 5 s and
        // does not fail the test here.
        liveUntil([&] { return model.isNull(); }, 5s);
        auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
        // The future is taken before dispose(), while the native player can still be reached
        // through the session, and waited on after it.
        const SharedFuture<void> gone = native.coreDestroyed();
        notifier->dispose();
        // The core is destroyed only after a delay, so the limit is that delay plus 10 s of slack.
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    LiveChannel channel(const QString& name, const QStringList& urls) {
        LiveChannel c{name, QStringLiteral("News"), {}, std::nullopt};
        for (const QString& url : urls)
            c.sources.push_back(LiveSource{url});
        return c;
    }

    void openLive(std::vector<LiveChannel> channels,
                  const std::optional<QString>& epgUrl = std::nullopt) {
        // The last argument, "iptv1", is also the id in the preference key under which the first
        // test looks for the last channel, so the two must stay equal.
        app.router().goToLivePlayer(
            makeLiveChannelGroupList({LiveChannelGroup{QStringLiteral("News"), std::move(channels)}}),
            epgUrl, std::nullopt, std::nullopt, QStringLiteral("iptv1"));
        // The page item and its model may appear some time after the navigation, so both are
        // looked up again on each poll until the model exists.
        ASSERT_TRUE(liveUntil([&] {
            QQuickItem* page = visual(app.window().contentItem(), QStringLiteral("livePlayerPage"));
            model = page ? page->findChild<LivePlayerPageModel*>() : nullptr;
            return !model.isNull();
        }));
    }

    // The item named `name` in the window's visual tree, or nullptr.
    static QQuickItem* visual(QQuickItem* from, const QString& name) {
        // Searches depth first through childItems(), the visual tree, which can differ from the
        // QObject tree that findChild walks. Visibility is not considered, so a hidden item is
        // found too.
        if (from->objectName() == name)
            return from;
        for (QQuickItem* child : from->childItems()) {
            if (QQuickItem* found = visual(child, name))
                return found;
        }
        return nullptr;
    }

    // Sends the press and release straight to the page's key item, so the result does not depend
    // on window focus. sendEvent delivers before it returns, so the handler has already run when
    // the caller checks the model. The events stay owned by this stack frame.
    void press(int key) {
        QQuickItem* keyItem = visual(app.window().contentItem(), QStringLiteral("liveKeyItem"));
        ASSERT_NE(keyItem, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(keyItem, &down);
        QCoreApplication::sendEvent(keyItem, &up);
    }

    AppViewFixture app;
    QByteArray bytes;
    // Borrowed from the session that SetUp puts into the container; the same holds for prefs
    // below.
    PlayerNotifier* notifier = nullptr;
    PreferencesStore* prefs = nullptr;
    LoopbackHttpServer server;
    // Becomes null by itself when the page's model is destroyed, which is how the tests and
    // TearDown see that the page has closed.
    QPointer<LivePlayerPageModel> model;
    AppLogTail log;
};

// Channel One has the refused line first and channel Two the good one first, so one test covers
// both a switch of line and a tune that needs none.
TEST_F(LivePlayerPageWindowTest, ARefusedLineSwitchesToTheGoodOneWhichPlays) {
    const QString refused = QStringLiteral("http://127.0.0.1:%1/dead.ts").arg(refusedPort());
    const QString good = server.baseUrl() + QStringLiteral("/good.ts");
    openLive({channel(QStringLiteral("One"), {refused, good}),
              channel(QStringLiteral("Two"), {good, refused})});
    ASSERT_TRUE(liveUntil([&] { return notifier->state().currentMediaUrl == good; }, 30s));
    EXPECT_EQ(model->notice(), "Switched to Line 2: the previous line could not connect");
    // A matching URL shows only that the line was chosen. The position has to grow by more than 1
    // s to show that it really plays.
    const auto at = notifier->state().position;
    ASSERT_TRUE(liveUntil([&] { return notifier->state().position > at + 1s; }));
    EXPECT_EQ(model->lineIndex(), 1);
    EXPECT_EQ(model->lineBadge(), "Source 2/2");
    const QStringList lines = log.lines(QStringLiteral("LiveLine"));
    EXPECT_FALSE(lines.isEmpty());
    // The log may describe the lines but must not contain their URLs, so neither path may turn up.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("/dead.ts") || line.contains("/good.ts")) << line.toStdString();

    // Down tunes the next channel once, after the debounce; the last channel is saved.
    press(Qt::Key_Down);
    // Both channels play the same good URL, so the URL alone cannot show that the tune happened;
    // the channel name is awaited first.
    ASSERT_TRUE(liveUntil([&] { return model->channelName() == "Two"; }));
    ASSERT_TRUE(liveUntil([&] {
        return notifier->state().currentMediaUrl == good && notifier->state().isPlaying;
    }));
    // Channel One was left on index 1. The new channel starts at its own first line and does not
    // inherit that index.
    EXPECT_EQ(model->lineIndex(), 0);
    ASSERT_TRUE(liveUntil(
        [&] { return prefs->getString(PreferenceKeys::iptvLastChannelName("iptv1")) == "Two"; }));

    // Back asks, Exit leaves: the lease goes back and the home page shows.
    press(Qt::Key_Escape);
    EXPECT_EQ(model->overlayName(), "exitConfirm");
    model->exitPlayer();
    ASSERT_TRUE(liveUntil([&] { return model.isNull(); }));
    EXPECT_EQ(app.router().currentRoute()->name(), "home");
    EXPECT_FALSE(notifier->isEngagedNow());
}

// The XMLTV time form of a moment from now.
QByteArray xmltvTime(std::chrono::minutes fromNow) {
    // The time is taken in UTC because the offset appended below is fixed at +0000. At 12:00:00
    // UTC, -30min adds -1800 s and the text ends in "113000 +0000".
    return QDateTime::currentDateTimeUtc()
               .addSecs(std::chrono::duration_cast<std::chrono::seconds>(fromNow).count())
               .toString(QStringLiteral("yyyyMMddhhmmss"))
               .toUtf8() +
           " +0000";
}

// The media session's Metadata as a desktop on the bus reads it.
QVariantMap mprisMetadata(QDBusConnection& desktop) {
    // Reads the property through the standard Properties interface over the bus, not from the
    // controller object, so the test sees what another client would get.
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisAudioSessionController::serviceName(),
        QString::fromLatin1(MprisAudioSessionController::kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata")});
    // BlockWithGui keeps the event loop running during the call. The service being asked lives in
    // this same process, and a plain blocking call could keep it from answering.
    const QDBusMessage reply = desktop.call(message, QDBus::BlockWithGui);
    // An error or an empty reply gives an empty map, which lets a polling caller simply try again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a D-Bus variant, so one layer is removed first. A map received from
    // the bus usually arrives as a still packed QDBusArgument, which toMap() would not unpack,
    // hence the cast.
    const QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
    return value.metaType() == QMetaType::fromType<QDBusArgument>()
               ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>())
               : value.toMap();
}

TEST_F(LivePlayerPageWindowTest, TheGuideOnLoopbackNamesTheProgrammeOnNow) {
    // A private session bus from dbus-run-session, never the desktop's own.
    QProcess bus;
    // The shell prints the address of the new bus and then becomes cat, which keeps the session
    // alive until its standard input is closed at the end of the test.
    bus.start(QStringLiteral("dbus-run-session"),
              {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(liveUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }));
    const QString address = QString::fromUtf8(bus.readLine().trimmed());
    // Two separately named connections to one bus: the app publishes on the first and the second
    // reads as a different client.
    QDBusConnection appBus = QDBusConnection::connectToBus(address, QStringLiteral("live-app"));
    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("live-desktop"));
    ASSERT_TRUE(appBus.isConnected() && desktop.isConnected());
    app.container().provide<AudioSessionController>(
        audioSessionControllerProvider, std::make_shared<MprisAudioSessionController>(appBus));

    // The two programmes meet 30 minutes from now, and the present moment lies in the middle of
    // the first. "Evening news" therefore stays current for the whole test, whatever the time of
    // day.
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
    const QString folder = downloads.path();
    // The lambda holds its own copy of the path and does not refer to a local variable.
    options.xmltv.temporaryDirectory = [folder] { return folder; };
    options.diypEndpoints = [] { return std::vector<DiypEndpoint>{}; };
    auto guide = std::make_shared<ProgrammeGuide>(nullptr, options);
    // The guide URL and "one.tv" must agree in three places: this registration, the XML above, and
    // the channel's tvgId and epgUrl passed to openLive below.
    guide->registerChannels(guideUrl, {{QStringLiteral("One"), QStringLiteral("one.tv")}});
    app.container().provide<EpgService>(epgServiceProvider, guide);

    LiveChannel one = channel(QStringLiteral("One"), {server.baseUrl() + QStringLiteral("/good.ts")});
    one.tvgId = QStringLiteral("one.tv");
    openLive({one}, guideUrl);
    ASSERT_TRUE(liveUntil([&] { return model->programmeLine() == "NOW · Evening news"; }, 30s))
        << model->programmeLine().toStdString();
    // The model's text is checked above; this checks that the item on the page shows it as well.
    QQuickItem* line = visual(app.window().contentItem(), QStringLiteral("liveProgrammeLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), "NOW · Evening news");
    EXPECT_EQ(model->nowTitle(), "Evening news");

    QVariantMap metadata;
    // The title is the channel's name, while the programme may stand in any entry, as a plain
    // string or in a string list. The map is captured by reference so that a failure can print the
    // keys last read.
    EXPECT_TRUE(liveUntil([&] {
        metadata = mprisMetadata(desktop);
        return metadata.value("xesam:title").toString() == "One" &&
               std::any_of(metadata.cbegin(), metadata.cend(), [](const QVariant& v) {
                   return v.toString() == "Evening news" || v.toStringList().contains("Evening news");
               });
    })) << QStringList(metadata.keys()).join(", ").toStdString();

    // The page is closed while the bus is still up, before the connections go. TearDown then finds
    // the model null and pops nothing.
    app.router().popRouteAndAbove(app.router().currentRoute());
    liveUntil([&] { return model.isNull(); }, 5s);
    QDBusConnection::disconnectFromBus(appBus.name());
    QDBusConnection::disconnectFromBus(desktop.name());
    // Closing the input gives cat its end of file, so the shell's command ends and the private bus
    // with it; kill() is the fallback after 5 s.
    bus.closeWriteChannel();
    if (!bus.waitForFinished(5000))
        bus.kill();
}

// Waits until the page plays `url`, and answers the notice shown when it began to.
QString noticeOnceOn(LivePlayerPageModel* model, PlayerNotifier* notifier, const QString& url) {
    // The notice is read before the URL in every poll, so the text returned belongs to the poll
    // that first saw the new URL. After 60 s without it, the last notice is returned and the
    // caller's comparison decides.
    QString notice;
    liveUntil(
        [&] {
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
    ASSERT_TRUE(liveUntil([&] {
        return notifier->state().currentMediaUrl == line.url() && notifier->state().isPlaying;
    }, 30s));

    // Cut again and again: reopened after its wait, then left.
    const int before = line.connections();
    line.cutAfter(256 * 1024);
    EXPECT_EQ(noticeOnceOn(model, notifier, good),
              "Switched to Line 2: the previous line kept dropping");
    // One new connection would be only before + 1, so at least two are required: with 1 before,
    // the count must reach 3.
    EXPECT_GT(line.connections(), before + 1) << "reopened before the switch";
    ASSERT_TRUE(liveUntil([&] { return notifier->state().isPlaying; }));

    // Back on line 1 by hand; once it shows its first frame it stalls: judged hung at N = 5,
    // reopened, left for line 2, which starts without a connect timeout.
    line.play();
    // Drops the log lines of the earlier playback, so that the wait for "first" can be met only by
    // the line selected next.
    log.skip();
    model->selectSourceKeepMenu(0);
    ASSERT_TRUE(liveUntil([&] { return !log.lines(QStringLiteral("] first ")).isEmpty(); }, 30s));
    log.skip();
    line.stall();
    const QString notice = noticeOnceOn(model, notifier, good);
    // Only the start is compared, which leaves the stated reason open; the full text is printed if
    // the check fails.
    EXPECT_TRUE(notice.startsWith("Switched to Line 2: ")) << notice.toStdString();
    ASSERT_TRUE(liveUntil([&] { return !log.lines(QStringLiteral("] first ")).isEmpty(); }, 30s))
        << log.lines(QStringLiteral("Live")).join('\n').toStdString();
    const QStringList judged = log.lines(QStringLiteral("LiveLine"));
    EXPECT_FALSE(log.lines(QStringLiteral("sig=hang")).isEmpty()) << judged.join('\n').toStdString();
    EXPECT_FALSE(log.lines(QStringLiteral("reopen line=1/2")).isEmpty());
    for (const QString& line : log.lines(QStringLiteral("sig=connectTimeout")))
        EXPECT_TRUE(line.contains("line=1/2")) << line.toStdString();
    EXPECT_FALSE(log.lines(QStringLiteral("first  ch=\"Two\" line=2/2")).isEmpty());
    line.play();
}

TEST_F(LivePlayerPageWindowTest, AOneLineChannelKeysAndMediaKeys) {
    const QString good = server.baseUrl() + QStringLiteral("/good.ts");
    openLive({channel(QStringLiteral("Solo"), {good}), channel(QStringLiteral("Next"), {good})});
    ASSERT_TRUE(liveUntil([&] { return notifier->state().isPlaying; }, 30s));
    // The badge exists even when it is not shown, so the lookup must succeed and visibility is
    // checked separately.
    QQuickItem* badge = visual(app.window().contentItem(), QStringLiteral("liveLineBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible()) << "no line badge on a one-line channel";
    EXPECT_EQ(model->lineButtonText(), "Source 1/1");
    // The video height can become known after playback is reported, so it is awaited before the
    // label made for it is read.
    ASSERT_TRUE(liveUntil([&] { return notifier->state().videoHeight.has_value(); }));
    EXPECT_EQ(model->resolutionLabel(), "240P");

    // Back opens the question, closes it, opens it again.
    const auto question = [&] {
        // Looked up afresh on each call, because the item comes and goes with the question and a
        // kept pointer could dangle.
        return visual(app.window().contentItem(), QStringLiteral("liveExitConfirmation"));
    };
    press(Qt::Key_Escape);
    EXPECT_TRUE(liveUntil([&] { return question() != nullptr; }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(liveUntil([&] { return question() == nullptr; }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(liveUntil([&] { return question() != nullptr; }));
    // The question is open again after the third press and has to be closed, so that the Info key
    // below acts on playback.
    model->closeOverlay();

    // Info toggles the statistics in playback.
    const auto stats = [&] {
        // Here the loader's active flag tells whether the statistics are on; a missing loader
        // counts as off.
        QQuickItem* loader = visual(app.window().contentItem(), QStringLiteral("live-stats"));
        return loader && loader->property("active").toBool();
    };
    press(Qt::Key_Info);
    EXPECT_TRUE(liveUntil(stats));
    press(Qt::Key_Info);
    EXPECT_TRUE(liveUntil([&] { return !stats(); }));

    // A media key changes the channel and is logged; with an overlay open it does nothing.
    log.skip();
    model->openChannelList();
    press(Qt::Key_MediaNext);
    // That nothing happens cannot be polled for, so a fixed time passes before the channel and the
    // log are checked.
    QTest::qWait(400);
    EXPECT_EQ(model->channelName(), "Solo");
    EXPECT_TRUE(log.lines(QStringLiteral("LiveNextChannel")).isEmpty());
    model->closeOverlay();
    press(Qt::Key_MediaNext);
    EXPECT_TRUE(liveUntil([&] { return model->channelName() == "Next"; }));
    // Exactly one entry since the skip: the press under the open list added none and the second
    // press added one.
    EXPECT_EQ(log.lines(QStringLiteral("-> LiveNextChannel")).size(), 1);
}

} // namespace
} // namespace kestro::test
