/*
 * Keeps the subtitle menu in step with libmpv and carries out the user's and the automatic picks.
 * Published engine tracks become menu entries in buildTrackList, enrich fills in what only mpv's
 * own track list knows, and the result goes out as a SubtitleState. An automatic choice is a
 * picker function, parked until the metadata is there and mpv has reported its first selection, or
 * the wait for that report was given up. Picks are written through select, which reads back what
 * mpv really shows. Because writes and reads suspend, the coroutines compare generation counters
 * and pick counts after resuming, so an answer for an earlier file or an overtaken pick is
 * dropped. A user pick blocks automatic ones until the file state is cleared.
 */
#include "domain/subtitle/subtitle_notifier.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/media/sidecar_matching.h"
#include "domain/player/player_notifier.h"
#include "domain/subtitle/mpv_subtitle_selection_feed.h"
#include "domain/subtitle/subtitle_language_matcher.h"
#include "domain/subtitle/subtitle_providers.h"
#include "player/player.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"
#include "toolkit/value_text.h"

namespace kestro {

namespace {

// An absent value prints as "null", so a log line tells it apart from an empty string.
QString textOrNull(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}

QString numberOrNull(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

// The id "no" is the same text mpv reports when no subtitle is selected, so engineSelectionIn and
// listed can treat Off like any other entry.
const SubtitleTrackInfo& SubtitleTrackInfo::off() {
    static const SubtitleTrackInfo entry{QStringLiteral("no"), QStringLiteral("Off")};
    return entry;
}

bool SubtitleTrackInfo::isBitmapSubtitle() const {
    return isBitmapSubtitleCodec(codec);
}

// An argument left empty keeps the field, so this can set the partial hint to true or false but
// not remove it. withPartialHint assigns the field directly for that reason.
SubtitleTrackInfo SubtitleTrackInfo::copyWith(std::optional<bool> canRender,
                                              std::optional<bool> partialHint) const {
    SubtitleTrackInfo copy = *this;
    if (canRender)
        copy.mpvCanRender = *canRender;
    if (partialHint)
        copy.partial = partialHint;
    return copy;
}

QString SubtitleTrackInfo::toString() const {
    return QStringLiteral("SubtitleTrackInfo(") + id + QStringLiteral(", \"") + title +
           QStringLiteral("\", lang=") + textOrNull(language) + QStringLiteral(", codec=") +
           textOrNull(codec) + QStringLiteral(", ext=") + value_text::boolean(isExternal) +
           QStringLiteral(", ff=") + numberOrNull(ffIndex) + QStringLiteral(", src=") +
           numberOrNull(srcId) + QStringLiteral(", ") +
           (isForced ? QStringLiteral("forced, ") : QString()) + QStringLiteral("native=") +
           value_text::boolean(mpvCanRender) + QStringLiteral(")");
}

// Each optional is hashed as its value and its presence: without the second part a missing
// language and an empty one, or a missing ffIndex and -1, would give the same input to the hash.
size_t qHash(const SubtitleTrackInfo& t, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, t.id);
    seed = combine(seed, t.title);
    seed = combine(seed, t.language.value_or(QString()));
    seed = combine(seed, t.language.has_value());
    seed = combine(seed, t.codec.value_or(QString()));
    seed = combine(seed, t.codec.has_value());
    seed = combine(seed, t.isExternal);
    seed = combine(seed, t.ffIndex.value_or(-1));
    seed = combine(seed, t.ffIndex.has_value());
    seed = combine(seed, t.srcId.value_or(-1));
    seed = combine(seed, t.srcId.has_value());
    seed = combine(seed, t.isForced);
    // The hint has three states, hashed as 0 for unknown, 1 for false and 2 for true.
    seed = combine(seed, t.partial.has_value() ? (*t.partial ? 2 : 1) : 0);
    seed = combine(seed, t.mpvCanRender);
    return seed;
}

// A text track is native only if mpv owns all subtitles, while an image track is native whenever
// mpv can render it. So a text track with mpvCanRender set still gives false as long as
// mpvOwnsAllSubtitles is false.
bool subtitleUsesNativeRendering(const std::optional<SubtitleTrackInfo>& track,
                                 bool mpvOwnsAllSubtitles) {
    if (!track || track->isOff())
        return false;
    if (track->isBitmapSubtitle() || mpvOwnsAllSubtitles)
        return track->mpvCanRender;
    return false;
}

// An unset member of Changes means "leave as it is", so an empty selectedTrack cannot remove the
// selection. That is what the clear flags are for, and they win when a new value is given as well.
SubtitleState SubtitleState::copyWith(Changes c) const {
    SubtitleState next = *this;
    if (c.tracks)
        next.tracks = std::move(*c.tracks);
    if (c.clearSelectedTrack)
        next.selectedTrack.reset();
    else if (c.selectedTrack)
        next.selectedTrack = std::move(c.selectedTrack);
    if (c.isLoading)
        next.isLoading = *c.isLoading;
    if (c.trackMetaReady)
        next.trackMetaReady = *c.trackMetaReady;
    if (c.mpvOwnsAllSubtitles)
        next.mpvOwnsAllSubtitles = *c.mpvOwnsAllSubtitles;
    if (c.mpvAppliesSubtitleStyle)
        next.mpvAppliesSubtitleStyle = *c.mpvAppliesSubtitleStyle;
    if (c.clearDroppedImageTrack)
        next.droppedImageTrack.reset();
    else if (c.droppedImageTrack)
        next.droppedImageTrack = std::move(c.droppedImageTrack);
    return next;
}

// For a text track this is the opposite of subtitleUsesNativeRendering: either mpv draws it or the
// overlay does, so that the text is not drawn twice or left out.
bool SubtitleState::showTesselOverlay() const {
    if (!selectedTrack || !selectedTrack->isTextSubtitle())
        return false;
    return mpvOwnsAllSubtitles ? !selectedTrack->mpvCanRender : true;
}

SubtitleSource::SubtitleSource(velune::Player& player, std::shared_ptr<PlayerTracks> tracks,
                               std::shared_ptr<MpvSubtitleSelectionFeed> feed)
    : player_(&player), tracks_(std::move(tracks)), feed_(std::move(feed)) {}

std::vector<velune::SubtitleTrack> SubtitleSource::subtitleTracks() const {
    // Before the first list is published there are no tracks to offer, and the caller gets an
    // empty vector.
    return tracks_->tracks() ? tracks_->tracks()->subtitle : std::vector<velune::SubtitleTrack>{};
}

QCoro::Task<std::optional<QString>> SubtitleSource::readMpvSubtitleSelection() {
    if (!feed_)
        co_return std::nullopt;
    // The local copy keeps the feed alive while the read is suspended, even if this source is
    // destroyed in the meantime.
    const std::shared_ptr<MpvSubtitleSelectionFeed> feed = feed_;
    QCoro::Task<std::optional<QString>> reading = feed->read();
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<MpvTrackEntry>> SubtitleSource::readTrackList() {
    return readMpvTrackList(player_);
}

QCoro::Task<> SubtitleSource::setSubtitleTrack(velune::SubtitleTrack track) {
    return player_->setSubtitleTrack(std::move(track));
}

namespace {

const QString kSubtitleServiceTag = QStringLiteral("Subtitle");

void logSubtitleInfo(const QString& line) {
    fileLog().info(kSubtitleServiceTag, line);
}

void logWarning(const QString& line) {
    fileLog().warning(kSubtitleServiceTag, line);
}

QString inQuotes(const QString& text) {
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

bool isRealTrackId(const QString& id) {
    return !isPseudoTrackId(id);
}

// A local path, a file URL or http(s): other schemes (edl://, av://, lavfi, memory://, fd://)
// would let libmpv open further files through them.
bool isLoadableSubtitleUri(const QString& uri) {
    // Text without a scheme counts as a local path and only has to be non-empty. A scheme is
    // compared in lower case, so "HTTP:" passes as "http" does.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(uri);
    if (!match.hasMatch())
        return !uri.isEmpty();
    const QString name = match.captured(1).toLower();
    return name == QStringLiteral("file") || name == QStringLiteral("http") ||
           name == QStringLiteral("https");
}

} // namespace

SubtitleNotifier::SubtitleNotifier(CancellableTimerStarter timers, QObject* parent)
    : Notifier<SubtitleState>(SubtitleState{}, parent), timers_(orQtTimers(std::move(timers))) {}

SubtitleNotifier::~SubtitleNotifier() {
    dispose();
}

// Merges the changes into the state as it is now, not as it was when a coroutine started. Callers
// therefore name only the fields they mean to change, and whatever was published while they were
// suspended survives.
void SubtitleNotifier::publishChanges(SubtitleState::Changes changes) {
    publish(state().copyWith(std::move(changes)));
}

void SubtitleNotifier::cancelListeners() {
    for (const QMetaObject::Connection& connection : subscriptions_)
        QObject::disconnect(connection);
    subscriptions_.clear();
}

// Forgets what belongs to one file. The carried pick, the video stem and the load wait are left
// alone, because markStreamReopened needs them to outlast this call; attachSource and reset clear
// those themselves. userPickCount_ is not set back either: it only grows, so a count remembered
// before the call cannot match a later pick by accident.
void SubtitleNotifier::clearForFile() {
    requestedId_.reset();
    parkedPicker_.reset();
    userPicked_ = false;
    userPickId_.reset();
    userPick_.reset();
    moreTracksComing_ = false;
    sidecarPartials_.clear();
    trackMeta_.clear();
    // Raising both counters makes a running enrich give up its result and lets a suspended select
    // notice that its file is gone.
    ++trackGeneration_;
    ++fileGeneration_;
    lastPicker_.reset();
    capabilityRerunDone_ = false;
}

// Returns to the state in which mpv has reported nothing for the file, so the next report counts
// as the first again. The raised generation makes confirmWrite ignore a reading that began before
// this point.
void SubtitleNotifier::resetLoadWait() {
    mpvSid_.reset();
    preloadWrite_.reset();
    ++loadWaitGeneration_;
    loadWaitGivenUp_ = false;
    loadWatchdog_.reset();
}

void SubtitleNotifier::attachPlayer(velune::Player& player, PlayerNotifier* session) {
    attachSource(std::make_shared<SubtitleSource>(player, PlayerTracks::of(player),
                                                  MpvSubtitleSelectionFeed::of(player)),
                 session);
}

// Two modes are set up here. With a working feed the menu follows what mpv reports; otherwise it
// follows the track requested from the player. The old listeners are cut before source_ changes,
// and all state of the old source is cleared before the new connections are made.
void SubtitleNotifier::attachSource(std::shared_ptr<SubtitleSource> source,
                                    PlayerNotifier* session) {
    if (disposed_)
        return;
    cancelListeners();
    source_ = std::move(source);
    player_ = session;
    clearForFile();
    carriedPick_.reset();
    videoStem_.reset();
    resetLoadWait();
    followsMpv_ = false;
    mpvSource_.reset();

    // The connections are queued, so a handler runs later from the event loop and not in the
    // middle of the emitter's own work.
    subscriptions_.push_back(connect(&source_->tracks(), &PlayerTracks::tracksChanged, this,
                                     [this](const PublishedTracks& t) { buildTrackList(t); },
                                     Qt::QueuedConnection));
    MpvSubtitleSelectionFeed* feed = source_->feed();
    if (feed && !feed->startError()) {
        followsMpv_ = true;
        mpvSource_ = source_;
        subscriptions_.push_back(connect(feed, &MpvSubtitleSelectionFeed::selected, this,
                                         [this](const QString& id) { onEngineReport(id); },
                                         Qt::QueuedConnection));
        // The lambda remembers the source it was connected for, so the failure of a feed that has
        // since been replaced does not end the following of the new one.
        subscriptions_.push_back(connect(feed, &MpvSubtitleSelectionFeed::failed, this,
                                         [this, attached = source_](const QString&) {
                                             if (attached == source_)
                                                 stopFollowing();
                                         },
                                         Qt::QueuedConnection));
    } else {
        subscriptions_.push_back(connect(&source_->tracks(), &PlayerTracks::trackChanged, this,
                                         [this](const velune::Track& t) { onRequestedSelection(t); },
                                         Qt::QueuedConnection));
    }
    if (player_) {
        subscriptions_.push_back(connect(player_.data(), &PlayerNotifier::changes, this,
                                         [this] { recomputeCapability(); },
                                         Qt::QueuedConnection));
    }
}

// The listeners are gone after this, so new track lists are taken in only after attachPlayer or
// attachSource has been called again.
void SubtitleNotifier::reset() {
    if (disposed_)
        return;
    cancelListeners();
    clearForFile();
    carriedPick_.reset();
    videoStem_.reset();
    resetLoadWait();
    publish(SubtitleState{});
}

// Unlike reset, this keeps the listeners, since the same player goes on with a new stream. The
// load wait is not restarted here either; buildTrackList does that when it sees a list without
// real tracks.
void SubtitleNotifier::markStreamReopened() {
    if (disposed_)
        return;
    // The pick has to be saved before clearForFile wipes userPick_. Without a new pick an older
    // carriedPick_ stays, so a choice not yet restored survives a second re-open.
    if (userPicked_ && userPick_)
        carriedPick_ = userPick_;
    const std::optional<CarriedPick> carried = carriedPick_;
    preloadWrite_.reset();
    clearForFile();
    carriedPick_ = carried;
    publish(SubtitleState{});
}

// Falls back to the requested-track mode after the feed has failed. Setting followsMpv_ to false
// also lifts the condition on mpv's first report, so a parked picker may be able to run at once;
// the last call sees to that.
void SubtitleNotifier::stopFollowing() {
    if (!alive() || !followsMpv_)
        return;
    followsMpv_ = false;
    mpvSource_.reset();
    resetLoadWait();
    subscriptions_.push_back(connect(&source_->tracks(), &PlayerTracks::trackChanged, this,
                                     [this](const velune::Track& t) { onRequestedSelection(t); },
                                     Qt::QueuedConnection));
    applyPendingAutoSelectIfReady();
}

std::optional<SubtitleTrackInfo> SubtitleNotifier::listed(const QString& id) const {
    for (const SubtitleTrackInfo& t : state().tracks) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

// An empty result means "not known": mpv has reported nothing yet, or an id that the list lacks.
// It does not mean Off, which has its own entry, and callers keep the selection they have.
std::optional<SubtitleTrackInfo>
SubtitleNotifier::engineSelectionIn(const std::vector<SubtitleTrackInfo>& list) const {
    if (!mpvSid_)
        return std::nullopt;
    if (*mpvSid_ == QStringLiteral("no"))
        return SubtitleTrackInfo::off();
    for (const SubtitleTrackInfo& t : list) {
        if (t.id == *mpvSid_)
            return t;
    }
    return std::nullopt;
}

// Finds the selected id in a rebuilt list, so that the selection carries the refreshed fields and
// not those of the old entry.
std::optional<SubtitleTrackInfo>
SubtitleNotifier::repointed(const std::vector<SubtitleTrackInfo>& list) const {
    const auto& selected = state().selectedTrack;
    if (!selected)
        return std::nullopt;
    for (const SubtitleTrackInfo& t : list) {
        if (t.id == selected->id)
            return t;
    }
    // A selection whose id has left the list is kept as it was, so a list that is briefly
    // incomplete does not clear the menu.
    return selected;
}

// Rebuilds the menu from the engine's list, taking the mpv-only fields from the cache where it
// can. If one track has no matching cache entry, the list is published with trackMetaReady false
// and enrich completes it; otherwise a parked picker gets its chance right away.
void SubtitleNotifier::buildTrackList(const PublishedTracks& published) {
    if (!alive() || !published)
        return;
    const quint64 generation = ++trackGeneration_;
    // Off always comes first, so a list of size 1 has no real track. The size checks here, in
    // enrich and in onRequestedSelection rely on this.
    std::vector<SubtitleTrackInfo> list{SubtitleTrackInfo::off()};
    bool needsEnrichment = false;
    for (const velune::SubtitleTrack& engine : published->subtitle) {
        if (!isRealTrackId(engine.id))
            continue;
        SubtitleTrackInfo t;
        t.id = engine.id;
        // The title falls back to the language and then to the id: a track "3" with neither title
        // nor language is shown as "Track 3". Empty strings count as missing.
        t.title = engine.title && !engine.title->isEmpty()
                      ? *engine.title
                      : (engine.language && !engine.language->isEmpty()
                             ? *engine.language
                             : QStringLiteral("Track ") + engine.id);
        t.language = engine.language;
        t.codec = engine.codec;
        const auto cached = trackMeta_.constFind(t.id);
        // An id may stand for another track in a later list, so the cached fields are used only if
        // codec and title agree too.
        if (cached != trackMeta_.constEnd() && cached->codec == t.codec &&
            cached->title == t.title) {
            t.isExternal = cached->isExternal;
            t.ffIndex = cached->ffIndex;
            t.srcId = cached->srcId;
            t.isForced = cached->isForced;
        } else {
            needsEnrichment = true;
        }
        // With no session to ask, a track is taken to be drawable.
        t.mpvCanRender =
            player_ ? player_->canRenderNatively(t.codec, isBitmapSubtitleCodec(t.codec)) : true;
        debugConsole(QStringLiteral("[Subtitle] Track: id=") + t.id + QStringLiteral(", title=") +
                     engine.title.value_or(QString()) + QStringLiteral(", codec=") +
                     engine.codec.value_or(QString()));
        list.push_back(std::move(t));
    }
    if (list.size() == 1)
        trackMeta_.clear();

    SubtitleState::Changes changes;
    std::optional<SubtitleTrackInfo> selection;
    bool cleared = false;
    if (followsMpv_) {
        if (hasRealTracks(*published)) {
            selection = engineSelectionIn(list);
        } else {
            // A list without real tracks means that no file is loaded, so the wait for mpv's
            // report starts over and the selection is cleared instead of being kept by repointed.
            resetLoadWait();
            cleared = true;
        }
    } else if (requestedId_) {
        // Resolves an id that onRequestedSelection stored before there was a list. An id not found
        // here gives Off, and it is used once only.
        selection = SubtitleTrackInfo::off();
        for (const SubtitleTrackInfo& t : list) {
            if (t.id == *requestedId_)
                selection = t;
        }
        requestedId_.reset();
    }
    if (!selection && !cleared)
        selection = repointed(list);
    changes.tracks = list;
    changes.selectedTrack = selection;
    changes.clearSelectedTrack = cleared;
    // While this is false autoSelectReady refuses, so no picker judges tracks whose forced or
    // external flags are still missing.
    changes.trackMetaReady = !needsEnrichment;
    changes.mpvOwnsAllSubtitles = player_ ? player_->mpvOwnsAllSubtitles() : false;
    changes.mpvAppliesSubtitleStyle = player_ ? player_->mpvAppliesSubtitleStyle() : false;
    publishChanges(std::move(changes));
    if (needsEnrichment) {
        // The pointer and the generation are passed as parameters because a coroutine copies its
        // parameters into its frame. Lambda captures would live in the temporary lambda object,
        // which is gone by the time the coroutine resumes.
        spawn(
            [](QPointer<SubtitleNotifier> self, quint64 g) -> QCoro::Task<> {
                try {
                    QCoro::Task<> enriching = self->enrich(g);
                    co_await std::move(enriching);
                } catch (...) {
                    logWarning(QStringLiteral("track-list enrichment failed: ") +
                               describeException(std::current_exception()));
                }
            }(QPointer<SubtitleNotifier>(this), generation),
            kSubtitleServiceTag);
    } else {
        applyPendingAutoSelectIfReady();
    }
}

// Reads mpv's track list and adds the external and forced flags and the stream indexes to the
// entries already published. When the reading fails it still publishes trackMetaReady, since
// otherwise a parked picker would wait without end.
QCoro::Task<> SubtitleNotifier::enrich(quint64 generation) {
    QPointer<SubtitleNotifier> self(this);
    const std::shared_ptr<SubtitleSource> source = source_;
    if (!source)
        co_return;
    std::vector<MpvTrackEntry> entries;
    try {
        QCoro::Task<std::vector<MpvTrackEntry>> reading = source->readTrackList();
        entries = co_await std::move(reading);
    } catch (...) {
        entries.clear();
    }
    // self is tested first because alive() and the counter belong to an object that may have been
    // destroyed during the read. A changed generation means that a newer list has been built, and
    // this answer no longer describes it.
    if (!self || !alive() || generation != trackGeneration_)
        co_return;
    // mpv numbers tracks separately for each type, so audio 1 and subtitle 1 can both exist. Only
    // "sub" entries go in, keyed by the id as text to match the engine's ids.
    QHash<QString, MpvTrackEntry> subs;
    for (const MpvTrackEntry& entry : entries) {
        if (entry.type == QStringLiteral("sub"))
            subs.insert(QString::number(entry.id), entry);
    }
    std::vector<SubtitleTrackInfo> list = state().tracks;
    for (SubtitleTrackInfo& t : list) {
        if (t.isOff())
            continue;
        const auto found = subs.constFind(t.id);
        if (found == subs.constEnd())
            continue;
        t.isExternal = found->external;
        t.ffIndex = found->ffIndex ? std::optional<int>(int(*found->ffIndex)) : std::nullopt;
        t.srcId = found->srcId ? std::optional<int>(int(*found->srcId)) : std::nullopt;
        t.isForced = found->forced;
        // Codec and title are stored with the fields, so buildTrackList can tell whether the entry
        // still fits and can skip the next reading.
        trackMeta_.insert(t.id, TrackMeta{t.codec, t.title, t.isExternal, t.ffIndex, t.srcId,
                                          t.isForced});
    }
    if (subs.isEmpty() && list.size() > 1)
        logWarning(QStringLiteral("track-list unavailable; subtitle identity fields left empty"));
    const std::optional<SubtitleTrackInfo> selection = repointed(list);
    // Publishing comes first: the call after it reads trackMetaReady from the state.
    publishChanges({.tracks = list, .selectedTrack = selection, .trackMetaReady = true});
    applyPendingAutoSelectIfReady();
}

// Runs when the session changes and after a decode check. It asks again which tracks can be drawn,
// and starts a new automatic choice if an image track has just become drawable.
void SubtitleNotifier::recomputeCapability() {
    if (!alive())
        return;
    // This refers into the current state, so every comparison with it is finished before
    // publishChanges replaces that state.
    const std::vector<SubtitleTrackInfo>& old = state().tracks;
    std::vector<SubtitleTrackInfo> copy;
    copy.reserve(old.size());
    for (const SubtitleTrackInfo& t : old) {
        if (t.isOff()) {
            copy.push_back(t);
            continue;
        }
        copy.push_back(t.copyWith(
            player_ ? player_->canRenderNatively(t.codec, t.isBitmapSubtitle()) : true));
    }
    const bool ownsAll = player_ ? player_->mpvOwnsAllSubtitles() : false;
    const bool appliesStyle = player_ ? player_->mpvAppliesSubtitleStyle() : false;
    // The session also signals changes that have nothing to do with subtitles; without this test
    // each of them would publish an identical state.
    if (copy == old && ownsAll == state().mpvOwnsAllSubtitles &&
        appliesStyle == state().mpvAppliesSubtitleStyle)
        return;
    bool becameDrawable = false;
    // Only an image track that goes from not drawable to drawable counts. A text track or a lost
    // capability does not call for another pick.
    for (const SubtitleTrackInfo& before : old) {
        if (!before.isBitmapSubtitle() || before.mpvCanRender)
            continue;
        becameDrawable = becameDrawable || std::any_of(copy.begin(), copy.end(), [&](const auto& t) {
                             return t.id == before.id && t.isBitmapSubtitle() && t.mpvCanRender;
                         });
    }
    const std::optional<SubtitleTrackInfo> selection = repointed(copy);
    publishChanges({.tracks = copy,
                    .selectedTrack = selection,
                    .mpvOwnsAllSubtitles = ownsAll,
                    .mpvAppliesSubtitleStyle = appliesStyle});
    if (becameDrawable)
        spawn(reselectAfterCapability(), kSubtitleServiceTag);
}

// Used only when mpv's own reports are not followed. With just Off or nothing in the list the id
// cannot be looked up yet, so it waits in requestedId_ for buildTrackList.
void SubtitleNotifier::onRequestedSelection(const velune::Track& track) {
    if (!alive())
        return;
    const QString id = track.subtitle.id;
    if (state().tracks.size() < 2) {
        requestedId_ = id;
        return;
    }
    publishChanges({.selectedTrack = listed(id).value_or(SubtitleTrackInfo::off())});
}

// Puts mpv's reported track into the menu. Nothing happens if the report is missing or not in the
// list, and an entry that differs only in its fields is published without a log line.
void SubtitleNotifier::showEngineSelection() {
    if (!alive())
        return;
    const std::optional<SubtitleTrackInfo> shown = engineSelectionIn(state().tracks);
    if (!shown || shown == state().selectedTrack)
        return;
    const auto& old = state().selectedTrack;
    if (old && old->id != shown->id) {
        logSubtitleInfo(QStringLiteral("mpv shows subtitle ") + shown->id + u' ' +
                        inQuotes(shown->title) + QStringLiteral("; the menu had ") + old->id +
                        u' ' + inQuotes(old->title));
    }
    // The note about a dropped image track goes only when a real track is shown; a change to Off
    // leaves it standing.
    publishChanges({.selectedTrack = shown, .clearDroppedImageTrack = !shown->isOff()});
}

// Handles each selection mpv reports. The first report after a load wait is special: it shows that
// the file is loaded, so a write made too early may have to be repeated and a waiting pick can
// run.
void SubtitleNotifier::onEngineReport(const QString& id) {
    if (!alive())
        return;
    const bool first = !mpvSid_;
    std::optional<SubtitleTrackInfo> droppedCandidate;
    // A "no" that nobody asked for, while an image track is shown, means that mpv dropped the
    // track. A first report, a running select or an unsettled early write would explain the "no"
    // otherwise. The track is remembered here because showEngineSelection soon replaces the
    // selection with Off.
    if (!first && id == QStringLiteral("no") && selectsInFlight_ == 0 && !preloadWrite_ &&
        state().selectedTrack && state().selectedTrack->isBitmapSubtitle())
        droppedCandidate = state().selectedTrack;
    mpvSid_ = id;
    loadWatchdog_.reset();
    if (first) {
        // The write has not returned yet. selectNow settles it after resuming, so doing it here
        // too would write twice.
        if (preloadWrite_ && !preloadWrite_->done)
            return;
        // The early write has finished, so it is compared with what mpv loaded. If it had to be
        // written again, that choice stands; if not, a parked picker may still run.
        if (preloadWrite_) {
            spawn(
                [](QPointer<SubtitleNotifier> self) -> QCoro::Task<> {
                    QCoro::Task<bool> settling = self->settlePreloadWrite();
                    const bool wrote = co_await std::move(settling);
                    if (self && wrote)
                        self->showEngineSelection();
                    else if (self) {
                        self->showEngineSelection();
                        self->applyPendingAutoSelectIfReady();
                    }
                }(QPointer<SubtitleNotifier>(this)),
                kSubtitleServiceTag);
            return;
        }
        // The waiting pick runs before mpv's own default is shown, so the menu does not jump to
        // that default first. showEngineSelection follows for the case that the picker chose
        // nothing.
        if ((parkedPicker_ || carriedPick_) && !userPicked_ && autoSelectReady()) {
            std::optional<Picker> picker = std::exchange(parkedPicker_, std::nullopt);
            spawn(
                [](QPointer<SubtitleNotifier> self, std::optional<Picker> p) -> QCoro::Task<> {
                    QCoro::Task<> running = self->runAutoSelect(std::move(p));
                    co_await std::move(running);
                    if (self)
                        self->showEngineSelection();
                }(QPointer<SubtitleNotifier>(this), std::move(picker)),
                kSubtitleServiceTag);
            return;
        }
    }
    showEngineSelection();
    if (droppedCandidate)
        noteImageDropped(*droppedCandidate);
    applyPendingAutoSelectIfReady();
}

// Records that an image subtitle is selected by nobody because nothing can draw it. The note is
// skipped while a real track is shown and when the same track is already noted, so repeated calls
// log once.
void SubtitleNotifier::noteImageDropped(const SubtitleTrackInfo& track) {
    if (!alive() || !track.isBitmapSubtitle())
        return;
    const auto& selected = state().selectedTrack;
    if (selected && !selected->isOff())
        return;
    const SubtitleTrackInfo t = listed(track.id).value_or(track);
    if (state().droppedImageTrack && state().droppedImageTrack->id == t.id)
        return;
    logSubtitleInfo(QStringLiteral("mpv dropped image subtitle ") + t.id + u' ' +
                    inQuotes(t.title) + QStringLiteral(" (") + t.codec.value_or(QString()) +
                    QStringLiteral("): nothing draws it, subtitles are off"));
    publishChanges({.droppedImageTrack = t});
}

// Wraps selectNow in a count of running selections, which keeps onEngineReport from reading a
// passing "no" as a dropped track and holds reselectAfterCapability back. It is a counter and not
// a flag because selectNow can reach select again through settlePreloadWrite.
QCoro::Task<std::optional<SubtitleDecodeCheck>> SubtitleNotifier::select(SubtitleTrackInfo track,
                                                                         bool automatic) {
    QPointer<SubtitleNotifier> self(this);
    ++selectsInFlight_;
    std::optional<SubtitleDecodeCheck> result;
    try {
        QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = selectNow(std::move(track), automatic);
        result = co_await std::move(writing);
    } catch (...) {
        // The count must also go down on an exception; left raised, it would suppress both checks
        // from then on.
        if (self)
            --selectsInFlight_;
        throw;
    }
    if (self)
        --selectsInFlight_;
    co_return result;
}

// Writes one choice to the engine, reads back what mpv shows and publishes that. For an image
// track it then waits for the decode check, whose result it returns; in all other cases the result
// is empty.
QCoro::Task<std::optional<SubtitleDecodeCheck>>
SubtitleNotifier::selectNow(SubtitleTrackInfo given, bool automatic) {
    QPointer<SubtitleNotifier> self(this);
    if (!source_)
        co_return std::nullopt;
    const std::shared_ptr<SubtitleSource> source = source_;
    const quint64 f = fileGeneration_;
    // The caller's copy may be older than the list, so the current entry with the same id is
    // preferred.
    const SubtitleTrackInfo t = listed(given.id).value_or(given);
    publishChanges({.isLoading = true});

    // If no engine track has the id, this stays at noTrack, which turns subtitles off.
    velune::SubtitleTrack engineTrack = velune::SubtitleTrack::noTrack();
    for (const velune::SubtitleTrack& candidate : source->subtitleTracks()) {
        if (candidate.id == t.id)
            engineTrack = candidate;
    }
    std::optional<quint64> recorded;
    // Before mpv's first report the file may still be loading, and mpv can then settle on a track
    // of its own. The write is recorded so that it can be compared with that report and repeated.
    if (followsMpv_ && !mpvSid_) {
        preloadWrite_ = PreloadWrite{engineTrack.id, automatic, userPickCount_, f,
                                     loadWaitGeneration_, false};
        recorded = loadWaitGeneration_;
    }
    // While this coroutine was suspended, a later select may have put its own record in place or a
    // new file may have begun. Id, file and load wait must all match before the record is touched.
    const auto isOurWrite = [&] {
        return recorded && preloadWrite_ && preloadWrite_->id == engineTrack.id &&
               preloadWrite_->fileGeneration == f && preloadWrite_->loadWaitGeneration == *recorded;
    };
    try {
        QCoro::Task<> writing = source->setSubtitleTrack(engineTrack);
        co_await std::move(writing);
    } catch (...) {
        // A failed write leaves the selection as it was and only ends the loading state. Its
        // record is removed, so a later report does not repeat a write that never took hold.
        if (!self || !alive())
            co_return std::nullopt;
        if (isOurWrite()) {
            preloadWrite_.reset();
            showEngineSelection();
        }
        publishChanges({.isLoading = false});
        co_return std::nullopt;
    }
    if (!self || !alive())
        co_return std::nullopt;
    // The list may have been rebuilt during the write, so the fallback entry is looked up once
    // more.
    QCoro::Task<std::optional<SubtitleTrackInfo>> confirming =
        confirmWrite(listed(t.id).value_or(t));
    std::optional<SubtitleTrackInfo> shown = co_await std::move(confirming);
    if (!self || !alive())
        co_return std::nullopt;
    bool settled = false;
    // Marking the record as done hands it to onEngineReport. If mpv's value is already known,
    // through a report or through confirmWrite, no first report will come to settle it, so that
    // happens here.
    if (recorded && isOurWrite()) {
        preloadWrite_->done = true;
        if (mpvSid_) {
            QCoro::Task<bool> settling = settlePreloadWrite();
            const bool wrote = co_await std::move(settling);
            if (!self || !alive())
                co_return std::nullopt;
            // If the track was written again, the inner select has already published the outcome
            // and this one stops. If not, the parked picker that onEngineReport passed over still
            // has to be given its turn below.
            settled = !wrote;
            if (wrote)
                co_return std::nullopt;
        }
    }
    // The user picked during an automatic write, so the selection is left to the user's own
    // select.
    if (automatic && userPicked_) {
        publishChanges({.isLoading = false});
        co_return std::nullopt;
    }
    const bool real = shown && !shown->isOff();
    publishChanges({.selectedTrack = shown, .isLoading = false, .clearDroppedImageTrack = real});
    if (settled)
        applyPendingAutoSelectIfReady();
    // Only image tracks are checked, and only while the same file is open, since a decoder result
    // for another file would say nothing about this one.
    if (player_ && t.isBitmapSubtitle() && f == fileGeneration_) {
        SubtitleDecodeCheck check = SubtitleDecodeCheck::inconclusive;
        try {
            QCoro::Task<SubtitleDecodeCheck> verifying = player_->verifyAfterSelect(t.id, t.codec);
            check = co_await std::move(verifying);
        } catch (...) {
            check = SubtitleDecodeCheck::inconclusive;
        }
        if (!self || !alive() || f != fileGeneration_)
            co_return check;
        // Refreshes mpvCanRender before the caller looks at the list again; runAutoSelect depends
        // on this when it asks its picker a second time.
        recomputeCapability();
        // An automatic pick is not noted as dropped here because runAutoSelect first tries another
        // track.
        if (!automatic && check == SubtitleDecodeCheck::missingDecoder)
            noteImageDropped(t);
        co_return check;
    }
    co_return std::nullopt;
}

// Asks mpv which subtitle it shows after a write. The fallback is returned if mpv is not followed,
// the read fails or gives nothing, the source or the load wait changed meanwhile, or the id is not
// in the list.
QCoro::Task<std::optional<SubtitleTrackInfo>> SubtitleNotifier::confirmWrite(SubtitleTrackInfo fallback) {
    QPointer<SubtitleNotifier> self(this);
    if (!followsMpv_ || !mpvSource_)
        co_return fallback;
    const std::shared_ptr<SubtitleSource> followed = mpvSource_;
    const quint64 waitGeneration = loadWaitGeneration_;
    std::optional<QString> value;
    try {
        QCoro::Task<std::optional<QString>> reading = followed->readMpvSubtitleSelection();
        value = co_await std::move(reading);
    } catch (...) {
        value.reset();
    }
    if (!self || !alive() || !value || followed != mpvSource_ ||
        waitGeneration != loadWaitGeneration_)
        co_return fallback;
    // The value counts as a report: autoSelectReady accepts it from here on, and the next
    // onEngineReport is not the first any more.
    mpvSid_ = value;
    if (const auto entry = engineSelectionIn(state().tracks))
        co_return entry;
    co_return fallback;
}

// Repeats a write that mpv overrode while loading, and returns true only if it did so. For
// example, "2" was written during loading and mpv then reported "1", so "2" is written again.
QCoro::Task<bool> SubtitleNotifier::settlePreloadWrite() {
    // Taking the record out first means that a second caller finds nothing, so one early write is
    // repeated once at most.
    const std::optional<PreloadWrite> write = std::exchange(preloadWrite_, std::nullopt);
    if (!write || !alive() || write->fileGeneration != fileGeneration_ ||
        write->loadWaitGeneration != loadWaitGeneration_ || !mpvSid_ || *mpvSid_ == write->id)
        co_return false;
    // An automatic write gives way to any user pick, a user's write only to a newer one. With a
    // recorded count of 3 and a current count of 4, a later pick exists and the old one is not
    // brought back.
    if (write->automatic ? userPicked_ : userPickCount_ != write->userPickCount)
        co_return false;
    const std::optional<SubtitleTrackInfo> again = listed(write->id);
    if (!again)
        co_return false;
    logSubtitleInfo(QStringLiteral("mpv loaded the file on subtitle ") + *mpvSid_ +
                    QStringLiteral(", replacing ") + write->id +
                    QStringLiteral(" written while it loaded; writing ") + write->id +
                    QStringLiteral(" again"));
    QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(*again, write->automatic);
    co_await std::move(writing);
    co_return true;
}

// Gives the pickers only tracks the engine knows. Off is left out, as are the placeholders from
// loadExternalSubtitle, whose ids start with "external_" and mean nothing to the engine.
std::vector<SubtitleTrackInfo> SubtitleNotifier::selectableTracks() const {
    std::vector<SubtitleTrackInfo> result;
    for (const SubtitleTrackInfo& t : state().tracks) {
        if (t.isOff() || t.id.startsWith(QStringLiteral("external_")))
            continue;
        result.push_back(t.isExternal ? withPartialHint(t) : t);
    }
    return result;
}

// The hint comes from sidecarPartials_ if the title is listed there, otherwise from the file name
// measured against the video's stem. If neither applies it is set to none, replacing whatever the
// entry held.
SubtitleTrackInfo SubtitleNotifier::withPartialHint(const SubtitleTrackInfo& track) const {
    std::optional<bool> hint;
    if (const auto found = sidecarPartials_.constFind(track.title);
        found != sidecarPartials_.constEnd()) {
        hint = *found;
    } else if (videoStem_ && sidecarTail(track.title, *videoStem_)) {
        hint = sidecarIsPartial(track.title, *videoStem_);
    }
    SubtitleTrackInfo copy = track;
    copy.partial = hint;
    return copy;
}

// Three things are needed: complete metadata, at least one selectable track and, when mpv is
// followed, its first report. The last is waived once the watchdog has given up.
bool SubtitleNotifier::autoSelectReady() const {
    if (!state().trackMetaReady || selectableTracks().empty())
        return false;
    return !followsMpv_ || mpvSid_ || loadWaitGivenUp_;
}

// Starts the wait only when mpv's report is the one thing missing, so time spent on metadata does
// not count. An existing loadWatchdog_ is left running; a second call does not extend it.
void SubtitleNotifier::armWatchdog() {
    if (!followsMpv_ || mpvSid_ || loadWaitGivenUp_ || loadWatchdog_ || !state().trackMetaReady ||
        selectableTracks().empty())
        return;
    // The timer may fire after the notifier is gone, hence the guarded pointer. Once it fires,
    // everything is tested again, because a report may have come or the picker may have left in
    // the meantime.
    loadWatchdog_ = timers_(mpvLoadReportWait, [self = QPointer<SubtitleNotifier>(this)] {
        if (!self)
            return;
        self->loadWatchdog_.reset();
        if (!self->alive() || !self->followsMpv_ || self->mpvSid_ || self->loadWaitGivenUp_ ||
            !self->parkedPicker_)
            return;
        logWarning(
            QStringLiteral("mpv did not report a loaded file within 5s; auto-selecting without it"));
        self->loadWaitGivenUp_ = true;
        self->applyPendingAutoSelectIfReady();
    });
}

// Called after each event that may complete the conditions for an automatic choice. The picker is
// taken out before it is started, so several such events in a row run it once.
void SubtitleNotifier::applyPendingAutoSelectIfReady() {
    if (!parkedPicker_)
        return;
    if (userPicked_) {
        parkedPicker_.reset();
        return;
    }
    if (autoSelectReady()) {
        std::optional<Picker> picker = std::exchange(parkedPicker_, std::nullopt);
        spawn(runAutoSelect(std::move(picker)), kSubtitleServiceTag);
        return;
    }
    armWatchdog();
}

// Runs the picker now or parks it. There is one parking place, so a later picker replaces an
// earlier one.
QCoro::Task<> SubtitleNotifier::selectWhenTracksReady(Picker picker) {
    if (!source_)
        co_return;
    if (userPicked_) {
        debugConsole(QStringLiteral("[Subtitle] user already picked a track — auto-select skipped"));
        co_return;
    }
    if (autoSelectReady()) {
        QCoro::Task<> running = runAutoSelect(std::move(picker));
        co_await std::move(running);
        co_return;
    }
    const bool loaded = !(followsMpv_ && !mpvSid_ && !loadWaitGivenUp_);
    debugConsole(QStringLiteral("[Subtitle] tracks not ready (meta=") +
                 value_text::boolean(state().trackMetaReady) + QStringLiteral(", mpvLoaded=") +
                 value_text::boolean(loaded) + QStringLiteral(") — parking auto-selection"));
    parkedPicker_ = std::move(picker);
    armWatchdog();
}

// Makes the automatic choice. A pick carried over from before a stream re-open goes first, and the
// picker is asked only if that track cannot be found. The picker may be empty, in which case only
// the carried pick is tried.
QCoro::Task<> SubtitleNotifier::runAutoSelect(std::optional<Picker> picker) {
    QPointer<SubtitleNotifier> self(this);
    try {
        if (userPicked_)
            co_return;
        if (carriedPick_) {
            const CarriedPick carried = *std::exchange(carriedPick_, std::nullopt);
            const quint64 f = fileGeneration_;
            QCoro::Task<bool> restoring = restoreCarriedPick(carried);
            const bool restored = co_await std::move(restoring);
            if (!self || restored)
                co_return;
            // The carried track may still arrive with late tracks, so it is put back for another
            // try, unless a new file, a user pick or a newer carried pick came during the await. A
            // given picker still chooses something for the time until then.
            if (!picker || moreTracksComing_) {
                if (f == fileGeneration_ && !userPicked_ && !carriedPick_)
                    carriedPick_ = carried;
                if (!picker)
                    co_return;
            }
        }
        if (!picker)
            co_return;
        const quint64 f = fileGeneration_;
        // Remembered so that reselectAfterCapability can put the same question again later.
        lastPicker_ = picker;
        const std::optional<SubtitleTrackInfo> pick = (*picker)(selectableTracks());
        if (!pick || pick->isOff())
            co_return;
        logSubtitleInfo(QStringLiteral("auto-select: id=") + pick->id + u' ' +
                        inQuotes(pick->title) + QStringLiteral(" (") +
                        pick->language.value_or(QStringLiteral("null")) +
                        QStringLiteral(") codec=") + pick->codec.value_or(QStringLiteral("null")) +
                        QStringLiteral(" native=") + value_text::boolean(pick->mpvCanRender));
        QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(*pick, true);
        const std::optional<SubtitleDecodeCheck> check = co_await std::move(writing);
        if (check != SubtitleDecodeCheck::missingDecoder)
            co_return;
        if (!self || !alive() || userPicked_ || f != fileGeneration_)
            co_return;
        // The same picker sees a list in which the failed track's drawability has been refreshed,
        // so it may now choose another. If it insists on the same one, the track is noted as
        // dropped. There is one retry; the result of the second select is not looked at.
        const std::optional<SubtitleTrackInfo> next = (*picker)(selectableTracks());
        if (next && !next->isOff() && next->id != pick->id) {
            logSubtitleInfo(QStringLiteral("auto-select re-run after missing decoder: ") +
                            pick->id + QStringLiteral(" -> ") + next->id + u' ' +
                            inQuotes(next->title));
            QCoro::Task<std::optional<SubtitleDecodeCheck>> again = select(*next, true);
            co_await std::move(again);
        } else {
            noteImageDropped(*pick);
        }
    } catch (...) {
        // Errors end here in the log, since the callers that spawn this have nobody waiting for
        // its result.
        logWarning(QStringLiteral("auto-select failed: ") +
                   describeException(std::current_exception()));
    }
}

// Finds the carried pick in the new list and writes it as a user pick, returning false if it is
// not there. The pick is marked before the write, so automatic choices already hold back while the
// write is suspended.
QCoro::Task<bool> SubtitleNotifier::restoreCarriedPick(CarriedPick pick) {
    if (pick.isOff()) {
        markUserPick(SubtitleTrackInfo::off());
        logSubtitleInfo(QStringLiteral("restoring the user's \"Off\" pick after a stream re-open"));
        QCoro::Task<> disabling = disableSubtitles();
        co_await std::move(disabling);
        co_return true;
    }
    for (const SubtitleTrackInfo& t : selectableTracks()) {
        if (!pick.matches(t))
            continue;
        markUserPick(t);
        logSubtitleInfo(QStringLiteral("restoring the user's pick after a stream re-open: id=") +
                        t.id + u' ' + inQuotes(t.title));
        QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(t, false);
        co_await std::move(writing);
        co_return true;
    }
    co_return false;
}

// Asks the last picker again after an image track became drawable. It stays out of the way of a
// user pick, a parked picker and a running select, and it writes once per file at most.
QCoro::Task<> SubtitleNotifier::reselectAfterCapability() {
    if (capabilityRerunDone_ || !lastPicker_ || userPicked_ || parkedPicker_ ||
        selectsInFlight_ > 0 || !autoSelectReady())
        co_return;
    // Set before the write because select itself calls recomputeCapability, which could start this
    // again.
    capabilityRerunDone_ = true;
    const std::optional<SubtitleTrackInfo> pick = (*lastPicker_)(selectableTracks());
    const auto& selected = state().selectedTrack;
    if (!pick || pick->isOff() || (selected && selected->id == pick->id))
        co_return;
    logSubtitleInfo(QStringLiteral("auto-select re-run after an image track became drawable: ") +
                    (selected ? selected->id : QStringLiteral("-")) + QStringLiteral(" -> ") +
                    pick->id + u' ' + inQuotes(pick->title));
    QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(*pick, true);
    co_await std::move(writing);
}

// Records a choice as the user's, which stops automatic picks and replaces any carried one. The
// raised count lets suspended writes see that a newer pick exists.
void SubtitleNotifier::markUserPick(const SubtitleTrackInfo& track) {
    if (state().droppedImageTrack)
        publishChanges({.clearDroppedImageTrack = true});
    userPicked_ = true;
    carriedPick_.reset();
    userPickId_ = track.id;
    ++userPickCount_;
    // Codec, title and language are kept beside the id, since after a re-open the pick has to be
    // matched against a newly built list.
    userPick_ = track.isOff() ? CarriedPick{QStringLiteral("no"), std::nullopt, QStringLiteral("Off"),
                                            std::nullopt}
                              : CarriedPick{track.id, track.codec, track.title, track.language};
}

// The pick is marked and the parked picker dropped before the first suspension, so no automatic
// choice can slip in while the write is running.
QCoro::Task<> SubtitleNotifier::selectTrackByUser(SubtitleTrackInfo track) {
    markUserPick(listed(track.id).value_or(track));
    parkedPicker_.reset();
    QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(std::move(track), false);
    co_await std::move(writing);
}

// Turns subtitles off without marking a user pick. A caller that wants the choice to hold against
// automatic ones marks it first, as restoreCarriedPick does.
QCoro::Task<> SubtitleNotifier::disableSubtitles() {
    QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(SubtitleTrackInfo::off(), false);
    co_await std::move(writing);
}

QCoro::Task<> SubtitleNotifier::selectTrackByServerDefault(MediaSubtitleTrack server,
                                                           UsableTest usable) {
    debugConsole(QStringLiteral("[Subtitle] selectTrackByServerDefault: stream=") +
                 QString::number(server.streamIndex) + QStringLiteral(", ff=") +
                 (server.ffIndex ? QString::number(*server.ffIndex) : QStringLiteral("null")) +
                 QStringLiteral(", language=") + server.language.value_or(QStringLiteral("null")) +
                 QStringLiteral(", title=") + server.displayTitle.value_or(QStringLiteral("null")));
    moreTracksComing_ = false;
    // The server's track and the test are captured by value because the picker may be parked and
    // run long after this call has returned.
    Picker picker = [server, usable](const std::vector<SubtitleTrackInfo>& tracks) {
        return subtitle_language::matchServerDefault(tracks, server, usable);
    };
    QCoro::Task<> selecting = selectWhenTracksReady(std::move(picker));
    co_await std::move(selecting);
}

QCoro::Task<> SubtitleNotifier::applySmartSubtitle(QString preferredLanguage, UsableTest usable,
                                                   bool moreTracksComing) {
    debugConsole(QStringLiteral("[Subtitle] applySmartSubtitle: preferredLanguage=") +
                 preferredLanguage);
    // While late tracks are expected, runAutoSelect keeps a carried pick it could not find instead
    // of letting it go.
    moreTracksComing_ = moreTracksComing;
    Picker picker = [preferredLanguage, usable](const std::vector<SubtitleTrackInfo>& tracks) {
        return subtitle_language::findBestMatch(tracks, preferredLanguage, usable);
    };
    QCoro::Task<> selecting = selectWhenTracksReady(std::move(picker));
    co_await std::move(selecting);
}

// Adds a subtitle file to the player and shows it in the menu under a placeholder until the engine
// lists it. Failures, a refused address included, are logged and not passed on to the caller.
QCoro::Task<> SubtitleNotifier::loadExternalSubtitle(QString uri, std::optional<QString> language,
                                                     std::optional<QString> title) {
    QPointer<SubtitleNotifier> self(this);
    if (!source_)
        co_return;
    const std::shared_ptr<SubtitleSource> source = source_;
    // Compared after the write to see whether the user picked another track while the file was
    // being added.
    const quint64 count = userPickCount_;
    publishChanges({.isLoading = true});
    try {
        // Without this, mpv's first report could bring an earlier written track back over the file
        // added here.
        preloadWrite_.reset();
        if (!isLoadableSubtitleUri(uri))
            throw KestroError(QStringLiteral("only local files and http(s) URLs are loaded"));
        QSet<QString> idsBefore;
        for (const SubtitleTrackInfo& t : state().tracks)
            idsBefore.insert(t.id);
        QCoro::Task<> adding =
            source->setSubtitleTrack(velune::SubtitleTrack::fromUri(uri, title, language));
        co_await std::move(adding);
        if (!self || !alive())
            co_return;
        // The time-based id tells placeholders apart, and its prefix keeps them out of
        // selectableTracks. buildTrackList starts from an empty list, so the next one drops the
        // placeholder.
        SubtitleTrackInfo placeholder;
        placeholder.id = QStringLiteral("external_") +
                         QString::number(Clock::instance().now().microsSinceEpoch / 1000);
        // Without a title the last path part is used: "/subs/a.srt" gives "a.srt", while a path
        // ending in a slash gives "External".
        const QString tail = uri.section(u'/', -1);
        placeholder.title = title ? *title : (tail.isEmpty() ? QStringLiteral("External") : tail);
        placeholder.language = language;
        placeholder.isExternal = true;
        // True if the user had picked a track before and has not picked since. Adding a file can
        // change mpv's selection, so that pick is written again below and the reading back is
        // skipped. A count that went from 2 to 3 means the newer pick writes itself.
        const bool reapply = userPicked_ && userPickCount_ == count;
        std::optional<SubtitleTrackInfo> shown;
        if (!reapply) {
            QCoro::Task<std::optional<SubtitleTrackInfo>> confirming = confirmWrite(placeholder);
            shown = co_await std::move(confirming);
        }
        if (!self || !alive())
            co_return;
        // Until mpv has reported the loaded file, its selection is not known, so the menu keeps
        // what it shows.
        if (followsMpv_ && !mpvSid_)
            shown.reset();
        // libmpv may list the added file before it answers the command; then its entry
        // stands and no placeholder would ever be replaced.
        std::vector<SubtitleTrackInfo> list = state().tracks;
        // Both tests are needed: an older track may bear the same title, and an unrelated track
        // may have been added during the await.
        const bool alreadyListed = std::any_of(list.begin(), list.end(), [&](const auto& t) {
            return !idsBefore.contains(t.id) && t.title == placeholder.title;
        });
        if (!alreadyListed)
            list.push_back(placeholder);
        publishChanges({.tracks = list, .selectedTrack = shown, .isLoading = false});
        logSubtitleInfo(QStringLiteral("External subtitle added to player: ") + placeholder.title +
                        QStringLiteral(" (lang=") + language.value_or(QStringLiteral("null")) +
                        QStringLiteral(")"));
        if (reapply && userPickId_) {
            if (const auto pick = listed(*userPickId_)) {
                logSubtitleInfo(QStringLiteral("Re-applying the user's subtitle pick (") +
                                pick->id + QStringLiteral(") after sub-add"));
                QCoro::Task<std::optional<SubtitleDecodeCheck>> writing = select(*pick, false);
                co_await std::move(writing);
            }
        }
    } catch (...) {
        fileLog().error(kSubtitleServiceTag, QStringLiteral("Failed to load external subtitle: ") +
                                                 uri + QStringLiteral(": ") +
                                                 describeException(std::current_exception()));
        if (self && alive())
            publishChanges({.isLoading = false});
    }
}

// Waits until every named file is listed as an external track. The answer is false if another file
// begins or the time runs out, and true at once for an empty list of names.
QCoro::Task<bool> SubtitleNotifier::whenExternalTracksListed(QStringList names) {
    QPointer<SubtitleNotifier> self(this);
    const QSet<QString> wanted(names.begin(), names.end());
    const quint64 g = fileGeneration_;
    // Refers to the local set of names, which is allowed because this coroutine stays suspended,
    // with its frame intact, until the waiting inside has ended. The metadata must be ready
    // because enrich is what sets isExternal.
    const auto isListed = [&wanted](const SubtitleState& s) {
        if (!s.trackMetaReady)
            return false;
        return std::all_of(wanted.begin(), wanted.end(), [&](const QString& name) {
            return std::any_of(s.tracks.begin(), s.tracks.end(), [&](const SubtitleTrackInfo& t) {
                return t.isExternal && t.title == name;
            });
        });
    };
    if (wanted.isEmpty() || isListed(state()))
        co_return true;
    // This inner coroutine captures nothing and takes all it needs as parameters, which live in
    // its own frame while it waits.
    QCoro::Task<bool> waiting = [](QPointer<SubtitleNotifier> notifier, quint64 generation,
                                   std::function<bool(const SubtitleState&)> test,
                                   CancellableTimerStarter timers) -> QCoro::Task<bool> {
        SharedFuture<bool>::Promise settled;
        QMetaObject::Connection listening = connect(notifier.data(), &NotifierBase::changed, notifier.data(),
                                                    [notifier, generation, test, settled]() mutable {
                                                        if (!notifier)
                                                            return;
                                                        if (notifier->fileGeneration_ != generation)
                                                            settled.complete(false);
                                                        else if (test(notifier->state()))
                                                            settled.complete(true);
                                                    });
        // The handle has to stay in scope during the wait. The timer also ends the wait if the
        // notifier is destroyed and can signal no more changes.
        const std::shared_ptr<void> timer =
            timers(externalListedWait, [settled]() mutable { settled.complete(false); });
        const SharedFuture<bool> answer = settled.future();
        const bool result = co_await answer;
        QObject::disconnect(listening);
        co_return result;
    }(self, g, isListed, timers_);
    co_return co_await std::move(waiting);
}

// An empty stem is stored as none, so withPartialHint does not judge file names against it.
void SubtitleNotifier::setVideoStem(const QString& stem) {
    videoStem_ = stem.isEmpty() ? std::nullopt : std::optional<QString>(stem);
}

// Replaces the whole map, whose keys are compared with track titles. Nothing is published; the
// hints count from the next call of selectableTracks.
void SubtitleNotifier::setSidecarPartials(QHash<QString, bool> partials) {
    sidecarPartials_ = std::move(partials);
}

// Reconsiders the automatic choice after late tracks were added. A user pick ends the matter, and
// a picker still parked needs no help, since it is given the list as it stands when it runs.
QCoro::Task<> SubtitleNotifier::reselectForLateTracks(QString preferredLanguage,
                                                      std::function<bool()> mayStillSwitch,
                                                      UsableTest usable, bool moreTracksComing) {
    moreTracksComing_ = moreTracksComing;
    if (userPicked_) {
        carriedPick_.reset();
        co_return;
    }
    if (parkedPicker_)
        co_return;
    // mayStillSwitch and the current selection are read when the picker runs, not when it is made,
    // so a parked picker judges by the playback of that moment. An empty result leaves the current
    // subtitle alone.
    Picker picker = [this, preferredLanguage, mayStillSwitch,
                     usable](const std::vector<SubtitleTrackInfo>& tracks)
        -> std::optional<SubtitleTrackInfo> {
        if (!mayStillSwitch()) {
            logSubtitleInfo(
                QStringLiteral("late tracks: playback is under way, the subtitle on screen stays"));
            return std::nullopt;
        }
        const auto& selected = state().selectedTrack;
        auto target = subtitle_language::lateSwitchTarget(tracks, selected, preferredLanguage, usable);
        if (!target) {
            logSubtitleInfo(QStringLiteral("late tracks: nothing ranks above ") +
                            (selected ? selected->id : QStringLiteral("null")) +
                            QStringLiteral("; kept"));
        }
        return target;
    };
    QCoro::Task<> selecting = selectWhenTracksReady(std::move(picker));
    co_await std::move(selecting);
}

// With no more tracks to come, a carried pick that has had its try cannot be found any more and is
// dropped. It is kept while a picker is parked or the tracks are not ready, because that try is
// still ahead.
void SubtitleNotifier::endLateTracks() {
    moreTracksComing_ = false;
    if (!userPicked_ && !parkedPicker_ && autoSelectReady())
        carriedPick_.reset();
}

// May be called more than once; the destructor calls it as well. disposed_ is set first, and
// attachSource, reset and markStreamReopened do nothing from then on.
void SubtitleNotifier::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    cancelListeners();
    loadWatchdog_.reset();
}

const Provider<SubtitleNotifier> subtitleProvider{
    "subtitleProvider", [](ProviderContainer&) { return std::make_shared<SubtitleNotifier>(); }};

} // namespace kestro
