// The session's TLS watch over scripted engine log lines: what each line does for the open's
// decision, the queued failure report, the certificate diagnosis and the CA bundle's fate.
#include <QFile>
#include <QSslConfiguration>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/storage/app_storage.h"
#include "domain/player/playback_tls_watch.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;
using test::runTask;

const QString kFfmpeg = QStringLiteral("ffmpeg");
// The three lines lead to different outcomes: this one blames the server, kUnparsable makes the
// watch reject the CA bundle, and kMissing makes it restore the bundle file. They keep their
// trailing newline, so the watch has to match them with it.
const QString kRefused = QStringLiteral("tls: Peer certificate failed verification\n");
const QString kUnparsable = QStringLiteral("tls: Base64 decoding error.\n");
const QString kMissing = QStringLiteral("tls: Error while reading file.\n");
const QString kUrl = QStringLiteral("https://media.example.com/v.mkv");

// Takes the answer by value, so the coroutine holds its own copy. With no answer it throws inside
// the task, and the watch meets the failure when it awaits the probe, not when it calls it.
QCoro::Task<TlsProbeResult> answerProbe(std::optional<TlsProbeResult> result) {
    if (!result)
        throw std::runtime_error("no route to host");
    co_return *result;
}

class PlaybackTlsWatchTest : public test::TempDirTest {
protected:
    void SetUp() override {
        const QString dir = temp.filePath("bundles");
        // Takes at most one system certificate, which is enough for a real bundle file in the
        // test's own folder.
        bundles_ = std::make_unique<CaBundleManager>(
            [] { return QSslConfiguration::systemCaCertificates().mid(0, 1); },
            [dir]() -> QCoro::Task<QString> { co_return dir; });
        runTask(bundles_->build());
        // Stops the test early, since verified() would otherwise build a decision without a bundle
        // path and the watch would ignore the lines.
        ASSERT_TRUE(bundles_->usableBundlePath());
        watch_ = std::make_unique<PlaybackTlsWatch>(bundles_.get(), [this](QString url) {
            probedUrls_ << url;
            return answerProbe(probeAnswer_);
        });
        QObject::connect(watch_.get(), &PlaybackTlsWatch::tlsFailed,
                         [this](std::shared_ptr<PlaybackTlsFailure> failure) {
                             reported_.push_back(std::move(failure));
                         });
    }

    PlaybackTlsDecision verified() const {
        return {PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, bundles_->usableBundlePath()};
    }
    // Follows the session's order, decision first and then the armed URL, but loads nothing: the
    // tests feed the engine's lines by hand.
    void open(qint64 epoch, const PlaybackTlsDecision& decision) {
        watch_->beginOpen(epoch, decision);
        watch_->arm(kUrl, std::nullopt, false);
    }
    // The service's lines since the previous look.
    QStringList newLines() {
        const QStringList lines = log_.lines(QStringLiteral("[PlayerService]"));
        log_.skip();
        return lines;
    }
    // Turns the loop until the failure's diagnosis is in and queued reports have arrived.
    void settle(const std::shared_ptr<PlaybackTlsFailure>& failure) {
        // The assertion only leaves this helper, not the test. The second wait has a condition
        // that never holds, so it turns the loop for the full 50 ms and gives a surplus report
        // time to show up.
        ASSERT_TRUE(processEventsUntil([&] { return failure->diagnosis().has_value(); }));
        processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    // The log's folder is resolved afresh for each test.
    ScopedInstance<AppStorageResolution> resolution_{AppStorageResolution{}};
    test::AppLogTail log_;
    std::unique_ptr<CaBundleManager> bundles_;
    std::optional<TlsProbeResult> probeAnswer_ =
        TlsProbeResult{TlsCertificateProblem::selfSigned, TlsOsTrust::no, TlsFailureHop::origin};
    QStringList probedUrls_;
    // Declared after bundles_ and probeAnswer_, so it is destroyed before them; it holds a bare
    // pointer to the manager, and its probe reads the answer.
    std::unique_ptr<PlaybackTlsWatch> watch_;
    std::vector<std::shared_ptr<PlaybackTlsFailure>> reported_;
};

TEST_F(PlaybackTlsWatchTest, RefusedCertificateIsReportedOnceFromTheLoopAndDiagnosed) {
    open(3, verified());
    ASSERT_EQ(watch_->tlsDecision(), verified());
    for (int i = 0; i < 3; ++i)
        watch_->onEngineLog(kFfmpeg, kRefused);
    // The report travels through the event loop, never from inside the log listener.
    EXPECT_TRUE(reported_.empty());
    // The failure can be read at once, while the signal that carries it is still queued.
    const std::shared_ptr<PlaybackTlsFailure> failure = watch_->tlsFailure();
    ASSERT_NE(failure, nullptr);
    settle(failure);
    ASSERT_EQ(reported_.size(), 1u);
    EXPECT_EQ(reported_[0], failure);
    EXPECT_EQ(failure->epoch(), 3);
    EXPECT_FALSE(failure->afterStart()); // phase open
    EXPECT_EQ(failure->diagnosis(), probeAnswer_);
    // One probe for three refusals, sent to the armed URL.
    EXPECT_EQ(probedUrls_, QStringList{kUrl});
    // The decision, the refusal and the diagnosis make three lines; the two repeated refusals add
    // none.
    EXPECT_EQ(newLines().size(), 3);

    // After the first position the next open's refusal is midstream.
    open(4, verified());
    watch_->playbackStarted();
    watch_->onEngineLog(kFfmpeg, kRefused);
    settle(watch_->tlsFailure());
    ASSERT_EQ(reported_.size(), 2u);
    EXPECT_TRUE(reported_[1]->afterStart());
}

TEST_F(PlaybackTlsWatchTest, ProbeThatFailsStillCompletesTheDiagnosisAsUnknownAtTheOrigin) {
    // An empty answer makes answerProbe throw, so the diagnosis has to come from the watch's
    // fallback.
    probeAnswer_.reset();
    open(7, verified());
    watch_->onEngineLog(kFfmpeg, kRefused);
    const std::shared_ptr<PlaybackTlsFailure> failure = watch_->tlsFailure();
    settle(failure);
    EXPECT_EQ(failure->diagnosis(), TlsProbeResult::unknownAt(TlsFailureHop::origin));
    // The future completes with the fallback value too, so whoever awaits it does not see the
    // probe's exception.
    EXPECT_EQ(runTask(failure->diagnosisFuture().wait()),
              TlsProbeResult::unknownAt(TlsFailureHop::origin));
    const QStringList lines = newLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("TLS: PlaybackTlsDecision(verify \u2192 verified)")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral("TLS: mpv rejected the server certificate (open 7); playback refused")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("TLS diagnosis (open 7): ") +
                                  TlsProbeResult::unknownAt(TlsFailureHop::origin).toString()))
        << lines[2].toStdString();
}

TEST_F(PlaybackTlsWatchTest, MissingBundleIsRestoredAndAnUnusableOneRejectedBeforePlayback) {
    // A copy of the path, needed further down once the manager has rejected the bundle.
    const QString bundle = *bundles_->usableBundlePath();
    open(5, verified());
    ASSERT_TRUE(QFile::remove(bundle));
    watch_->onEngineLog(kFfmpeg, kMissing);
    // The restore runs through the event loop, so the file is not expected back straight after the
    // log line.
    EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(bundle); }));

    watch_->onEngineLog(kFfmpeg, kUnparsable);
    EXPECT_TRUE(bundles_->isRejected());
    // A refusal after the bundle's own failure is the bundle's fault, not the server's.
    watch_->onEngineLog(kFfmpeg, kRefused);
    EXPECT_EQ(watch_->tlsFailure(), nullptr);
    // The re-open is handed out for the engine's own failure text naming the armed URL, here with
    // its closing full stop. The target carries the epoch and the rejected file, so the caller can
    // tell which open and which bundle it replaces.
    const std::optional<TlsOpenTarget> target =
        watch_->takeDegradedReopen(QStringLiteral("Failed to open ") + kUrl + QLatin1Char('.'));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->epoch, 5);
    EXPECT_EQ(target->caFile, bundle);
    EXPECT_TRUE(newLines().last().endsWith(
        QStringLiteral("TLS: GnuTLS rejected the CA bundle (open 5, before "
                       "playback: re-opening against the system trust store once it fails)")));

    // The next open that still carries the bundle: a rejection after playback started is left
    // to the engine.
    open(6, {PlaybackTlsPolicy::verify, PlaybackTlsMode::verified, bundle});
    watch_->playbackStarted();
    watch_->onEngineLog(kFfmpeg, kUnparsable);
    EXPECT_FALSE(watch_->takeDegradedReopen(QStringLiteral("Failed to open ") + kUrl));
    EXPECT_TRUE(
        newLines().last().endsWith(QStringLiteral("TLS: GnuTLS rejected the CA bundle (open 6, "
                                                  "midstream: left to reconnect/recovery)")));
}

TEST_F(PlaybackTlsWatchTest, NothingIsReportedWithoutABundleOrOnceTheWatchIsDisposed) {
    // Verified against the system's store, without a bundle of the open's own: the engine's
    // refusal ends the open through its file-end error alone.
    for (PlaybackTlsMode mode :
         {PlaybackTlsMode::unverifiedPlatformPending, PlaybackTlsMode::degradedBundleRejected}) {
        // Neither mode comes with a bundle path, so both lines pass without a failure. The
        // unparsable line must not condemn the manager's bundle either, because this open never
        // used it.
        open(1, {PlaybackTlsPolicy::verify, mode, std::nullopt});
        watch_->onEngineLog(kFfmpeg, kRefused);
        watch_->onEngineLog(kFfmpeg, kUnparsable);
        EXPECT_EQ(watch_->tlsFailure(), nullptr);
    }
    EXPECT_FALSE(bundles_->isRejected());

    open(2, verified());
    watch_->onEngineLog(kFfmpeg, kRefused);
    const std::shared_ptr<PlaybackTlsFailure> failure = watch_->tlsFailure();
    ASSERT_NE(failure, nullptr);
    // Disposed while the report is still queued: the report is dropped, yet the diagnosis already
    // under way completes, which settle() waits for.
    watch_->dispose();
    settle(failure);
    EXPECT_TRUE(reported_.empty());
}

} // namespace
} // namespace kestro
