// Verified and unverified opens of a real libmpv core against `openssl s_server` on loopback:
// the GnuTLS lines the engine logs drive the tracker as a player session would.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <gtest/gtest.h>

#include "domain/engine/playback_tls.h"
#include "domain/engine/stream_tuning.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "domain/security/server_certificate_probe.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "support/clip_maker.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "support/tls_file_server.h"

using namespace kestro;
using namespace kestro::test;
using kestro::velune::MPV;
using kestro::velune::NativeLibrary;

namespace {

struct OpenOutcome {
    bool played = false;
    std::optional<QString> errorLine; // the engine's error "Failed to open <url>."
    QStringList tlsLines;
    std::vector<TlsTrackerAction> actions;
    QStringList log;
};

// A bare libmpv core with the player's relevant options: no scripts, no ytdl, global
// "tls-verify" off, no audio or video output.
class EngineCore {
public:
    EngineCore() : mpv_(MPV::open(NativeLibrary::path())) {
        handle_ = mpv_->mpv_create();
        if (!handle_)
            throw std::runtime_error("mpv_create failed");
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, const char*>>{{"vo", "null"},
                                                              {"ao", "null"},
                                                              {"config", "no"},
                                                              {"load-scripts", "no"},
                                                              {"ytdl", "no"},
                                                              {"cache", "no"},
                                                              {"tls-verify", "no"}})
            mpv_->mpv_set_option_string(handle_, name, value);
        if (mpv_->mpv_initialize(handle_) < 0)
            throw std::runtime_error("mpv_initialize failed");
        mpv_->mpv_request_log_messages(handle_, "v");
    }
    ~EngineCore() { mpv_->mpv_terminate_destroy(handle_); }

    int set(const char* name, const QString& value) {
        return mpv_->mpv_set_property_string(handle_, name, value.toUtf8().constData());
    }

    // Writes the open's tuning as the session does and opens the URL; every log line goes to
    // the tracker until the first playback restart or the end of the file.
    OpenOutcome open(PlaybackTlsTracker& tracker, qint64 epoch, const PlaybackTlsDecision& decision,
                     const QString& url, StreamTuningKind kind) {
        tracker.beginOpen(epoch);
        tracker.setDecision(decision);
        const std::optional<QString> tls = decision.lavfOptionsFor(url);
        const std::vector<std::pair<const char*, QString>> writes{
            {"stream-lavf-o", streamLavfOptions(kind, tls)},
            {"demuxer-lavf-o", demuxerLavfOptions(kind, tls)},
            {"network-timeout", networkTimeout(kind, false)}};
        for (const auto& [name, value] : writes)
            EXPECT_EQ(set(name, value), 0) << name << " = " << value.toStdString();
        const QByteArray urlBytes = url.toUtf8();
        const char* command[] = {"loadfile", urlBytes.constData(), "replace", nullptr};
        EXPECT_EQ(mpv_->mpv_command_async(handle_, 0, command), 0);
        tracker.arm(url, std::nullopt, false);

        OpenOutcome outcome;
        bool ended = false;
        bool idle = false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30'000) {
            mpv_event* event = mpv_->mpv_wait_event(handle_, idle ? 0.5 : 1.0);
            // Log lines travel apart from events and can trail the idle report: once idle,
            // read on until the engine has been quiet for a while.
            if (event->event_id == MPV_EVENT_NONE && idle)
                break;
            if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
                const auto* message = static_cast<mpv_event_log_message*>(event->data);
                const QString prefix = QString::fromUtf8(message->prefix);
                const QString text = QString::fromUtf8(message->text);
                outcome.log << prefix + QStringLiteral(": ") + text.trimmed();
                if (text.startsWith(QLatin1String("tls: ")))
                    outcome.tlsLines << text.trimmed();
                // mpv 0.35 reports it from its stream layer at error level.
                if (message->log_level == MPV_LOG_LEVEL_ERROR &&
                    text.startsWith(QLatin1String("Failed to open")) && !outcome.errorLine)
                    outcome.errorLine = text.trimmed();
                if (std::optional<TlsTrackerAction> action = tracker.onLog(prefix, text))
                    outcome.actions.push_back(std::move(*action));
            } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                tracker.playbackStarted();
                outcome.played = true;
                break;
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                // The open's last log lines may come after its end: read on until idle.
                ended = true;
            } else if (event->event_id == MPV_EVENT_IDLE && ended) {
                idle = true;
            }
        }
        // Stop, so that none of this open's lines reaches the next open's tracker.
        const char* stop[] = {"stop", nullptr};
        mpv_->mpv_command_async(handle_, 0, stop);
        while (timer.elapsed() < 40'000) {
            mpv_event* event = mpv_->mpv_wait_event(handle_, 1.0);
            if (event->event_id == MPV_EVENT_IDLE || event->event_id == MPV_EVENT_NONE)
                break;
        }
        return outcome;
    }

private:
    std::unique_ptr<MPV> mpv_;
    mpv_handle* handle_ = nullptr;
};

class PlaybackTlsEngineTest : public TempDirTest {
protected:
    static void SetUpTestSuite() {
        NativeLibrary::ensureInitialized();
        suiteDir_ = new TempDir();
        pki_ = &TestPki::shared();
        const QString root = suiteDir_->makeDir("www");
        // The default clip: two seconds of video and audio.
        clip_ = new QString(ClipMaker(root).make({}, "clip.mkv"));
        const auto serve = [&](const QString& name) {
            return new TlsFileServer(root, pki_->path(name + ".pem"), pki_->path(name + ".key"),
                                     suiteDir_->filePath(name + ".log"));
        };
        selfSigned_ = serve("self");
        rightName_ = serve("right");
        wrongName_ = serve("wrong");
    }
    static void TearDownTestSuite() {
        delete selfSigned_;
        delete rightName_;
        delete wrongName_;
        delete clip_;
        delete suiteDir_;
    }

    // A bundle manager whose only trust anchor is the test CA, its files in the test folder.
    std::unique_ptr<CaBundleManager> testCaBundle() {
        const QString dir = temp.filePath("bundles");
        const QString caPath = pki_->path("ca.pem");
        auto manager = std::make_unique<CaBundleManager>(
            [caPath] { return QSslCertificate::fromPath(caPath); },
            [dir]() -> QCoro::Task<QString> { co_return dir; });
        runTask(manager->build());
        return manager;
    }

    static QString describe(const OpenOutcome& outcome) {
        return outcome.log.join(QLatin1Char('\n'));
    }

    // The diagnosis the session asks the certificate probe for, trusting the test CA.
    static TlsProbeResult diagnose(const PlaybackTlsFailure& failure) {
        ServerCertificateProbeOptions options;
        options.trustedCas = QSslCertificate::fromPath(pki_->path("ca.pem"));
        return runTask(probeServerCertificate(failure.url(), options));
    }

    static inline TempDir* suiteDir_ = nullptr;
    static inline const TestPki* pki_ = nullptr;
    static inline QString* clip_ = nullptr;
    static inline TlsFileServer* selfSigned_ = nullptr;
    static inline TlsFileServer* rightName_ = nullptr;
    static inline TlsFileServer* wrongName_ = nullptr;
    EngineCore core_;
    PlaybackTlsTracker tracker_;
};

TEST_F(PlaybackTlsEngineTest, VerifiedOpensPlayOnlyWhenTheServerIsTrustedAndNamed) {
    const std::unique_ptr<CaBundleManager> bundle = testCaBundle();

    // A server whose certificate the bundle vouches for plays, with the tuning of a remote
    // https open (reconnects, a whitelist without file, the TLS options).
    const QString right = rightName_->url("clip.mkv");
    const PlaybackTlsDecision verified =
        runTask(decidePlaybackTls(PlaybackTlsPolicy::verify, right, bundle.get()));
    ASSERT_EQ(verified.mode, PlaybackTlsMode::verified);
    const OpenOutcome trusted =
        core_.open(tracker_, 1, verified, right, StreamTuningKind::remoteHttp);
    EXPECT_TRUE(trusted.played) << describe(trusted).toStdString();
    EXPECT_TRUE(trusted.actions.empty());

    struct Refusal {
        TlsFileServer* server;
        const char* expectedLine;
        TlsCertificateProblem problem;
    };
    const std::vector<Refusal> refusals{
        {selfSigned_, "tls: Peer certificate failed verification",
         TlsCertificateProblem::selfSigned},
        {wrongName_, "tls: The certificate's owner does not match hostname 127.0.0.1",
         TlsCertificateProblem::hostnameMismatch}};
    qint64 epoch = 2;
    for (const Refusal& refusal : refusals) {
        const QString url = refusal.server->url("clip.mkv");
        const PlaybackTlsDecision decision =
            runTask(decidePlaybackTls(PlaybackTlsPolicy::verify, url, bundle.get()));
        const OpenOutcome outcome =
            core_.open(tracker_, epoch, decision, url, StreamTuningKind::localOrLoopback);
        const std::string log = describe(outcome).toStdString();
        EXPECT_FALSE(outcome.played) << log;
        EXPECT_TRUE(outcome.tlsLines.contains(QString::fromUtf8(refusal.expectedLine))) << log;
        ASSERT_EQ(outcome.actions.size(), 1u) << log;
        ASSERT_TRUE(std::holds_alternative<TlsCertificateRejected>(outcome.actions[0]));
        const std::shared_ptr<PlaybackTlsFailure> failure =
            std::get<TlsCertificateRejected>(outcome.actions[0]).failure;
        EXPECT_EQ(failure->epoch(), epoch);
        EXPECT_FALSE(failure->afterStart());
        failure->completeDiagnosis(diagnose(*failure));
        EXPECT_EQ(failure->diagnosis()->problem, refusal.problem)
            << failure->toString().toStdString();
        // A refused certificate is no reason to play unverified.
        ASSERT_TRUE(outcome.errorLine) << log;
        EXPECT_FALSE(tracker_.takeDegradedReopen(*outcome.errorLine));
        ++epoch;
    }
}

TEST_F(PlaybackTlsEngineTest, EveryKindsTuningIsAcceptedByTheEngine) {
    const std::optional<QString> tls = tlsLavfOptions(QStringLiteral("/tmp/a dir,x/ca.pem"));
    for (StreamTuningKind kind : {StreamTuningKind::remoteHttp, StreamTuningKind::otherRemote,
                                  StreamTuningKind::localOrLoopback}) {
        EXPECT_EQ(core_.set("stream-lavf-o", streamLavfOptions(kind, tls)), 0);
        EXPECT_EQ(core_.set("demuxer-lavf-o", demuxerLavfOptions(kind, tls)), 0);
        EXPECT_EQ(core_.set("network-timeout", networkTimeout(kind, true)), 0);
    }
}

// A plain-http open of a verifying source carries the bundle, so the https address the server
// redirects to is verified too; the probe then blames the redirect.
TEST_F(PlaybackTlsEngineTest, PlainOpenRedirectedToAnUntrustedServerIsRefused) {
    const std::unique_ptr<CaBundleManager> bundle = testCaBundle();
    LoopbackHttpServer server;
    HttpReply redirect = HttpReply::empty(302);
    redirect.headers.emplace_back("Location", selfSigned_->url("clip.mkv").toStdString());
    server.route("GET", "/clip.mkv", redirect);
    const QString url = server.url("/clip.mkv").toString();

    const PlaybackTlsDecision decision =
        runTask(decidePlaybackTls(PlaybackTlsPolicy::verify, url, bundle.get()));
    ASSERT_EQ(decision.mode, PlaybackTlsMode::unencryptedHttp);
    ASSERT_TRUE(decision.caFile);
    const OpenOutcome outcome =
        core_.open(tracker_, 1, decision, url, StreamTuningKind::localOrLoopback);
    const std::string log = describe(outcome).toStdString();
    EXPECT_FALSE(outcome.played) << log;
    ASSERT_EQ(outcome.actions.size(), 1u) << log;
    ASSERT_TRUE(std::holds_alternative<TlsCertificateRejected>(outcome.actions[0])) << log;
    const std::shared_ptr<PlaybackTlsFailure> failure =
        std::get<TlsCertificateRejected>(outcome.actions[0]).failure;
    EXPECT_EQ(failure->url(), url);
    EXPECT_EQ(diagnose(*failure), TlsProbeResult::unknownAt(TlsFailureHop::redirect));
}

// A playlist opened with remote tuning may not make the engine read local files; opened as a
// local one it may. (s_server serves one connection at a time, too few for HLS.)
TEST_F(PlaybackTlsEngineTest, RemoteTuningKeepsPlaylistsAwayFromLocalFiles) {
    LoopbackHttpServer server;
    server.route("GET", "/local.m3u8",
                 HttpReply::bytes("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n"
                                  "#EXTINF:2.0,\nfile://" +
                                      QFileInfo(*clip_).absoluteFilePath().toStdString() +
                                      "\n#EXT-X-ENDLIST\n",
                                  "application/vnd.apple.mpegurl"));
    const QString url = server.url("/local.m3u8").toString();
    const PlaybackTlsDecision plain{PlaybackTlsPolicy::legacyUnverified,
                                    PlaybackTlsMode::unverifiedPolicy, std::nullopt};
    const OpenOutcome local =
        core_.open(tracker_, 1, plain, url, StreamTuningKind::localOrLoopback);
    EXPECT_TRUE(local.played) << describe(local).toStdString();

    for (StreamTuningKind kind : {StreamTuningKind::remoteHttp, StreamTuningKind::otherRemote}) {
        const OpenOutcome remote = core_.open(tracker_, 2, plain, url, kind);
        const QString log = describe(remote);
        EXPECT_FALSE(remote.played) << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String("Protocol 'file' not on whitelist")))
            << log.toStdString();
    }
}

TEST_F(PlaybackTlsEngineTest, UnverifiedOpenByPolicyPlays) {
    const QString url = selfSigned_->url("clip.mkv");
    const PlaybackTlsDecision decision =
        runTask(decidePlaybackTls(PlaybackTlsPolicy::legacyUnverified, url));
    ASSERT_EQ(decision.mode, PlaybackTlsMode::unverifiedPolicy);
    ASSERT_EQ(decision.lavfOptionsFor(url), std::nullopt);
    const OpenOutcome outcome =
        core_.open(tracker_, 1, decision, url, StreamTuningKind::localOrLoopback);
    EXPECT_TRUE(outcome.played) << describe(outcome).toStdString();
    EXPECT_TRUE(outcome.actions.empty());
}

TEST_F(PlaybackTlsEngineTest, MissingBundleIsRestoredAndNotBlamedOnTheServer) {
    const std::unique_ptr<CaBundleManager> bundle = testCaBundle();
    const QString url = rightName_->url("clip.mkv");
    const PlaybackTlsDecision decision =
        runTask(decidePlaybackTls(PlaybackTlsPolicy::verify, url, bundle.get()));
    ASSERT_TRUE(decision.caFile);
    ASSERT_TRUE(QFile::remove(*decision.caFile));

    const OpenOutcome outcome =
        core_.open(tracker_, 1, decision, url, StreamTuningKind::localOrLoopback);
    const std::string log = describe(outcome).toStdString();
    EXPECT_TRUE(outcome.tlsLines.contains(QStringLiteral("tls: Error while reading file."))) << log;
    ASSERT_FALSE(outcome.actions.empty()) << log;
    for (const TlsTrackerAction& action : outcome.actions) {
        ASSERT_TRUE(std::holds_alternative<TlsBundleMissing>(action)) << log;
        EXPECT_EQ(std::get<TlsBundleMissing>(action).caFile, *decision.caFile);
    }
    EXPECT_EQ(tracker_.failure(), nullptr);

    // What the session does with it: the bundle comes back, and the next open plays verified.
    EXPECT_TRUE(runTask(bundle->restore(*decision.caFile)));
    const OpenOutcome again =
        core_.open(tracker_, 2, decision, url, StreamTuningKind::localOrLoopback);
    EXPECT_TRUE(again.played) << describe(again).toStdString();
}

TEST_F(PlaybackTlsEngineTest, MalformedBundleDegradesToOneUnverifiedReopen) {
    // Base64 that is no certificate: GnuTLS fails to parse the CA file.
    QByteArray noise;
    for (int i = 0; i < 240; ++i)
        noise.append(char((i * 37 + 11) % 256));
    const QString caFile =
        temp.writeFile("broken.pem", "-----BEGIN CERTIFICATE-----\n" + noise.toBase64() +
                                         "\n-----END CERTIFICATE-----\n");
    const QString url = rightName_->url("clip.mkv");
    const PlaybackTlsDecision decision{PlaybackTlsPolicy::verify, PlaybackTlsMode::verified,
                                       caFile};

    const OpenOutcome outcome =
        core_.open(tracker_, 4, decision, url, StreamTuningKind::localOrLoopback);
    const std::string log = describe(outcome).toStdString();
    EXPECT_FALSE(outcome.played) << log;
    ASSERT_EQ(outcome.actions.size(), 1u) << log;
    ASSERT_TRUE(std::holds_alternative<TlsBundleRejected>(outcome.actions[0])) << log;
    EXPECT_TRUE(std::get<TlsBundleRejected>(outcome.actions[0]).beforePlayback);
    EXPECT_EQ(tracker_.failure(), nullptr);

    ASSERT_TRUE(outcome.errorLine) << log;
    const std::optional<TlsOpenTarget> target = tracker_.takeDegradedReopen(*outcome.errorLine);
    ASSERT_TRUE(target) << outcome.errorLine->toStdString();
    EXPECT_EQ(target->epoch, 4);
    EXPECT_EQ(target->url, url);
    EXPECT_EQ(target->caFile, caFile);

    // The re-open verifies against the system's trust store, which does not know the test CA:
    // GnuTLS refuses the server, and with no bundle of its own the open blames nobody.
    const PlaybackTlsDecision degraded = degradedAfterBundleRejected(target->url);
    const OpenOutcome reopened =
        core_.open(tracker_, 5, degraded, target->url, StreamTuningKind::localOrLoopback);
    const std::string reopenLog = describe(reopened).toStdString();
    EXPECT_FALSE(reopened.played) << reopenLog;
    EXPECT_TRUE(
        reopened.tlsLines.contains(QStringLiteral("tls: Peer certificate failed verification")))
        << reopenLog;
    EXPECT_TRUE(reopened.actions.empty());
}

// https that should verify but has no usable bundle is verified against the system's trust
// store: a server only the test CA vouches for is refused, a refusal nobody is told about.
TEST_F(PlaybackTlsEngineTest, VerifyPolicyWithoutABundleUsesTheSystemTrustStore) {
    const QString dir = temp.filePath("no-bundle");
    CaBundleManager unbuilt([] { return QList<QSslCertificate>{}; },
                            [dir]() -> QCoro::Task<QString> { co_return dir; });
    for (TlsFileServer* server : {rightName_, selfSigned_}) {
        const QString url = server->url("clip.mkv");
        const PlaybackTlsDecision decision =
            runTask(decidePlaybackTls(PlaybackTlsPolicy::verify, url, &unbuilt));
        ASSERT_EQ(decision.mode, PlaybackTlsMode::unverifiedPlatformPending);
        ASSERT_EQ(decision.lavfOptionsFor(url), QStringLiteral("tls_verify=1"));
        const OpenOutcome outcome =
            core_.open(tracker_, 1, decision, url, StreamTuningKind::localOrLoopback);
        const std::string log = describe(outcome).toStdString();
        EXPECT_FALSE(outcome.played) << log;
        EXPECT_TRUE(
            outcome.tlsLines.contains(QStringLiteral("tls: Peer certificate failed verification")))
            << log;
        EXPECT_TRUE(outcome.actions.empty()) << log;
        EXPECT_TRUE(outcome.errorLine) << log;
    }
}

} // namespace
