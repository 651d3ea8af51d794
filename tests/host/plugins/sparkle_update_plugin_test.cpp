/*
 * Sends method calls over a messenger owned by the fixture and checks the replies, the settings
 * file and the requests that reach a loopback feed server. A check runs on after its call has been
 * answered, so tests wait for it through the updater controller before they look at the outcome or
 * the stored date. Registering a second plug-in on the same settings file stands for a restart.
 * The last test needs no plug-in and compares version strings directly.
 */
#include <QFile>
#include <QVariantMap>
#include <ctime>
#include <gtest/gtest.h>

#include "channel_call.h"
#include "host/plugins/sparkle_update_plugin.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"
#include "updater_test_support.h"

namespace kestro {
namespace {

using test::appcast;
using test::callChannel;
using test::ChannelReply;
using test::feedReply;
using test::kFeedPath;
using test::waitForCheck;

const QString kUpdateChannel = QString::fromLatin1(SparkleUpdatePlugin::kChannelName);

// 2024-05-01T09:30:15.654321Z
constexpr std::int64_t kCheckMicros = 1'714'555'815'654'321;

// Against the running 1.1.0 just one item qualifies. 1.0.0 is older, 2.0.0 belongs to the beta
// channel, and the last item has no version to compare. That leaves 1.2.0, which carries its
// version as an attribute of the enclosure instead of an element of its own, so both spellings
// have to be read.
const std::string kFeedItems = R"(
    <item>
      <title>Kestro 1.0.0</title>
      <sparkle:version>1.0.0</sparkle:version>
      <enclosure url="https://example.invalid/kestro-1.0.0.tar.xz" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>Kestro 1.2</title>
      <link>https://example.invalid/releases/1.2.0</link>
      <enclosure url="https://example.invalid/kestro-1.2.0.tar.xz" sparkle:version="1.2.0"
                 sparkle:shortVersionString="1.2" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>Kestro 2.0 beta</title>
      <sparkle:channel>beta</sparkle:channel>
      <sparkle:version>2.0.0</sparkle:version>
    </item>
    <item><title>Kestro 9 without a version</title></item>
)";

// The messenger belongs to the fixture, so handlers vanish with it and no TearDown is needed. The
// base class provides the temporary folder and the XDG folders.
class SparkleUpdatePluginTest : public test::TempDirTest {
protected:
    SparkleUpdatePlugin& registerPlugin(QUrl feed = {}, QString settingsPath = {}) {
        PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("SparkleUpdatePlugin"));
        SparkleUpdatePlugin::registerWith(
            registrar, UpdaterSettings{std::move(feed), QStringLiteral("1.1.0"),
                                       settingsPath.isEmpty() ? settingsFile() : settingsPath});
        // A test may register more than once, so the newest plug-in is the last one, not the one
        // at index 0.
        return *static_cast<SparkleUpdatePlugin*>(registrar.plugin(registrar.pluginCount() - 1));
    }

    QString settingsFile() const { return temp.filePath(QStringLiteral("settings/updater.conf")); }

    // A missing file and an empty one both give an empty array, so an isEmpty check means that
    // nothing was stored, not that the file is absent.
    QByteArray settingsContent() const {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ChannelReply call(const QString& method, const QVariant& arguments = {}) {
        return callChannel(messenger, kUpdateChannel, method, arguments);
    }

    // The clock carries a fraction of .654321 seconds, so the expected dates also show that the
    // fraction is cut off and not rounded up to 09:30:16.
    test::ScriptedClock clock{kCheckMicros};
    BinaryMessenger messenger;
    // Declared after the messenger it refers to, so it is destroyed first.
    PluginRegistry registry{messenger, TextureRegistry::instance()};
};

TEST_F(SparkleUpdatePluginTest, WithoutAFeedTheUpdaterCannotCheck) {
    registerPlugin();
    const std::pair<const char*, QVariant> cases[] = {
        {"canCheckForUpdates", false},
        {"checkForUpdates", false},
        {"getLastUpdateCheckDate", QVariant()},
        {"getAutomaticChecksEnabled", false},
    };
    for (const auto& [method, expected] : cases) {
        const ChannelReply reply = call(QString::fromLatin1(method));
        ASSERT_EQ(reply.kind, ChannelReply::Kind::value) << method;
        EXPECT_EQ(reply.value, expected) << method;
        // QVariant compares numbers across types, so an integer 0 would equal false above.
        // Comparing the type as well pins the reply to a real boolean, or to no value at all for
        // the date.
        EXPECT_EQ(reply.value.metaType(), expected.metaType()) << method;
    }
    EXPECT_TRUE(settingsContent().isEmpty()) << "a refused check records no date";
    // Method names match by exact case, and an unknown or empty name is told apart from an error
    // reply.
    for (const char* method : {"CheckForUpdates", "checkforupdates", "allowedChannels", ""}) {
        EXPECT_EQ(call(QString::fromLatin1(method)).kind, ChannelReply::Kind::notImplemented);
    }
}

// QVariant::toBool would turn "true", 1 and 1.0 into true, so the plug-in has to look at the
// stored type and not convert. The key is case-sensitive too, and a bare boolean outside a map
// does not count.
TEST_F(SparkleUpdatePluginTest, AutomaticChecksFlagAcceptsOnlyABoolean) {
    registerPlugin();
    const QVariant refused[] = {
        QVariant(),
        QVariantList{true},
        true,
        QVariantMap{},
        QVariantMap{{"Enabled", true}},
        QVariantMap{{"enabled", QVariant()}},
        QVariantMap{{"enabled", "true"}},
        QVariantMap{{"enabled", qint64(1)}},
        QVariantMap{{"enabled", qint64(0)}},
        QVariantMap{{"enabled", 1.0}},
        QVariantMap{{"enabled", QVariantList{true}}},
    };
    for (const QVariant& arguments : refused) {
        const ChannelReply reply = call(QStringLiteral("setAutomaticChecksEnabled"), arguments);
        EXPECT_EQ(reply.kind, ChannelReply::Kind::error);
        EXPECT_EQ(reply.code, "INVALID_ARGS");
        EXPECT_EQ(reply.message, "Missing 'enabled' argument");
        EXPECT_FALSE(reply.details.isValid());
    }
    // Had one of the values that convert to true slipped through, the flag would now be on.
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(false));
    EXPECT_TRUE(settingsContent().isEmpty()) << "a refused call changes nothing";
}

TEST_F(SparkleUpdatePluginTest, AutomaticChecksFlagRoundTripsThroughItsFile) {
    registerPlugin();
    EXPECT_EQ(
        call(QStringLiteral("setAutomaticChecksEnabled"), QVariantMap{{"enabled", true}}).value,
        QVariant(true));
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(true));
    // The exact content matters: there is no last_check line as long as no check was made.
    EXPECT_EQ(settingsContent(), "automatic_checks=true\n");

    // A new process reads the flag back from the file.
    registerPlugin();
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(true));
    // The reply confirms that the change was stored; it does not echo the flag. That is why
    // switching off also answers true.
    EXPECT_EQ(
        call(QStringLiteral("setAutomaticChecksEnabled"), QVariantMap{{"enabled", false}}).value,
        QVariant(true));
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(false));
    // Registering once more shows that false replaced the earlier true in the file and not just in
    // memory.
    registerPlugin();
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(false));
}

// Uses the overload without settings, which the fixture's helper bypasses, so that the plug-in
// picks its own feed and file path.
TEST_F(SparkleUpdatePluginTest, TheHostsRegistrationKeepsTheFlagInTheConfigFolder) {
    PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("SparkleUpdatePlugin"));
    SparkleUpdatePlugin::registerWith(registrar);
    // This build has no feed.
    EXPECT_EQ(call(QStringLiteral("canCheckForUpdates")).value, QVariant(false));
    EXPECT_EQ(
        call(QStringLiteral("setAutomaticChecksEnabled"), QVariantMap{{"enabled", true}}).value,
        QVariant(true));
    QFile file(xdg.appConfigDir() + QStringLiteral("/updater.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "automatic_checks=true\n");
}

TEST_F(SparkleUpdatePluginTest, AFlagThatCannotBeStoredIsNotConfirmed) {
    // A regular file stands where the parent folder would have to be, so creating updater.conf
    // below it fails whatever rights the test runs with.
    const QString blocker = temp.writeFile(QStringLiteral("not-a-folder"), "x");
    registerPlugin({}, blocker + "/updater.conf");
    EXPECT_EQ(
        call(QStringLiteral("setAutomaticChecksEnabled"), QVariantMap{{"enabled", true}}).value,
        QVariant(false));
    // The flag in memory must not run ahead of the file: after a failed store the getter still
    // answers the old value.
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(false));
}

// Three kinds of bad line: a flag that is neither true nor false, a date that does not parse, and
// a line without an equals sign. The flag falls back to off and the date to none, and registration
// still succeeds.
TEST_F(SparkleUpdatePluginTest, UnreadableSettingsFileFallsBackToDefaults) {
    temp.writeFile(QStringLiteral("settings/updater.conf"),
                   "automatic_checks=yes\nlast_check=yesterday\ngarbage\n");
    registerPlugin();
    EXPECT_EQ(call(QStringLiteral("getAutomaticChecksEnabled")).value, QVariant(false));
    EXPECT_EQ(call(QStringLiteral("getLastUpdateCheckDate")).value, QVariant());
}

TEST_F(SparkleUpdatePluginTest, CheckAgainstALoopbackFeedFindsTheNewestAllowedRelease) {
    test::LoopbackHttpServer server;
    // The stalled reply keeps the first check running for as long as the test needs. Without it
    // the check could finish before the calls that expect a busy updater.
    server.route("GET", kFeedPath, feedReply(appcast(kFeedItems)).stalled());
    SparkleUpdatePlugin& plugin = registerPlugin(server.url(QString::fromStdString(kFeedPath)));

    EXPECT_EQ(call(QStringLiteral("canCheckForUpdates")).value, QVariant(true));
    EXPECT_EQ(call(QStringLiteral("getLastUpdateCheckDate")).value, QVariant());
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")).value, QVariant(true));
    // While the check runs another one cannot start.
    EXPECT_EQ(call(QStringLiteral("canCheckForUpdates")).value, QVariant(false));
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")).value, QVariant(false));
    // Has to come before waitForCheck, since the check cannot end while its reply is held back.
    server.releaseStalls();

    const auto outcome = waitForCheck(plugin.updaterController());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, UpdateCheckResult::updateAvailable) << outcome->error.toStdString();
    ASSERT_TRUE(outcome->item);
    EXPECT_EQ(*outcome->item,
              (AppcastItem{"Kestro 1.2", "1.2.0", "1.2", "https://example.invalid/releases/1.2.0",
                           "https://example.invalid/kestro-1.2.0.tar.xz"}));
    // One request proves that the refused second call did not reach the server.
    EXPECT_EQ(server.requestsTo(kFeedPath).size(), 1u);
    EXPECT_EQ(call(QStringLiteral("canCheckForUpdates")).value, QVariant(true));

    // Whole seconds in UTC, whatever the local zone, and kept for the next start.
    EXPECT_EQ(call(QStringLiteral("getLastUpdateCheckDate")).value,
              QVariant("2024-05-01T09:30:15Z"));
    {
        // Kathmandu is 5:45 ahead of UTC, so a date formatted in local time would read 15:15:15.
        // The new plug-in takes the date from the settings file. The block ends the guard's scope
        // before the outer tzset, which makes the C library read TZ again.
        test::EnvGuard env;
        env.set("TZ", QByteArray("Asia/Kathmandu"));
        ::tzset();
        registerPlugin(server.url(QString::fromStdString(kFeedPath)));
        EXPECT_EQ(call(QStringLiteral("getLastUpdateCheckDate")).value,
                  QVariant("2024-05-01T09:30:15Z"));
    }
    ::tzset();
}

TEST_F(SparkleUpdatePluginTest, FeedsThatOfferNothingNewerOrCannotBeReadEndTheCheck) {
    test::LoopbackHttpServer server;
    const std::string older = R"(<item><sparkle:version>1.0.9</sparkle:version></item>
        <item><sparkle:version>1.1.0</sparkle:version></item>)";
    // newest is the version of the item in the outcome, which can be present even when there is no
    // update to offer.
    struct Case {
        int status;
        std::string body;
        UpdateCheckResult result;
        QString error; // empty: any text
        std::optional<QString> newest;
    };
    // In the first case 1.1.0 equals the running version, so the result is up to date, yet the
    // item is still reported. A lone beta item leaves none. The 500 case has a valid body, so the
    // status decides before the content does. Cutting the feed at 300 characters leaves broken
    // XML, whose error text is left open. The last body is one byte over the limit of 4 * 1024 *
    // 1024 = 4194304.
    const Case cases[] = {
        {200, appcast(older), UpdateCheckResult::upToDate, {}, "1.1.0"},
        {200, appcast(""), UpdateCheckResult::upToDate, {}, std::nullopt},
        {200,
         appcast(R"(<item><sparkle:channel>beta</sparkle:channel>
                         <sparkle:version>3.0</sparkle:version></item>)"),
         UpdateCheckResult::upToDate,
         {},
         std::nullopt},
        {404, "not here", UpdateCheckResult::failed, "The update feed answered HTTP 404",
         std::nullopt},
        {500, appcast(kFeedItems), UpdateCheckResult::failed, "The update feed answered HTTP 500",
         std::nullopt},
        {200, "<html><body>hello</body></html>", UpdateCheckResult::failed,
         "The update feed is not RSS", std::nullopt},
        {200, "<rss version=\"2.0\"></rss>", UpdateCheckResult::failed,
         "The update feed has no channel", std::nullopt},
        {200, appcast(kFeedItems).substr(0, 300), UpdateCheckResult::failed, {}, std::nullopt},
        {200, std::string(AppcastUpdater::kMaxFeedBytes + 1, ' '), UpdateCheckResult::failed,
         "The update feed is larger than 4194304 bytes", std::nullopt},
    };
    // One plug-in serves all cases, so a failed check must leave it able to start the next one.
    SparkleUpdatePlugin& plugin = registerPlugin(server.url(QString::fromStdString(kFeedPath)));
    for (const Case& c : cases) {
        server.route("GET", kFeedPath, feedReply(c.body, c.status));
        ASSERT_TRUE(plugin.updaterController().checkForUpdates());
        const auto outcome = waitForCheck(plugin.updaterController());
        ASSERT_TRUE(outcome);
        // Just the start of the body is printed, as one case is over four million characters long.
        EXPECT_EQ(outcome->result, c.result) << c.body.substr(0, 80);
        if (c.result == UpdateCheckResult::failed) {
            EXPECT_FALSE(outcome->error.isEmpty());
            if (!c.error.isEmpty()) {
                EXPECT_EQ(outcome->error, c.error);
            }
        }
        EXPECT_EQ(outcome->item ? std::optional(outcome->item->version) : std::nullopt, c.newest);
        EXPECT_TRUE(plugin.updaterController().canCheckForUpdates());
    }
}

TEST_F(SparkleUpdatePluginTest, SwitchingAutomaticChecksOnChecksWhenNoneWasMadeYet) {
    test::LoopbackHttpServer server;
    server.route("GET", kFeedPath, feedReply(appcast(kFeedItems)));
    SparkleUpdatePlugin& plugin = registerPlugin(server.url(QString::fromStdString(kFeedPath)));
    EXPECT_EQ(server.requestCount(), 0u) << "automatic checks are off until switched on";
    // No checkForUpdates call follows: switching the flag on starts the check by itself because no
    // date is stored yet.
    EXPECT_EQ(
        call(QStringLiteral("setAutomaticChecksEnabled"), QVariantMap{{"enabled", true}}).value,
        QVariant(true));
    const auto outcome = waitForCheck(plugin.updaterController());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, UpdateCheckResult::updateAvailable);
    EXPECT_EQ(server.requestCount(), 1u);
    // Both values share the file, so storing the date must keep the flag that was written before
    // it.
    EXPECT_EQ(settingsContent(), "automatic_checks=true\nlast_check=2024-05-01T09:30:15Z\n");
}

TEST(AppcastVersionTest, OrdersVersionsAsTheUpdateFrameworkDoes) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Runs of digits compare as numbers: 1.10 is above 1.9 because 10 > 9, 007 equals 7, and the
    // 30-digit pair does not fit a 64-bit integer. Letters after a number mark an earlier release,
    // so 1.0b1 is below 1.0, while a further number makes it later, so 1.0.0 is above 1.0. Spaces
    // do not count, and a number ranks above letters in the same place.
    const Case cases[] = {
        {"1.0", "1.0", 0},
        {"1.0", "1.1", -1},
        {"1.10", "1.9", 1},
        {"1.0.1", "1.0", 1},
        {"1.0", "1.0.0", -1},
        {"1.0b1", "1.0", -1},
        {"1.0b2", "1.0b10", -1},
        {"1.0a1", "1.0b1", -1},
        {"2", "10", -1},
        {"007", "7", 0},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"1.0", "1.0 beta", 1},
        {"1.0 beta", "1.0beta", 0},
        {"1.2", "1.a", 1},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        EXPECT_EQ(Appcast::compareVersions(a, b), c.order) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, which covers the opposite branch for each
        // pair. The results are compared as exactly -1, 0 or 1.
        EXPECT_EQ(Appcast::compareVersions(b, a), -c.order) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace kestro
