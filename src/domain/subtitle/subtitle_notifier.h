#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/engine/mpv_track_list.h"
#include "domain/engine/subtitle_decoder_knowledge.h"
#include "domain/media/media_track.h"
#include "domain/player/player_tracks.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class MpvSubtitleSelectionFeed;
class PlayerNotifier;
class Subscription;

namespace velune {
class Player;
}

// One entry of the subtitle menu.
struct SubtitleTrackInfo {
    // The engine's track id; "no" for Off; "external_<ms>" for an added file the engine has
    // not listed yet; "sidecar" for sidecar ranking probes.
    QString id;
    QString title;
    std::optional<QString> language;
    std::optional<QString> codec;
    bool isExternal = false;
    std::optional<int> ffIndex;
    std::optional<int> srcId;
    bool isForced = false;
    // Carries only part of the dialogue; none when nothing hints either way.
    std::optional<bool> partial;
    // The engine can draw this track on the current video output.
    bool mpvCanRender = true;

    // The Off entry.
    static const SubtitleTrackInfo& off();

    bool isOff() const { return id == QStringLiteral("no"); }
    bool isBitmapSubtitle() const;
    bool isTextSubtitle() const { return !isBitmapSubtitle() && !isOff(); }
    // A field given as none keeps its value.
    SubtitleTrackInfo copyWith(std::optional<bool> mpvCanRender,
                               std::optional<bool> partial = std::nullopt) const;

    QString toString() const;
    bool operator==(const SubtitleTrackInfo&) const = default;
};

size_t qHash(const SubtitleTrackInfo& track, size_t seed = 0);

// Whether the engine draws the track: false for none or Off; for a bitmap track, or any track
// while the engine owns every subtitle kind, the track's mpvCanRender; otherwise false.
bool subtitleUsesNativeRendering(const std::optional<SubtitleTrackInfo>& track,
                                 bool mpvOwnsAllSubtitles);

// The published subtitle snapshot.
struct SubtitleState {
    // Off first, then the engine's tracks in engine order, then added external placeholders.
    std::vector<SubtitleTrackInfo> tracks;
    std::optional<SubtitleTrackInfo> selectedTrack;
    bool isLoading = false;
    // Every listed track carries the engine's identity fields.
    bool trackMetaReady = false;
    bool mpvOwnsAllSubtitles = false;
    bool mpvAppliesSubtitleStyle = false;
    // A bitmap track the engine turned off because nothing can draw it.
    std::optional<SubtitleTrackInfo> droppedImageTrack;

    // A member given replaces; only the two flags can empty a field.
    struct Changes {
        std::optional<std::vector<SubtitleTrackInfo>> tracks;
        std::optional<SubtitleTrackInfo> selectedTrack;
        std::optional<bool> isLoading;
        std::optional<bool> trackMetaReady;
        std::optional<bool> mpvOwnsAllSubtitles;
        std::optional<bool> mpvAppliesSubtitleStyle;
        std::optional<SubtitleTrackInfo> droppedImageTrack;
        // Wins over a given selectedTrack.
        bool clearSelectedTrack = false;
        bool clearDroppedImageTrack = false;
    };
    SubtitleState copyWith(Changes changes) const;

    bool useNativeRendering() const {
        return subtitleUsesNativeRendering(selectedTrack, mpvOwnsAllSubtitles);
    }
    // The app's own text overlay must draw the selected subtitle.
    bool showTesselOverlay() const;

    bool operator==(const SubtitleState&) const = default;
};

// The engine side of one player: its track publisher, its selection feed (none for a player
// that is not the libmpv one) and the writes and reads the holder makes.
class SubtitleSource {
public:
    SubtitleSource(velune::Player& player, std::shared_ptr<PlayerTracks> tracks,
                   std::shared_ptr<MpvSubtitleSelectionFeed> feed);

    velune::Player& player() const { return *player_; }
    PlayerTracks& tracks() const { return *tracks_; }
    MpvSubtitleSelectionFeed* feed() const { return feed_.get(); }

    // The published engine subtitle list.
    std::vector<velune::SubtitleTrack> subtitleTracks() const;
    // The feed's one-shot read of the engine's selection; none without a feed.
    QCoro::Task<std::optional<QString>> readMpvSubtitleSelection();
    QCoro::Task<std::vector<MpvTrackEntry>> readTrackList();
    QCoro::Task<> setSubtitleTrack(velune::SubtitleTrack track);

private:
    velune::Player* player_;
    std::shared_ptr<PlayerTracks> tracks_;
    std::shared_ptr<MpvSubtitleSelectionFeed> feed_;
};

// The single holder of subtitle state for the shared player: the menu's tracks, the selected
// one, automatic (server default, language) and user selection, and the user's choice carried
// over a re-open. Lives on the UI thread.
class SubtitleNotifier : public Notifier<SubtitleState> {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "Subtitle";
    // How long a parked automatic selection waits for the engine's first report.
    static constexpr std::chrono::milliseconds mpvLoadReportWait{5000};
    // How long whenExternalTracksListed waits.
    static constexpr std::chrono::milliseconds externalListedWait{3000};

    // A bitmap track is usable only when the engine can draw it; the player screen decides.
    using UsableTest = std::function<bool(const SubtitleTrackInfo&)>;

    explicit SubtitleNotifier(CancellableTimerStarter timers = {}, QObject* parent = nullptr);
    ~SubtitleNotifier() override;

    // Builds the source for the player (its PlayerTracks and selection feed) and attaches it.
    void attachPlayer(velune::Player& player, PlayerNotifier* session);
    // Every earlier listener is cancelled first.
    void attachSource(std::shared_ptr<SubtitleSource> source, PlayerNotifier* session);
    // The initial state; the user's choice is forgotten.
    void reset();
    // The initial state; the user's choice is kept for restoring on the re-opened stream.
    void markStreamReopened();

    QCoro::Task<> selectTrackByUser(SubtitleTrackInfo track);
    // Writes Off; not a user choice by itself.
    QCoro::Task<> disableSubtitles();
    // Selects as soon as the tracks are ready, now or later.
    QCoro::Task<> selectTrackByServerDefault(MediaSubtitleTrack server, UsableTest usable);
    QCoro::Task<> applySmartSubtitle(QString preferredLanguage, UsableTest usable,
                                     bool moreTracksComing);

    // Adds an external subtitle file: a local path, a file URL or an http(s) URL; any other
    // scheme fails. Completes when the file is added and the state is published.
    QCoro::Task<> loadExternalSubtitle(QString uri, std::optional<QString> language = std::nullopt,
                                       std::optional<QString> title = std::nullopt);
    // True once the engine lists an external track titled by every name; false after 3 s or
    // when the file changed.
    QCoro::Task<bool> whenExternalTracksListed(QStringList names);
    // The playing video's file stem; empty is none.
    void setVideoStem(const QString& stem);
    void setSidecarPartials(QHash<QString, bool> partials);
    QCoro::Task<> reselectForLateTracks(QString preferredLanguage,
                                        std::function<bool()> mayStillSwitch, UsableTest usable,
                                        bool moreTracksComing);
    void endLateTracks();

    void dispose();
    bool isDisposed() const { return disposed_; }

private:
    using Picker = std::function<std::optional<SubtitleTrackInfo>(
        const std::vector<SubtitleTrackInfo>& selectable)>;
    struct CarriedPick {
        QString id;
        std::optional<QString> codec;
        QString title;
        std::optional<QString> language;
        bool isOff() const { return id == QStringLiteral("no"); }
        bool matches(const SubtitleTrackInfo& track) const {
            return track.id == id && track.codec == codec && track.title == title &&
                   track.language == language;
        }
    };
    struct TrackMeta {
        std::optional<QString> codec;
        QString title;
        bool isExternal = false;
        std::optional<int> ffIndex;
        std::optional<int> srcId;
        bool isForced = false;
    };
    struct PreloadWrite {
        QString id;
        bool automatic = false;
        quint64 userPickCount = 0;
        quint64 fileGeneration = 0;
        quint64 loadWaitGeneration = 0;
        bool done = false;
    };

    void cancelListeners();
    void clearForFile();
    void resetLoadWait();
    void buildTrackList(const PublishedTracks& tracks);
    QCoro::Task<> enrich(quint64 generation);
    void recomputeCapability();
    void onRequestedSelection(const velune::Track& track);
    void onEngineReport(const QString& id);
    void stopFollowing();
    bool alive() const { return !disposed_; }
    bool autoSelectReady() const;
    std::vector<SubtitleTrackInfo> selectableTracks() const;
    SubtitleTrackInfo withPartialHint(const SubtitleTrackInfo& track) const;
    std::optional<SubtitleTrackInfo> listed(const QString& id) const;
    std::optional<SubtitleTrackInfo> engineSelectionIn(const std::vector<SubtitleTrackInfo>& list) const;
    std::optional<SubtitleTrackInfo> repointed(const std::vector<SubtitleTrackInfo>& list) const;
    void showEngineSelection();
    void noteImageDropped(const SubtitleTrackInfo& track);
    void markUserPick(const SubtitleTrackInfo& track);
    void armWatchdog();
    void applyPendingAutoSelectIfReady();
    QCoro::Task<std::optional<SubtitleDecodeCheck>> select(SubtitleTrackInfo track, bool automatic);
    QCoro::Task<std::optional<SubtitleDecodeCheck>> selectNow(SubtitleTrackInfo track,
                                                             bool automatic);
    QCoro::Task<std::optional<SubtitleTrackInfo>> confirmWrite(SubtitleTrackInfo fallback);
    // True when the settle wrote again.
    QCoro::Task<bool> settlePreloadWrite();
    QCoro::Task<> selectWhenTracksReady(Picker picker);
    QCoro::Task<> runAutoSelect(std::optional<Picker> picker);
    QCoro::Task<bool> restoreCarriedPick(CarriedPick pick);
    QCoro::Task<> reselectAfterCapability();
    void publishChanges(SubtitleState::Changes changes);

    CancellableTimerStarter timers_;
    std::shared_ptr<SubtitleSource> source_;
    QPointer<PlayerNotifier> player_;
    std::vector<QMetaObject::Connection> subscriptions_;
    quint64 trackGeneration_ = 0;
    quint64 fileGeneration_ = 0;
    QHash<QString, TrackMeta> trackMeta_;
    std::optional<QString> requestedId_;
    std::optional<Picker> parkedPicker_;
    std::optional<Picker> lastPicker_;
    bool capabilityRerunDone_ = false;
    int selectsInFlight_ = 0;
    bool userPicked_ = false;
    std::optional<QString> userPickId_;
    quint64 userPickCount_ = 0;
    std::optional<CarriedPick> userPick_;
    std::optional<CarriedPick> carriedPick_;
    bool followsMpv_ = false;
    std::shared_ptr<SubtitleSource> mpvSource_;
    std::optional<QString> mpvSid_;
    quint64 loadWaitGeneration_ = 0;
    std::optional<PreloadWrite> preloadWrite_;
    std::shared_ptr<void> loadWatchdog_;
    bool loadWaitGivenUp_ = false;
    std::optional<QString> videoStem_;
    QHash<QString, bool> sidecarPartials_;
    bool moreTracksComing_ = false;
    bool disposed_ = false;
};

} // namespace kestro
