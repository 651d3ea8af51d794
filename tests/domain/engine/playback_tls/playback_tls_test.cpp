#include <QSslCertificate>
#include <QSslConfiguration>
#include <gtest/gtest.h>

#include "data/models/webdav_config.h"
#include "domain/engine/playback_tls.h"
#include "domain/engine/stream_tuning.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;

namespace {

MediaSource sourceOf(SourceType type,
                     nlohmann::ordered_json config = nlohmann::ordered_json::object()) {
    MediaSource source;
    source.id = QStringLiteral("s1");
    source.type = type;
    source.config = std::move(config);
    return source;
}

MediaSource webdav(bool verifyCert) {
    WebdavConfig config;
    config.serverUrl = QStringLiteral("https://dav.example.com/");
    config.verifyCert = verifyCert;
    return sourceOf(SourceType::webdav, config.toJson());
}

TEST(PlaybackTlsPolicyFor, FollowsTheSourceKind) {
    EXPECT_EQ(playbackTlsPolicyFor(std::nullopt), PlaybackTlsPolicy::legacyUnverified);
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::emby)), PlaybackTlsPolicy::verify);
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::jellyfin)), PlaybackTlsPolicy::verify);
    EXPECT_EQ(playbackTlsPolicyFor(webdav(true)), PlaybackTlsPolicy::verify);
    EXPECT_EQ(playbackTlsPolicyFor(webdav(false)), PlaybackTlsPolicy::userOptOut);
    // A configuration that cannot be read keeps verification on.
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::webdav, {{"verifyCert", "no"}})),
              PlaybackTlsPolicy::verify);
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::m3u8)),
              PlaybackTlsPolicy::legacyUnverified);
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::smb)), PlaybackTlsPolicy::notApplicable);
    EXPECT_EQ(playbackTlsPolicyFor(sourceOf(SourceType::local)), PlaybackTlsPolicy::notApplicable);
}

// A bundle manager over the given trust anchors, with its files in a temp folder.
class PlaybackTlsDecisionTest : public TempDirTest {
protected:
    CaBundleManager makeManager(QList<QSslCertificate> anchors) {
        const QString dir = temp.filePath("bundles");
        return CaBundleManager([anchors] { return anchors; },
                               [dir]() -> QCoro::Task<QString> { co_return dir; });
    }
};

struct TlsDecideCase {
    PlaybackTlsPolicy policy;
    const char* url;
    PlaybackTlsMode withBundle;
    PlaybackTlsMode withoutBundle;
    bool carriesCaFile;
};

TEST_F(PlaybackTlsDecisionTest, ModesWithAndWithoutAUsableBundle) {
    ASSERT_FALSE(QSslConfiguration::systemCaCertificates().isEmpty());
    const std::vector<TlsDecideCase> cases{
        {PlaybackTlsPolicy::verify, "https://emby.example.com/v.mkv", PlaybackTlsMode::verified,
         PlaybackTlsMode::unverifiedPlatformPending, true},
        {PlaybackTlsPolicy::verify, "http://emby.example.com/v.mkv",
         PlaybackTlsMode::unencryptedHttp, PlaybackTlsMode::unencryptedHttp, true},
        {PlaybackTlsPolicy::verify, "rtsp://emby.example.com/live", PlaybackTlsMode::notApplicable,
         PlaybackTlsMode::notApplicable, false},
        {PlaybackTlsPolicy::verify, "/home/user/a.mkv", PlaybackTlsMode::notApplicable,
         PlaybackTlsMode::notApplicable, false},
        {PlaybackTlsPolicy::legacyUnverified, "https://iptv.example.com/a.m3u8",
         PlaybackTlsMode::unverifiedPolicy, PlaybackTlsMode::unverifiedPolicy, false},
        {PlaybackTlsPolicy::userOptOut, "http://dav.example.com/a.mkv",
         PlaybackTlsMode::unverifiedUserOptOut, PlaybackTlsMode::unverifiedUserOptOut, false},
        {PlaybackTlsPolicy::notApplicable, "https://x.example.com/a.mkv",
         PlaybackTlsMode::notApplicable, PlaybackTlsMode::notApplicable, false},
    };
    // The first decision builds the bundle of the first trust anchor; a manager without
    // anchors never holds one.
    CaBundleManager manager = makeManager(QSslConfiguration::systemCaCertificates().mid(0, 1));
    CaBundleManager noAnchors = makeManager({});
    const auto decideAll = [&](CaBundleManager& bundles, bool withBundle) {
        for (const TlsDecideCase& c : cases) {
            const QString url = QString::fromUtf8(c.url);
            const PlaybackTlsDecision decision =
                runTask(decidePlaybackTls(c.policy, url, &bundles));
            const PlaybackTlsMode mode = withBundle ? c.withBundle : c.withoutBundle;
            EXPECT_EQ(decision.policy, c.policy) << c.url;
            EXPECT_EQ(decision.mode, mode) << c.url << " bundle=" << withBundle;
            const bool attached = withBundle && c.carriesCaFile;
            EXPECT_EQ(decision.caFile, attached ? bundles.usableBundlePath() : std::nullopt)
                << c.url;
            // A decision that carries the bundle gives the engine TLS options, and the tuned
            // option texts then carry them too; https that should verify but has no bundle is
            // verified against the system's trust store.
            const bool systemStore = mode == PlaybackTlsMode::unverifiedPlatformPending;
            const std::optional<QString> lavf = decision.lavfOptionsFor(url);
            EXPECT_EQ(lavf.has_value(), attached || systemStore) << c.url;
            if (systemStore) {
                EXPECT_EQ(lavf, QStringLiteral("tls_verify=1")) << c.url;
            }
            const QString stream = streamLavfOptions(classifyForTuning(url), lavf);
            EXPECT_EQ(stream.contains(QLatin1String("tls_verify=1")), attached || systemStore)
                << c.url;
        }
    };
    decideAll(noAnchors, false);
    decideAll(manager, true);
    ASSERT_TRUE(manager.usableBundlePath());
    // A rejected bundle is never attached again in this process.
    manager.markRejected(*manager.usableBundlePath());
    decideAll(manager, false);
}

TEST(PlaybackTlsDecision, OptionsTextsAndDegradedReopen) {
    const PlaybackTlsDecision verified{PlaybackTlsPolicy::verify, PlaybackTlsMode::verified,
                                       QStringLiteral("/c/ca.pem")};
    ASSERT_EQ(QStringLiteral("/c/ca.pem").toUtf8().size(), 9);
    EXPECT_EQ(verified.lavfOptionsFor("https://a.example.com/v"),
              QStringLiteral("tls_verify=1,ca_file=%9%/c/ca.pem"));
    EXPECT_EQ(verified.lavfOptionsFor("HTTP://a.example.com/v"),
              QStringLiteral("tls_verify=1,ca_file=%9%/c/ca.pem"));
    EXPECT_EQ(verified.lavfOptionsFor("rtmp://a.example.com/v"), std::nullopt);
    EXPECT_EQ(verified.toString(), QStringLiteral("PlaybackTlsDecision(verify \u2192 verified)"));
    // The length counts UTF-8 bytes, so a path with commas and non-ASCII letters stays whole.
    EXPECT_EQ(tlsLavfOptions(QStringLiteral("/tmp/é,x.pem")),
              QStringLiteral("tls_verify=1,ca_file=%13%/tmp/é,x.pem"));

    const PlaybackTlsDecision degraded{PlaybackTlsPolicy::verify,
                                       PlaybackTlsMode::degradedBundleRejected,
                                       QStringLiteral("/c/ca.pem")};
    // The re-open after a rejected bundle never names a CA file again: the system's trust
    // store verifies it.
    EXPECT_EQ(degraded.lavfOptionsFor("https://a.example.com/v"), QStringLiteral("tls_verify=1"));
    EXPECT_EQ(degraded.lavfOptionsFor("rtmp://a.example.com/v"), std::nullopt);

    EXPECT_EQ(degradedAfterBundleRejected("https://a.example.com/v"),
              (PlaybackTlsDecision{PlaybackTlsPolicy::verify,
                                   PlaybackTlsMode::degradedBundleRejected, std::nullopt}));
    EXPECT_EQ(degradedAfterBundleRejected("http://a.example.com/v").mode,
              PlaybackTlsMode::unencryptedHttp);
    EXPECT_TRUE(carriesTlsOptions("https://a/"));
    EXPECT_FALSE(carriesTlsOptions("rtsps://a/"));
    EXPECT_FALSE(carriesTlsOptions("not a url"));
}

struct LogCase {
    const char* prefix;
    const char* text;
    std::optional<TlsLogSignal> signal;
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.prefix << ": " << QString::fromUtf8(c.text).trimmed().toStdString();
}

class ClassifyTlsLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(ClassifyTlsLog, RecognisesGnuTlsLines) {
    const LogCase& c = GetParam();
    EXPECT_EQ(classifyTlsLog(c.prefix, c.text), c.signal) << c.prefix << " " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyTlsLog,
    ::testing::Values(
        LogCase{"ffmpeg", "tls: Peer certificate failed verification\n",
                TlsLogSignal::certificateRejected},
        LogCase{"ffmpeg", "tls: The certificate's owner does not match hostname 127.0.0.1\n",
                TlsLogSignal::certificateRejected},
        LogCase{"ffmpeg", "tls: Error while reading file.\n", TlsLogSignal::bundleMissing},
        LogCase{"ffmpeg", "tls: ASN1 parser: Error in TAG.\n", TlsLogSignal::bundleRejected},
        LogCase{"ffmpeg", "tls: ASN1 parser: Error in DER parsing.\n",
                TlsLogSignal::bundleRejected},
        LogCase{"ffmpeg", "tls: Base64 unexpected header error.\n", TlsLogSignal::bundleRejected},
        LogCase{"ffmpeg/demuxer", "tls: Peer certificate failed verification",
                TlsLogSignal::certificateRejected},
        // Other prefixes, other classes and other TLS errors say nothing.
        LogCase{"cplayer", "tls: Peer certificate failed verification\n", std::nullopt},
        LogCase{"ffmpeg", "https: Peer certificate failed verification\n", std::nullopt},
        LogCase{"ffmpeg", "tls: The TLS connection was non-properly terminated.\n", std::nullopt},
        LogCase{"ffmpeg", "tls: Peer certificate failed verification (expired)\n", std::nullopt},
        LogCase{"ffmpeg", "tls: mbedtls_ssl_handshake returned -0x2700\n", std::nullopt},
        LogCase{"", "", std::nullopt}));

// A tracker of open 7, decided verified against /c/ca.pem and armed.
PlaybackTlsTracker armedTracker(bool withCaFile = true,
                                PlaybackTlsMode mode = PlaybackTlsMode::verified) {
    PlaybackTlsTracker tracker;
    tracker.beginOpen(7);
    tracker.setDecision({PlaybackTlsPolicy::verify, mode,
                         withCaFile ? std::optional<QString>("/c/ca.pem") : std::nullopt});
    tracker.arm("https://media.example.com/v.mkv", TextMap{{"X-Token", "t"}}, true);
    return tracker;
}

const QString kUntrusted = QStringLiteral("tls: Peer certificate failed verification\n");
const QString kMissing = QStringLiteral("tls: Error while reading file.\n");
const QString kMalformed = QStringLiteral("tls: ASN1 parser: Error in TAG.\n");

// What each mode gives the engine for an https, an http and an rtmp URL, with and without a CA
// file: the bundle only where the open verifies against it, the system's trust store where https
// should verify without one, nothing where the open is unverified or TLS does not apply.
TEST(PlaybackTlsDecision, TlsOptionsPerMode) {
    const QString ca = QStringLiteral("/c/ca.pem");
    const std::optional<QString> bundle = tlsLavfOptions(ca);
    const std::optional<QString> system = QStringLiteral("tls_verify=1");
    struct Case {
        PlaybackTlsMode mode;
        std::optional<QString> withCa; // for https and http alike
        std::optional<QString> withoutCa;
    };
    const std::vector<Case> cases{
        {PlaybackTlsMode::verified, bundle, std::nullopt},
        {PlaybackTlsMode::unencryptedHttp, bundle, std::nullopt},
        {PlaybackTlsMode::unverifiedPlatformPending, system, system},
        {PlaybackTlsMode::degradedBundleRejected, system, system},
        {PlaybackTlsMode::unverifiedPolicy, std::nullopt, std::nullopt},
        {PlaybackTlsMode::unverifiedUserOptOut, std::nullopt, std::nullopt},
        {PlaybackTlsMode::notApplicable, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string mode = toString(c.mode).toStdString();
        const PlaybackTlsDecision withCa{PlaybackTlsPolicy::verify, c.mode, ca};
        const PlaybackTlsDecision withoutCa{PlaybackTlsPolicy::verify, c.mode, std::nullopt};
        EXPECT_EQ(withCa.lavfOptionsFor("https://a.example.com/v"), c.withCa) << mode;
        EXPECT_EQ(withoutCa.lavfOptionsFor("https://a.example.com/v"), c.withoutCa) << mode;
        EXPECT_EQ(withCa.lavfOptionsFor("rtmp://a.example.com/v"), std::nullopt) << mode;
        EXPECT_EQ(withoutCa.lavfOptionsFor("rtmp://a.example.com/v"), std::nullopt) << mode;
        EXPECT_EQ(withCa.lavfOptionsFor("http://a.example.com/v"), c.withCa) << mode;
    }
}

TEST(PlaybackTlsTracker, IgnoresLinesItIsNotWatchingFor) {
    PlaybackTlsTracker unarmed;
    unarmed.beginOpen(1);
    unarmed.setDecision({PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, "/c/ca.pem"});
    EXPECT_FALSE(unarmed.onLog("ffmpeg", kUntrusted));

    for (PlaybackTlsMode mode :
         {PlaybackTlsMode::unverifiedPolicy, PlaybackTlsMode::degradedBundleRejected}) {
        PlaybackTlsTracker tracker = armedTracker(true, mode);
        EXPECT_FALSE(tracker.onLog("ffmpeg", kUntrusted)) << toString(mode).toStdString();
    }
    PlaybackTlsTracker noCaFile = armedTracker(false);
    EXPECT_FALSE(noCaFile.onLog("ffmpeg", kMissing));
    PlaybackTlsTracker other = armedTracker();
    EXPECT_FALSE(other.onLog("cplayer", kUntrusted));
}

TEST(PlaybackTlsTracker, ReportsOneCertificateRejectionPerOpen) {
    PlaybackTlsTracker tracker = armedTracker();
    const std::optional<TlsTrackerAction> first = tracker.onLog("ffmpeg", kUntrusted);
    ASSERT_TRUE(first && std::holds_alternative<TlsCertificateRejected>(*first));
    const std::shared_ptr<PlaybackTlsFailure> failure =
        std::get<TlsCertificateRejected>(*first).failure;
    EXPECT_EQ(failure->epoch(), 7);
    EXPECT_FALSE(failure->afterStart());
    EXPECT_EQ(failure->url(), "https://media.example.com/v.mkv");
    EXPECT_FALSE(tracker.onLog("ffmpeg", kUntrusted));

    // The diagnosis completes once.
    EXPECT_EQ(failure->toString(), "PlaybackTlsFailure(epoch=7, null)");
    const TlsProbeResult selfSigned{TlsCertificateProblem::selfSigned, TlsOsTrust::no,
                                    TlsFailureHop::origin};
    failure->completeDiagnosis(selfSigned);
    failure->completeDiagnosis(TlsProbeResult::unknownAt(TlsFailureHop::redirect));
    EXPECT_EQ(failure->diagnosis(), selfSigned);
    EXPECT_EQ(runTask(failure->diagnosisFuture().wait()), selfSigned);

    // A new open starts over; a rejection after playback started says so.
    tracker.beginOpen(8);
    EXPECT_EQ(tracker.failure(), nullptr);
    tracker.setDecision({PlaybackTlsPolicy::verify, PlaybackTlsMode::unencryptedHttp, "/c/ca.pem"});
    tracker.arm("http://media.example.com/v.mkv", std::nullopt, false);
    tracker.playbackStarted();
    const std::optional<TlsTrackerAction> later = tracker.onLog("ffmpeg", kUntrusted);
    ASSERT_TRUE(later && std::holds_alternative<TlsCertificateRejected>(*later));
    EXPECT_TRUE(std::get<TlsCertificateRejected>(*later).failure->afterStart());
}

TEST(PlaybackTlsTracker, MissingBundleIsReportedEveryTimeAndHidesTheRejectionItCauses) {
    PlaybackTlsTracker tracker = armedTracker();
    for (int i = 0; i < 2; ++i) {
        const std::optional<TlsTrackerAction> action = tracker.onLog("ffmpeg", kMissing);
        ASSERT_TRUE(action && std::holds_alternative<TlsBundleMissing>(*action));
        EXPECT_EQ(std::get<TlsBundleMissing>(*action).caFile, "/c/ca.pem");
    }
    EXPECT_FALSE(tracker.onLog("ffmpeg", kUntrusted));
    EXPECT_EQ(tracker.failure(), nullptr);
    EXPECT_FALSE(tracker.takeDegradedReopen("Failed to open https://media.example.com/v.mkv."));
}

TEST(PlaybackTlsTracker, BundleRejectedBeforePlaybackHandsOutOneReopen) {
    PlaybackTlsTracker tracker = armedTracker();
    const std::optional<TlsTrackerAction> action = tracker.onLog("ffmpeg", kMalformed);
    ASSERT_TRUE(action && std::holds_alternative<TlsBundleRejected>(*action));
    const TlsBundleRejected& rejected = std::get<TlsBundleRejected>(*action);
    const TlsOpenTarget expected{7, "https://media.example.com/v.mkv", TextMap{{"X-Token", "t"}},
                                 true, "/c/ca.pem"};
    EXPECT_EQ(rejected.target, expected);
    EXPECT_TRUE(rejected.beforePlayback);
    EXPECT_EQ(expected.toString(), "TlsOpenTarget(epoch=7, live=true)");
    // Further bundle lines and the certificate rejection they cause report nothing.
    EXPECT_FALSE(tracker.onLog("ffmpeg", kMalformed));
    EXPECT_FALSE(tracker.onLog("ffmpeg", kUntrusted));

    EXPECT_FALSE(tracker.takeDegradedReopen("Opening failed"));
    EXPECT_EQ(tracker.takeDegradedReopen("Failed to open https://media.example.com/v.mkv."),
              expected);
    EXPECT_FALSE(tracker.takeDegradedReopen("Failed to open https://media.example.com/v.mkv."));
}

TEST(PlaybackTlsTracker, BundleRejectedMidstreamLeavesNoReopen) {
    PlaybackTlsTracker tracker = armedTracker();
    tracker.playbackStarted();
    const std::optional<TlsTrackerAction> action = tracker.onLog("ffmpeg", kMalformed);
    ASSERT_TRUE(action && std::holds_alternative<TlsBundleRejected>(*action));
    EXPECT_FALSE(std::get<TlsBundleRejected>(*action).beforePlayback);
    EXPECT_FALSE(tracker.reopenTarget());
    EXPECT_FALSE(tracker.takeDegradedReopen("Failed to open https://media.example.com/v.mkv."));
}

TEST(PlaybackTlsTracker, StartBeforeArmDoesNotCount) {
    PlaybackTlsTracker tracker;
    tracker.beginOpen(3);
    tracker.playbackStarted();
    tracker.setDecision({PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, "/c/ca.pem"});
    tracker.arm("https://media.example.com/v.mkv", std::nullopt, false);
    EXPECT_FALSE(tracker.isStarted());
    const std::optional<TlsTrackerAction> action = tracker.onLog("ffmpeg", kMalformed);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::get<TlsBundleRejected>(*action).beforePlayback);
}

TEST(PlaybackTlsNames, TextForms) {
    EXPECT_EQ(toString(PlaybackTlsPolicy::legacyUnverified), "PlaybackTlsPolicy.legacyUnverified");
    EXPECT_EQ(toString(PlaybackTlsMode::unverifiedPlatformPending),
              "PlaybackTlsMode.unverifiedPlatformPending");
    EXPECT_EQ(toString(TlsLogSignal::bundleMissing), "TlsLogSignal.bundleMissing");
}

} // namespace
