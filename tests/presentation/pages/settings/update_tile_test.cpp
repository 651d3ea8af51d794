#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/localization/texts.h"
#include "domain/update/sparkle_update_channel.h"
#include "host/plugins/sparkle_update_plugin.h"
#include "host/plugins/updater_test_support.h"
#include "support/settings_scene.h"
#include "presentation/providers/library_providers.h"
#include "presentation/widgets/release_notes/scripted_update_notifier.h"
#include "support/loopback_http_server.h"
#include "support/x_keyboard.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

// A visible item under `root` reads `text`.
bool showsText(QQuickItem* root, const QString& text) {
    if (!root->isVisible())
        return false;
    if (root->metaObject()->indexOfProperty("text") >= 0 && root->property("text").toString() == text)
        return true;
    for (QQuickItem* child : root->childItems()) {
        if (showsText(child, text))
            return true;
    }
    return false;
}

// The Update section's heading, which the page shows in capitals.
constexpr const char* kUpdateHeading = "settings.sections.update";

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
    QQuickItem* page = start(UpdateSettingsKind::sparkle);
    ASSERT_TRUE(page);
    ASSERT_TRUE(shows("settingsCheckUpdates"));
    EXPECT_TRUE(showsText(page, trId(kUpdateHeading).toUpper()));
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
    QQuickItem* page = start(UpdateSettingsKind::none);
    ASSERT_TRUE(page);
    EXPECT_FALSE(showsText(page, trId(kUpdateHeading).toUpper())) << "no heading either";
    EXPECT_EQ(item("settingsCheckUpdates"), nullptr);
    EXPECT_EQ(item("settingsAutomaticUpdates"), nullptr);
}

// The package-download flow's rows over a scripted flow, as a build of that kind shows them.
class PackageUpdateTileTest : public SettingsFixture {
protected:
    QQuickItem* start() {
        container().provide(updateSettingsKindProvider,
                            std::make_shared<UpdateSettingsKind>(UpdateSettingsKind::apk));
        container().provide<ApkUpdateNotifier>(apkUpdateProvider, unowned(flow));
        QQuickItem* page = openSettings();
        takeKeyboard();
        return page;
    }
    bool dialogShown() {
        QQuickItem* title = item("updateDialogTitle");
        return title && title->isVisible();
    }
    bool dotShown() {
        QQuickItem* dot = item("settingsCheckUpdatesDot");
        return dot && dot->isVisible();
    }
    static ApkUpdateState stateOf(ApkUpdateStatus status, std::optional<QString> version,
                                  std::optional<QString> lastChecked) {
        ApkUpdateState state;
        state.status = status;
        if (version) {
            state.updateInfo.emplace();
            state.updateInfo->version = *version;
        }
        state.lastCheckedDate = std::move(lastChecked);
        return state;
    }

    ScriptedUpdateNotifier flow;
};

TEST_F(PackageUpdateTileTest, TheCheckRowFollowsTheFlowsStatus) {
    QQuickItem* page = start();
    ASSERT_TRUE(page);
    ASSERT_TRUE(shows("settingsCheckUpdates"));
    EXPECT_TRUE(showsText(page, trId(kUpdateHeading).toUpper()));
    EXPECT_EQ(textOf("settingsCheckUpdates", "title"), "Check for Updates");
    EXPECT_EQ(subtitleOf("settingsCheckUpdates"), "Never checked");
    // The scripted clock stands at 2024-01-15T10:00:00Z.
    const struct {
        ApkUpdateStatus status;
        std::optional<QString> version;
        std::optional<QString> lastChecked;
        const char* subtitle;
        bool dot;
    } cases[] = {
        {ApkUpdateStatus::idle, {}, "2024-01-15T08:00:00Z", "Last checked: 2h ago", false},
        {ApkUpdateStatus::upToDate, {}, "2024-01-15T09:59:30Z", "Last checked: Just now", false},
        {ApkUpdateStatus::checking, {}, "2024-01-15T08:00:00Z", "Loading...", false},
        {ApkUpdateStatus::available, "1.2.0", "2024-01-15T08:00:00Z", "New version available: v1.2.0", true},
        {ApkUpdateStatus::readyToInstall, "1.2.0", {}, "New version available: v1.2.0", true},
        {ApkUpdateStatus::available, {}, {}, "New version available: v", true},
        {ApkUpdateStatus::downloading, "1.2.0", "2024-01-13T09:00:00Z", "Last checked: 2d ago", false},
        {ApkUpdateStatus::error, {}, {}, "Never checked", false},
    };
    for (const auto& c : cases) {
        flow.publish(stateOf(c.status, c.version, c.lastChecked));
        EXPECT_TRUE(processEventsUntil([&] { return subtitleOf("settingsCheckUpdates") == c.subtitle; }))
            << c.subtitle << ": " << subtitleOf("settingsCheckUpdates").toStdString();
        EXPECT_EQ(dotShown(), c.dot) << c.subtitle;
    }
}

TEST_F(PackageUpdateTileTest, ACheckByKeysOpensTheUpdateDialogOnlyForAnAnswer) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("settingsCheckUpdates"));
    for (const auto& [outcome, opens] : {std::pair{ApkUpdateStatus::checking, false},
                                         std::pair{ApkUpdateStatus::upToDate, true},
                                         std::pair{ApkUpdateStatus::error, true},
                                         std::pair{ApkUpdateStatus::available, true}}) {
        flow.calls.clear();
        flow.onCheck = [&, outcome = outcome] { flow.publish(stateOf(outcome, "1.2.0", {})); };
        focus("settingsCheckUpdates");
        ASSERT_TRUE(focusedOn("settingsCheckUpdates"));
        tap(XK_Return);
        ASSERT_TRUE(processEventsUntil([&] { return flow.calls.contains("checkForUpdate"); }));
        processEventsFor(100ms);
        EXPECT_EQ(dialogShown(), opens) << int(outcome);
        if (dialogShown()) {
            app->router().pop();
            ASSERT_TRUE(processEventsUntil([&] { return !dialogShown(); }));
        }
    }
}

TEST_F(PackageUpdateTileTest, TheSwitchAndTheSkippedVersionRowGoThroughTheFlow) {
    flow.skipped = true;
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("settingsAutomaticUpdates"));
    EXPECT_TRUE(item("settingsAutomaticUpdates")->property("switchValue").toBool());
    focus("settingsAutomaticUpdates");
    ASSERT_TRUE(focusedOn("settingsAutomaticUpdates"));
    tap(XK_Return);
    EXPECT_TRUE(processEventsUntil([&] { return subtitleOf("settingsAutomaticUpdates") == "Check for updates manually"; }));
    EXPECT_TRUE(flow.calls.contains("setAutoCheckEnabled(false)"));
    EXPECT_FALSE(item("settingsAutomaticUpdates")->property("switchValue").toBool());

    ASSERT_TRUE(shows("settingsClearSkippedVersion"));
    EXPECT_EQ(textOf("settingsClearSkippedVersion", "title"), "Clear skipped version");
    focus("settingsClearSkippedVersion");
    ASSERT_TRUE(focusedOn("settingsClearSkippedVersion"));
    tap(XK_Return);
    EXPECT_TRUE(showsSnack("You'll be notified about this version again"));
    EXPECT_TRUE(flow.calls.contains("clearSkippedVersion"));
    EXPECT_FALSE(item("settingsClearSkippedVersion")->isVisible()) << "nothing is skipped any more";

    restart();
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("settingsAutomaticUpdates"));
    EXPECT_FALSE(item("settingsAutomaticUpdates")->property("switchValue").toBool())
        << "the switch reads the flow's value";
    EXPECT_FALSE(item("settingsClearSkippedVersion")->isVisible());
}

} // namespace
} // namespace kestro::test
