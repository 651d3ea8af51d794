#pragma once

#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "domain/player/decoder_error_router.h"
#include "domain/player/player_collaborators.h"
#include "domain/player/video_codec_route.h"
#include "domain/player/video_verdict_applier.h"

namespace kestro {

class MpvChannel;
namespace velune {
class NativeVideoController;
}

// The session's video verdicts: the route judged at open with the errors held meanwhile, the
// decoder error router and its holds, the verdicts' effects on the state, the file-end errors,
// the re-open after a rejected CA bundle and the video output's error watch. Everything runs
// on the UI loop and is tied to the file epoch it began under.
class SessionVerdicts final : public PlayerVerdicts {
public:
    static constexpr std::chrono::milliseconds kNothingToPlayWait{300};
    static constexpr std::chrono::milliseconds kRouteRead{800};
    static constexpr std::chrono::milliseconds kDecoderKnowledgeWait{1000};
    static constexpr std::chrono::milliseconds kRecheckFirst{1000};
    static constexpr std::chrono::milliseconds kRecheckSecond{400};

    explicit SessionVerdicts(PlayerNotifier& session);
    ~SessionVerdicts() override;

    void fileLeaving() override;
    void resetForFile(qint64 epoch) override;
    std::optional<UnsupportedVideo> knownUnsupported(const QString& path) override;
    QCoro::Task<> beforeLoad(qint64 epoch, std::optional<PlayerLease> lease, QString path,
                             QString url, bool isLive) override;
    void opened(qint64 epoch) override;
    void openAbandoned(qint64 epoch) override;
    bool holdingVerdict() const override;
    void videoOutputReady(velune::VideoController* controller) override;
    void reportNoPicture(NoPictureOutput output) override;
    void reportHwdecForAb(const QString& requested) override;
    void positionReported(bool published) override;
    void framesArrived(qint64 epoch, bool firstInFile) override;
    void errorLine(const QString& line, qint64 epoch) override;
    bool handledElsewhere(qint64 epoch, int error) override;
    void fileEnded(qint64 epoch, int error) override;
    void dispose() override;

    // The video outputs' wait for the verdict hold.
    UndecodableVideoGate& undecodableGate();

private:
    struct JudgedOpen {
        qint64 file = 0;
        std::optional<PlayerLease> lease;
        QString path;
        QString url;
    };
    struct Alive {
        bool alive = true;
    };

    bool isCurrent(qint64 file) const;
    bool disposed() const;
    // Emits a session signal from the event loop, unless the session is disposed by then.
    void emitLater(std::function<void()> emitter);
    DecoderErrorRouter& router();
    CancellableTimerStarter verdictTimers() const;

    // The error funnel and the one publication every error line ends in.
    void funnel(const QString& line);
    void publish(const QString& line);

    std::shared_ptr<EngineLoadWatch> startLoadWatch(MpvChannel* channel, qint64 file);
    QCoro::Task<> judgeInBackground(std::shared_ptr<EngineLoadWatch> watch, JudgedOpen open);
    QCoro::Task<std::optional<VideoRouteVerdict>>
    judgeLoadedFile(std::shared_ptr<EngineLoadWatch> watch, qint64 file, QString path,
                    std::optional<EngineLoadReport>* seen);
    void stopJudging(const std::shared_ptr<EngineLoadWatch>& watch);

    void onVideoVerdicts(const VideoVerdictSettlement& settlement);
    void applyEffects(const VideoVerdictEffects& effects);
    void noteSilentPicture(const SilentPicture& silent);
    QCoro::Task<> recheckNoPicture(NoPictureReport report);
    QCoro::Task<std::optional<MpvPropertyTexts>> readVideoVerdictFacts(QStringList keys);
    QCoro::Task<> noteVideoTrack(qint64 file);
    QSet<QString> videoCodecs() const;
    bool fileHasNoSound() const;

    QCoro::Task<> onFileEndedWithError(qint64 file, int error);
    QCoro::Task<> reopenAfterBundleRejected(TlsOpenTarget target);
    QCoro::Task<> watchVideoOutputErrors(velune::VideoController* controller);
    QCoro::Task<> logHwdecForAb(QString requested);

    PlayerNotifier& session_;
    std::shared_ptr<Alive> alive_;
    VideoRouteCache routeCache_;
    LoadErrorHold loadErrorHold_;
    // The path the open looked up, and whether it found a verdict.
    std::optional<std::pair<QString, bool>> routeLookup_;
    std::optional<JudgedOpen> judgedOpen_;
    // The watch an open started, until it completes or gives up.
    std::shared_ptr<EngineLoadWatch> openWatch_;
    qint64 openWatchFile_ = -1;
    std::pair<qint64, QSet<QString>> loadedVideoCodecs_{-1, {}};
    std::optional<SilentPicture> silentPicture_;
    std::unique_ptr<DecoderErrorRouter> router_;
    std::unique_ptr<UndecodableVideoGate> gate_;
    VideoVerdictApplier applier_;
    std::optional<qint64> videoTrackId_;
    std::optional<bool> channelAnswers_;
    std::function<void()> stopVideoOutputErrorWatch_;
    bool disposed_ = false;
};

// Logs each error text the video output reports, under "VideoOutput", one already there at
// once. The answer stops the watch.
std::function<void()> watchVideoOutputErrors(velune::NativeVideoController& controller);

} // namespace kestro
