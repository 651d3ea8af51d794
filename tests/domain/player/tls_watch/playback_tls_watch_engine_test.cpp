// The TLS watch and the stream tuning on a real player against `openssl s_server` on loopback,
// as the session runs an open: decision, tuning, arm, load, and the engine's own log lines.
// FFmpeg's lines reach only the oldest live libmpv core of the process, so the suite's one
// player is the only core this process makes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "domain/engine/mpv_channel.h"
#include "domain/player/engine_writes.h"
#include "domain/player/playback_tls_watch.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/run_task.h"
#include "support/short_core_life.h"
#include "support/temp_dir.h"
#include "support/tls_playback_site.h"
#include "toolkit/async/async_mutex.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

class PlaybackTlsWatchEngineTest : public test::TempDirTest {
    // First, so that it outlives the players the fixture disposes.
    ::kestro::test::ShortCoreLife shortCoreLife_;
protected:
    static void SetUpTestSuite() {
        velune::Velune::ensureInitialized();
        site_ = new test::TlsPlaybackSite();

        velune::PlayerConfiguration configuration;
        configuration.logLevel = velune::MPVLogLevel::warn;
        player_ = new velune::Player(configuration);
        auto& native = dynamic_cast<velune::NativePlayer&>(player_->platform());
        runTask(native.initialized().wait());
        runTask(native.setProperty("ao", "null"));
        // As the session starts its engine: TLS is verified only where an open asks for it.
        runTask(native.setProperty("tls-verify", "no"));
        channel_ = runTask(MpvChannel::of(*player_).wait());
    }
    static void TearDownTestSuite() {
        runTask(player_->dispose());
        const SharedFuture<void> destroyed =
            dynamic_cast<velune::NativePlayer&>(player_->platform()).coreDestroyed();
        runTask(destroyed.wait(), velune::NativePlayer::coreDestroyDelay() + 10s);
        delete player_;
        delete site_;
    }

    void SetUp() override {
        logs_ = player_->stream().log.listen(
            [this](const velune::PlayerLog& line) { watch_->onEngineLog(line.prefix, line.text); });
        positions_ = player_->stream().position.listen([this](std::chrono::microseconds position) {
            if (position > 0us) {
                watch_->playbackStarted();
                played_ = true;
            }
        });
        QObject::connect(channel_, &MpvChannel::fileEvent, watch_.get(),
                         [this](const MpvFileEvent& event) {
                             if (const auto* ended = std::get_if<MpvFileEnded>(&event))
                                 endings_.push_back(*ended);
                         });
        QObject::connect(watch_.get(), &PlaybackTlsWatch::tlsFailed,
                         [this](std::shared_ptr<PlaybackTlsFailure> failure) {
                             failures_.push_back(std::move(failure));
                         });
    }
    void TearDown() override {
        runTask(player_->stop());
        processEventsUntil([] { return false; }, 300ms);
    }

    // Runs an open as the session does and waits until it plays, ends or is refused.
    void open(const QString& url, PlaybackTlsPolicy policy, CaBundleManager* bundles) {
        const PlaybackTlsDecision decision = runTask(decidePlaybackTls(policy, url, bundles));
        watch_->beginOpen(++epoch_, decision);
        ASSERT_TRUE(runTask(writes_.applyStreamTuning(url, false, decision)));
        watch_->arm(url, std::nullopt, false);
        runTask(player_->open(velune::Media(url)));
        ASSERT_TRUE(processEventsUntil(
            [&] { return played_ || !endings_.empty() || !failures_.empty(); }, 30s));
    }

    static inline test::TlsPlaybackSite* site_ = nullptr;
    static inline velune::Player* player_ = nullptr;
    static inline MpvChannel* channel_ = nullptr;
    static inline qint64 epoch_ = 0;

    std::unique_ptr<PlaybackTlsWatch> watch_ =
        std::make_unique<PlaybackTlsWatch>(site_->testCa(), test::TlsPlaybackSite::probeTrustingTheTestCa);
    AsyncMutex subAssChain_;
    EngineWrites writes_{{[] { return MpvChannel::of(*player_); }, [] { return true; },
                          [] { return MpvVideoOutputPath::textureDefault; },
                          [](const EngineOverrides&) { return false; }, [](bool) {}},
                         subAssChain_};
    std::unique_ptr<Subscription> logs_;
    std::unique_ptr<Subscription> positions_;
    bool played_ = false;
    std::vector<MpvFileEnded> endings_;
    std::vector<std::shared_ptr<PlaybackTlsFailure>> failures_;
};

TEST_F(PlaybackTlsWatchEngineTest, SelfSignedServerIsOneFailureBeforePlaybackAndIsDiagnosed) {
    open(site_->selfSignedUrl(), PlaybackTlsPolicy::verify, site_->testCa());
    ASSERT_EQ(failures_.size(), 1u);
    const std::shared_ptr<PlaybackTlsFailure> failure = failures_[0];
    EXPECT_FALSE(failure->afterStart()); // phase open
    EXPECT_EQ(failure->epoch(), epoch_);
    EXPECT_TRUE(processEventsUntil([&] { return failure->diagnosis().has_value(); }, 30s));
    EXPECT_EQ(failure->diagnosis()->problem, TlsCertificateProblem::selfSigned)
        << failure->toString().toStdString();
    // The engine's later lines of the same refusal are not reported again.
    processEventsUntil([&] { return !endings_.empty(); }, 10s);
    EXPECT_EQ(failures_.size(), 1u);
    EXPECT_FALSE(played_);
}

TEST_F(PlaybackTlsWatchEngineTest, ServerTheBundleVouchesForPlays) {
    open(site_->rightNameUrl(), PlaybackTlsPolicy::verify, site_->testCa());
    EXPECT_TRUE(played_);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(watch_->tlsDecision()->mode, PlaybackTlsMode::verified);
}

// Without a usable bundle the open is verified against the system's trust store, which does not
// know the test CA: the engine refuses the file, and the watch has nobody to blame.
TEST_F(PlaybackTlsWatchEngineTest, VerifyPolicyWithoutABundleEndsInTheEnginesTlsError) {
    open(site_->rightNameUrl(), PlaybackTlsPolicy::verify, site_->noBundle());
    EXPECT_TRUE(processEventsUntil([&] { return !endings_.empty(); }, 30s));
    ASSERT_EQ(endings_.size(), 1u);
    EXPECT_EQ(endings_[0].reason, 4); // error
    EXPECT_EQ(endings_[0].error, -13);
    EXPECT_FALSE(played_);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(watch_->tlsFailure(), nullptr);
}

TEST_F(PlaybackTlsWatchEngineTest, LegacyUnverifiedSourcePlaysFromASelfSignedServer) {
    open(site_->selfSignedUrl(), PlaybackTlsPolicy::legacyUnverified, site_->testCa());
    EXPECT_TRUE(played_);
    EXPECT_TRUE(failures_.empty());
}

} // namespace
} // namespace kestro
