#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "domain/engine/mpv_decoder_capability.h"
#include "domain/engine/playback_tls.h"
#include "domain/media/media_track.h"
#include "domain/player/playback_open_facts.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_ownership.h"
#include "domain/player/player_state.h"
#include "domain/player/video_verdicts.h"
#include "domain/subtitle/sidecar_copies.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/subtitle/texture_canvas.h"
#include "domain/subtitle/texture_subtitles.h"
#include "toolkit/text_map.h"

namespace kestro {

// The engine as the sidecar subtitle copies need it: its command line and its track list.
struct SidecarEngine {
    EngineCommand command;
    std::function<QCoro::Task<std::vector<MpvTrackEntry>>()> trackList;
};

// The playback session as the player page uses it: the lease, the opens and the transport,
// the snapshot, the verdicts and the event streams. The app's session is PlayerNotifier
// (NotifierPlayerSession forwards to it); the page's rule tests drive a scripted one.
class PlayerSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlayerSession() override = default;

    virtual PlayerLease acquire() = 0;
    virtual bool holds(const std::optional<PlayerLease>& lease) const = 0;
    virtual QCoro::Task<> release(PlayerLease lease) = 0;
    // `parkAsPaused`: the stop is a live channel's pause, so the session reads as paused.
    virtual QCoro::Task<> stop(std::optional<PlayerLease> lease, bool parkAsPaused = false) = 0;
    // `isLive`: a live stream, which has no end to seek to and no position to resume.
    virtual QCoro::Task<PlayerOpenOutcome> open(QString url, std::optional<PlayerLease> lease,
                                                std::optional<QString> title,
                                                PlaybackTlsPolicy tlsPolicy,
                                                std::optional<TextMap> httpHeaders,
                                                bool isLive = false) = 0;

    // False when the play was refused (a held pause, no audio focus).
    virtual QCoro::Task<bool> play(PlaybackCause cause) = 0;
    virtual QCoro::Task<> pause(PlaybackCause cause) = 0;
    virtual QCoro::Task<> seek(std::chrono::microseconds position) = 0;
    virtual QCoro::Task<> setPlaybackSpeed(double rate) = 0;
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setMuted(bool muted) = 0;
    // Unmuted at the page's volume.
    virtual QCoro::Task<> resetPageAudio() = 0;
    // The picture's page settings (aspect, rotation, zoom) back to their defaults.
    virtual QCoro::Task<> resetPageVideo() = 0;
    // The percentage of the cache the engine has filled while buffering (0 to 100).
    virtual double cacheBufferingState() const = 0;
    // The engine decoded a video frame of the current file.
    virtual bool videoFramesSeen() const = 0;
    // The picture now as an encoded image; none when the engine has none to give.
    virtual QCoro::Task<std::optional<QByteArray>> screenshot() = 0;

    virtual const PlayerState& state() const = 0;
    // The engine's last known playhead, unthrottled.
    virtual std::chrono::microseconds lastPosition() const = 0;
    // The last subtitle or audio track switch, on the monotonic clock.
    virtual std::optional<std::chrono::microseconds> lastTrackSwitchAt() const = 0;
    virtual PictureCheck pictureCheck() const = 0;
    virtual QCoro::Task<PlaybackOpenEngineFacts> playbackOpenEngineFacts() = 0;
    // The TLS decision's mode and the video output's path names of the open file.
    virtual std::optional<QString> tlsModeName() const = 0;
    virtual std::optional<QString> videoOutputName() const = 0;
    // The current open's TLS decision; none before the first open.
    virtual std::optional<PlaybackTlsDecision> tlsDecision() const { return std::nullopt; }
    // Who drew the subtitles of `subtitles`' track, for the end-of-playback event; none without
    // a player behind the session.
    virtual std::optional<TextureSubtitleReport>
    textureSubtitleReport(const SubtitleState& /*subtitles*/) const {
        return std::nullopt;
    }
    // The texture path's video output; none on a session without one (a scripted session).
    virtual velune::VideoController* videoController() const { return nullptr; }
    // The picture is drawn through a video output, where the texture canvas can be in force.
    virtual bool hasVideoOutput() const { return videoController() != nullptr; }

    // What the page's layout hands the engine: the T1 canvas in physical pixels, the subtitle
    // layout measured on it, where the picture sits in it, and whether the engine shows its
    // subtitles; with the font of the selected track, or none when subtitles are off.
    virtual QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas) = 0;
    virtual QCoro::Task<> setTextureSubtitleLayout(std::optional<TextureSubtitleLayout> layout) = 0;
    virtual QCoro::Task<> applyVideoGeometry(MpvVideoGeometry geometry) = 0;
    virtual QCoro::Task<> setSubtitleVisibility(bool visible) = 0;
    virtual void useSubtitleFontFor(QString trackId, bool isText, std::optional<QString> language,
                                    std::optional<QString> title) = 0;
    virtual void noteSubtitleOff() = 0;

    // The current file's audio tracks as published, pseudo tracks included.
    virtual std::vector<velune::AudioTrack> audioTracks() const = 0;
    // Completes once the engine build's decoder knowledge is in; the capability then holds.
    virtual QCoro::Task<> decoderKnowledgeLoaded() = 0;
    virtual MpvDecoderCapability decoderCapability() const = 0;
    // Records a track switch, then selects the track.
    virtual QCoro::Task<> setAudioTrack(velune::AudioTrack track) = 0;

    // A move to another item of the queue on the same lease, `byViewer` when the viewer asked
    // for it; the session stays engaged until the token is ended.
    virtual qint64 beginMediaSwitch(bool byViewer) = 0;
    virtual void endMediaSwitch(qint64 token) = 0;
    // Changes with every open and reopen of the media; none without an engine.
    virtual std::optional<qint64> mediaEpoch() const = 0;
    // The engine draws subtitles of that codec itself.
    virtual bool canRenderNatively(const std::optional<QString>& codec, bool isBitmap) const = 0;
    // Throws when the player is not the native engine or not yet initialised.
    virtual QCoro::Task<SidecarEngine> sidecarEngine() = 0;

signals:
    void stateChanged();
    void bufferingChanges(bool buffering);
    void ended(const kestro::PlaybackEndSignal& signal);
    void interrupted(const kestro::PlaybackEndSignal& signal);
    // An error line of the engine for the open file.
    void playbackError(const QString& line);
    void tlsFailed(std::shared_ptr<kestro::PlaybackTlsFailure> failure);
    void playRefused();
    void mediaReloaded();
    void videoRouteChanged(const kestro::VideoRouteChange& change);
    void pictureCheckChanges();
};

// The app's session behind the page's interface.
class NotifierPlayerSession final : public PlayerSession {
    Q_OBJECT
public:
    explicit NotifierPlayerSession(PlayerNotifier& notifier, QObject* parent = nullptr);

    PlayerLease acquire() override;
    bool holds(const std::optional<PlayerLease>& lease) const override;
    QCoro::Task<> release(PlayerLease lease) override;
    QCoro::Task<> stop(std::optional<PlayerLease> lease, bool parkAsPaused = false) override;
    QCoro::Task<PlayerOpenOutcome> open(QString url, std::optional<PlayerLease> lease,
                                        std::optional<QString> title, PlaybackTlsPolicy tlsPolicy,
                                        std::optional<TextMap> httpHeaders,
                                        bool isLive = false) override;
    QCoro::Task<bool> play(PlaybackCause cause) override;
    QCoro::Task<> pause(PlaybackCause cause) override;
    QCoro::Task<> seek(std::chrono::microseconds position) override;
    QCoro::Task<> setPlaybackSpeed(double rate) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<> resetPageAudio() override;
    QCoro::Task<> resetPageVideo() override;
    double cacheBufferingState() const override;
    bool videoFramesSeen() const override;
    QCoro::Task<std::optional<QByteArray>> screenshot() override;
    const PlayerState& state() const override;
    std::chrono::microseconds lastPosition() const override;
    std::optional<std::chrono::microseconds> lastTrackSwitchAt() const override;
    PictureCheck pictureCheck() const override;
    QCoro::Task<PlaybackOpenEngineFacts> playbackOpenEngineFacts() override;
    std::optional<QString> tlsModeName() const override;
    std::optional<QString> videoOutputName() const override;
    std::optional<PlaybackTlsDecision> tlsDecision() const override;
    std::optional<TextureSubtitleReport>
    textureSubtitleReport(const SubtitleState& subtitles) const override;
    velune::VideoController* videoController() const override;
    QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas) override;
    QCoro::Task<> setTextureSubtitleLayout(std::optional<TextureSubtitleLayout> layout) override;
    QCoro::Task<> applyVideoGeometry(MpvVideoGeometry geometry) override;
    QCoro::Task<> setSubtitleVisibility(bool visible) override;
    void useSubtitleFontFor(QString trackId, bool isText, std::optional<QString> language,
                            std::optional<QString> title) override;
    void noteSubtitleOff() override;
    std::vector<velune::AudioTrack> audioTracks() const override;
    QCoro::Task<> decoderKnowledgeLoaded() override;
    MpvDecoderCapability decoderCapability() const override;
    QCoro::Task<> setAudioTrack(velune::AudioTrack track) override;
    qint64 beginMediaSwitch(bool byViewer) override;
    void endMediaSwitch(qint64 token) override;
    std::optional<qint64> mediaEpoch() const override;
    bool canRenderNatively(const std::optional<QString>& codec, bool isBitmap) const override;
    QCoro::Task<SidecarEngine> sidecarEngine() override;

private:
    QPointer<PlayerNotifier> notifier_;
    PlayerState empty_;
};

// The subtitle holder's automatic choice and file loading as the page uses them. The app's is
// SubtitleNotifier (NotifierSubtitleChoice forwards to it); the page's tests script one.
class PlayerSubtitleChoice {
public:
    using UsableTest = SubtitleNotifier::UsableTest;
    virtual ~PlayerSubtitleChoice() = default;

    // The playing video's file stem; empty is none.
    virtual void setVideoStem(const QString& stem) = 0;
    virtual QCoro::Task<> selectTrackByServerDefault(MediaSubtitleTrack server,
                                                     UsableTest usable) = 0;
    virtual QCoro::Task<> applySmartSubtitle(QString preferredLanguage, UsableTest usable,
                                             bool moreTracksComing) = 0;
    virtual QCoro::Task<> loadExternalSubtitle(QString uri, std::optional<QString> language,
                                               std::optional<QString> title) = 0;

    // Another item: the initial state, the viewer's pick forgotten; then it follows the
    // session's player again.
    virtual void reset() = 0;
    virtual void attachPlayer() = 0;
    // The same item opened anew: the initial state, the viewer's pick carried over.
    virtual void markStreamReopened() = 0;
    // The streamed sidecars: their names listed by the engine, their partial flags, the late
    // passes over those that came after the first choice.
    virtual QCoro::Task<bool> whenExternalTracksListed(QStringList names) = 0;
    virtual void setSidecarPartials(QHash<QString, bool> partials) = 0;
    virtual QCoro::Task<> reselectForLateTracks(QString preferredLanguage,
                                                std::function<bool()> mayStillSwitch,
                                                UsableTest usable, bool moreTracksComing) = 0;
    virtual void endLateTracks() = 0;
};

class NotifierSubtitleChoice final : public PlayerSubtitleChoice {
public:
    NotifierSubtitleChoice(SubtitleNotifier& notifier, PlayerNotifier& session)
        : notifier_(&notifier), session_(&session) {}

    void setVideoStem(const QString& stem) override;
    QCoro::Task<> selectTrackByServerDefault(MediaSubtitleTrack server, UsableTest usable) override;
    QCoro::Task<> applySmartSubtitle(QString preferredLanguage, UsableTest usable,
                                     bool moreTracksComing) override;
    QCoro::Task<> loadExternalSubtitle(QString uri, std::optional<QString> language,
                                       std::optional<QString> title) override;
    void reset() override;
    void attachPlayer() override;
    void markStreamReopened() override;
    QCoro::Task<bool> whenExternalTracksListed(QStringList names) override;
    void setSidecarPartials(QHash<QString, bool> partials) override;
    QCoro::Task<> reselectForLateTracks(QString preferredLanguage,
                                        std::function<bool()> mayStillSwitch, UsableTest usable,
                                        bool moreTracksComing) override;
    void endLateTracks() override;

private:
    QPointer<SubtitleNotifier> notifier_;
    QPointer<PlayerNotifier> session_;
};

} // namespace kestro
