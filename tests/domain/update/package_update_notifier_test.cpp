/*
 * Runs the package update notifier end to end against a local HTTPS server, with scripted time, a
 * temporary directory and an installer that answers as told. A test publishes a package and then a
 * release document, either the old unsigned manifest or the signed channels file, and drives the
 * notifier through check, download and install. Results are read from its state, the preferences,
 * the package file, the server's request log and the recorded funnel reports. A restart is played
 * by destroying the notifier and making another on the same store and directory.
 */
#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/logging/debug_console.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "domain/remote_flags/remote_flags_client.h"
#include "domain/update/package_update_notifier.h"
#include "support/app_log_tail.h"
#include "support/ed25519_signer.h"
#include "support/loopback_http_server.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using O = UpdateChannelsOutcome;
using S = ApkUpdateStatus;
const std::string kChannels = "/Kestro/android/channels.json";
const std::string kSignature = "/Kestro/android/channels.json.sig";
const std::string kManifest = "/Kestro/android-update.json";

// One report as the notifier sent it. The defaulted comparison lets whole vectors of reports be
// checked at once, which also catches extra or missing ones.
struct FunnelReport {
    UpdateChannelWire channel;
    UpdateFunnelStage stage;
    int build;
    bool operator==(const FunnelReport&) const = default;
};

// Both answers are read at the time of the call, so a test can change them after the notifier has
// been built. By default permission is refused, which ends an install attempt in
// awaitingPermission.
class ScriptedInstaller final : public ApkInstallChannel {
public:
    bool permitted = false;
    ApkInstallResult result = ApkInstallResult::unsupported;
    QCoro::Task<bool> canRequestPackageInstalls() override { co_return permitted; }
    QCoro::Task<ApkInstallResult> installApk(QString) override { co_return result; }
};

class PackageUpdateTest : public ::testing::Test {
protected:
    // Opened here and not in an initializer because opening is a task that has to be run to its
    // end. The file lies in dir_, so a later notifier in the same test finds what an earlier one
    // saved.
    void SetUp() override {
        store_ = runTask(PreferencesStore::open(dir_.filePath("prefs.json")));
    }

    std::string url(const std::string& path) const {
        return server_.baseUrl().toStdString() + path;
    }

    // Publishes a package and returns its bytes for the release entry. The content is one letter
    // chosen by build % 26, so 103 is all "z" and 104 all "a"; neighbouring builds have different
    // digests, while builds 26 apart would share one.
    std::string package(int build, std::size_t size = 4096) {
        const std::string bytes(size, char('a' + build % 26));
        server_.route("GET", "/Kestro/pkg-" + std::to_string(build) + ".apk", HttpReply::bytes(bytes));
        return bytes;
    }

    // Size and digest come from the bytes passed in, not from what the server sends. A test can
    // thus announce one content and serve another.
    Json release(int build, const std::string& bytes) const {
        return Json{{"version", "1." + std::to_string(build)},
                    {"buildNumber", build},
                    {"apkUrl", url("/Kestro/pkg-" + std::to_string(build) + ".apk")},
                    {"apkSize", bytes.size()},
                    {"sha256", QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                                        QCryptographicHash::Sha256).toHex().toStdString()},
                    {"releaseNotes", Json{{"en", "notes " + std::to_string(build)}}}};
    }

    // Serves the unsigned manifest. Fields in extra overwrite those of the release, or add to it,
    // as minBuildNumber does for a mandatory update.
    void serveLegacy(int build, const std::string& bytes, Json extra = Json::object()) {
        Json manifest = release(build, bytes);
        for (const auto& [key, value] : extra.items())
            manifest[key] = value;
        server_.route("GET", kManifest, HttpReply::json(manifest));
    }

    void serveChannels(const Json& document, std::string signature = {}) {
        // Dumped once, and that same string is served and signed: the signature covers exact
        // bytes, so a body formatted in another way would fail even with equal JSON.
        const std::string body = document.dump();
        server_.route("GET", kChannels, HttpReply::bytes(body, "application/json"));
        server_.route("GET", kSignature,
                      HttpReply::text(signature.empty()
                                          ? signer_.signatureFile(QByteArray::fromStdString(body)).toStdString()
                                          : signature));
    }

    // A document the client accepts as it is. Tests change a copy of it, so that a single field is
    // wrong or added.
    Json channelsDocument(int rev, Json stable) const {
        return Json{{"schema", 2}, {"target", "production"}, {"rev", rev},
                    {"stable", Json{{"release", std::move(stable)}, {"state", "active"}}}};
    }

    QList<TrustedKey> keys() const { return {*parseTrustedKey("primary", signer_.publicKeyBase64())}; }

    // Builds a notifier as at app start and waits until its saved package has been looked at.
    // Without that wait, a test could read the state before a kept package is restored or dropped.
    // The callbacks capture the fixture, so the notifier must not outlive the test.
    std::unique_ptr<PackageUpdateNotifier> makeNotifier(QList<TrustedKey> keys, int installed) {
        PackageUpdateSetup setup;
        setup.store = store_.get();
        setup.packageDirectory = dir_.filePath("apk_updates");
        setup.target = UpdateChannelsTarget::production;
        setup.keys = std::move(keys);
        setup.http.receiveTimeout = std::chrono::milliseconds(1500);
        setup.installer = installer_;
        // Asks the fixture each time instead of copying the number, so a test can change
        // installed_ under a living notifier.
        setup.installedBuild = [this] { return installed_; };
        setup.timers = timers_.starter();
        // Keeps the report and answers false, so the tests see what was sent without any real
        // reporting behind it.
        setup.funnel = [this](UpdateChannelWire channel, UpdateFunnelStage stage, int build) -> QCoro::Task<bool> {
            funnel_.push_back({channel, stage, build});
            co_return false;
        };
        // Has to be set before the notifier is built, because loading the saved package compares
        // it with the installed build.
        installed_ = installed;
        auto notifier = std::make_unique<PackageUpdateNotifier>(std::move(setup));
        runTask(notifier->pendingLoaded().wait());
        return notifier;
    }

    // Build 104 offered by signed channels rev 7 alone, over installed 100, and downloaded.
    std::unique_ptr<PackageUpdateNotifier> downloadedFromChannels(const std::string& bytes) {
        // With the old manifest missing, build 104 can come from the signed channels alone, so its
        // channel is known to be stable.
        server_.route("GET", kManifest, HttpReply::empty(404));
        serveChannels(channelsDocument(7, release(104, bytes)));
        auto notifier = makeNotifier(keys(), 100);
        runTask(notifier->checkForUpdate());
        runTask(notifier->downloadApk());
        return notifier;
    }

    // Leaves out channel and build for the tests that care only about the order of the stages.
    std::vector<UpdateFunnelStage> stages() const {
        std::vector<UpdateFunnelStage> list;
        for (const auto& report : funnel_)
            list.push_back(report.stage);
        return list;
    }

    // Order matters in these members. The download host needs the port of a running server, the
    // timers need the clock, and the sink writes into console_. Members are destroyed in reverse,
    // so the store goes before the directory that holds its file.
    TrustedTestCa ca_;
    LoopbackHttpServer server_{LoopbackHttpServer::TlsIdentity{TestPki::shared().path("right.pem"),
                                                              TestPki::shared().path("right.key")}};
    ScopedInstance<DownloadHost> host_{DownloadHost{QStringLiteral("127.0.0.1:%1").arg(server_.port())}};
    ScriptedClock clock_;
    ScriptedTimers timers_{clock_};
    AppLogTail log_;
    QStringList console_;
    ScopedInstance<DebugConsoleSink> sink_{DebugConsoleSink{[this](const QString& line) { console_ << line; }}};
    TempDir dir_;
    Ed25519Signer signer_;
    std::unique_ptr<PreferencesStore> store_;
    std::shared_ptr<ScriptedInstaller> installer_ = std::make_shared<ScriptedInstaller>();
    std::optional<int> installed_;
    std::vector<FunnelReport> funnel_;
};

// The cases share one client and one store, so they must run in this order: the accepted rev
// becomes a floor that later cases start from. It goes from 40 to 41 and stays there through every
// failure. The last two documents carry rev 40, below that floor, yet report wrongTarget and
// newerSchema, so target and schema are judged before the rev.
TEST_F(PackageUpdateTest, TheChannelsClientAcceptsOnlySignedCurrentDocumentsForItsTarget) {
    HttpClientOptions options;
    options.receiveTimeout = std::chrono::milliseconds(1500);
    // With redirects off, the 302 case shows up as an HTTP error and its target is not fetched.
    options.followRedirects = false;
    HttpClient http(options);
    UpdateChannelsClient client(UpdateChannelsTarget::production, keys(), http, *store_);
    const std::string bytes = package(120);
    const Json good = channelsDocument(40, release(120, bytes));
    const std::string goodBody = good.dump();
    QByteArray offByOne = signer_.sign(QByteArray::fromStdString(goodBody));
    // Flips a single bit of a valid signature; the length stays right, so only the verification
    // itself can refuse it.
    offByOne[5] = char(offByOne[5] ^ 1);
    Json staging = good;
    staging["target"] = "staging";
    Json newer = good;
    newer["schema"] = 3;
    // Cases that break one reply first serve the good pair and then replace a single route, so
    // that one fault alone explains the outcome. Oversized replies give tooLarge and not
    // badSignature, which means that size is checked before the signature. The chunked reply
    // announces no length, so the limit has to work while the data is still arriving.
    const struct {
        const char* name;
        std::function<void()> serve;
        O outcome;
        std::optional<int> floor;
        const char* detail;
    } cases[] = {
        {"good", [&] { serveChannels(good); }, O::accepted, 40, ""},
        {"same rev", [&] { serveChannels(good); }, O::accepted, 40, ""},
        {"lower rev", [&] { serveChannels(channelsDocument(39, release(120, bytes))); }, O::staleRev, 40, ""},
        {"higher rev", [&] { serveChannels(channelsDocument(41, release(120, bytes))); }, O::accepted, 41, ""},
        {"off by a byte", [&] { serveChannels(good, offByOne.toBase64().toStdString()); }, O::badSignature, 41, ""},
        {"another key", [&] { serveChannels(good, Ed25519Signer().signatureFile(QByteArray::fromStdString(goodBody)).toStdString()); }, O::badSignature, 41, ""},
        {"signature of 63 bytes", [&] { serveChannels(good, signer_.sign(QByteArray::fromStdString(goodBody)).left(63).toBase64().toStdString()); }, O::badSignature, 41, ""},
        {"1,025-byte signature", [&] { serveChannels(good, std::string(1025, 'A')); }, O::tooLarge, 41, ""},
        {"endless chunked", [&] { serveChannels(good); server_.route("GET", kChannels, HttpReply::bytes(std::string(64 * 1024, ' ')).chunked(16 * 1024, true)); }, O::tooLarge, 41, ""},
        {"70,000 bytes", [&] { serveChannels(good); server_.route("GET", kChannels, HttpReply::bytes(std::string(70'000, ' '))); }, O::tooLarge, 41, ""},
        {"302", [&] { serveChannels(good); server_.route("GET", kChannels, HttpReply::empty(302).withHeader("Location", "/x")); }, O::httpError, 41, ""},
        {"signature 404", [&] { serveChannels(good); server_.route("GET", kSignature, HttpReply::empty(404)); }, O::httpError, 41, ""},
        {"body cut", [&] { serveChannels(good); server_.route("GET", kChannels, HttpReply::bytes(goodBody).cutAfterBytes(goodBody.size() / 2)); }, O::networkError, 41, ""},
        {"staging", [&] { serveChannels(staging); }, O::wrongTarget, 41, "target staging is not this file (production)"},
        {"schema 3", [&] { serveChannels(newer); }, O::newerSchema, 41, "unsupported schema 3 (this build reads 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        const UpdateChannelsFetch fetched = runTask(client.fetch());
        EXPECT_EQ(fetched.outcome, c.outcome) << toName(fetched.outcome).toStdString();
        // Read after each fetch: a refused document must not move the floor, or a bad reply could
        // lock out later good ones.
        EXPECT_EQ(client.revFloor(), c.floor);
        EXPECT_EQ(fetched.detail.value_or(QString()), QString::fromUtf8(c.detail));
        if (c.outcome == O::accepted) {
            EXPECT_EQ(fetched.keyName, "primary");
        }
    }

    // A stall past a (shortened) receive time-out is a network error.
    HttpClientOptions hasty = options;
    // 500 ms against a stall of 3000 ms, so the time-out comes well before the reply could.
    hasty.receiveTimeout = std::chrono::milliseconds(500);
    HttpClient hastyHttp(hasty);
    UpdateChannelsClient stalled(UpdateChannelsTarget::production, keys(), hastyHttp, *store_);
    serveChannels(good);
    server_.route("GET", kChannels, HttpReply::bytes(goodBody).stalled(std::chrono::milliseconds(3000)));
    EXPECT_EQ(runTask(stalled.fetch()).outcome, O::networkError);
    server_.releaseStalls();

    // Clears the log so that the zero below counts the keyless client alone. With no key nothing
    // could be verified, so it gives up before asking the server.
    server_.clearRequests();
    UpdateChannelsClient keyless(UpdateChannelsTarget::production, {}, http, *store_);
    EXPECT_EQ(runTask(keyless.fetch()).outcome, O::noKeys);
    EXPECT_EQ(server_.requestCount(), 0u);
}

// Having no key is a reason to use the old manifest, not an error. The channels file is not even
// requested, and both the stored source and the report name the legacy route.
TEST_F(PackageUpdateTest, WithoutAKeyTheOldManifestAnswers) {
    serveLegacy(103, package(103));
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    EXPECT_EQ(notifier->state().status, S::available);
    ASSERT_TRUE(notifier->state().updateInfo);
    EXPECT_EQ(notifier->state().updateInfo->buildNumber, 103);
    EXPECT_TRUE(notifier->state().autoSurface);
    EXPECT_EQ(readLastUpdateSource(*store_), UpdateSource::legacy(UpdateSourceFallback::noKeys));
    EXPECT_EQ(log_.lines("channels file not used (noKeys); reading the old manifest").size(), 1);
    EXPECT_TRUE(server_.requestsTo(kChannels).empty());
    EXPECT_EQ(funnel_, (std::vector<FunnelReport>{{UpdateChannelWire::legacy, UpdateFunnelStage::offer, 103}}));
}

// Both sources answer and both are newer than the installed 100, so the higher build wins: 104
// over 103. The channel of the winner goes into the offer and the report, and the rev, 7, into the
// stored source.
TEST_F(PackageUpdateTest, ASignedStableReleaseBeatsAnOlderOldManifest) {
    serveLegacy(103, package(103));
    serveChannels(channelsDocument(7, release(104, package(104))));
    auto notifier = makeNotifier(keys(), 100);
    runTask(notifier->checkForUpdate());
    EXPECT_EQ(notifier->state().status, S::available);
    EXPECT_EQ(notifier->state().updateInfo->buildNumber, 104);
    EXPECT_EQ(notifier->offerChannel(), UpdateChannelWire::stable);
    EXPECT_EQ(readLastUpdateSource(*store_), UpdateSource::channels(7));
    EXPECT_EQ(funnel_, (std::vector<FunnelReport>{{UpdateChannelWire::stable, UpdateFunnelStage::offer, 104}}));
    EXPECT_EQ(log_.lines("channels: rev 7 (primary), stable device → build 104 (stable)").size(), 1);
}

// A veto remembered from the signed channels still blocks its builds when that file can't be
// fetched, but not forever: 10 days old it hides build 103, 31 days old it no longer does. The old
// manifest offers 103 both times, so only the age makes the difference.
TEST_F(PackageUpdateTest, AFreshSavedVetoGuardsTheOldManifestWhileTheChannelsAreUnreachable) {
    serveLegacy(103, package(103));
    server_.route("GET", kChannels, HttpReply::empty(404));
    const auto saveVeto = [&](int daysAgo) {
        // Dated from the scripted clock, which the notifier's check is measured against, so the
        // ages don't depend on the day of the run.
        const QDateTime savedAt = clock_.now().toUtc().toDateTime().addDays(-daysAgo);
        runTask(store_->setString(PreferenceKeys::apkUpdateChannelsVeto("production"),
                                  QString::fromStdString(SavedVeto{9, savedAt, {103}}.toJson().dump())));
    };
    saveVeto(10);
    auto notifier = makeNotifier(keys(), 100);
    runTask(notifier->checkForUpdate());
    // A vetoed build reads as "up to date" and not as an error, since for the user there is
    // nothing to install.
    EXPECT_EQ(notifier->state().status, S::upToDate);
    EXPECT_EQ(readLastUpdateSource(*store_), UpdateSource::legacy(UpdateSourceFallback::unreachable));
    saveVeto(31);
    runTask(notifier->checkForUpdate());
    EXPECT_EQ(notifier->state().status, S::available);
}

// Build 110 is below the required 120, so the offer of 130 is mandatory and comes up although 130
// was skipped. An ordinary offer obeys a reminder, which covers one build: 105 stays quiet on the
// next check, while 106 comes up at once.
TEST_F(PackageUpdateTest, MandatoryOffersSurfaceEvenWhenSkippedAndRemindersHoldTheirBuildOnly) {
    serveLegacy(130, package(130), Json{{"minBuildNumber", 120}});
    runTask(store_->setInt("apk_skipped_build_number", 130));
    auto notifier = makeNotifier({}, 110);
    runTask(notifier->checkForUpdate());
    EXPECT_TRUE(notifier->state().isMandatory);
    EXPECT_TRUE(notifier->state().autoSurface);
    EXPECT_EQ(store_->getInt("apk_known_mandatory_build"), 130);

    // Lowered because 105 would be no update over 110. The new manifest has no minimum build, so
    // the remembered mandatory build has to go as well.
    installed_ = 100;
    serveLegacy(105, package(105));
    runTask(notifier->checkForUpdate());
    EXPECT_FALSE(store_->getInt("apk_known_mandatory_build"));
    // The offer itself remains after this; only autoSurface turns false, so the user can still
    // find the update.
    runTask(notifier->remindLater());
    runTask(notifier->checkForUpdate());
    EXPECT_EQ(notifier->state().updateInfo->buildNumber, 105);
    EXPECT_FALSE(notifier->state().autoSurface);
    serveLegacy(106, package(106));
    runTask(notifier->checkForUpdate());
    EXPECT_TRUE(notifier->state().autoSurface);
}

TEST_F(PackageUpdateTest, WithoutADownloadHostNoAddressIsAskedFor) {
    // Covers the fixture's host with an empty one for this test. The check must then end in an
    // error before any request, even though the server is running and keys are present.
    ScopedInstance<DownloadHost> none{DownloadHost{}};
    auto notifier = makeNotifier(keys(), 100);
    runTask(notifier->checkForUpdate());
    EXPECT_EQ(notifier->state().status, S::error);
    EXPECT_EQ(notifier->state().errorType, ApkUpdateError::invalidManifest);
    EXPECT_TRUE(console_.contains("[ApkUpdate] dev channel has no valid base URL configured"));
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(PackageUpdateTest, DownloadsVerifyAndKeepThePackageAsAFile) {
    const std::string bytes = package(103);
    serveLegacy(103, bytes);
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    runTask(notifier->downloadApk());
    EXPECT_EQ(notifier->state().status, S::readyToInstall);
    const QString path = notifier->packagePath(103);
    EXPECT_EQ(notifier->state().downloadedApkPath, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), bytes);
    // The package is data to hand to an installer, so none of the three execute bits may be set.
    EXPECT_FALSE(file.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    // These keys are what a later start restores the package from, and the channel is kept so that
    // later reports can name it.
    EXPECT_EQ(store_->getString("apk_pending_path"), path);
    EXPECT_EQ(store_->getString("apk_pending_funnel_channel"), "legacy");
    EXPECT_EQ(stages(), (std::vector<UpdateFunnelStage>{UpdateFunnelStage::offer, UpdateFunnelStage::downloadOk}));

    // This build's installer is inert: the package is verified again and stays a file. The
    // check reads the kept file back, so one altered at the same size is fetched again first.
    {
        // Overwrites the "z" package with as many "q", so the size still fits and only the digest
        // can tell. The enclosing block closes the file, which writes the data out before the
        // install reads it.
        QFile altered(path);
        ASSERT_TRUE(altered.open(QIODevice::WriteOnly));
        altered.write(QByteArray(qsizetype(bytes.size()), 'q'));
    }
    server_.clearRequests();
    EXPECT_FALSE(runTask(InertApkInstallChannel().canRequestPackageInstalls()));
    // Verification comes before the permission question: the altered file is found, fetched again
    // once, and then the install stops because permission is refused.
    EXPECT_FALSE(runTask(notifier->installApk()));
    EXPECT_EQ(notifier->state().status, S::awaitingPermission);
    EXPECT_EQ(server_.requestsTo("/Kestro/pkg-103.apk").size(), 1u);
    QFile fetched(path);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll().toStdString(), bytes);
    EXPECT_EQ(stages().back(), UpdateFunnelStage::permissionBlocked);
    EXPECT_FALSE(runTask(notifier->retryInstallAfterPermission()));
    // Still without permission, the retry goes back to readyToInstall instead of failing, so the
    // package is not lost and the user can try again.
    EXPECT_EQ(notifier->state().status, S::readyToInstall);

    // A restart finds the package by its size, with a new notifier on the same file.
    notifier.reset();
    auto restarted = makeNotifier({}, 100);
    EXPECT_EQ(restarted->state().status, S::readyToInstall);
    EXPECT_EQ(restarted->state().downloadedApkPath, path);
    restarted.reset();
    // Now 103 itself is installed, so the saved package has served its purpose: the file and its
    // record are removed and the state starts at idle.
    auto updated = makeNotifier({}, 103);
    EXPECT_EQ(updated->state().status, S::idle);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(store_->getString("apk_pending_info"));
}

// These failures would not improve with another try, so one request is made and neither file nor
// record remains. A failed transfer and failed verification differ both in the error and in the
// reported stage.
TEST_F(PackageUpdateTest, BadDownloadsEndWithoutAFileOrARetry) {
    const std::string bytes = package(103);
    const struct {
        const char* name;
        std::function<void()> serve;
        ApkUpdateError error;
        UpdateFunnelStage stage;
        std::size_t requests;
    } cases[] = {
        {"404", [&] { server_.route("GET", "/Kestro/pkg-103.apk", HttpReply::empty(404)); },
         ApkUpdateError::downloadFailed, UpdateFunnelStage::downloadFailed, 1},
        {"wrong bytes", [&] { server_.route("GET", "/Kestro/pkg-103.apk", HttpReply::bytes(std::string(bytes.size(), 'q'))); },
         ApkUpdateError::integrityFailed, UpdateFunnelStage::verifyFailed, 1},
        {"over apkSize", [&] { server_.route("GET", "/Kestro/pkg-103.apk", HttpReply::bytes(std::string(8 << 20, 'z')).chunked(16 * 1024, true)); },
         ApkUpdateError::integrityFailed, UpdateFunnelStage::verifyFailed, 1},
        {"redirect elsewhere", [&] { server_.route("GET", "/Kestro/pkg-103.apk", HttpReply::empty(302).withHeader("Location", "https://127.0.0.2/x.apk")); },
         ApkUpdateError::downloadFailed, UpdateFunnelStage::downloadFailed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so earlier reports are dropped to let back() speak
        // for this case.
        funnel_.clear();
        serveLegacy(103, bytes);
        c.serve();
        auto notifier = makeNotifier({}, 100);
        runTask(notifier->checkForUpdate());
        // Cleared after the check, so that the count covers the download alone.
        server_.clearRequests();
        runTask(notifier->downloadApk());
        EXPECT_EQ(notifier->state().status, S::error);
        EXPECT_EQ(notifier->state().errorType, c.error);
        EXPECT_EQ(stages().back(), c.stage);
        EXPECT_EQ(server_.requestsTo("/Kestro/pkg-103.apk").size(), c.requests);
        EXPECT_FALSE(QFile::exists(notifier->packagePath(103)));
        EXPECT_FALSE(store_->getString("apk_pending_info"));
    }
}

TEST_F(PackageUpdateTest, TransientFailuresAreTriedThreeTimesWithBackOff) {
    const std::string bytes = package(103);
    serveLegacy(103, bytes);
    // Counts requests across attempts. The handler shares ownership, so the counter lives as long
    // as the route, and it is atomic in case the handler runs on another thread.
    auto calls = std::make_shared<std::atomic<int>>(0);
    server_.route("GET", "/Kestro/pkg-103.apk", [calls, bytes](const RecordedRequest&) {
        // The first two replies stall for 4000 ms, beyond the 1500 ms receive time-out set by the
        // fixture; the third is complete.
        return ++*calls < 3 ? HttpReply::bytes(bytes).stalled(std::chrono::milliseconds(4000)) : HttpReply::bytes(bytes);
    });
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    std::vector<int> attempts;
    // The signal can come many times during one attempt, so a number is noted only when it differs
    // from the last.
    QObject::connect(notifier.get(), &ApkUpdateNotifier::stateChanged, [&] {
        if (notifier->state().status == S::downloading &&
            (attempts.empty() || attempts.back() != notifier->state().downloadAttempt))
            attempts.push_back(notifier->state().downloadAttempt);
    });
    const SharedFuture<void> downloading = startTask(notifier->downloadApk());
    for (const auto expected : {std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)}) {
        // The time-out runs in real time while the pause before the next try is a scripted timer.
        // A pending timer therefore means that the attempt has failed, and ten seconds leave ample
        // room for it.
        ASSERT_TRUE(processEventsUntil([&] { return timers_.pending() == 1; }, std::chrono::seconds(10)));
        const auto wait = timers_.live().front()->deadline - clock_.monotonic();
        // The pause doubles, 1000 ms and then 2000 ms, with up to 400 ms added, so a range is
        // checked. Advancing by the exact remainder fires the timer.
        EXPECT_GE(wait, expected);
        EXPECT_LT(wait, expected + std::chrono::milliseconds(400));
        timers_.advance(wait);
    }
    outcomeOf(downloading);
    server_.releaseStalls();
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(notifier->state().status, S::readyToInstall);
    EXPECT_TRUE(store_->getString("apk_pending_info"));
}

TEST_F(PackageUpdateTest, ACancelledTransferReturnsToTheOfferAndTheNextStartsFromZero) {
    const std::string bytes = package(103, 64 * 1024);
    serveLegacy(103, bytes);
    // 64 KiB in pieces of 4 KiB makes 16 pieces, 20 ms apart, which leaves time to cancel in the
    // middle.
    server_.route("GET", "/Kestro/pkg-103.apk", HttpReply::bytes(bytes).trickled(4096, std::chrono::milliseconds(20)));
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    // The second round proves that the first left nothing behind: it starts from the same offer
    // and asks for the whole file again.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        server_.clearRequests();
        const SharedFuture<void> downloading = startTask(notifier->downloadApk());
        // Waits for the first bytes, so that the cancel hits a transfer in progress and there is
        // partial data to discard.
        ASSERT_TRUE(processEventsUntil([&] {
            return notifier->state().status == S::downloading && notifier->state().receivedBytes > 0;
        }));
        notifier->cancelDownload();
        outcomeOf(downloading);
        EXPECT_EQ(notifier->state().status, S::available);
        EXPECT_FALSE(QFile::exists(notifier->packagePath(103)));
        EXPECT_FALSE(store_->getString("apk_pending_info"));
        const auto asked = server_.requestsTo("/Kestro/pkg-103.apk");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked.front().hasHeader("Range")) << "each transfer starts from byte 0";
    }
    // Cancelling is no failure, so neither round adds a report to the one sent by the check.
    EXPECT_EQ(stages(), std::vector<UpdateFunnelStage>{UpdateFunnelStage::offer});
}

TEST_F(PackageUpdateTest, ABetaPackageIsKeptAcrossARestartUntilTheChannelIsLeft) {
    const std::string bytes = package(125);
    server_.route("GET", kManifest, HttpReply::empty(404));
    // Stable 120 would also be an update over 110, so being offered 125 shows that the beta
    // preference was followed.
    Json document = channelsDocument(7, release(120, package(120)));
    document["beta"] = Json{{"release", release(125, bytes)}, {"state", "active"}};
    serveChannels(document);
    runTask(store_->setBool("apk_beta_channel", true));
    auto notifier = makeNotifier(keys(), 110);
    runTask(notifier->checkForUpdate());
    ASSERT_EQ(notifier->state().updateInfo->buildNumber, 125);
    runTask(notifier->downloadApk());
    ASSERT_EQ(notifier->state().status, S::readyToInstall);
    // The channel is saved with the package, because at the next start it decides whether the
    // package may stay.
    EXPECT_EQ(store_->getString("apk_pending_channel"), "beta");
    const QString path = notifier->packagePath(125);

    notifier.reset();
    auto restarted = makeNotifier(keys(), 110);
    EXPECT_EQ(restarted->state().status, S::readyToInstall) << "still in beta: the package stays";
    EXPECT_TRUE(QFile::exists(path));
    restarted.reset();

    // Left while the app was not running: the next start drops the package and its keys.
    runTask(store_->setBool("apk_beta_channel", false));
    auto left = makeNotifier(keys(), 110);
    EXPECT_EQ(left->state().status, S::idle);
    EXPECT_FALSE(QFile::exists(path));
    for (const char* key : {"apk_pending_info", "apk_pending_path", "apk_pending_channel"}) {
        EXPECT_FALSE(store_->getString(key)) << key;
    }
}

// Build 104 is fully downloaded and then revoked by rev 8, which is above the stored 7 and so is
// accepted. The install asks the channels again, finds 104 on the revoked list and deletes file
// and record. Ending in withdrawn and not in awaitingPermission shows that this comes before the
// permission question.
TEST_F(PackageUpdateTest, ATakenBackBuildIsDeletedBeforeInstall) {
    const std::string bytes = package(104);
    auto notifier = downloadedFromChannels(bytes);
    ASSERT_EQ(notifier->state().status, S::readyToInstall);
    Json revoked = channelsDocument(8, release(104, bytes));
    revoked["revokedBuilds"] = Json::array({104});
    serveChannels(revoked);
    clock_.advance(std::chrono::seconds(61)); // the check's answer is no longer fresh
    EXPECT_FALSE(runTask(notifier->installApk()));
    EXPECT_EQ(notifier->state().status, S::error);
    EXPECT_EQ(notifier->state().errorType, ApkUpdateError::withdrawn);
    EXPECT_FALSE(QFile::exists(notifier->packagePath(104)));
    EXPECT_FALSE(store_->getString("apk_pending_info"));
    EXPECT_EQ(funnel_.back(), (FunnelReport{UpdateChannelWire::stable, UpdateFunnelStage::revokedCleared, 104}));
}

TEST_F(PackageUpdateTest, TwoInstallTapsShareOneVetting) {
    auto notifier = downloadedFromChannels(package(104));
    ASSERT_EQ(notifier->state().status, S::readyToInstall);
    clock_.advance(std::chrono::seconds(61)); // the check's answer is no longer fresh
    server_.clearRequests();
    // Both are started before either is waited for, so the second meets a vetting still under way.
    // It joins that one, which is why the channels file is requested once and both calls get the
    // same answer.
    const SharedFuture<bool> first = startTask(notifier->installApk());
    const SharedFuture<bool> second = startTask(notifier->installApk());
    EXPECT_FALSE(outcomeOf(first));
    EXPECT_FALSE(outcomeOf(second));
    EXPECT_EQ(server_.requestsTo(kChannels).size(), 1u);
    EXPECT_EQ(notifier->state().status, S::awaitingPermission);
}

TEST_F(PackageUpdateTest, AnOfferWithoutSizeOrDigestIsKeptAfterTheWarning) {
    const std::string bytes = package(103);
    Json manifest = release(103, bytes);
    // A size of 0 stands for "unknown", not for an empty package, so the 4096 bytes that arrive
    // are accepted. With no digest either, the console warning is the only trace.
    manifest["apkSize"] = 0;
    manifest.erase("sha256");
    server_.route("GET", kManifest, HttpReply::json(manifest));
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    runTask(notifier->downloadApk());
    EXPECT_EQ(notifier->state().status, S::readyToInstall);
    EXPECT_TRUE(console_.contains("[ApkUpdate] WARNING: manifest has no sha256; size-only verification"));
}

// The record is build, channel and a third text, joined by "|". The channel is written under its
// enumerator's name, as the round trip with stableFallback shows, so the underscore spelling is
// refused. A record with two fields is refused as well.
TEST(InstallLaunchedRecordTest, KeepsTheChannelsNameAndDropsAWireSpelling) {
    EXPECT_EQ(installLaunchedRecord(130, UpdateChannelWire::stable, "abc"), "130|stable|abc");
    EXPECT_EQ(parseInstallLaunched("130|stable|abc"), (InstallLaunched{130, UpdateChannelWire::stable, "abc"}));
    EXPECT_EQ(parseInstallLaunched(installLaunchedRecord(130, UpdateChannelWire::stableFallback, "")),
              (InstallLaunched{130, UpdateChannelWire::stableFallback, ""}));
    EXPECT_EQ(parseInstallLaunched("130|stable_fallback|"), std::nullopt);
    EXPECT_EQ(parseInstallLaunched("130|stable"), std::nullopt);
}

// A launched installer is no proof of an install, so a record is saved and judged later by the
// build found at the next start. Still at 100, the record stays and waits; at 103, the install is
// reported under the channel from the record.
TEST_F(PackageUpdateTest, AScriptedInstallerIsRecordedAndJudgedAtTheNextStart) {
    const std::string bytes = package(103);
    serveLegacy(103, bytes);
    installer_->permitted = true;
    installer_->result = ApkInstallResult::launched;
    auto notifier = makeNotifier({}, 100);
    runTask(notifier->checkForUpdate());
    runTask(notifier->downloadApk());
    EXPECT_TRUE(runTask(notifier->installApk()));
    EXPECT_EQ(store_->getString("apk_install_launched"), "103|legacy|");
    notifier.reset();
    funnel_.clear();
    auto still = makeNotifier({}, 100);
    // The condition is never true, so this simply runs the event loop for 50 ms and gives the
    // start-up work a chance to touch the record.
    processEventsUntil([&] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(store_->getString("apk_install_launched"));
    still.reset();
    auto installed = makeNotifier({}, 103);
    // The report is sent after loading has finished, so it has to be waited for.
    ASSERT_TRUE(processEventsUntil([&] { return !funnel_.empty(); }));
    EXPECT_EQ(funnel_.back(), (FunnelReport{UpdateChannelWire::legacy, UpdateFunnelStage::installed, 103}));

    // When the installer can't find the file, the notifier fetches the package again although the
    // install call itself returns false.
    installer_->result = ApkInstallResult::fileNotFound;
    auto again = makeNotifier({}, 100);
    runTask(again->checkForUpdate());
    runTask(again->downloadApk());
    server_.clearRequests();
    EXPECT_FALSE(runTask(again->installApk()));
    EXPECT_EQ(server_.requestsTo("/Kestro/pkg-103.apk").size(), 1u); // downloaded again
}

} // namespace
} // namespace kestro::test
