#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "domain/audio_session/audio_session_controller.h"
#include "domain/engine/engine_overrides_apply.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_decoder_capability.h"
#include "domain/engine/playback_tls.h"
#include "domain/player/engine_writes.h"
#include "domain/player/file_end_watch.h"
#include "domain/player/playback_intent.h"
#include "domain/player/playback_open_facts.h"
#include "domain/player/playback_tls_watch.h"
#include "domain/player/player_collaborators.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"
#include "domain/player/player_tracks.h"
#include "domain/player/video_verdicts.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "domain/subtitle/subtitle_style.h"
#include "domain/subtitle/text_overlay_handover.h"
#include "domain/subtitle/texture_subtitle_report.h"
#include "player/player.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"
#include "toolkit/subscription.h"
#include "toolkit/text_map.h"
#include "toolkit/timestamp.h"

namespace kestro::velune {
class VideoController;
}

namespace kestro {

class CaBundleManager;
class EngineLogSessionWriter;
class PreferencesStore;
class SubtitleDecoderKnowledge;
class SubtitleEffectsSwitch;

// What `open` came to.
enum class PlayerOpenOutcome { opened, superseded, failed };
QString toString(PlayerOpenOutcome outcome); // "PlayerOpenOutcome.opened"

// Where the engine stood when a file ended: carried by `ended` and `interrupted`.
struct PlaybackEndSignal {
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    // Whole milliseconds of position over duration; 0.0 below a 1 ms duration.
    double progress() const;
};

// How the session makes its engine: the real libmpv player, its engine channel and its video
// controller; tests make scripted ones.
struct PlayerEngine {
    using MakePlayer = std::function<std::unique_ptr<velune::Player>(velune::PlayerConfiguration)>;
    using ChannelOf = std::function<SharedFuture<MpvChannel*>(velune::Player&)>;
    // None keeps the session without a video output (a scripted player has nothing to draw).
    using MakeVideoController =
        std::function<std::unique_ptr<velune::VideoController>(velune::Player&)>;

    MakePlayer makePlayer;
    ChannelOf channelOf;
    MakeVideoController makeVideoController;
    // Written once the engine starts; none on this build. A "hwdec-image-format" among them
    // arms the decoding comparison report of each file.
    std::vector<EngineInitWrite> startupWrites;

    // libmpv through the binding, MpvChannel::of, the texture video controller.
    static PlayerEngine libmpv();
};

struct PlayerSessionSetup {
    std::shared_ptr<AudioSessionController> audioSession;
    // Every wait and timer of the session; QTimer ones when empty.
    CancellableTimerStarter timers;
    // The verdict windows alone (the decoder fall-back and verdict holds, the undecodable gate,
    // the no-picture rechecks, the wait before a file-end error names its picture); `timers`
    // when empty. A test over the real engine scripts these and keeps the rest on real time.
    CancellableTimerStarter verdictTimers;
    PlayerEngine engine = PlayerEngine::libmpv();
    // The process-wide engine-log switch, read once at engine start.
    bool engineLogCapture = false;
    // The CA bundles the TLS decision and the TLS watch read; the process's manager when null.
    CaBundleManager* caBundles = nullptr;
    // Diagnoses a refused server certificate; the real probe when empty.
    PlaybackTlsWatch::CertificateProbe certificateProbe;
    // The later subsystems' sides; the neutral ones when empty.
    std::function<std::unique_ptr<PlayerVerdicts>(PlayerNotifier&)> makeVerdicts;
    std::function<std::unique_ptr<PlayerSubtitles>(PlayerNotifier&)> makeSubtitles;
    // Where the decoder knowledge is kept; the shared store when empty.
    std::optional<SharedFuture<PreferencesStore*>> preferences;
    // The simplified-effects switch the session follows; the process's when null.
    SubtitleEffectsSwitch* effects = nullptr;
};

// The process's one playback session. It owns the engine player and publishes PlayerState;
// pages take a lease, open and stop under it, and give it back. A newer lease, open, stop or
// warm-up takes a new epoch, and work begun under an older one stops touching the engine and
// the state at its next check. Its streams are queued signals, except engagementChanges, which
// reaches listeners before the reporting call returns; nothing is emitted after dispose. UI
// thread only.
class PlayerNotifier : public Notifier<PlayerState> {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "PlayerService";
    static constexpr const char* kAudioSessionTag = "AudioSession";
    // Generated, tiny and local: the engine loads its libraries once before a page needs them.
    static constexpr const char* kWarmUpUrl = "av://lavfi:color=c=black:s=16x16:d=0.1";
    static constexpr std::chrono::milliseconds kDecoderRelease{100};

    using MediaSwitchToken = qint64;

    explicit PlayerNotifier(PlayerSessionSetup setup, QObject* parent = nullptr);
    ~PlayerNotifier() override;

    // Leases.
    PlayerLease acquire();
    bool holds(const std::optional<PlayerLease>& lease) const;
    QCoro::Task<> release(PlayerLease lease);
    QCoro::Task<> stop(std::optional<PlayerLease> lease = std::nullopt, bool parkAsPaused = false);

    QCoro::Task<PlayerOpenOutcome> open(QString url, std::optional<PlayerLease> lease,
                                        std::optional<QString> title, PlaybackTlsPolicy tlsPolicy,
                                        std::optional<TextMap> httpHeaders = std::nullopt,
                                        bool isLive = false);
    // Loads and unloads a generated clip once; never touches the state or engagement.
    QCoro::Task<> warmUp();

    // Transport.
    QCoro::Task<bool> play(PlaybackCause cause);
    QCoro::Task<> pause(PlaybackCause cause);
    QCoro::Task<> playOrPause();
    QCoro::Task<> seek(std::chrono::microseconds position);
    QCoro::Task<> seekForward(int seconds);
    QCoro::Task<> seekBackward(int seconds);
    QCoro::Task<> setPlaybackSpeed(double rate);
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setMuted(bool muted);
    QCoro::Task<bool> setAudioDelay(double seconds);
    QCoro::Task<> setAudioTrack(velune::AudioTrack track);
    QCoro::Task<> setVideoTrack(velune::VideoTrack track);
    Timestamp noteTrackSwitch();
    QCoro::Task<> resetPageAudio();
    QCoro::Task<> resetPageVideo();
    QCoro::Task<> reloadAudioOutput();

    MediaSwitchToken beginMediaSwitch(bool byViewer);
    void endMediaSwitch(MediaSwitchToken token);

    qint64 mediaEpoch() const;
    bool isPlayingNow() const;
    bool isBufferingNow() const { return bufferingFold_.value(); }
    bool isEngagedNow() const;
    double cacheBufferingState() const;
    std::chrono::microseconds currentDuration() const { return state().duration; }
    std::optional<PlaybackTlsDecision> tlsDecision() const;
    std::shared_ptr<PlaybackTlsFailure> tlsFailure() const;

    // Subtitle ownership and bitmap subtitles.
    bool mpvOwnsAllSubtitles() const;
    bool mpvAppliesSubtitleStyle() const;
    bool canRenderNatively(const std::optional<QString>& codec, bool isBitmap) const;
    QCoro::Task<SubtitleDecodeCheck> verifyAfterSelect(QString trackId,
                                                       std::optional<QString> codec);
    std::optional<ImageSubtitleBlock>
    imageSubtitleBlockFor(const std::optional<QString>& codec) const;

    // Subtitle style, effects, fonts and visibility.
    QCoro::Task<> applySubtitleStyle(SubtitleStyle style);
    // "sub-delay" with three decimals.
    QCoro::Task<bool> setSubtitleDelay(double seconds);
    QCoro::Task<> setSubtitleVisibility(bool visible);
    // The selected subtitle track changed or was synced.
    void useSubtitleFontFor(QString trackId, bool isText, std::optional<QString> language,
                            std::optional<QString> title);
    void noteSubtitleOff();
    // A text track leaves libass for the app's overlay for the rest of the media.
    void announceOverlayHandover(const std::optional<HandoverTrack>& track,
                                 TextOverlayReason reason, const QString& detail);
    // Whether the engine draws a track with this language and title.
    bool canRenderNatively(const std::optional<QString>& codec, bool isBitmap,
                           const std::optional<QString>& language,
                           const std::optional<QString>& title) const;
    void setTextureOsdVideoRect(std::optional<QRectF> rect) { textureOsdVideoRect_ = rect; }
    // The page's T1 canvas in physical pixels, or none to let the texture follow the video.
    QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas);
    // The page's measured subtitle layout, or none; only the native player takes it.
    QCoro::Task<> setTextureSubtitleLayout(std::optional<TextureSubtitleLayout> layout);
    // Where mpv places the picture in the canvas; only the native player takes it.
    QCoro::Task<> applyVideoGeometry(MpvVideoGeometry geometry);
    // The selected track's ASS header; none unless "sid" still names `trackId`.
    QCoro::Task<std::optional<QString>> readSubtitleAssHeader(QString trackId);
    // The statistics overlay's subtitle renderer line; empty without a subtitle on a session
    // where T1 cannot run.
    QString subtitleRendererHudLine(const std::optional<QString>& codec, bool usesNativeRendering,
                                    const std::optional<QString>& trackId) const;
    // Who drew the subtitles, for the end-of-playback event.
    TextureSubtitleReport textureSubtitleReport(const std::optional<QString>& codec,
                                                bool usesNativeRendering,
                                                const std::optional<QString>& trackId) const;
    const SubtitleStyle& lastSubtitleStyle() const { return lastSubtitleStyle_; }
    std::optional<bool> subtitleVisibility() const { return subtitleVisibility_; }
    const std::optional<QString>& currentSubtitleFont() const { return currentFont_; }
    const UncoveredTextTracks& uncoveredTextTracks() const { return uncoveredTextTracks_; }

    // Read-only accessors for the pages.
    velune::Player& player() const { return *player_; }
    velune::VideoController* videoController() const { return videoController_.get(); }
    MpvVideoOutputPath outputPath() const { return outputPath_; }
    const MpvDecoderCapability& decoderCapability() const { return decoderCapability_; }
    const QString& mpvVersion() const { return mpvVersion_; }
    SharedFuture<void> decoderKnowledgeLoaded() const { return decoderKnowledgeLoaded_; }
    // The undecodable subtitle codecs of the running engine build; null until the start-up
    // step made it.
    const SubtitleDecoderKnowledge* decoderKnowledge() const { return decoderKnowledge_.get(); }
    std::chrono::microseconds enginePosition() const { return enginePosition_; }
    std::optional<Timestamp> lastTrackSwitchAt() const { return lastTrackSwitchAt_; }
    bool videoFramesSeen() const { return videoFramesSeen_; }
    // The channel once it arrived; null before or without one.
    MpvChannel* channel() const { return channel_; }
    const std::shared_ptr<PlayerTracks>& tracks() const { return tracks_; }
    const EngineWrites& engineWrites() const { return *writes_; }
    const std::optional<AudioSessionTransport>& lastTransport() const { return lastTransport_; }

    // The screen's answer on the current file's picture; pictureCheckChanges tells when to
    // read it again.
    PictureCheck pictureCheck() const;
    // What mpv settled on for the open file, completed from a standing undecodable verdict;
    // the empty facts for a player that is not the libmpv one.
    QCoro::Task<PlaybackOpenEngineFacts> playbackOpenEngineFacts();
    // The picture of the current file is known to reach the screen.
    void pictureChecked();
    // A video output (the texture fall-back, the video plane) saw no picture come out of the
    // current file; the picture counts as checked.
    void reportNoPicture(NoPictureOutput output);
    // Errors published so far.
    qint64 errorSerial() const { return errorSerial_; }

    // For the verdicts: an engine error line for the page to show.
    void publishPlayerError(const QString& line);
    // For the verdicts: the current file ended with an engine error.
    void publishFileEndError(qint64 epoch, int error);
    // One event on `changes`, unless disposed by then.
    void emitCapabilityChange();

    // Called by the registry only.
    void dispose();

signals:
    // The output path or the subtitle ownership changed.
    void changes();
    void bufferingChanges(bool buffering);
    void engagementChanges(bool engaged);
    void ended(const kestro::PlaybackEndSignal& signal);
    void interrupted(const kestro::PlaybackEndSignal& signal);
    void playbackError(const QString& line);
    void playRefused();
    // The engine refused the server certificate of an armed open.
    void tlsFailed(std::shared_ptr<kestro::PlaybackTlsFailure> failure);
    void mediaReloaded();
    // A file stopped because its load report showed an unsupported video.
    void videoRouteChanged(const kestro::VideoRouteChange& change);
    // pictureCheck may read otherwise now.
    void pictureCheckChanges();

private:
    friend class SessionVerdicts;
    struct Alive;

    // Engine start and its handlers.
    void startEngine();
    void onChannel(MpvChannel* channel);
    void onPlaying(bool playing);
    void onBuffering(bool buffering);
    void onCompleted(bool completed);
    void onPosition(std::chrono::microseconds position);
    void onDuration(std::chrono::microseconds duration);
    void onBuffer(std::chrono::microseconds buffer);
    void onRate(double rate);
    void onErrorLine(const QString& line);
    void onVideoParams(const velune::VideoParams& params);
    void onSubtitle(const std::array<QString, 2>& lines);
    void onAudioBitrate(const std::optional<double>& bitrate);
    void applyBufferingChange(std::optional<bool> change, std::optional<bool> isPlaying);
    void sampleNetworkSpeed(std::chrono::microseconds buffer);
    void dispatchEndOfStream();
    QCoro::Task<> loadDecoderKnowledge();
    // Subtitle style, effects and fonts (player_notifier_subtitles.cpp).
    // The session's own T1 side: the texture canvas over this session's engine and state.
    std::unique_ptr<PlayerSubtitles> makeTextureCanvas();
    // The engine channel once it arrived; null for a player that is not the native one.
    QCoro::Task<MpvChannel*> nativeChannel();
    QCoro::Task<> applySubtitleSize(SubtitleStyle style);
    bool decideSubtitleEffects(const EngineOverrides& overrides);
    void onSubtitleEffectsChanged();
    void applySubtitleTrackFont();
    void noteSubtitleTextCoverage(const QStringList& lines);
    void noteSubtitleGlyphFailure(const StampedGlyphFailure& failure);
    // An open's reset: the media's uncovered tracks go and the hand-over starts a new file.
    void newSubtitleFile(int startFileCount);
    QCoro::Task<> openDecoderKnowledge();
    // The codec's check after selecting a bitmap subtitle, and the knowledge kept in line.
    QCoro::Task<SubtitleDecodeCheck> checkAfterSelect(QString trackId, QString codec);
    // One read of "sid" and the track list: the check and the "sid" read.
    QCoro::Task<std::pair<SubtitleDecodeCheck, QString>> probeAfterSelect(QString trackId);
    bool knownUndecodable(const std::optional<QString>& codec) const;

    // Opening and stopping.
    QCoro::Task<PlayerOpenOutcome> openSteps(QString url, std::optional<PlayerLease> lease,
                                             std::optional<QString> title,
                                             PlaybackTlsPolicy tlsPolicy,
                                             std::optional<TextMap> httpHeaders, bool isLive);
    QCoro::Task<> stopMedia(qint64 epoch, bool parkAsPaused = false);
    QCoro::Task<> stopPlayer();
    QCoro::Task<PlayerOpenOutcome> refuseUnverifiableOpen();
    PlayerOpenOutcome refuseUnsupportedVideo(const UnsupportedVideo& unsupported);
    // One more step of the verdict revision: the hold started or stopped holding, or the
    // undecodable verdict came or went.
    void bumpVerdictRevision();

    QCoro::Task<bool> mpvSet(QString name, QString value);
    QCoro::Task<bool> writeEngineVolume();

    // Audio focus and transport.
    QCoro::Task<bool> requestFocus();
    void emitPlayRefused(const QString& text);
    void reportTransport();
    void reportEngagement();

    void publishState(PlayerState next);
    // Emits a queued signal, unless the session is disposed by then.
    template <typename F> void post(F emitter);

    PlayerSessionSetup setup_;
    std::shared_ptr<Alive> alive_;
    std::shared_ptr<velune::Player> player_;
    std::unique_ptr<velune::VideoController> videoController_;
    // The engine-log session file's writer while the switch is on; outlives the subscriptions.
    std::unique_ptr<EngineLogSessionWriter> engineLogSession_;
    std::vector<std::unique_ptr<Subscription>> subscriptions_;
    std::chrono::microseconds enginePosition_{0};
    std::chrono::microseconds positionClockStart_{0};
    std::optional<qint64> lastPositionPublishedAt_;
    std::unique_ptr<PlaybackTlsWatch> tlsWatch_;
    std::chrono::microseconds lastBuffer_{0};
    std::chrono::microseconds lastSampleAt_{0};
    double assumedBitRate_ = 0;
    double smoothedSpeed_ = 0;
    PlayerOwnership ownership_;
    // When the engine last stopped; none before the first stop.
    std::optional<std::chrono::microseconds> decoderReleaseStart_;
    qint64 reopenCount_ = 0;
    std::shared_ptr<AudioSessionController> audioSession_;
    PlaybackIntent intent_;
    int openDepth_ = 0;
    std::set<MediaSwitchToken> mediaSwitches_;
    MediaSwitchToken nextSwitchToken_ = 1;
    bool lastEngaged_ = false;
    double volume_ = 1.0;
    bool isLive_ = false;
    bool parkAsPaused_ = false;
    std::optional<AudioSessionTransport> lastTransport_;
    std::chrono::microseconds transportClockStart_{0};
    std::chrono::microseconds lastTransportAt_{0};
    MpvVideoOutputPath outputPath_ = MpvVideoOutputPath::textureDefault;
    std::optional<std::chrono::microseconds> bufferingStartedAt_;
    PlaybackBufferingFold bufferingFold_;
    bool engineLogCapture_ = false;
    std::optional<SharedFuture<MpvChannel*>> channelFuture_;
    QPointer<MpvChannel> channel_;
    bool hwdecReportDue_ = false;
    std::optional<QString> hwdecAbRequested_;
    bool channelAnswers_ = false;
    bool videoFramesSeen_ = false;
    std::optional<Timestamp> lastTrackSwitchAt_;
    std::shared_ptr<PlayerTracks> tracks_;
    // The one chain of "sub-ass-override" turns.
    AsyncMutex subAssChain_;
    std::unique_ptr<EngineWrites> writes_;
    std::optional<FlagDecision> aoDecision_;
    std::unique_ptr<FileEndWatch> fileEndWatch_;
    std::unique_ptr<PlayerVerdicts> verdicts_;
    std::unique_ptr<PlayerSubtitles> subtitles_;
    QString mpvVersion_;
    MpvDecoderCapability decoderCapability_ = MpvDecoderCapability::unknown();
    SharedFuture<void> decoderKnowledgeLoaded_;
    std::unique_ptr<SubtitleDecoderKnowledge> decoderKnowledge_;
    SubtitleEffectsSwitch* effects_ = nullptr;
    SubtitleStyle lastSubtitleStyle_;
    std::optional<bool> subtitleVisibility_;
    // The (language, title) of the selected subtitle track, its id, and the family last
    // written for it.
    std::optional<UncoveredTextTracks::Key> fontTrack_;
    std::optional<QString> currentTrackId_;
    std::optional<QString> currentFont_;
    UncoveredTextTracks uncoveredTextTracks_;
    TextOverlayHandover textHandover_{uncoveredTextTracks_};
    std::optional<QRectF> textureOsdVideoRect_;
    std::optional<qint64> fileEndErrorEpoch_;
    qint64 errorSerial_ = 0;
    // Without a video plane or a texture fall-back every open starts with its picture seen.
    bool pictureSeen_ = false;
    qint64 verdictRevision_ = 0;
    bool disposed_ = false;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::PlaybackEndSignal)
