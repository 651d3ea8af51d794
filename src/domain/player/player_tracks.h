#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/engine/mpv_track_list.h"
#include "player/models/track.h"
#include "toolkit/subscription.h"

namespace kestro {

namespace velune {
class Player;
}

// A track list as PlayerTracks publishes it. Each list the binding reports gets its own
// object, and a new object is a new publication even when it equals the last one by value.
using PublishedTracks = std::shared_ptr<const velune::Tracks>;

// What libmpv itself says it is playing: the entries of its "track-list".
struct MpvPlayingFile {
    std::vector<MpvTrackEntry> entries;

    // Whether the entries and the list name the same streams: every real track has an entry
    // of its kind and id whose codec, language and title (each where the entry has one) are
    // the track's, and no entry is left over. Pseudo tracks match without an entry.
    bool describes(const velune::Tracks& tracks) const;
    bool operator==(const MpvPlayingFile&) const = default;
};

// The playing file from property reads ("playlist-playing-pos", then "track-list"): nothing
// when no playlist entry plays, when the list is empty or when a read fails.
using MpvPropertyTextRead = std::function<QCoro::Task<QString>(QString name)>;
QCoro::Task<std::optional<MpvPlayingFile>> readMpvPlayingFile(MpvPropertyTextRead read);

// The track id "auto" or "no": the engine's choice or no track, not a stream of the file.
bool isPseudoTrackId(const QString& id);
// At least one video, audio or subtitle track is a stream of the file.
bool hasRealTracks(const velune::Tracks& tracks);

// The one publisher of a player's track lists and selection; every consumer reads tracks here
// rather than from the binding's streams. The binding empties its list both between files and
// when libmpv holds the last frame at the end of a file (keep-open); the second must not reach
// consumers, so an emptying while real tracks are published is held back until libmpv is
// asked, on the next turn of the event loop, whether it still plays those tracks. It also
// collects the current file's video codecs. Lives and is used on the UI thread.
class PlayerTracks : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "PlayerTracks";

    // Answers the file libmpv plays now, or nothing; a failure counts as nothing.
    using PlayingFileReader = std::function<QCoro::Task<std::optional<MpvPlayingFile>>()>;

    // The player's one instance, made on first use. It reads the playing file through the
    // player's engine channel when the player is the libmpv one, otherwise it never finds one.
    // The player's disposal disposes it, and it leaves the table with the player object.
    static std::shared_ptr<PlayerTracks> of(velune::Player& player);

    // Over the player's track streams, starting from its current lists and selection.
    PlayerTracks(velune::Player& player, PlayingFileReader readPlayingFile,
                 QObject* parent = nullptr);
    ~PlayerTracks() override;

    // The last published values.
    const PublishedTracks& tracks() const { return tracks_; }
    const velune::Track& track() const { return track_; }

    // The session is about to stop, open, warm up or re-open: the binding's lists pass as they
    // come (and are published at once) until the next file's real list follows an empty one.
    void mediaChanging();
    // Between mediaChanging and the next file's real list.
    bool isChangingMedia() const { return changingMedia_; }

    // The lower-case video codecs of the current file (album art left out).
    QSet<QString> fileVideoCodecs() const { return videoCodecs_; }

    // Cancels the subscriptions and closes both streams; later calls do nothing.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    // Emitted directly, in order, until dispose.
    void tracksChanged(const kestro::PublishedTracks& tracks);
    void trackChanged(const kestro::velune::Track& track);
    // Both streams are done; emitted once.
    void closed();

private:
    void onTracks(const velune::Tracks& tracks);
    void onTrack(const velune::Track& track);
    void publishTracks(const PublishedTracks& tracks);
    void publishTrack(const velune::Track& track);
    void noteVideoCodecs(const velune::Tracks& tracks);
    void holdEmptied();
    QCoro::Task<> verify();

    PlayingFileReader readPlayingFile_;
    std::unique_ptr<Subscription> tracksSubscription_;
    std::unique_ptr<Subscription> trackSubscription_;
    PublishedTracks rawTracks_;
    velune::Track rawTrack_;
    PublishedTracks tracks_;
    velune::Track track_;
    bool changingMedia_ = false;
    bool emptiedHeld_ = false;
    bool verifyScheduled_ = false;
    quint64 generation_ = 0;
    bool disposed_ = false;
    QSet<QString> videoCodecs_;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::PublishedTracks)
