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
    CancellableTimerStarter timers_;
    bool disposed_ = false;
};

} // namespace kestro
