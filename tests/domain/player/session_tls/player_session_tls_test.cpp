// The session's opens of https media against `openssl s_server` on loopback, from the lease to
// the page's state and streams. FFmpeg's lines reach only the oldest live libmpv core of the
// process, so each test's session is the only core there is: its folder runs in a process of
// its own, and each test waits for its session's core to go.
#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>

#include "domain/player/player_notifier.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "support/tls_playback_site.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

class PlayerSessionTlsTest : public TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        site_ = new TlsPlaybackSite();
    }
    static void TearDownTestSuite() { delete site_; }

    void TearDown() override {
        if (!session)
            return;
        const SharedFuture<void> gone =
            static_cast<velune::NativePlayer&>(session->player().platform()).coreDestroyed();
        session->dispose();
        session.reset();
        runTask(gone.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
    }

    // A session over the real engine, without video output, reading the given bundles.
    void start(CaBundleManager* bundles) {
        PlayerSessionSetup setup;
        setup.engine.makeVideoController = {};
        setup.caBundles = bundles;
        setup.certificateProbe = TlsPlaybackSite::probeTrustingTheTestCa;
        session = std::make_unique<PlayerNotifier>(std::move(setup));
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        runTask(native.initialized().wait());
        runTask(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        QObject::connect(session.get(), &PlayerNotifier::tlsFailed,
                         [this](std::shared_ptr<PlaybackTlsFailure> failure) {
                             failures.push_back(std::move(failure));
                         });
    }

    // Opens under a lease and waits until it plays, ends with an error or is refused.
    void play(const QString& url, PlaybackTlsPolicy policy) {
        const PlayerLease lease = session->acquire();
        ASSERT_EQ(runTask(session->open(url, lease, std::nullopt, policy), 30s),
                  PlayerOpenOutcome::opened);
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return session->enginePosition() > 0us || session->state().fileEndError ||
                       !failures.empty();
            },
            30s));
    }

    static inline TlsPlaybackSite* site_ = nullptr;

    std::unique_ptr<PlayerNotifier> session;
    std::vector<std::shared_ptr<PlaybackTlsFailure>> failures;
};

TEST_F(PlayerSessionTlsTest, ASelfSignedServerIsOneFailureWhileOpening) {
    start(site_->testCa());
    play(site_->selfSignedUrl(), PlaybackTlsPolicy::verify);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0]->afterStart());
    EXPECT_EQ(failures[0]->epoch(), session->mediaEpoch());
    EXPECT_EQ(session->tlsFailure(), failures[0]);
    EXPECT_TRUE(processEventsUntil([&] { return failures[0]->diagnosis().has_value(); }, 30s));
    EXPECT_EQ(failures[0]->diagnosis()->problem, TlsCertificateProblem::selfSigned);
    processEventsUntil([&] { return session->state().fileEndError.has_value(); }, 10s);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(session->enginePosition(), 0us);
}

TEST_F(PlayerSessionTlsTest, AServerTheBundleVouchesForPlays) {
    start(site_->testCa());
    play(site_->rightNameUrl(), PlaybackTlsPolicy::verify);
    EXPECT_GT(session->enginePosition(), 0us);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(session->tlsDecision()->mode, PlaybackTlsMode::verified);
    EXPECT_FALSE(session->state().fileEndError);
}

// Verified against the system's store, which does not know the test CA: the file ends in the
// engine's "loading failed", once, in the page's state.
TEST_F(PlayerSessionTlsTest, WithoutABundleTheOpenEndsInAFileEndError) {
    start(site_->noBundle());
    play(site_->rightNameUrl(), PlaybackTlsPolicy::verify);
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-13, std::nullopt}));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(session->enginePosition(), 0us);
}

TEST_F(PlayerSessionTlsTest, ALegacyUnverifiedSourcePlaysFromASelfSignedServer) {
    start(site_->testCa());
    play(site_->selfSignedUrl(), PlaybackTlsPolicy::legacyUnverified);
    EXPECT_GT(session->enginePosition(), 0us);
    EXPECT_TRUE(failures.empty());
}

// GnuTLS cannot read the bundle: the open is made once more against the system's store, which
// does not know the test CA either, so the file ends in the engine's "loading failed".
TEST_F(PlayerSessionTlsTest, ABundleBrokenAfterItsBuildReopensOnceAgainstTheSystemStore) {
    const QString caPath = TestPki::shared().path(QStringLiteral("ca.pem"));
    const QString bundleDir = temp.makeDir(QStringLiteral("bundles"));
    CaBundleManager bundles([caPath] { return QSslCertificate::fromPath(caPath); },
                            [bundleDir]() -> QCoro::Task<QString> { co_return bundleDir; });
    runTask(bundles.build());
    const std::optional<QString> bundle = bundles.usableBundlePath();
    ASSERT_TRUE(bundle);
    QFile broken(*bundle);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("-----BEGIN CERTIFICATE-----\nMIIB!!!!\n-----END CERTIFICATE-----\n");
    broken.close();

    start(&bundles);
    int reloads = 0;
    QObject::connect(session.get(), &PlayerNotifier::mediaReloaded, [&] { ++reloads; });
    play(site_->rightNameUrl(), PlaybackTlsPolicy::verify);
    ASSERT_TRUE(processEventsUntil([&] { return session->state().fileEndError.has_value(); }, 30s));
    EXPECT_EQ(session->state().fileEndError, (FileEndError{-13, std::nullopt}));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(session->tlsDecision()->mode, PlaybackTlsMode::degradedBundleRejected);
    EXPECT_EQ(session->enginePosition(), 0us);
    EXPECT_TRUE(failures.empty());
    processEventsFor(1s);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(session->enginePosition(), 0us);
}

} // namespace
} // namespace kestro::test
