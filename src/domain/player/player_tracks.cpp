/*
 * Publishes a player's track list and selection, and holds back a sudden loss of all real tracks
 * until mpv has been asked whether it still has the file. Reports enter through onTracks and
 * onTrack and are kept raw beside the published values; a suspicious one goes to holdEmptied,
 * whose delayed verify either keeps what is published or lets the raw values out. mediaChanging
 * suspends the holding while files are switched. A generation count tells verify that something
 * changed while it waited. One instance per platform player stays in a table until that player
 * object goes.
 */
#include "domain/player/player_tracks.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <unordered_map>

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/player_object_watch.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace {

// An entry's field matches when the entry lacks it or the track has the same text; a track's
// empty text counts as no text.
bool fieldMatches(const std::optional<QString>& entry, const std::optional<QString>& track) {
    if (!entry)
        return true;
    return track && !track->isEmpty() && *track == *entry;
}

// mpv numbers tracks separately for each type, so the id alone is ambiguous: video 1 and audio 1
// become "video#1" and "audio#1".
QString trackKey(QStringView type, QStringView id) {
    QString key;
    key.reserve(type.size() + 1 + id.size());
    key.append(type).append(u'#').append(id);
    return key;
}

QCoro::Task<QString> readOrEmptyFrom(QPointer<MpvChannel> channel, QString name) {
    // The channel can be deleted between two reads. An empty position then fails to parse, and the
    // caller gets no playing file.
    if (!channel)
        co_return QString();
    QCoro::Task<QString> reading = channel->readOrEmpty(std::move(name));
    co_return co_await std::move(reading);
}

// `alive` turns false when the player object goes.
QCoro::Task<std::optional<MpvPlayingFile>> readNativePlayingFile(velune::NativePlayer* player,
                                                                 std::shared_ptr<const bool> alive) {
    // Looked at before the raw player pointer is used, which dangles once the object is gone.
    if (!*alive)
        co_return std::nullopt;
    const SharedFuture<MpvChannel*> opened = MpvChannel::ofNative(*player);
    MpvChannel* channel = co_await opened;
    // The player may have gone during the wait, so the flag is checked again before the channel is
    // touched.
    if (!*alive || !channel)
        co_return std::nullopt;
    MpvPropertyTextRead read = [guarded = QPointer<MpvChannel>(channel)](QString name) {
        return readOrEmptyFrom(guarded, std::move(name));
    };
    QCoro::Task<std::optional<MpvPlayingFile>> reading = readMpvPlayingFile(std::move(read));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<MpvPlayingFile>> noPlayingFile() { co_return std::nullopt; }

QCoro::Task<> noTrackToRelease() {
    co_return;
}

// Every live player's instance, keyed by its platform player (which the front owns for its
// whole life). An entry goes with its player object.
std::unordered_map<const velune::PlatformPlayer*, std::shared_ptr<PlayerTracks>>& views() {
    static std::unordered_map<const velune::PlatformPlayer*, std::shared_ptr<PlayerTracks>> table;
    return table;
}

void dropViewOf(const velune::PlatformPlayer* player) {
    const auto found = views().find(player);
    if (found == views().end())
        return;
    // This reference keeps the instance alive past the erase, so that dispose can still emit
    // closed.
    const std::shared_ptr<PlayerTracks> tracks = found->second;
    views().erase(found);
    tracks->dispose();
}

} // namespace

// mpv's selection words for automatic choice and for no track; neither names a track in the file.
bool isPseudoTrackId(const QString& id) { return id == u"auto" || id == u"no"; }

bool hasRealTracks(const velune::Tracks& tracks) {
    const auto real = [](const auto& list) {
        for (const auto& track : list) {
            if (!isPseudoTrackId(track.id))
                return true;
        }
        return false;
    };
    return real(tracks.video) || real(tracks.audio) || real(tracks.subtitle);
}

bool MpvPlayingFile::describes(const velune::Tracks& tracks) const {
    // The map points into entries, which stays unchanged for the length of this call.
    QHash<QString, const MpvTrackEntry*> byKey;
    byKey.reserve(qsizetype(entries.size()));
    for (const MpvTrackEntry& entry : entries)
        byKey.insert(trackKey(entry.type, QString::number(entry.id)), &entry);
    qsizetype matched = 0;
    const auto matches = [&](const velune::TrackInfo& track, QStringView type) {
        if (isPseudoTrackId(track.id))
            return true;
        ++matched;
        const auto found = byKey.constFind(trackKey(type, track.id));
        if (found == byKey.constEnd())
            return false;
        const MpvTrackEntry& entry = **found;
        return fieldMatches(entry.codec, track.codec) &&
               fieldMatches(entry.lang, track.language) && fieldMatches(entry.title, track.title);
    };
    for (const velune::VideoTrack& track : tracks.video) {
        if (!matches(track, u"video"))
            return false;
    }
    for (const velune::AudioTrack& track : tracks.audio) {
        if (!matches(track, u"audio"))
            return false;
    }
    for (const velune::SubtitleTrack& track : tracks.subtitle) {
        if (!matches(track, u"sub"))
            return false;
    }
    // Every real track has found its entry by now, so the counts reveal entries left over: two
    // tracks against three entries is not the same file.
    return matched == byKey.size();
}

QCoro::Task<std::optional<MpvPlayingFile>> readMpvPlayingFile(MpvPropertyTextRead read) {
    try {
        QCoro::Task<QString> readingPosition = read(QStringLiteral("playlist-playing-pos"));
        const QString position = co_await std::move(readingPosition);
        bool ok = false;
        const qint64 index = position.trimmed().toLongLong(&ok);
        // mpv gives -1 when it is playing no playlist entry.
        if (!ok || index < 0)
            co_return std::nullopt;
        QCoro::Task<QString> readingList = read(QStringLiteral("track-list"));
        const QString list = co_await std::move(readingList);
        std::vector<MpvTrackEntry> entries = parseMpvTrackList(list);
        if (entries.empty())
            co_return std::nullopt;
        co_return MpvPlayingFile{std::move(entries)};
    } catch (...) {
        // A failed read counts as no known file, so verify lets the emptied list through instead
        // of keeping old tracks.
        co_return std::nullopt;
    }
}

std::shared_ptr<PlayerTracks> PlayerTracks::of(velune::Player& player) {
    velune::PlatformPlayer* const platform = &player.platform();
    if (const auto found = views().find(platform); found != views().end())
        return found->second;
    // The flag is shared with the reader below, and the callback takes the table entry out when
    // the player object goes.
    std::shared_ptr<const bool> alive =
        whenPlayerObjectGone(*platform, [platform] { dropViewOf(platform); });
    PlayingFileReader reader;
    if (auto* native = dynamic_cast<velune::NativePlayer*>(platform)) {
        reader = [native, alive] { return readNativePlayingFile(native, alive); };
    } else {
        // With no native player to ask, an emptied list is still held for one check and then
        // published.
        reader = [] { return noPlayingFile(); };
    }
    std::shared_ptr<PlayerTracks> tracks(new PlayerTracks(player, std::move(reader)),
                                         DeleteLater{});
    // The player's disposal ends the streams at once; the entry stays until the player object
    // goes, so that the player keeps its one instance.
    platform->addReleaseCallback([weak = std::weak_ptr<PlayerTracks>(tracks)] {
        // The weak reference keeps this callback from prolonging the instance's life.
        if (const std::shared_ptr<PlayerTracks> live = weak.lock())
            live->dispose();
        return noTrackToRelease();
    });
    views().emplace(platform, tracks);
    return tracks;
}

// The published members start from the raw ones, so the raw ones must be declared first in the
// class.
PlayerTracks::PlayerTracks(velune::Player& player, PlayingFileReader readPlayingFile,
                           QObject* parent)
    : QObject(parent), readPlayingFile_(std::move(readPlayingFile)),
      rawTracks_(std::make_shared<const velune::Tracks>(player.state().tracks)),
      rawTrack_(player.state().track), tracks_(rawTracks_), track_(rawTrack_) {
    trackSubscription_ =
        player.stream().track.listen([this](const velune::Track& track) { onTrack(track); });
    tracksSubscription_ =
        player.stream().tracks.listen([this](const velune::Tracks& tracks) { onTracks(tracks); });
}

PlayerTracks::~PlayerTracks() = default;

void PlayerTracks::onTracks(const velune::Tracks& tracks) {
    ++generation_;
    rawTracks_ = std::make_shared<const velune::Tracks>(tracks);
    if (hasRealTracks(*rawTracks_)) {
        // The switch ends when real tracks follow a published list without them. A late report of
        // the old file's tracks thus leaves it on, and their codecs are not noted.
        if (changingMedia_ && !hasRealTracks(*tracks_))
            changingMedia_ = false;
        if (!changingMedia_)
            noteVideoCodecs(*rawTracks_);
    } else if (!changingMedia_ && hasRealTracks(*tracks_)) {
        // Real tracks vanished without an announced media change: the published list stays until
        // verify has its answer.
        holdEmptied();
        return;
    }
    // A list that gets this far settles the matter, and a pending verify finds nothing held and
    // stops.
    emptiedHeld_ = false;
    publishTracks(rawTracks_);
}

void PlayerTracks::onTrack(const velune::Track& track) {
    ++generation_;
    const velune::Track previous = std::exchange(rawTrack_, track);
    if (changingMedia_) {
        publishTrack(track);
        return;
    }
    // The selection's half of the same emptying: it fell back to the default while the list has no
    // real tracks.
    if (track == velune::Track{} && !hasRealTracks(*rawTracks_) && hasRealTracks(*tracks_)) {
        holdEmptied();
        return;
    }
    // A kind the binding did not change keeps what is published.
    velune::Track merged = track_;
    // Compared with the last raw report, not the published one. After a kept end of file the raw
    // selection is the default while audio "2" is still published; a report that changes just the
    // subtitle then leaves audio "2" in place.
    if (!(track.video == previous.video))
        merged.video = track.video;
    if (!(track.audio == previous.audio))
        merged.audio = track.audio;
    if (!(track.subtitle == previous.subtitle))
        merged.subtitle = track.subtitle;
    publishTrack(merged);
}

void PlayerTracks::publishTracks(const PublishedTracks& tracks) {
    // Compares pointers, so a new report with equal contents is still announced, whereas
    // publishing the same list again is silent.
    if (tracks == tracks_)
        return;
    tracks_ = tracks;
    if (!disposed_)
        emit tracksChanged(tracks_);
}

void PlayerTracks::publishTrack(const velune::Track& track) {
    if (track == track_)
        return;
    track_ = track;
    if (!disposed_)
        emit trackChanged(track_);
}

void PlayerTracks::noteVideoCodecs(const velune::Tracks& tracks) {
    for (const velune::VideoTrack& track : tracks.video) {
        // Cover art is listed as a video track, but its image codec says nothing about the video.
        if (isPseudoTrackId(track.id) || track.albumart.value_or(false))
            continue;
        const QString codec = track.codec.value_or(QString()).trimmed().toLower();
        if (!codec.isEmpty())
            videoCodecs_.insert(codec);
    }
}

void PlayerTracks::mediaChanging() {
    if (disposed_)
        return;
    ++generation_;
    changingMedia_ = true;
    // Nothing is held any longer: the raw values go out below at once, without asking mpv.
    emptiedHeld_ = false;
    videoCodecs_.clear();
    publishTracks(rawTracks_);
    publishTrack(rawTrack_);
}

void PlayerTracks::holdEmptied() {
    emptiedHeld_ = true;
    // One scheduled check serves both the list's and the selection's report.
    if (verifyScheduled_)
        return;
    verifyScheduled_ = true;
    // After the current event: the binding reports the list and the selection one by one.
    QTimer::singleShot(0, this, [this] { spawn(verify(), QString::fromLatin1(kLogTag)); });
}

QCoro::Task<> PlayerTracks::verify() {
    // Lowered before the wait, so that an emptying reported meanwhile can schedule its own check.
    verifyScheduled_ = false;
    if (disposed_ || !emptiedHeld_)
        co_return;
    const QPointer<PlayerTracks> self(this);
    const quint64 noted = generation_;
    std::optional<MpvPlayingFile> playing;
    try {
        QCoro::Task<std::optional<MpvPlayingFile>> reading = readPlayingFile_();
        playing = co_await std::move(reading);
    } catch (...) {
        playing.reset();
    }
    // self comes first: if the object was deleted during the wait, its members must not be read.
    if (!self || disposed_ || !emptiedHeld_)
        co_return;
    // The answer may belong to an earlier state, so the check starts over.
    if (generation_ != noted) {
        holdEmptied();
        co_return;
    }
    emptiedHeld_ = false;
    // Compared with the published tracks, since the raw list is the emptied one.
    if (playing && playing->describes(*tracks_)) {
        fileLog().info(QString::fromLatin1(kLogTag),
                       QStringLiteral("velune emptied the track list but mpv still plays the file "
                                      "(keep-open end of file): keeping ") +
                           QString::number(playing->entries.size()) + QStringLiteral(" tracks"));
        co_return;
    }
    publishTracks(rawTracks_);
    publishTrack(rawTrack_);
}

void PlayerTracks::dispose() {
    // Both the player's release and the loss of its object lead here; closed is emitted once.
    if (disposed_)
        return;
    disposed_ = true;
    tracksSubscription_.reset();
    trackSubscription_.reset();
    emit closed();
}

} // namespace kestro
