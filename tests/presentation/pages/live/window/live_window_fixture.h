#pragma once

// The live player page in the app's window on an X server of its own, over the real libmpv
// session: a library file with the real source manager and vault, the app's live loader, an
// MPEG-TS clip on loopback, and the page worked with key and pointer events.
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/models/m3u8_config.h"
#include "data/preferences/preference_keys.h"
#include "domain/history/history_providers.h"
#include "domain/live/live_providers.h"
#include "domain/player/player_notifier.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/live/live_player_page_model.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "support/app_log_tail.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"

namespace kestro::test {

using namespace std::chrono_literals;

class LiveWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ProviderContainer& c = app.container();
        parts.emplace(library, c);
        c.provide(routerProvider, unowned(app.router()));
        c.provide(continueWatchingProvider,
                  std::make_shared<ValueNotifier<std::vector<HistoryItem>>>());
        runTask(c.read(credentialVaultProvider).open().wait());
        provideLiveTv(c);

        player.emplace(app);
        notifier = &player->notifier();
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        prefs = opened.get();
        c.provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(opened)));

        const QString clip = ClipMaker(app.temp().path())
                                 .make(ClipPlan{.duration = 60s, .container = ClipContainer::Ts},
                                       QStringLiteral("live.ts"));
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
        for (const char* path : {"/good.ts", "/good2.ts"})
            server.route("GET", path,
                         HttpReply{.body = bytes.toStdString(), .contentType = "video/mp2t"});
        server.route("GET", "/missing.ts", HttpReply::empty(404));

        // Real keys reach the window that holds the focus of its X server.
        app.window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
    }

    void TearDown() override {
        if (model)
            app.router().popRouteAndAbove(app.router().currentRoute());
        processEventsUntil([&] { return model.isNull(); }, 5s);
        player.reset();
    }

protected:
    // A port nothing listens on: bound, then closed again.
    static int refusedPort() {
        LoopbackHttpServer probe;
        const int port = probe.port();
        probe.stop();
        return port;
    }

    QString url(const char* path) const { return server.baseUrl() + QLatin1String(path); }

    static LiveChannel channel(const QString& name, const QStringList& urls) {
        LiveChannel c{name, QStringLiteral("News"), {}, std::nullopt};
        for (const QString& line : urls)
            c.sources.push_back(LiveSource{line});
        return c;
    }

    // The route the home page takes, given the channels straight away.
    void openLive(std::vector<LiveChannel> channels,
                  const std::optional<QString>& epgUrl = std::nullopt) {
        app.router().goToLivePlayer(makeLiveChannelGroupList({LiveChannelGroup{
                                        QStringLiteral("News"), std::move(channels)}}),
                                    epgUrl, std::nullopt, std::nullopt, QStringLiteral("iptv1"));
        ASSERT_TRUE(pageCame());
    }
    bool pageCame() {
        return processEventsUntil(
            [&] {
                QQuickItem* page = visual(QStringLiteral("livePlayerPage"));
                model = page ? page->findChild<LivePlayerPageModel*>() : nullptr;
                return !model.isNull();
            },
            20s);
    }

    // An IPTV source over `playlistUrl` saved in the library; answers its id.
    QString saveIptvSource(const QString& name, const QString& playlistUrl) {
        M3u8Config config;
        config.playlistUrl = playlistUrl;
        const MediaSource source = MediaSource::m3u8(config, name);
        runTask(app.container().read(sourceManagerProvider).addSource(source));
        return source.id;
    }

    // The item named `name` in the window's visual tree, or nullptr.
    QQuickItem* visual(const QString& name) {
        return findVisualItem(app.window().contentItem(), name);
    }

    // A key sent straight to the page's key item.
    void press(int key) {
        QQuickItem* keyItem = visual(QStringLiteral("liveKeyItem"));
        ASSERT_NE(keyItem, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(keyItem, &down);
        QCoreApplication::sendEvent(keyItem, &up);
    }
    // A key typed into the window, reaching whatever holds its focus.
    void type(Qt::Key key) {
        QTest::keyPress(&app.window(), key);
        QTest::keyRelease(&app.window(), key);
        QCoreApplication::processEvents();
    }

    bool playing(const QString& line) {
        return notifier->state().currentMediaUrl == line && notifier->state().isPlaying;
    }
    // Waits until the position has moved on by a second.
    bool positionMoves() {
        const auto at = notifier->state().position;
        return processEventsUntil([&] { return notifier->state().position > at + 1s; }, 20s);
    }

    // The log first: it points the data folders, the keystore's too, at its own place.
    AppLogTail log;
    TempDir library;
    // The keystore and library the app's registry reads; they outlive it.
    std::optional<MediaServerFormRegistry> parts;
    AppViewFixture app;
    std::optional<AppPlayerSession> player;
    QByteArray bytes;
    PlayerNotifier* notifier = nullptr;
    PreferencesStore* prefs = nullptr;
    LoopbackHttpServer server;
    QPointer<LivePlayerPageModel> model;
};

} // namespace kestro::test
