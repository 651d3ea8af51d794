/*
 * Turns engine signals (error lines, decoded frames, load reports, file-end codes) into the
 * session's published state and signals. An error line goes through the decoder router and then
 * the funnel, which may start a TLS re-open, hold the line, drop it or publish it. At open,
 * beforeLoad starts a watch and opened hands it to a background judge, which either stops and
 * refuses the file or releases the held lines. Work is tied to a file by its ownership epoch, and
 * coroutines test the shared alive flag and that epoch again after they resume. Router and gate
 * are built on first use and read the session through callbacks.
 */
#include "domain/player/session_verdicts.h"

#include <QPointer>
#include <stdexcept>

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/playback_diagnostics.h"
#include "domain/player/player_notifier.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "video/video_controller/native_video_controller.h"
#include "video/video_controller/video_controller.h"

namespace kestro {

namespace {

const QString kSessionTag = QStringLiteral("PlayerService");
const QString kRouteTag = QStringLiteral("VideoRoute");
const QString kDecodeTag = QStringLiteral("VideoDecode");
const QString kFallbackTag = QStringLiteral("DecoderFallback");
const QString kOutputTag = QStringLiteral("VideoOutput");
const QString kHwdecAbTag = QStringLiteral("HwdecAB");

// Also passed to onFileEndedWithError when the degraded re-open itself fails, so that failure
// reaches the state by the ordinary file-end path. It is not one of the nothing-to-play codes, so
// it brings no wait for a picture verdict.
constexpr int kLoadingFailed = -13;
// libmpv 0.35 ends an a/v file whose video decoder fails at file start with this code.
constexpr int kVideoDecoderFailed = -20;

// Both codes can mean that the picture was the trouble, so the file-end error is published
// together with a picture verdict when there is one. Other codes are published without one.
bool namesNothingToPlay(int error) {
    return error == MpvFileEnded::kErrorNothingToPlay || error == kVideoDecoderFailed;
}

// "videoPlane", "texture".
QString outputName(NoPictureOutput output) {
    // Keeps what follows the first dot of the enum's text; a text without a dot would give an
    // empty name.
    return toString(output).section(u'.', 1);
}

} // namespace

// The alive flag is shared rather than a plain member: a coroutine keeps its own copy and can
// still read it after this object is gone.
SessionVerdicts::SessionVerdicts(PlayerNotifier& session)
    : session_(session), alive_(std::make_shared<Alive>()) {}

// dispose() runs first, while the members still work, and the flag falls afterwards. A coroutine
// that resumes later sees false and must return before it touches a member.
SessionVerdicts::~SessionVerdicts() {
    dispose();
    alive_->alive = false;
}

bool SessionVerdicts::isCurrent(qint64 file) const {
    return session_.ownership_.isCurrent(file);
}

// True as soon as either side is disposed, so callbacks stop even if the session goes first.
bool SessionVerdicts::disposed() const {
    return disposed_ || session_.disposed_;
}

// Runs the emitter on a later turn of the session's event loop, so listeners are not called in the
// middle of a state change. Disposal is tested twice, now and when the call is delivered, because
// it can happen in between.
void SessionVerdicts::emitLater(std::function<void()> emitter) {
    if (disposed())
        return;
    const std::shared_ptr<Alive> alive = alive_;
    QMetaObject::invokeMethod(
        &session_,
        [this, alive, emitter = std::move(emitter)] {
            if (alive->alive && !disposed())
                emitter();
        },
        Qt::QueuedConnection);
}

// Used by the router, the gate and the delays here. The load watch and the decoder-knowledge wait
// take the general timers instead.
CancellableTimerStarter SessionVerdicts::verdictTimers() const {
    return session_.setup_.verdictTimers ? session_.setup_.verdictTimers : session_.setup_.timers;
}

// Built on the first call and kept. The callbacks read the session when they are called, so they
// see its present state, while the timer starter is chosen once, here.
DecoderErrorRouter& SessionVerdicts::router() {
    if (router_)
        return *router_;
    DecoderErrorRouter::Inputs inputs;
    inputs.publish = [this](const QString& line) {
        if (!disposed())
            funnel(line);
    };
    inputs.fileHasNoSound = [this] { return fileHasNoSound(); };
    inputs.errorSerial = [this] { return session_.errorSerial_; };
    inputs.onVerdicts = [this](VideoVerdictSettlement settlement) { onVideoVerdicts(settlement); };
    inputs.videoCodecs = [this] { return videoCodecs(); };
    inputs.framesSeen = [this] { return session_.videoFramesSeen_; };
    // channelAnswers_ has three states. Comparing an empty optional with false gives true, so an
    // engine nobody has asked yet counts as readable; only a channel found to be synchronous turns
    // this off.
    inputs.engineReadable = [this] {
        return session_.channelFuture_.has_value() && channelAnswers_ != false;
    };
    inputs.isCurrent = [this](qint64 file) { return isCurrent(file); };
    inputs.fallbackOutcome = [](DecoderFallbackOutcome outcome, const QStringList& lines,
                                int dropped, const QString& reason) {
        const bool warning = outcome == DecoderFallbackOutcome::failed ||
                             outcome == DecoderFallbackOutcome::looping;
        fileLog().log(warning ? FileLogLevel::warning : FileLogLevel::info, kFallbackTag,
                      decoderFallbackLogText(outcome, lines, dropped, reason));
    };
    inputs.holdingChanged = [this] {
        if (!disposed())
            session_.bumpVerdictRevision();
        // Outside the disposed test on purpose of order: the gate's own inputs answer false once
        // disposed, so a late recheck finds nothing held and no verdict standing.
        undecodableGate().recheck();
    };
    inputs.readFacts = [this](QStringList keys) { return readVideoVerdictFacts(std::move(keys)); };
    inputs.standing = [this] { return session_.state().videoUndecodable; };
    inputs.videoTrackId = [this] { return videoTrackId_; };
    inputs.timers = verdictTimers();
    router_ = std::make_unique<DecoderErrorRouter>(std::move(inputs));
    return *router_;
}

// The inputs are filled by position: current epoch, is-current test, verdict held, verdict
// standing, timers. Their order must match the struct. The held test looks at router_ directly, so
// asking the gate does not build a router.
UndecodableVideoGate& SessionVerdicts::undecodableGate() {
    if (!gate_)
        gate_ = std::make_unique<UndecodableVideoGate>(UndecodableVideoGate::Inputs{
            [this] { return session_.ownership_.epoch(); },
            [this](qint64 file) { return isCurrent(file); },
            [this] { return !disposed() && router_ && router_->holding(); },
            [this] { return !disposed() && session_.state().videoUndecodable.has_value(); },
            verdictTimers()});
    return *gate_;
}

// Without a router nothing can be held, so this answers false instead of building one.
bool SessionVerdicts::holdingVerdict() const {
    return router_ && router_->holding();
}

// False also means "not known": while the media is changing or before a track list exists, the
// file is not called soundless.
bool SessionVerdicts::fileHasNoSound() const {
    const PlayerTracks& tracks = *session_.tracks_;
    if (tracks.isChangingMedia() || !tracks.tracks())
        return false;
    return tracksKnownWithoutSound(tracks.tracks()->video, tracks.tracks()->audio);
}

QSet<QString> SessionVerdicts::videoCodecs() const {
    QSet<QString> codecs = session_.tracks_->fileVideoCodecs();
    // The pair's first half is the file the codecs were read for. Codecs stored under epoch 7 are
    // ignored once the epoch is 8, which is why resetForFile need not clear them.
    if (loadedVideoCodecs_.first == session_.ownership_.epoch())
        codecs.unite(loadedVideoCodecs_.second);
    return codecs;
}

// --- the error funnel ---------------------------------------------------------------------

void SessionVerdicts::funnel(const QString& line) {
    // Asked before the hold: a line that sets off the re-open is used up here, neither held nor
    // published.
    if (const std::optional<TlsOpenTarget> target = session_.tlsWatch_->takeDegradedReopen(line)) {
        // The failed load is the re-open's to report, not a file-end error.
        session_.fileEndWatch_->disarm();
        spawn(reopenAfterBundleRejected(*target), QStringLiteral("PlayerService.reopen"));
        return;
    }
    // Held lines do not come back through the funnel. judgeInBackground publishes them directly
    // once the hold has ended, or they are discarded with a refused or abandoned file.
    switch (loadErrorHold_.offer(line, [this](qint64 file) { return isCurrent(file); })) {
    case LoadErrorFate::drop:
        fileLog().info(kRouteTag, QStringLiteral("dropped ") + quotedLines({line}) +
                                      QStringLiteral(": its file was refused (the card explains it)"));
        return;
    case LoadErrorFate::hold:
        fileLog().info(kRouteTag, QStringLiteral("holding ") + quotedLines({line}) +
                                      QStringLiteral(" until this file's verdict"));
        return;
    case LoadErrorFate::publish:
        break;
    }
    publish(line);
}

void SessionVerdicts::publish(const QString& line) {
    session_.publishPlayerError(line);
}

// The way in for engine error lines. The router gives a line back later through its publish
// callback or among a settlement's effects, and both lead to the funnel.
void SessionVerdicts::errorLine(const QString& line, qint64 epoch) {
    if (!disposed())
        router().offer(line, epoch);
}

// --- files coming and going ---------------------------------------------------------------

void SessionVerdicts::fileLeaving() {
    // Without a gate nobody is waiting on it, so none is built just to be rechecked.
    if (gate_)
        gate_->recheck();
}

// Clears what is not tagged with a file that readers compare. loadedVideoCodecs_, openWatch_ and
// judgedOpen_ carry their epoch and are checked against it where they are used.
void SessionVerdicts::resetForFile(qint64) {
    silentPicture_.reset();
    applier_.fileChanged();
    videoTrackId_.reset();
}

// Besides answering, it notes the path and whether the cache knew it; beforeLoad reads that note
// to decide if this open needs judging. A path known as playable returns empty, just like an
// unknown one, so the note is what tells them apart.
std::optional<UnsupportedVideo> SessionVerdicts::knownUnsupported(const QString& path) {
    const std::optional<VideoRouteVerdict> verdict = routeCache_.lookup(path);
    routeLookup_ = std::make_pair(path, verdict.has_value());
    return verdict ? verdict->unsupported : std::nullopt;
}

// Has to finish before the engine is told to load, or the watch could miss the file's first
// events. It gives up quietly at each obstacle, and the file then plays without being judged.
QCoro::Task<> SessionVerdicts::beforeLoad(qint64 epoch, std::optional<PlayerLease> lease,
                                          QString path, QString url, bool isLive) {
    // Judged only when the cache was asked about this very path and had no answer. If the lookup
    // was for another path, or found a verdict, or the media is live, no watch starts.
    const bool wanted = !isLive && routeLookup_ && routeLookup_->first == path &&
                        !routeLookup_->second;
    // The note serves one open: it is cleared even when no judging follows, so a later open cannot
    // pick up a stale one.
    routeLookup_.reset();
    if (!wanted || !session_.channelFuture_)
        co_return;
    const std::shared_ptr<Alive> alive = alive_;
    // A local copy of the future, so the wait does not depend on the session's optional staying as
    // it is.
    const SharedFuture<MpvChannel*> arriving = *session_.channelFuture_;
    MpvChannel* channel = nullptr;
    try {
        channel = co_await arriving;
    } catch (...) {
        // A channel that failed to arrive must not fail the open as well.
        co_return;
    }
    if (!alive->alive || disposed() || !channel || !isCurrent(epoch))
        co_return;
    // The earlier watch ends its hold before startLoadWatch begins the next one. The exchange
    // empties the member first, so the old watch has no second owner here.
    if (openWatch_)
        stopJudging(std::exchange(openWatch_, nullptr));
    openWatch_ = startLoadWatch(channel, epoch);
    openWatchFile_ = epoch;
    // Outlives the watch: a degraded re-open of the same epoch takes the lease, path and url from
    // here to judge the file again.
    judgedOpen_ = JudgedOpen{epoch, std::move(lease), std::move(path), std::move(url)};
}

// Moves the watch out of the member, so a later openAbandoned, beforeLoad or dispose no longer
// cancels it; from here on the judge ends it. judgedOpen_ is copied and stays.
void SessionVerdicts::opened(qint64 epoch) {
    if (!openWatch_ || openWatchFile_ != epoch || !judgedOpen_)
        return;
    spawn(judgeInBackground(std::exchange(openWatch_, nullptr), *judgedOpen_),
          QStringLiteral("VideoRoute.judge"));
}

// The epoch test keeps a late call for an old open from cancelling the watch of a newer one.
void SessionVerdicts::openAbandoned(qint64 epoch) {
    if (openWatch_ && openWatchFile_ == epoch)
        stopJudging(std::exchange(openWatch_, nullptr));
}

// --- the route at open --------------------------------------------------------------------

std::shared_ptr<EngineLoadWatch> SessionVerdicts::startLoadWatch(MpvChannel* channel,
                                                                 qint64 file) {
    // A guarded pointer, because the watch may subscribe after the channel has been deleted; it
    // then gets an empty subscription.
    const QPointer<MpvChannel> events(channel);
    EngineLoadWatch::ListenFileEvents fileEvents =
        [events](std::function<void(const MpvFileEvent&)> onEvent) {
            if (!events)
                return std::make_unique<Subscription>();
            // The channel is sender and context at once, so the connection ends with it even if
            // the subscription lives longer.
            const QMetaObject::Connection connection = QObject::connect(
                events.data(), &MpvChannel::fileEvent, events.data(),
                [onEvent](const MpvFileEvent& event) { onEvent(event); });
            return std::make_unique<Subscription>([connection] { QObject::disconnect(connection); });
        };
    velune::Player& player = *session_.player_;
    const QPointer<PlayerTracks> tracks(session_.tracks_.get());
    // These only wake the watch to look again: the new duration or track list is dropped, not
    // passed on.
    std::vector<EngineLoadWatch::Listen> wakes{
        [&player](std::function<void()> onEvent) {
            return player.stream().duration.listen(
                [onEvent](std::chrono::microseconds) { onEvent(); });
        },
        [tracks](std::function<void()> onEvent) {
            if (!tracks)
                return std::make_unique<Subscription>();
            const QMetaObject::Connection connection =
                QObject::connect(tracks.data(), &PlayerTracks::tracksChanged, tracks.data(),
                                 [onEvent](const PublishedTracks&) { onEvent(); });
            return std::make_unique<Subscription>([connection] { QObject::disconnect(connection); });
        }};
    // Without its asynchronous client the channel has no file events: the error line tells.
    EngineLoadWatch::ListenLines errors;
    // With an asynchronous channel the listener stays empty and the file events alone report a
    // failed load.
    if (!channel->isAsync())
        errors = [&player](std::function<void(const QString&)> onLine) {
            return player.stream().error.listen([onLine](const QString& line) { onLine(line); });
        };
    std::shared_ptr<EngineLoadWatch> watch = EngineLoadWatch::start(
        std::move(errors), std::move(fileEvents), std::move(wakes), session_.setup_.timers);
    // From here the funnel can hold this file's error lines, until end() is called with the same
    // watch.
    loadErrorHold_.begin(watch, file);
    return watch;
}

// Empty means no verdict: the file changed, the object went, or no report came. *seen is filled as
// soon as a report exists, even if a later step returns empty, so the caller must keep it alive
// until this task ends.
QCoro::Task<std::optional<VideoRouteVerdict>>
SessionVerdicts::judgeLoadedFile(std::shared_ptr<EngineLoadWatch> watch, qint64 file, QString path,
                                 std::optional<EngineLoadReport>* seen) {
    const std::shared_ptr<Alive> alive = alive_;
    // Needs channelFuture_ to be set; the watch passed in came from that channel. If the wait
    // throws, the error ends in judgeInBackground's catch.
    const SharedFuture<MpvChannel*> arriving = *session_.channelFuture_;
    MpvChannel* channel = co_await arriving;
    if (!alive->alive)
        co_return std::nullopt;
    const QPointer<MpvChannel> reading(channel);
    // The first callback tells the watch whether waiting still makes sense, the second how to read
    // the engine. Each tests its own guard, since either may be called long after this line.
    QCoro::Task<std::optional<EngineLoadReport>> waiting = watch->wait(
        [this, alive, file] { return alive->alive && isCurrent(file); },
        [reading](QStringList keys) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            if (!reading)
                co_return std::nullopt;
            QCoro::Task<std::optional<MpvPropertyTexts>> read =
                reading->read(std::move(keys), kRouteRead);
            co_return co_await std::move(read);
        });
    const std::optional<EngineLoadReport> report = co_await std::move(waiting);
    if (!alive->alive || !isCurrent(file))
        co_return std::nullopt;
    // Nothing is put in the cache, so the next open of this path misses again and gets judged.
    if (!report) {
        fileLog().info(kRouteTag, QStringLiteral("no load report in time; judged on a later open"));
        co_return std::nullopt;
    }
    *seen = report;
    QSet<QString> codecs;
    for (const EngineVideoTrack& track : report->videoTracks) {
        // Cover pictures are not the file's video. A report with an h264 track and an mjpeg cover
        // yields just h264; a track without a codec name adds nothing.
        if (!track.cover && !track.codec.isEmpty())
            codecs.insert(track.codec);
    }
    // Stored before the wait below, so videoCodecs() can already use it while decoder knowledge is
    // still loading.
    loadedVideoCodecs_ = {file, codecs};
    const SharedFuture<void> knowledge = session_.decoderKnowledgeLoaded_;
    // A bounded wait whose result is not looked at: if the knowledge is late, judging goes on with
    // the capability as it stands.
    QCoro::Task<bool> knowing = settlesWithin(kDecoderKnowledgeWait, session_.setup_.timers, knowledge);
    co_await std::move(knowing);
    if (!alive->alive)
        co_return std::nullopt;
    const VideoRouteVerdict verdict = judgeEngineLoad(*report, session_.decoderCapability_);
    const bool unrecognized =
        verdict.unsupported && verdict.unsupported->kind == UnsupportedVideoKind::unrecognizedFormat;
    // Only a settled verdict is remembered. A provisional one could change once the decoder table
    // is read, and an unrecognized format is judged afresh at each open; caching either would skip
    // that, because beforeLoad does not watch a known path.
    if (!verdict.provisional && !unrecognized)
        routeCache_.remember(path, verdict);
    if (verdict.route() == VideoRoute::direct)
        fileLog().info(kRouteTag,
                       QStringLiteral("mpv can show this file (") + report->toString() + u')' +
                           (verdict.provisional ? QStringLiteral(" — provisional: decoder table not "
                                                                 "read yet, not remembered")
                                                : QString()));
    else
        fileLog().warning(kRouteTag, QStringLiteral("mpv cannot show this file's picture (") +
                                         report->toString() + QStringLiteral("): ") +
                                         verdict.toString());
    co_return verdict;
}

// Ends in one of two ways: an unsupported file is stopped and refused, and anything else,
// including no verdict at all, lets the held error lines out.
QCoro::Task<> SessionVerdicts::judgeInBackground(std::shared_ptr<EngineLoadWatch> watch,
                                                 JudgedOpen open) {
    const std::shared_ptr<Alive> alive = alive_;
    std::optional<EngineLoadReport> seen;
    std::optional<VideoRouteVerdict> verdict;
    try {
        QCoro::Task<std::optional<VideoRouteVerdict>> judging =
            judgeLoadedFile(watch, open.file, open.path, &seen);
        verdict = co_await std::move(judging);
    } catch (...) {
        if (!alive->alive)
            co_return;
        fileLog().warning(kRouteTag, QStringLiteral("judging this file failed: ") +
                                         describeException(std::current_exception()));
        // A failed judgement counts as no verdict, so the hold below is still ended and its lines
        // are not lost.
        verdict.reset();
    }
    if (!alive->alive)
        co_return;
    // Ended before the epoch and disposal tests, so a stale judge also lets go of its hold. An
    // empty optional stops here; an empty list is a real answer and goes on.
    const std::optional<QStringList> held = loadErrorHold_.end(watch);
    if (!held || !isCurrent(open.file) || disposed())
        co_return;
    if (verdict && verdict->route() == VideoRoute::unsupported) {
        // The stop gets an epoch of its own, and the later tests use that instead of open.file.
        // Without one, the lease no longer allows the stop and the file is left alone.
        const std::optional<qint64> stopEpoch = session_.ownership_.beginStop(open.lease);
        if (!stopEpoch)
            co_return;
        fileLeaving();
        // Set before the stop, so error lines that arrive while stopping are already dropped by
        // the funnel in favour of the refusal.
        loadErrorHold_.setRefusedFile(*stopEpoch);
        QCoro::Task<> stopping = session_.stopMedia(*stopEpoch);
        co_await std::move(stopping);
        if (!alive->alive || disposed() || !isCurrent(*stopEpoch))
            co_return;
        // The state is updated first and the signal queued after it, so a listener finds the
        // refusal already in place.
        session_.refuseUnsupportedVideo(*verdict->unsupported);
        const VideoRouteChange change{open.url, *verdict};
        emitLater([this, change] { emit session_.videoRouteChanged(change); });
        co_return;
    }
    // Published directly: these lines have been through the funnel once, and the hold is over.
    for (const QString& line : *held)
        publish(line);
    // A report without real video, such as sound with a cover, settles the picture question at
    // once, as no frames are to be expected.
    if (seen && !loadHasRealVideo(*seen))
        session_.pictureChecked();
}

// Accepts null. The lines that end() hands back are discarded, so call this only for a load whose
// errors no longer matter.
void SessionVerdicts::stopJudging(const std::shared_ptr<EngineLoadWatch>& watch) {
    if (!watch)
        return;
    spawn(watch->cancel(), QStringLiteral("VideoRoute.cancel"));
    loadErrorHold_.end(watch);
}

// --- verdicts and their effects -----------------------------------------------------------

void SessionVerdicts::onVideoVerdicts(const VideoVerdictSettlement& settlement) {
    // The applier only works out what should happen, from the settlement and the present state;
    // applyEffects carries it out.
    if (disposed())
        return;
    const PlayerState& state = session_.state();
    const VideoVerdictEffects effects = applier_.settle(
        settlement, state.error.has_value(), session_.errorSerial_,
        [this](qint64 file) { return isCurrent(file); }, state.videoUndecodable, holdingVerdict());
    applyEffects(effects);
}

void SessionVerdicts::applyEffects(const VideoVerdictEffects& effects) {
    if (disposed())
        return;
    for (const auto& [warning, text] : effects.logLines)
        fileLog().log(warning ? FileLogLevel::warning : FileLogLevel::info, kDecodeTag, text);
    const bool verdictChanges = effects.undecodable || effects.clearUndecodable;
    if (verdictChanges || effects.noPictureOutput) {
        // Both fields go out in one publish, so listeners do not see one without the other. The
        // present error is passed back in explicitly to keep it in the copy.
        const PlayerState& state = session_.state();
        PlayerStateCopy next = state.copyWith().error(state.error);
        // If the effects ask for both, a new verdict wins over the clearing.
        if (effects.undecodable)
            next.videoUndecodable(effects.undecodable);
        else if (effects.clearUndecodable)
            next.clearVideoUndecodable();
        if (effects.noPictureOutput)
            next.noPictureOutput(effects.noPictureOutput);
        session_.publishState(next);
        // A no-picture hint alone does not raise the verdict revision. The gate is rechecked after
        // publishing because it reads the verdict from the published state.
        if (verdictChanges) {
            session_.bumpVerdictRevision();
            undecodableGate().recheck();
        }
    }
    if (effects.recheck)
        spawn(recheckNoPicture(*effects.recheck), QStringLiteral("VideoDecode.recheck"));
    // These lines are only signalled and leave the state's error untouched. Those in publishLines
    // take the funnel, so the TLS re-open and the hold still apply to them.
    for (const QString& line : effects.streamOnlyLines)
        emitLater([this, line] { emit session_.playbackError(line); });
    for (const QString& line : effects.publishLines)
        funnel(line);
    if (effects.silentPicture)
        noteSilentPicture(*effects.silentPicture);
}

void SessionVerdicts::reportNoPicture(NoPictureOutput output) {
    if (disposed())
        return;
    applyEffects(applier_.reportNoPicture(output, session_.ownership_.epoch(), holdingVerdict(),
                                          session_.state().videoUndecodable));
}

// Covers both orders of events. If the file-end error is already out, it is published again with
// this verdict; if it comes later, onFileEndedWithError picks the verdict up from silentPicture_.
void SessionVerdicts::noteSilentPicture(const SilentPicture& silent) {
    if (disposed() || !isCurrent(silent.file))
        return;
    silentPicture_ = silent;
    for (const QString& line : silent.lines)
        emitLater([this, line] { emit session_.playbackError(line); });
    const PlayerState& state = session_.state();
    // Only a nothing-to-play error takes a picture, and the comparison avoids publishing the same
    // state twice.
    if (state.fileEndError && namesNothingToPlay(state.fileEndError->error) &&
        state.fileEndError->picture != silent.verdict)
        session_.publishState(state.copyWith().error(state.error).fileEndError(
            FileEndError{state.fileEndError->error, silent.verdict}));
}

// Arriving frames contradict a standing "undecodable" verdict, so it is withdrawn. The track id is
// read only at the file's first frame.
void SessionVerdicts::framesArrived(qint64 epoch, bool firstInFile) {
    if (disposed())
        return;
    router().framesArrived();
    if (firstInFile)
        spawn(noteVideoTrack(epoch), QStringLiteral("VideoDecode.videoTrack"));
    if (session_.state().videoUndecodable)
        applyEffects(applier_.withdraw([this](qint64 file) { return isCurrent(file); }));
}

// Empty when there is no engine, no channel or a synchronous one. A channel future that failed
// throws to the caller instead.
QCoro::Task<std::optional<MpvPropertyTexts>>
SessionVerdicts::readVideoVerdictFacts(QStringList keys) {
    if (!session_.channelFuture_)
        co_return std::nullopt;
    const std::shared_ptr<Alive> alive = alive_;
    const SharedFuture<MpvChannel*> arriving = *session_.channelFuture_;
    MpvChannel* channel = co_await arriving;
    if (!alive->alive || !channel)
        co_return std::nullopt;
    // Remembered for the router: once this is false, its engineReadable input answers false too.
    channelAnswers_ = channel->isAsync();
    if (!*channelAnswers_)
        co_return std::nullopt;
    QCoro::Task<std::optional<MpvPropertyTexts>> reading = channel->read(std::move(keys));
    co_return co_await std::move(reading);
}

QCoro::Task<> SessionVerdicts::noteVideoTrack(qint64 file) {
    const std::shared_ptr<Alive> alive = alive_;
    QCoro::Task<std::optional<MpvPropertyTexts>> reading =
        readVideoVerdictFacts({QStringLiteral("current-tracks/video/id")});
    const std::optional<MpvPropertyTexts> read = co_await std::move(reading);
    if (!alive->alive || !read || disposed() || !isCurrent(file))
        co_return;
    bool ok = false;
    const qint64 id = read->value(QStringLiteral("current-tracks/video/id")).trimmed().toLongLong(&ok);
    // An empty or non-numeric reply leaves the id as it was: "2" sets 2, while "" fails to parse
    // and changes nothing.
    if (ok)
        videoTrackId_ = id;
}

// Decides after a withdrawal whether the no-picture hint should be shown after all. It reads the
// engine twice, with a wait before each reading, and a reading that fails ends it without a hint.
QCoro::Task<> SessionVerdicts::recheckNoPicture(NoPictureReport report) {
    const std::shared_ptr<Alive> alive = alive_;
    // Tested again after each wait. The alive flag comes first, because the rest reads members. A
    // verdict or hint published meanwhile makes this check pointless.
    const auto due = [this, alive, report] {
        return alive->alive && !disposed() && isCurrent(report.file) &&
               !session_.state().videoUndecodable && !session_.state().noPictureOutput;
    };
    if (!due())
        co_return;
    std::vector<MpvPropertyTexts> readings;
    const std::chrono::milliseconds waits[] = {kRecheckFirst, kRecheckSecond};
    for (const std::chrono::milliseconds wait : waits) {
        QCoro::Task<> waiting = delay(wait, verdictTimers());
        co_await std::move(waiting);
        if (!due())
            co_return;
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            readVideoVerdictFacts(noPictureRecheckKeys());
        const std::optional<MpvPropertyTexts> read = co_await std::move(reading);
        if (!read || !due())
            co_return;
        readings.push_back(*read);
    }
    // Both readings are judged together, so one passing moment is not taken for the answer.
    if (noPictureStillStands(readings, report.output == NoPictureOutput::videoPlane)) {
        fileLog().info(kDecodeTag, QStringLiteral("no-picture hint (") + outputName(report.output) +
                                       QStringLiteral(") still stands after the withdrawal"));
        const PlayerState& state = session_.state();
        session_.publishState(state.copyWith().error(state.error).noPictureOutput(report.output));
    } else {
        fileLog().info(kDecodeTag, QStringLiteral("no-picture hint (") + outputName(report.output) +
                                       QStringLiteral(") no longer stands: not shown"));
    }
}

// --- file-end errors and the re-open -------------------------------------------------------

bool SessionVerdicts::handledElsewhere(qint64 epoch, int error) {
    // True only for a loading failure of the tracked epoch that still has a re-open target: the
    // re-open then reports the outcome, and a second report would show the user an error too
    // early.
    const PlaybackTlsTracker& tracker = session_.tlsWatch_->tracker();
    return error == kLoadingFailed && tracker.epoch() == epoch &&
           tracker.reopenTarget().has_value();
}

void SessionVerdicts::fileEnded(qint64 epoch, int error) {
    if (!disposed())
        spawn(onFileEndedWithError(epoch, error), QStringLiteral("PlayerService.fileEnd"));
}

// The first error published for a file stands; later ones return without effect until the state's
// fileEndError is cleared.
QCoro::Task<> SessionVerdicts::onFileEndedWithError(qint64 file, int error) {
    if (disposed() || !isCurrent(file) || session_.state().fileEndError)
        co_return;
    const std::shared_ptr<Alive> alive = alive_;
    fileLog().warning(kSessionTag, QStringLiteral("mpv ended the file with error ") +
                                       QString::number(error));
    std::optional<VideoUndecodable> picture;
    if (namesNothingToPlay(error)) {
        // The file can end before its decoder errors are settled, so one more delay gives the
        // verdict time to arrive. With a verdict at hand there is no wait.
        if (!router().hasVerdictFor(file)) {
            QCoro::Task<> waiting = delay(kNothingToPlayWait, verdictTimers());
            co_await std::move(waiting);
            if (!alive->alive || disposed() || !isCurrent(file))
                co_return;
        }
        // A silent verdict for this same file goes before the router's answer.
        picture = silentPicture_ && silentPicture_->file == file
                      ? std::optional<VideoUndecodable>(silentPicture_->verdict)
                      : router().pictureVerdictOf(file, session_.state().videoUndecodable);
    }
    // Read afresh, since the wait may have let another file-end error through.
    const PlayerState& state = session_.state();
    if (state.fileEndError)
        co_return;
    const FileEndError ended{error, picture};
    fileLog().warning(kSessionTag, ended.toString());
    session_.publishState(state.copyWith().error(state.error).fileEndError(ended));
}

// Loads the same media again under the same epoch, with the degraded TLS decision. The steps run
// in order: decision, channel, tuning, overrides, watch, state, open. If a newer file takes over
// before the open, it stops without reporting anything.
QCoro::Task<> SessionVerdicts::reopenAfterBundleRejected(TlsOpenTarget target) {
    if (disposed() || !isCurrent(target.epoch))
        co_return;
    const std::shared_ptr<Alive> alive = alive_;
    std::shared_ptr<EngineLoadWatch> watch;
    // One exit for failures at any step. watch may still be null here, which stopJudging accepts.
    // The error is reported only while the epoch is still the target's.
    const auto failed = [&](const QString& why) {
        stopJudging(watch);
        fileLog().warning(kSessionTag, QStringLiteral("TLS: degraded re-open failed: ") + why);
        if (!disposed() && isCurrent(target.epoch))
            spawn(onFileEndedWithError(target.epoch, kLoadingFailed),
                  QStringLiteral("PlayerService.fileEnd"));
    };
    try {
        const PlaybackTlsDecision decision = degradedAfterBundleRejected(target.url);
        session_.tlsWatch_->setDecision(decision);
        fileLog().warning(kSessionTag,
                          QStringLiteral("TLS: GnuTLS rejected the CA bundle; re-opening this "
                                         "media against the system trust store (open ") +
                              QString::number(target.epoch) + u')');
        // Watched again only if the first open was. A live stream or a path with a known route has
        // no JudgedOpen for this epoch and is simply re-opened.
        const std::optional<JudgedOpen> judged =
            judgedOpen_ && judgedOpen_->file == target.epoch ? judgedOpen_ : std::nullopt;
        MpvChannel* channel = nullptr;
        if (judged && session_.channelFuture_) {
            const SharedFuture<MpvChannel*> arriving = *session_.channelFuture_;
            channel = co_await arriving;
            if (!alive->alive)
                co_return;
        }
        QCoro::Task<bool> tuning =
            session_.writes_->applyStreamTuning(target.url, target.live, decision);
        const bool tuned = co_await std::move(tuning);
        if (!alive->alive)
            co_return;
        // The overrides follow the tuning and are left out when it was not written.
        if (tuned) {
            QCoro::Task<> overriding = session_.writes_->applyEngineOverrides();
            co_await std::move(overriding);
            if (!alive->alive)
                co_return;
        }
        // Comes before the throw below, so a file that has been replaced ends quietly instead of
        // being logged as a failed re-open.
        if (disposed() || !isCurrent(target.epoch))
            co_return;
        // Thrown into this function's own catch, which reports it through failed().
        if (!tuned)
            throw std::runtime_error("the stream tuning was not written");
        // Started after the waits above and just before the open, so it covers the new load and
        // begins a new hold for its error lines.
        if (channel)
            watch = startLoadWatch(channel, target.epoch);
        ++session_.reopenCount_;
        const PlayerState& state = session_.state();
        // Needed for a second failure to show: onFileEndedWithError returns at once while a
        // fileEndError stands.
        session_.publishState(state.copyWith().error(state.error).clearFileEndError());
        // The funnel disarmed this watch when it took the line; it must be running again before
        // the open.
        session_.fileEndWatch_->begin(target.epoch);
        session_.tracks_->mediaChanging();
        // Uses the play intent as it is now, so a pause made during the waits above is respected.
        QCoro::Task<> opening = session_.player_->open(
            velune::Media(target.url, target.httpHeaders), session_.intent_.wantsPlay());
        co_await std::move(opening);
        if (!alive->alive)
            co_return;
        if (isCurrent(target.epoch))
            emitLater([this] { emit session_.mediaReloaded(); });
        // A newer file may have come during the open. Its watch must then be cancelled, not
        // judged, or the hold would stay with an outdated load.
        if (watch && judged) {
            if (!isCurrent(target.epoch))
                stopJudging(watch);
            else
                spawn(judgeInBackground(watch, *judged), QStringLiteral("VideoRoute.judge"));
        }
    } catch (...) {
        // Must come before failed(), which uses members.
        if (!alive->alive)
            co_return;
        failed(describeException(std::current_exception()));
    }
}

// --- the video output's errors --------------------------------------------------------------

void SessionVerdicts::videoOutputReady(velune::VideoController* controller) {
    spawn(watchVideoOutputErrors(controller), QStringLiteral("PlayerService.videoOutputErrors"));
}

QCoro::Task<> SessionVerdicts::watchVideoOutputErrors(velune::VideoController* controller) {
    const std::shared_ptr<Alive> alive = alive_;
    const SharedFuture<velune::PlatformVideoController*> ready = controller->platform();
    velune::PlatformVideoController* platform = nullptr;
    try {
        platform = co_await ready;
    } catch (...) {
        if (alive->alive)
            fileLog().warning(kSessionTag, QStringLiteral("video output error watch unavailable: ") +
                                               describeException(std::current_exception()));
        co_return;
    }
    if (!alive->alive || disposed())
        co_return;
    // Other platform controllers, and null, fail the cast and simply get no watch.
    if (auto* native = dynamic_cast<velune::NativeVideoController*>(platform)) {
        // The old connection is cut before the new one is made, so errors are not logged twice.
        if (stopVideoOutputErrorWatch_)
            stopVideoOutputErrorWatch_();
        stopVideoOutputErrorWatch_ = kestro::watchVideoOutputErrors(*native);
    }
}

std::function<void()> watchVideoOutputErrors(velune::NativeVideoController& controller) {
    const QPointer<velune::NativeVideoController> watched(&controller);
    const auto logError = [watched] {
        if (!watched)
            return;
        if (const std::optional<QString> error = watched->outputError())
            fileLog().warning(kOutputTag, *error);
    };
    // The signal tells only of changes, so an error already present has to be logged once by hand.
    logError();
    const QMetaObject::Connection connection = QObject::connect(
        &controller, &velune::NativeVideoController::outputErrorChanged, &controller, logError);
    // The caller owns the stopping. Calling this after the controller is gone does no harm, as Qt
    // then finds no connection to cut.
    return [connection] { QObject::disconnect(connection); };
}

// --- the rest -------------------------------------------------------------------------------

void SessionVerdicts::reportHwdecForAb(const QString& requested) {
    // Only the libmpv player has the engine to ask.
    if (!disposed() && session_.channelFuture_)
        spawn(logHwdecForAb(requested), QStringLiteral("PlayerService.hwdecAb"));
}

// Logs one line with the requested mode and what the engine reports. A property without a value
// shows as "hwdec-current=?", and if nothing could be read the line ends in "no reply".
QCoro::Task<> SessionVerdicts::logHwdecForAb(QString requested) {
    static const QStringList keys{
        QStringLiteral("hwdec-image-format"),       QStringLiteral("hwdec-current"),
        QStringLiteral("video-params/hw-pixelformat"), QStringLiteral("video-params/pixelformat"),
        QStringLiteral("video-params/colormatrix"), QStringLiteral("video-params/colorlevels"),
        QStringLiteral("video-params/primaries"),   QStringLiteral("video-params/gamma"),
        QStringLiteral("video-out-params/pixelformat")};
    const std::shared_ptr<Alive> alive = alive_;
    QCoro::Task<std::optional<MpvPropertyTexts>> reading = readVideoVerdictFacts(keys);
    const std::optional<MpvPropertyTexts> read = co_await std::move(reading);
    if (!alive->alive || disposed())
        co_return;
    QStringList values;
    if (read) {
        // The channel reads a missing property as the empty text.
        for (const QString& key : keys) {
            const QString value = read->value(key);
            values << key + u'=' + (value.isEmpty() ? QStringLiteral("?") : value);
        }
    }
    fileLog().info(kHwdecAbTag, QStringLiteral("requested=") + requested + u' ' +
                                    (read ? values.join(u' ') : QStringLiteral("no reply")));
}

void SessionVerdicts::positionReported(bool published) {
    PlaybackDiagnostics::instance().recordPositionReport(published);
}

void SessionVerdicts::dispose() {
    if (disposed_)
        return;
    // Set before anything is torn down, so callbacks set off by the steps below already see the
    // object as disposed. It also makes a second call do nothing.
    disposed_ = true;
    if (router_)
        router_->dispose();
    if (stopVideoOutputErrorWatch_)
        std::exchange(stopVideoOutputErrorWatch_, nullptr)();
    // Covers only a watch not yet handed over by opened(). A judge already running stops by its
    // own tests of the alive flag, the epoch and disposal.
    if (openWatch_)
        stopJudging(std::exchange(openWatch_, nullptr));
}

} // namespace kestro
