#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "domain/update/sparkle_update_channel.h"
#include "host/plugins/sparkle_update_plugin.h"
#include "host/plugins/updater_test_support.h"
#include "support/settings_scene.h"
#include "presentation/providers/library_providers.h"
#include "support/loopback_http_server.h"
#include "support/x_keyboard.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// The native updater's rows over the host's real updater plug-in and a feed on loopback.
class UpdateTileTest : public SettingsFixture {
protected:
    UpdateTileTest() {
        server.route("GET", kFeedPath,
                     feedReply(appcast("<item><sparkle:version>1.0</sparkle:version></item>")));
    }
    ~UpdateTileTest() override {
        BinaryMessenger::instance().setMethodCallHandler(
            QString::fromLatin1(SparkleUpdatePlugin::kChannelName), nullptr);
    }
    SparkleUpdatePlugin& registerPlugin(QUrl feed) {
        PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("SparkleUpdatePlugin"));
        SparkleUpdatePlugin::registerWith(
            registrar, UpdaterSettings{std::move(feed), QStringLiteral("1.0.0"),
                                       temp.filePath(QStringLiteral("updater.conf"))});
        return *static_cast<SparkleUpdatePlugin*>(registrar.plugin(0));
    }
    QQuickItem* start(UpdateSettingsKind kind) {
        container().provide(updateSettingsKindProvider, std::make_shared<UpdateSettingsKind>(kind));
        QQuickItem* page = openSettings();
        takeKeyboard();
        return page;
    }

    LoopbackHttpServer server;
    PluginRegistry registry{BinaryMessenger::instance(), TextureRegistry::instance()};
};

TEST_F(UpdateTileTest, ACheckShowsItsDateTwoSecondsAfterTheUpdaterAnswers) {
    SparkleUpdatePlugin& plugin = registerPlugin(server.url(QString::fromStdString(kFeedPath)));
    ASSERT_TRUE(start(UpdateSettingsKind::sparkle));
    ASSERT_TRUE(shows("settingsCheckUpdates"));
    EXPECT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCheckUpdates") == "Never checked"; }));
    QSignalSpy finished(&plugin.updaterController(), &AppcastUpdater::checkFinished);
    focus("settingsCheckUpdates");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }, 10s));
    processEventsFor(100ms);
    EXPECT_EQ(subtitleOf("settingsCheckUpdates"), "Never checked") << "read again only after 2 s";
    timers.advance(2s);
    EXPECT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCheckUpdates") == "Last checked: Just now"; }))
        << subtitleOf("settingsCheckUpdates").toStdString();
}

TEST_F(UpdateTileTest, TheAutomaticSwitchShowsWhatTheUpdaterHolds) {
    registerPlugin(server.url(QString::fromStdString(kFeedPath)));
    ASSERT_TRUE(start(UpdateSettingsKind::sparkle));
    ASSERT_TRUE(shows("settingsAutomaticUpdates"));
    const bool before = item("settingsAutomaticUpdates")->property("switchValue").toBool();
    focus("settingsAutomaticUpdates");
    tap(XK_Return);
    EXPECT_TRUE(processEventsUntil([&] {
        return item("settingsAutomaticUpdates")->property("switchValue").toBool() != before;
    }));
    EXPECT_EQ(runTask(SparkleUpdateChannel::getAutomaticChecksEnabled()), !before);
    EXPECT_EQ(subtitleOf("settingsAutomaticUpdates"),
              before ? "Check for updates manually" : "Kestro will check for updates automatically");
}

TEST_F(UpdateTileTest, WithoutAnUpdaterKindThereIsNoUpdateSection) {
    ASSERT_TRUE(start(UpdateSettingsKind::none));
    EXPECT_EQ(item("settingsCheckUpdates"), nullptr);
    EXPECT_EQ(item("settingsAutomaticUpdates"), nullptr);
}

} // namespace
} // namespace kestro::test
