/*
 * Feeds an audio or video track sheet from the player session. open() takes the selection and the
 * track list, follows their signals and starts asynchronous reads of the engine's current track
 * and, for audio, its delay; the answers land in TrackSheetState, which decides what they may
 * alter. A pick goes to the session and is followed by another read of the engine's track. The
 * kind decides which list, engine property and setter are used. The member coroutines hold a
 * QPointer to the model, as it can be destroyed while they wait.
 */
#include "presentation/pages/player/widgets/track_sheet_model.h"

#include <QVariantMap>
#include <cmath>

#include "core/device/cinema_haptics.h"
#include "core/localization/texts.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/player/player_tracks.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// Copies only the TrackInfo part of each real track, so audio and video rows share one path. Row
// indexes count within this filtered list.
template <typename T>
std::vector<velune::TrackInfo> infosOf(const std::vector<T>& tracks) {
    std::vector<velune::TrackInfo> infos;
    for (const T& track : realTracks(tracks))
        infos.push_back(track);
    return infos;
}

} // namespace

// Only the first call places the focus, even if no row is selected then, so the selection has to
// be set beforehand. With the second of three tracks selected the index becomes 1, and later lists
// leave it there.
void TrackSheetState::setTracks(std::vector<velune::TrackInfo> tracks) {
    tracks_ = std::move(tracks);
    if (focusPlaced_)
        return;
    focusPlaced_ = true;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (isSelected(tracks_[i])) {
            initialFocus_ = int(i);
            return;
        }
    }
}

bool TrackSheetState::setResolved(const QString& text) {
    // An empty text becomes the same empty optional the state starts with, so an empty first
    // answer counts as no change.
    std::optional<QString> resolved = text.isEmpty() ? std::nullopt : std::optional(text);
    if (resolved == resolvedId_)
        return false;
    resolvedId_ = std::move(resolved);
    return true;
}

bool TrackSheetState::loadDelay(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || userChangedDelay_)
        return false;
    delay_ = seconds;
    return true;
}

void TrackSheetState::applyDelay(double seconds) {
    userChangedDelay_ = true;
    delay_ = seconds;
}

bool TrackSheetState::isSelected(const velune::TrackInfo& track) const {
    return isTrackSelected(track, selectionId_, resolvedId_);
}

TrackSheetModel::TrackSheetModel(QObject* parent) : QObject(parent) {}

TrackSheetModel::~TrackSheetModel() { close(); }

void TrackSheetModel::setKind(const QString& kind) {
    // A kind other than "video" means audio.
    const bool audio = kind != u"video";
    if (audio == audio_)
        return;
    audio_ = audio;
    emit kindChanged();
}

// Built anew from the state on each read, so a new list, selection or resolved id needs only
// rowsChanged to show. "isDefault" and "undecodable" stay false on video rows.
QVariantList TrackSheetModel::rows() const {
    const QString unknown = trId("player.audioTrack.unknownLanguage");
    const auto channels = [](int count) {
        return trId("player.audioTrack.channels", {QString::number(count)});
    };
    QVariantList rows;
    for (const velune::TrackInfo& track : state_.tracks()) {
        rows << QVariantMap{
            {QStringLiteral("id"), track.id},
            {QStringLiteral("title"), trackRowTitle(track)},
            {QStringLiteral("detail"),
             audio_ ? audioTrackDetail(track, unknown, channels) : videoTrackDetail(track)},
            {QStringLiteral("selected"), state_.isSelected(track)},
            {QStringLiteral("isDefault"), audio_ && track.isDefault.value_or(false)},
            {QStringLiteral("undecodable"), audio_ && !capability_.canDecode(track.codec)},
        };
    }
    return rows;
}

QString TrackSheetModel::delayText() const { return signedSecondsText(state_.delay()); }

void TrackSheetModel::open() {
    // A second open() without a close() would connect the signals twice.
    if (open_)
        return;
    open_ = true;
    session_ = &registryOf(this).read(playerProvider);
    // Taken before the first rowsChanged, since rows() consults it for the "undecodable" mark.
    capability_ = session_->decoderCapability();
    const std::shared_ptr<PlayerTracks>& tracks = session_->tracks();
    if (tracks) {
        // The selection first: the first rows place the focus on the selected one.
        takeSelection();
        takeTracks();
        connections_.push_back(connect(tracks.get(), &PlayerTracks::tracksChanged, this, [this] {
            takeTracks();
            spawn(refreshResolved(), QStringLiteral("TrackSheet"));
        }));
        connections_.push_back(connect(tracks.get(), &PlayerTracks::trackChanged, this, [this] {
            takeSelection();
            spawn(refreshResolved(), QStringLiteral("TrackSheet"));
        }));
    }
    if (audio_)
        spawn(loadDelay(), QStringLiteral("TrackSheet"));
    spawn(refreshResolved(), QStringLiteral("TrackSheet"));
}

// Clearing open_ also makes reads still on their way discard their answers. state_ is kept, so
// opening the same model again neither places the focus anew nor lets the engine's delay replace
// one the user set.
void TrackSheetModel::close() {
    open_ = false;
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
}

void TrackSheetModel::takeTracks() {
    const PublishedTracks& published = session_->tracks()->tracks();
    // Unpublished tracks leave the state alone, so the one-time placing of the focus waits for the
    // first published list.
    if (!published)
        return;
    const int focusBefore = state_.initialFocusIndex();
    state_.setTracks(audio_ ? infosOf(published->audio) : infosOf(published->video));
    emit rowsChanged();
    if (state_.initialFocusIndex() != focusBefore)
        emit initialFocusIndexChanged();
}

void TrackSheetModel::takeSelection() {
    const velune::Track& track = session_->tracks()->track();
    state_.setSelection(audio_ ? track.audio.id : track.video.id);
    // The highlight is part of the row maps, so a new selection has to announce the rows.
    emit rowsChanged();
}

QCoro::Task<> TrackSheetModel::refreshResolved() {
    QPointer<TrackSheetModel> self(this);
    MpvChannel* channel = session_ ? session_->channel() : nullptr;
    if (!channel)
        co_return;
    const QString name = audio_ ? QStringLiteral("current-tracks/audio/id")
                                : QStringLiteral("current-tracks/video/id");
    QCoro::Task<std::optional<QString>> reading = channel->readOne(name);
    const std::optional<QString> text = co_await std::move(reading);
    // self is tested first because open_ belongs to the model. A missing answer keeps the last
    // resolved id, while an empty text goes on to clear it.
    if (!self || !open_ || !text)
        co_return;
    if (state_.setResolved(*text))
        emit rowsChanged();
}

QCoro::Task<> TrackSheetModel::loadDelay() {
    QPointer<TrackSheetModel> self(this);
    MpvChannel* channel = session_ ? session_->channel() : nullptr;
    if (!channel)
        co_return;
    QCoro::Task<std::optional<QString>> reading = channel->readOne(QStringLiteral("audio-delay"));
    const std::optional<QString> text = co_await std::move(reading);
    if (!self || !open_ || !text)
        co_return;
    if (state_.loadDelay(*text))
        emit delayChanged();
}

void TrackSheetModel::pick(int row) {
    // session_ is null before the first open() and again once the session is destroyed.
    if (row < 0 || row >= trackCount() || !session_)
        return;
    CinemaHaptics::selection();
    spawn(select(row), QStringLiteral("TrackSheet"));
}

QCoro::Task<> TrackSheetModel::select(int row) {
    QPointer<TrackSheetModel> self(this);
    // Copied before the first wait, as a new track list can replace the vector while the session
    // is switching.
    const velune::TrackInfo info = state_.tracks()[size_t(row)];
    if (audio_) {
        velune::AudioTrack track;
        // Fills only the TrackInfo part; anything else in the track stays as constructed.
        static_cast<velune::TrackInfo&>(track) = info;
        QCoro::Task<> setting = session_->setAudioTrack(std::move(track));
        co_await std::move(setting);
    } else {
        velune::VideoTrack track;
        static_cast<velune::TrackInfo&>(track) = info;
        QCoro::Task<> setting = session_->setVideoTrack(std::move(track));
        co_await std::move(setting);
    }
    // The pick itself marks no row: the highlight moves through trackChanged or through this read
    // of what the engine plays.
    if (!self || !open_)
        co_return;
    QCoro::Task<> refreshing = refreshResolved();
    co_await std::move(refreshing);
}

// The new value is kept and announced before the write starts, so the slider does not wait for the
// engine. Without a session it is still kept for display.
void TrackSheetModel::applyDelay(double seconds) {
    state_.applyDelay(seconds);
    emit delayChanged();
    if (!session_)
        return;
    // A failed write is logged by the session; the sheet keeps the user's value.
    spawn([](QPointer<PlayerNotifier> session, double value) -> QCoro::Task<> {
        // The session and the value are parameters, not captures: parameters live in the
        // coroutine's frame, while captures would be gone with the temporary lambda. The session
        // can vanish before the write, hence the QPointer.
        if (!session)
            co_return;
        QCoro::Task<bool> writing = session->setAudioDelay(value);
        co_await std::move(writing);
    }(session_, seconds), QStringLiteral("TrackSheet"));
}

void TrackSheetModel::dragDelay(double value) {
    const double rounded = audioDelayDragValue(value);
    // Many drag values round to the same delay: 0.31 and 0.34 both give 0.3, and the second causes
    // no write.
    if (rounded != state_.delay())
        applyDelay(rounded);
}

bool TrackSheetModel::delayKey(int direction) {
    // Steps from the delay on display, which applyDelay() updates at once, so repeated presses add
    // up without waiting for the writes. An empty step changes nothing.
    if (const std::optional<double> next = audioDelayKeyStep(state_.delay(), direction))
        applyDelay(*next);
    return true;
}

} // namespace kestro
