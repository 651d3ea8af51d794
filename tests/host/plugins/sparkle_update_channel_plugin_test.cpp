/*
 * Drives the client's static methods over the process-wide messenger into a real plug-in and
 * compares the values that come back. runTask carries a client call to its reply, while the result
 * of a check is taken from the plug-in's updater controller through waitForCheck. A plug-in has to
 * be registered before the first client call, and its handler leaves the messenger again after
 * each test.
 */
#include <gtest/gtest.h>

#include "domain/update/sparkle_update_channel.h"
#include "host/plugins/sparkle_update_plugin.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"
#include "updater_test_support.h"

namespace kestro {
namespace {

using test::appcast;
using test::feedReply;
using test::kFeedPath;
using test::runTask;
using test::waitForCheck;

// The app's client against the real plug-in, registered on the process messenger as the
// host registers it.
class SparkleUpdateChannelWithPluginTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The messenger outlives the fixture, but the registry dies with it. TearDown runs before
        // the members are destroyed, so no handler is left behind for the next test.
        BinaryMessenger::instance().setMethodCallHandler(
            QString::fromLatin1(SparkleUpdatePlugin::kChannelName), nullptr);
    }

    SparkleUpdatePlugin& registerPlugin(QUrl feed) {
        PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("SparkleUpdatePlugin"));
        SparkleUpdatePlugin::registerWith(
            registrar, UpdaterSettings{std::move(feed), QStringLiteral("1.1.0"),
                                       temp.filePath(QStringLiteral("updater.conf"))});
        // Index 0 fits because the registry is new for each test and a test here registers once.
        return *static_cast<SparkleUpdatePlugin*>(registrar.plugin(0));
    }

    test::TempDir temp;
    test::ScriptedClock clock{1'714'555'815'000'000}; // 2024-05-01T09:30:15Z
    PluginRegistry registry{BinaryMessenger::instance(), TextureRegistry::instance()};
};

TEST_F(SparkleUpdateChannelWithPluginTest, WithoutAFeedTheTileSeesAnUpdaterThatCannotCheck) {
    registerPlugin({});
    EXPECT_FALSE(runTask(SparkleUpdateChannel::canCheckForUpdates()));
    EXPECT_FALSE(runTask(SparkleUpdateChannel::checkForUpdates()));
    EXPECT_EQ(runTask(SparkleUpdateChannel::getLastUpdateCheckDate()), std::nullopt);
    EXPECT_FALSE(runTask(SparkleUpdateChannel::getAutomaticChecksEnabled()));
    // The flag can be stored without a feed. True confirms the change, and the getter on the next
    // line shows the value.
    EXPECT_TRUE(runTask(SparkleUpdateChannel::setAutomaticChecksEnabled(true)));
    EXPECT_TRUE(runTask(SparkleUpdateChannel::getAutomaticChecksEnabled()));
    EXPECT_TRUE(runTask(SparkleUpdateChannel::setAutomaticChecksEnabled(false)));
    EXPECT_FALSE(runTask(SparkleUpdateChannel::getAutomaticChecksEnabled()));
}

TEST_F(SparkleUpdateChannelWithPluginTest, ACheckStartedThroughTheClientRecordsItsDate) {
    test::LoopbackHttpServer server;
    server.route("GET", kFeedPath,
                 feedReply(appcast("<item><sparkle:version>1.0</sparkle:version></item>")));
    SparkleUpdatePlugin& plugin = registerPlugin(server.url(QString::fromStdString(kFeedPath)));
    EXPECT_TRUE(runTask(SparkleUpdateChannel::canCheckForUpdates()));
    // True means the check has started; its result comes later. The feed's 1.0 is below the
    // running 1.1.0, so nothing is offered, yet the date is recorded.
    EXPECT_TRUE(runTask(SparkleUpdateChannel::checkForUpdates()));
    const auto outcome = waitForCheck(plugin.updaterController());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, UpdateCheckResult::upToDate);
    EXPECT_EQ(runTask(SparkleUpdateChannel::getLastUpdateCheckDate()),
              std::optional<QString>("2024-05-01T09:30:15Z"));
}

} // namespace
} // namespace kestro
