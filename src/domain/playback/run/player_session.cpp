/*
 * Forwards a playback run's player and subtitle calls to a player notifier and a subtitle
 * notifier, and passes the player notifier's signals on as its own. Where a method finds its
 * notifier missing, it does nothing or returns a neutral value, except sidecarEngine, which
 * throws. The lease from acquire is what callers hand back to open, stop and release; the notifier
 * judges it, not this code. Sidecar work takes another path, a channel to the native engine that
 * is tested for being alive before it is used.
 */
#include "domain/playback/run/player_session.h"

#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/engine/screenshot.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "toolkit/clock.h"

namespace kestro {

// Connects signal to signal, so the arguments pass through without a slot in between. Qt removes
// the connections when either object is destroyed. Listeners can therefore depend on PlayerSession
// alone; a new notifier signal reaches them only once it is connected here.
NotifierPlayerSession::NotifierPlayerSession(PlayerNotifier& notifier, QObject* parent)
    : PlayerSession(parent), notifier_(&notifier) {
    connect(&notifier, &PlayerNotifier::changed, this, &PlayerSession::stateChanged);
    connect(&notifier, &PlayerNotifier::bufferingChanges, this, &PlayerSession::bufferingChanges);
    connect(&notifier, &PlayerNotifier::ended, this, &PlayerSession::ended);
    connect(&notifier, &PlayerNotifier::interrupted, this, &PlayerSession::interrupted);
    connect(&notifier, &PlayerNotifier::playbackError, this, &PlayerSession::playbackError);
    connect(&notifier, &PlayerNotifier::tlsFailed, this, &PlayerSession::tlsFailed);
    connect(&notifier, &PlayerNotifier::playRefused, this, &PlayerSession::playRefused);
    connect(&notifier, &PlayerNotifier::mediaReloaded, this, &PlayerSession::mediaReloaded);
    connect(&notifier, &PlayerNotifier::videoRouteChanged, this,
            &PlayerSession::videoRouteChanged);
    connect(&notifier, &PlayerNotifier::pictureCheckChanges, this,
            &PlayerSession::pictureCheckChanges);
}

PlayerLease NotifierPlayerSession::acquire() { return notifier_->acquire(); }

// Without a notifier no lease is held, so code that continues only while it holds the lease stops.
bool NotifierPlayerSession::holds(const std::optional<PlayerLease>& lease) const {
    return notifier_ && notifier_->holds(lease);
}

// The lease is taken by value, as are the strings and tracks of the other tasks here: a coroutine
// keeps its value parameters in its own frame, whereas a reference could outlive the caller's
// object once the task suspends.
QCoro::Task<> NotifierPlayerSession::release(PlayerLease lease) {
    if (notifier_)
        co_await notifier_->release(std::move(lease));
}

// An empty lease is forwarded as it is; what it means is left to the notifier.
QCoro::Task<> NotifierPlayerSession::stop(std::optional<PlayerLease> lease, bool parkAsPaused) {
    if (notifier_)
        co_await notifier_->stop(std::move(lease), parkAsPaused);
}

// With no notifier the answer is superseded, an ordinary outcome and not an exception, so callers
// handle it along the path they already have for an open that was overtaken.
QCoro::Task<PlayerOpenOutcome> NotifierPlayerSession::open(QString url,
                                                           std::optional<PlayerLease> lease,
                                                           std::optional<QString> title,
                                                           PlaybackTlsPolicy tlsPolicy,
                                                           std::optional<TextMap> httpHeaders,
                                                           bool isLive) {
    if (!notifier_)
        co_return PlayerOpenOutcome::superseded;
    co_return co_await notifier_->open(std::move(url), std::move(lease), std::move(title),
                                       tlsPolicy, std::move(httpHeaders), isLive);
}

// False also covers a missing notifier, so it does not tell by itself why playback did not start.
QCoro::Task<bool> NotifierPlayerSession::play(PlaybackCause cause) {
    if (!notifier_)
        co_return false;
    co_return co_await notifier_->play(cause);
}

QCoro::Task<> NotifierPlayerSession::pause(PlaybackCause cause) {
    if (notifier_)
        co_await notifier_->pause(cause);
}

// Like the commands after it, completes at once when there is no notifier, so a caller can await
// it without a test of its own. It also gives no sign that nothing was done.
QCoro::Task<> NotifierPlayerSession::seek(std::chrono::microseconds position) {
    if (notifier_)
        co_await notifier_->seek(position);
}

QCoro::Task<> NotifierPlayerSession::setPlaybackSpeed(double rate) {
    if (notifier_)
        co_await notifier_->setPlaybackSpeed(rate);
}

QCoro::Task<> NotifierPlayerSession::setVolume(double volume) {
    if (notifier_)
        co_await notifier_->setVolume(volume);
}

QCoro::Task<> NotifierPlayerSession::setMuted(bool muted) {
    if (notifier_)
        co_await notifier_->setMuted(muted);
}

QCoro::Task<> NotifierPlayerSession::resetPageAudio() {
    if (notifier_)
        co_await notifier_->resetPageAudio();
}

QCoro::Task<> NotifierPlayerSession::resetPageVideo() {
    if (notifier_)
        co_await notifier_->resetPageVideo();
}

double NotifierPlayerSession::cacheBufferingState() const {
    return notifier_ ? notifier_->cacheBufferingState() : 0.0;
}

bool NotifierPlayerSession::videoFramesSeen() const {
    return notifier_ && notifier_->videoFramesSeen();
}

// Works on the notifier's player directly; nullopt is the answer when there is no notifier to take
// it from.
QCoro::Task<std::optional<QByteArray>> NotifierPlayerSession::screenshot() {
    if (!notifier_)
        co_return std::nullopt;
    co_return co_await screenshotPlayerJpeg(&notifier_->player());
}

// Returns a reference, so the fallback has to be a member: a temporary PlayerState would be gone
// before the caller read it. Read the state anew when it is needed, since a kept reference follows
// neither a change to the fallback nor the notifier's lifetime.
const PlayerState& NotifierPlayerSession::state() const {
    return notifier_ ? notifier_->state() : empty_;
}

// Reads 0 without a notifier, the same value as a file at its very start.
std::chrono::microseconds NotifierPlayerSession::lastPosition() const {
    return notifier_ ? notifier_->enginePosition() : std::chrono::microseconds{0};
}

std::optional<std::chrono::microseconds> NotifierPlayerSession::lastTrackSwitchAt() const {
    if (!notifier_ || !notifier_->lastTrackSwitchAt())
        return std::nullopt;
    // The session stamps switches on the wall clock; the page's graces compare monotonic times.
    const Clock& clock = Clock::instance();
    // Converts through the age of the switch: stamped at 100 s on the wall clock and read at 103
    // s, it is 3 s old, so with the monotonic clock at 50 s the result is 47 s. The age is worked
    // out on each call, so a wall clock adjusted since the switch moves the result by the same
    // amount.
    const qint64 ago = clock.now().microsSinceEpoch - notifier_->lastTrackSwitchAt()->microsSinceEpoch;
    return clock.monotonic() - std::chrono::microseconds(ago);
}

// With no notifier the check reads as pending, not as passed or failed.
PictureCheck NotifierPlayerSession::pictureCheck() const {
    return notifier_ ? notifier_->pictureCheck() : PictureCheck::pending;
}

QCoro::Task<PlaybackOpenEngineFacts> NotifierPlayerSession::playbackOpenEngineFacts() {
    if (!notifier_)
        co_return PlaybackOpenEngineFacts{};
    co_return co_await notifier_->playbackOpenEngineFacts();
}

std::optional<PlaybackTlsDecision> NotifierPlayerSession::tlsDecision() const {
    if (!notifier_)
        return std::nullopt;
    return notifier_->tlsDecision();
}

// With no track selected, id and codec are both empty and the notifier is still asked. The codec
// goes first and the id last; both are optional strings, so keep their order in mind when changing
// the call.
std::optional<TextureSubtitleReport>
NotifierPlayerSession::textureSubtitleReport(const SubtitleState& subtitles) const {
    if (!notifier_)
        return std::nullopt;
    const auto& track = subtitles.selectedTrack;
    const std::optional<QString> id = track ? std::optional(track->id) : std::nullopt;
    const std::optional<QString> codec = track ? track->codec : std::nullopt;
    return notifier_->textureSubtitleReport(codec, subtitles.useNativeRendering(), id);
}

std::optional<QString> NotifierPlayerSession::tlsModeName() const {
    const auto decision = tlsDecision();
    if (!decision)
        return std::nullopt;
    // Keeps what follows the first dot, so a text like "Mode.strict" becomes "strict". A text
    // without a dot would become an empty string, so this relies on toString putting a prefix
    // before the name.
    return toString(decision->mode).section(QLatin1Char('.'), 1);
}

std::optional<QString> NotifierPlayerSession::videoOutputName() const {
    if (!notifier_)
        return std::nullopt;
    // Takes the prefix off in the same way as tlsModeName.
    return toString(notifier_->outputPath()).section(QLatin1Char('.'), 1);
}

velune::VideoController* NotifierPlayerSession::videoController() const {
    return notifier_ ? notifier_->videoController() : nullptr;
}

QCoro::Task<> NotifierPlayerSession::setTextureCanvas(std::optional<CanvasPixels> canvas) {
    if (notifier_)
        co_await notifier_->setTextureCanvas(canvas);
}

QCoro::Task<> NotifierPlayerSession::setTextureSubtitleLayout(
    std::optional<TextureSubtitleLayout> layout) {
    if (notifier_)
        co_await notifier_->setTextureSubtitleLayout(layout);
}

QCoro::Task<> NotifierPlayerSession::applyVideoGeometry(MpvVideoGeometry geometry) {
    if (notifier_)
        co_await notifier_->applyVideoGeometry(std::move(geometry));
}

QCoro::Task<> NotifierPlayerSession::setSubtitleVisibility(bool visible) {
    if (notifier_)
        co_await notifier_->setSubtitleVisibility(visible);
}

void NotifierPlayerSession::useSubtitleFontFor(QString trackId, bool isText,
                                               std::optional<QString> language,
                                               std::optional<QString> title) {
    if (notifier_)
        notifier_->useSubtitleFontFor(std::move(trackId), isText, std::move(language),
                                      std::move(title));
}

void NotifierPlayerSession::noteSubtitleOff() {
    if (notifier_)
        notifier_->noteSubtitleOff();
}

// Tests each level before going deeper: the notifier, its track holder and the track list in it.
// An empty result can therefore mean that nothing is listed yet as well as that the file has no
// audio, so a caller waiting for tracks has to ask again.
std::vector<velune::AudioTrack> NotifierPlayerSession::audioTracks() const {
    if (!notifier_ || !notifier_->tracks() || !notifier_->tracks()->tracks())
        return {};
    return notifier_->tracks()->tracks()->audio;
}

QCoro::Task<> NotifierPlayerSession::decoderKnowledgeLoaded() {
    if (!notifier_)
        co_return;
    // The named copy of the future lives in the coroutine frame, so the wait does not depend on
    // the notifier still being there.
    const SharedFuture<void> loaded = notifier_->decoderKnowledgeLoaded();
    co_await loaded;
}

// Without a notifier the capability is unknown, which claims neither support nor its absence.
MpvDecoderCapability NotifierPlayerSession::decoderCapability() const {
    return notifier_ ? notifier_->decoderCapability() : MpvDecoderCapability::unknown();
}

QCoro::Task<> NotifierPlayerSession::setAudioTrack(velune::AudioTrack track) {
    if (notifier_)
        co_await notifier_->setAudioTrack(std::move(track));
}

// The token belongs to the matching endMediaSwitch call. 0 stands in when there is no notifier to
// begin a switch.
qint64 NotifierPlayerSession::beginMediaSwitch(bool byViewer) {
    return notifier_ ? notifier_->beginMediaSwitch(byViewer) : 0;
}

void NotifierPlayerSession::endMediaSwitch(qint64 token) {
    if (notifier_)
        notifier_->endMediaSwitch(token);
}

// An empty epoch differs from any number, so a caller that compares it with an epoch stored
// earlier sees the media as changed once the notifier is missing.
std::optional<qint64> NotifierPlayerSession::mediaEpoch() const {
    return notifier_ ? std::optional(notifier_->mediaEpoch()) : std::nullopt;
}

bool NotifierPlayerSession::canRenderNatively(const std::optional<QString>& codec,
                                              bool isBitmap) const {
    return notifier_ && notifier_->canRenderNatively(codec, isBitmap);
}

// As a coroutine, it delivers its exceptions to the caller that awaits the task. The engine it
// returns holds two functions bound to the channel, not to this session, so they can be used
// without coming back here.
QCoro::Task<SidecarEngine> NotifierPlayerSession::sidecarEngine() {
    if (!notifier_)
        throw std::runtime_error("no player session");
    // Throws for a player that is not the native engine.
    const SharedFuture<MpvChannel*> opening = MpvChannel::of(notifier_->player());
    MpvChannel* opened = co_await opening;
    // The functions below may be called long after this task ends. A QPointer turns null when the
    // channel is destroyed, and neither function keeps the channel alive.
    QPointer<MpvChannel> channel(opened);
    SidecarEngine engine;
    // The captured pointer belongs to the lambda object, not to the coroutine frame, so it is read
    // before the first suspension. Code added after the co_await must not use channel unless the
    // SidecarEngine is sure to outlive the call.
    engine.command = [channel](QStringList args) -> QCoro::Task<int> {
        // A closed channel is reported as a reply code, so callers deal with it like a command
        // that failed and need no exception handling for it.
        if (!channel)
            co_return kMpvReplyClosed;
        QCoro::Task<int> sending = channel->command(std::move(args));
        co_return co_await std::move(sending);
    };
    engine.trackList = [channel]() -> QCoro::Task<std::vector<MpvTrackEntry>> {
        // An empty list here looks the same as an engine without tracks.
        if (!channel)
            co_return std::vector<MpvTrackEntry>{};
        QCoro::Task<std::vector<MpvTrackEntry>> reading = readMpvTrackListFrom(channel.data());
        co_return co_await std::move(reading);
    };
    co_return engine;
}

void NotifierSubtitleChoice::setVideoStem(const QString& stem) {
    if (notifier_)
        notifier_->setVideoStem(stem);
}

QCoro::Task<> NotifierSubtitleChoice::selectTrackByServerDefault(MediaSubtitleTrack server,
                                                                 UsableTest usable) {
    if (notifier_)
        co_await notifier_->selectTrackByServerDefault(std::move(server), std::move(usable));
}

QCoro::Task<> NotifierSubtitleChoice::applySmartSubtitle(QString preferredLanguage,
                                                         UsableTest usable,
                                                         bool moreTracksComing) {
    if (notifier_)
        co_await notifier_->applySmartSubtitle(std::move(preferredLanguage), std::move(usable),
                                               moreTracksComing);
}

QCoro::Task<> NotifierSubtitleChoice::loadExternalSubtitle(QString uri,
                                                           std::optional<QString> language,
                                                           std::optional<QString> title) {
    if (notifier_)
        co_await notifier_->loadExternalSubtitle(std::move(uri), std::move(language),
                                                 std::move(title));
}

void NotifierSubtitleChoice::reset() {
    if (notifier_)
        notifier_->reset();
}

// Needs both the subtitle notifier and the player session; if either is missing, nothing is
// attached. The subtitle notifier receives the player and the session object together.
void NotifierSubtitleChoice::attachPlayer() {
    if (notifier_ && session_)
        notifier_->attachPlayer(session_->player(), session_.data());
}

void NotifierSubtitleChoice::markStreamReopened() {
    if (notifier_)
        notifier_->markStreamReopened();
}

// Answers false at once, without waiting, when there is no notifier.
QCoro::Task<bool> NotifierSubtitleChoice::whenExternalTracksListed(QStringList names) {
    if (!notifier_)
        co_return false;
    QCoro::Task<bool> listing = notifier_->whenExternalTracksListed(std::move(names));
    co_return co_await std::move(listing);
}

void NotifierSubtitleChoice::setSidecarPartials(QHash<QString, bool> partials) {
    if (notifier_)
        notifier_->setSidecarPartials(std::move(partials));
}

// mayStillSwitch is handed on as a function, not a value, because its answer can change while the
// task is suspended. Whatever it captures must stay valid until the task has finished.
QCoro::Task<> NotifierSubtitleChoice::reselectForLateTracks(QString preferredLanguage,
                                                            std::function<bool()> mayStillSwitch,
                                                            UsableTest usable,
                                                            bool moreTracksComing) {
    if (notifier_)
        co_await notifier_->reselectForLateTracks(std::move(preferredLanguage),
                                                  std::move(mayStillSwitch), std::move(usable),
                                                  moreTracksComing);
}

void NotifierSubtitleChoice::endLateTracks() {
    if (notifier_)
        notifier_->endLateTracks();
}

} // namespace kestro
