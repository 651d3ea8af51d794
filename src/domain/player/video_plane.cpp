/*
 * Puts mpv's picture on a native surface granted by the device channel and keeps it there across
 * file changes, app pauses and decoder failures. The work runs in coroutines that hold a shared
 * State, so they can outlive the VideoPlane. A size report leads to an attach, which ends by
 * starting a verification; that reads the decoder state and may switch to vo=gpu, park the layers
 * or restore the embedded output. The vo lock orders attaches, detaches and output switches. Other
 * steps can run during a co_await, so long tasks capture generation counters and stop when one has
 * moved.
 */
#include "domain/player/video_plane.h"

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/seek_in_place.h"
#include "domain/player/video_chain_loss.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kVideoPlaneTag = QString::fromLatin1(VideoPlane::kLogTag);

// Meant for catch blocks only, as it describes the exception being handled at that moment.
QString errorText() {
    return describeException(std::current_exception());
}

// For the log: {vo, gpu} and {hwdec, no} become "vo=gpu hwdec=no".
QString joined(const MpvPropertyWrites& writes) {
    QStringList pairs;
    for (const auto& [name, value] : writes)
        pairs.append(name + QLatin1Char('=') + value);
    return pairs.join(QLatin1Char(' '));
}

QString yesNo(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

VideoPlane::VideoPlane(VideoPlaneSetup setup) : state_(std::make_shared<State>()) {
    // The messenger has to be read before the next line moves the setup away.
    state_->device = DeviceChannel(setup.messenger);
    state_->setup = std::move(setup);
}

// Sends no detach: mpv keeps its output unless dispose() ran before.
VideoPlane::~VideoPlane() {
    state_->paramsSubscription.reset();
    state_->lifecycleSubscription.reset();
    // Checks in flight hold the state; without this they would go on for a plane nobody has.
    ++state_->openGeneration;
    // Both the lost-chain check and the verification compare the file generation, so this bump
    // stops either at its next test.
    ++state_->fileGeneration;
}

// Gives mpv its base options with no output yet. The subscriptions come last, so no size report
// from them can lead to an attach before these options are written.
QCoro::Task<> VideoPlane::bootstrap() {
    // A copy of the pointer, because the plane may be destroyed while this coroutine waits; after
    // the first wait only s is used, not the members.
    const Shared s = state_;
    MpvChannel* channel = co_await s->setup.channel;
    // One at a time, in this order; a refused write does not stop the next.
    const MpvPropertyWrites writes{{"vo", "null"},
                                   {"hwdec", "mediacodec"},
                                   {"hwdec-codecs", "h264,hevc,mpeg4,mpeg2video,vp8,vp9,av1"},
                                   {"sub-use-margins", "no"},
                                   {"vid", "auto"}};
    for (const auto& [name, value] : writes) {
        QCoro::Task<int> writing = channel->set(name, value);
        const int code = co_await std::move(writing);
        if (code != 0)
            fileLog().warning(kVideoPlaneTag,
                              QStringLiteral("mpv %1=%2 failed: %3").arg(name, value).arg(code));
    }
    // dispose() may have run during the waits above. Subscribing now would leave listeners it has
    // already gone past.
    if (s->disposed)
        co_return;
    if (s->setup.videoParams) {
        // The state owns the subscription, so the listener holds it weakly; a strong capture would
        // be a cycle that keeps the state alive for good.
        s->paramsSubscription = s->setup.videoParams(
            [weak = std::weak_ptr<State>(s)](const velune::VideoParams& params) {
                if (const Shared locked = weak.lock())
                    onVideoParams(locked, params);
            });
    }
    if (s->setup.lifecycle) {
        s->lifecycleSubscription =
            s->setup.lifecycle([weak = std::weak_ptr<State>(s)](AppLifecycleState state) {
                if (const Shared locked = weak.lock())
                    onLifecycle(locked, state);
            });
    }
}

void VideoPlane::onVideoParams(const Shared& s, const velune::VideoParams& params) {
    int width = params.dw.value_or(0);
    int height = params.dh.value_or(0);
    const int rotate = params.rotate.value_or(0);
    // A quarter turn exchanges the sides: 1920x1080 with rotate 90 is handled as 1080x1920, while
    // 180 keeps 1920x1080.
    if (rotate != 0 && rotate != 180)
        std::swap(width, height);
    // Counts reports with a usable size only. fileOpened() captures the count, and
    // paramsTookOver() compares it to learn whether the new file has produced a picture size
    // since.
    if (width > 0 && height > 0)
        ++s->paramsCount;
    // s->size changes only after an attach has written its options, so the size still being
    // attached is passed as well.
    switch (videoPlaneParamsAction(s->size, {width, height}, s->pendingAttachSize)) {
    case VideoPlaneParamsAction::ignore:
        return;
    case VideoPlaneParamsAction::verifySameSize:
        startVerification(s);
        return;
    case VideoPlaneParamsAction::attach:
        // The values are passed as parameters, not captured: parameters are kept in the coroutine
        // frame, while captures would go with the temporary lambda at the first wait.
        spawn(
            [](Shared s, int width, int height) -> QCoro::Task<> {
                try {
                    // The attach stores the suppression it is given, so passing none here also
                    // ends an earlier one.
                    QCoro::Task<> attaching = attachShared(s, width, height, std::nullopt, false);
                    co_await std::move(attaching);
                } catch (...) {
                    fileLog().warning(kVideoPlaneTag,
                                      QStringLiteral("attach failed: ") + errorText());
                }
            }(s, width, height),
            QStringLiteral("video plane attach"));
        return;
    }
}

QCoro::Task<> VideoPlane::attach(int width, int height, std::optional<QString> suppressOsdFor,
                                 bool reselect) {
    QCoro::Task<> attaching = attachShared(state_, width, height, std::move(suppressOsdFor), reselect);
    co_await std::move(attaching);
}

// Announces the size before waiting for the vo lock, so onVideoParams() knows of a queued attach
// as well as a running one. A failure is kept aside until the bookkeeping is done and then thrown
// on to the caller.
QCoro::Task<> VideoPlane::attachShared(Shared s, int width, int height,
                                       std::optional<QString> suppressOsdFor, bool reselect) {
    s->pendingAttachSize = VideoPlaneSize{width, height};
    ++s->pendingAttachCount;
    std::exception_ptr failure;
    try {
        QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
        AsyncMutex::Lease lease = co_await std::move(locking);
        QCoro::Task<> body = attachLocked(s, width, height, std::move(suppressOsdFor), reselect);
        co_await std::move(body);
    } catch (...) {
        failure = std::current_exception();
    }
    // With two attaches queued the count is 2. The first to end leaves 1 and the size stays
    // announced; the second brings it to 0 and clears the size.
    if (--s->pendingAttachCount == 0)
        s->pendingAttachSize.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Runs with the vo lock held by the caller. The fields that describe the output are set after the
// writes, so a throw before that leaves the old wid, size and currentVo in place, although the
// attach generation has moved and any vo=gpu recovery has been cleared.
QCoro::Task<> VideoPlane::attachLocked(Shared s, int width, int height,
                                       std::optional<QString> suppressOsdFor, bool reselect) {
    if (width <= 0 || height <= 0)
        co_return;
    // Moves before the first wait, so verifications and loss checks begun on the former attachment
    // give up at their next test. A size of zero or less returns above and disturbs nothing.
    ++s->attachGeneration;
    // Comes after the counter has moved, because the predicates handed to the gate's judge()
    // compare that counter.
    if (s->setup.gate)
        s->setup.gate->recheck();
    clearGpuRecovery(s);
    QCoro::Task<VideoPlaneGrant> granting = s->device.videoPlaneAttach(width, height);
    const VideoPlaneGrant grant = co_await std::move(granting);
    // A zero wid means no surface. Throwing here comes before the output writes, so mpv is not
    // pointed at a window that does not exist.
    if (grant.wid == 0)
        throw KestroError(QStringLiteral("video plane: no surface granted"));
    // Both values describe the output before this attach and must be taken now, since the fields
    // are overwritten below.
    const bool voWasGpu = s->currentVo == u"gpu";
    const bool wasDetached = s->detached;
    QCoro::Task<VideoPlaneAttachOrder> deciding = decideAttachOrder(s);
    const VideoPlaneAttachOrder order = co_await std::move(deciding);
    // A refused option is logged and not thrown, so the fields below record what was requested.
    // Whether a picture comes is left to the verification at the end.
    QCoro::Task<> writing =
        mpvSetAll(s, videoPlaneAttachWrites(order, voWasGpu, reselect, width, height, grant.wid),
                  order);
    co_await std::move(writing);
    s->currentVo = QStringLiteral("mediacodec_embed");
    s->detached = false;
    s->wid = grant.wid;
    s->gen = grant.gen;
    s->suppressOsdFor = std::move(suppressOsdFor);
    s->size = {width, height};
    fileLog().info(kVideoPlaneTag, QStringLiteral("attached %1x%2 wid=%3 vo=mediacodec_embed")
                                       .arg(width)
                                       .arg(height)
                                       .arg(grant.wid));
    // The embedded output shows nothing until the engine draws the frame again.
    if (order != VideoPlaneAttachOrder::inPlace || reselect || wasDetached) {
        // Skipped in one case only: an in-place attach that neither reselects the track nor
        // follows a detach. A seek that does not run is only logged, and the attach still counts.
        MpvChannel* channel = co_await s->setup.channel;
        QCoro::Task<int> seeking = queueSeekInPlace(*channel);
        const int code = co_await std::move(seeking);
        if (code != 0)
            fileLog().info(kVideoPlaneTag, QStringLiteral("redraw seek not run (%1)").arg(code));
    }
    // Last, because a verification needs the wid and captures the attach generation set above.
    startVerification(s);
}

// Chooses how the attach writes its options, from the mpv version, the selected audio track,
// whether the stream can be refreshed by a seek, and the switch's decision. When the read gives no
// answer each property counts as empty: not refreshable, no audio, and the version unknown unless
// an earlier read kept it.
QCoro::Task<VideoPlaneAttachOrder> VideoPlane::decideAttachOrder(Shared s) {
    QStringList names{QStringLiteral("seekable"), QStringLiteral("partially-seekable"),
                      QStringLiteral("aid")};
    // The version is asked for until one read returns it, then kept in the state and left out of
    // later requests.
    if (!s->mpvVersion)
        names.prepend(QStringLiteral("mpv-version"));
    QCoro::Task<std::optional<MpvPropertyTexts>> reading = readOffThread(s, names);
    const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
    const MpvPropertyTexts read = answer.value_or(MpvPropertyTexts{});
    const QString version = read.value(QStringLiteral("mpv-version")).trimmed();
    if (!s->mpvVersion && !version.isEmpty())
        s->mpvVersion = version;
    // mpv reports partially-seekable for a stream that can seek only within its cache. Such a
    // stream also has seekable=yes, so both are read: yes and no gives true, yes and yes gives
    // false.
    const bool refreshable = read.value(QStringLiteral("seekable")).trimmed() == u"yes" &&
                             read.value(QStringLiteral("partially-seekable")).trimmed() != u"yes";
    bool numeric = false;
    // aid can be a word as well as a number. "2" counts as a selected track, while "no" fails to
    // parse and counts as none.
    const int aid = read.value(QStringLiteral("aid")).trimmed().toInt(&numeric);
    const bool audioSelected = numeric && aid >= 1;
    const FlagDecision decision = VideoPlaneSwitch::instance().attachOrderDecision();
    RemoteFlagsRuntime::instance().record(RemoteFlag::videoPlaneAttach, decision);
    const bool legacyRequested = !decision.on;
    const QString known = s->mpvVersion.value_or(QString());
    const VideoPlaneAttachOrder order =
        videoPlaneAttachOrderFor(known, audioSelected, legacyRequested, refreshable);
    // Logged when the order changes, so repeated attaches do not fill the log. The first attach is
    // logged too, because an empty optional differs from any order.
    if (order != s->lastAttachOrder) {
        QString line = QStringLiteral("attach order: ") + toName(order) + QStringLiteral(" (") +
                       (known.isEmpty() ? QStringLiteral("mpv-version unread") : known) +
                       QStringLiteral(", refreshable=") + yesNo(refreshable) +
                       QStringLiteral(", audio=") + yesNo(audioSelected);
        if (legacyRequested)
            line += QStringLiteral(", legacy requested (") + decision.toString() +
                    QLatin1Char(')');
        fileLog().info(kVideoPlaneTag, line + QLatin1Char(')'));
    }
    // Detaching, the vo=gpu switch and restoreWithoutTrack() read this later, so their writes go
    // out in the same manner as those of the last attach.
    s->lastAttachOrder = order;
    co_return order;
}

// Legacy order sends the options one at a time and goes on after a refused one. The other orders
// hand the whole list to the channel as one request with a single result code. Neither way throws
// on a refused write.
QCoro::Task<> VideoPlane::mpvSetAll(Shared s, MpvPropertyWrites writes,
                                    VideoPlaneAttachOrder order) {
    if (writes.empty())
        co_return;
    MpvChannel* channel = co_await s->setup.channel;
    if (order == VideoPlaneAttachOrder::legacy) {
        for (const auto& [name, value] : writes) {
            QCoro::Task<int> writing = channel->set(name, value);
            const int code = co_await std::move(writing);
            if (code != 0)
                fileLog().warning(
                    kVideoPlaneTag,
                    QStringLiteral("mpv %1=%2 failed: %3").arg(name, value).arg(code));
        }
        co_return;
    }
    // The text is made first, because the list is moved into the request and can no longer be read
    // when the code comes back.
    const QString described = joined(writes);
    QCoro::Task<int> writing = channel->setAll(std::move(writes));
    const int code = co_await std::move(writing);
    if (code != 0)
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("mpv %1 failed: %2").arg(described).arg(code));
}

QCoro::Task<> VideoPlane::setRect(int left, int top, int width, int height) {
    const Shared s = state_;
    // Kept as edges, although the device call takes a size: setRect(10, 20, 300, 200) is stored as
    // 10, 20, 310, 220. unparkAfterFallback() subtracts them again to put the layers back here.
    s->lastRect = VideoPlaneRect{left, top, left + width, top + height};
    QCoro::Task<> sending = s->device.videoPlaneSetRect(left, top, width, height);
    co_await std::move(sending);
}

QCoro::Task<> VideoPlane::park(bool touchMpv) {
    (void)touchMpv;
    QCoro::Task<> parking = parkShared(state_);
    co_await std::move(parking);
}

// Shrinks the layers to one pixel in the corner and leaves the surface and mpv's output as they
// are. lastRect is not changed, so the real position can be restored later.
QCoro::Task<> VideoPlane::parkShared(Shared s) {
    QCoro::Task<> sending = s->device.videoPlaneSetRect(0, 0, 1, 1);
    co_await std::move(sending);
}

QCoro::Task<> VideoPlane::detach() {
    QCoro::Task<> detaching = detachShared(state_);
    co_await std::move(detaching);
}

QCoro::Task<> VideoPlane::detachShared(Shared s) {
    // Moves before the wait for the lock. A vo=gpu switch may hold that lock while it polls, and
    // it sees the new value after its current wait and gives up, so the detach need not sit
    // through the remaining polls.
    ++s->attachGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    // Looked at under the lock, because another detach may have finished during the wait; the
    // second one then has nothing to do.
    if (!s->wid)
        co_return;
    clearGpuRecovery(s);
    // Falls back to legacy when no attach has chosen an order yet.
    const VideoPlaneAttachOrder order = s->lastAttachOrder.value_or(VideoPlaneAttachOrder::legacy);
    QCoro::Task<> writing = mpvSetAll(s, videoPlaneDetachWrites(order), order);
    co_await std::move(writing);
    // Makes the next attach queue a redraw seek even when its order is in place.
    s->detached = true;
    s->currentVo = QStringLiteral("null");
    // Only the surface id is given up. The size stays, and resumeStep() needs it to attach again.
    s->wid.reset();
    fileLog().info(kVideoPlaneTag, QStringLiteral("detached"));
}

QCoro::Task<> VideoPlane::reattach() {
    const Shared s = state_;
    if (!s->wid || s->size.width <= 0 || s->size.height <= 0)
        co_return;
    try {
        QCoro::Task<> detaching = detachShared(s);
        co_await std::move(detaching);
        // The lock was released after the detach, so another caller's attach may come in between.
        // The size is read from the state at this point and not remembered from before the detach.
        QCoro::Task<> attaching =
            attachShared(s, s->size.width, s->size.height, std::nullopt, false);
        co_await std::move(attaching);
    } catch (...) {
        fileLog().warning(kVideoPlaneTag, QStringLiteral("reattach failed: ") + errorText());
    }
}

void VideoPlane::onLifecycle(const Shared& s, AppLifecycleState state) {
    // Resume and pause steps run one after another, in arrival order.
    spawn(
        [](Shared s, bool detaches) -> QCoro::Task<> {
            QCoro::Task<AsyncMutex::Lease> locking = s->lifecycleQueue.lock();
            AsyncMutex::Lease lease = co_await std::move(locking);
            // Each step looks at the wid when its turn comes, not when the event arrived. Pause,
            // pause, resume therefore detaches once, skips the second pause and attaches once. A
            // state that does not detach is handled as a resume.
            QCoro::Task<> step = detaches ? pauseStep(s) : resumeStep(s);
            co_await std::move(step);
        }(s, planeLifecycleDetaches(state)),
        QStringLiteral("video plane lifecycle"));
}

QCoro::Task<> VideoPlane::resumeStep(Shared s) {
    // Nothing to do while a surface is held, or when no attach has ever left a usable size.
    if (s->wid || s->size.width <= 0 || s->size.height <= 0)
        co_return;
    try {
        // Hands the stored suppression back to the attach, which would otherwise clear it, so it
        // outlasts a pause.
        QCoro::Task<> attaching =
            attachShared(s, s->size.width, s->size.height, s->suppressOsdFor, false);
        co_await std::move(attaching);
    } catch (...) {
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("re-attach on resume failed: ") + errorText());
    }
}

QCoro::Task<> VideoPlane::pauseStep(Shared s) {
    if (!s->wid)
        co_return;
    try {
        QCoro::Task<> detaching = detachShared(s);
        co_await std::move(detaching);
    } catch (...) {
        fileLog().warning(kVideoPlaneTag, QStringLiteral("detach on pause failed: ") + errorText());
    }
}

// Marks the state disposed before the first wait, so a second call returns at once, without
// waiting for the first call's detach, and no new property reader is started. The counters move
// next to stop running checks, then the listeners go, and the surface is given up last.
QCoro::Task<> VideoPlane::dispose() {
    const Shared s = state_;
    if (s->disposed)
        co_return;
    s->disposed = true;
    ++s->openGeneration;
    ++s->fileGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    s->paramsSubscription.reset();
    // Disposed without waiting; the reader ends its worker on its own.
    if (std::unique_ptr<MpvPropertyReader> reader = std::move(s->readerOwner)) {
        s->reader.reset();
        // The reader is moved out of the state and owned by this task, so its shutdown does not
        // hold up the detach below.
        spawn(
            [](std::unique_ptr<MpvPropertyReader> owned) -> QCoro::Task<> {
                QCoro::Task<> disposing = owned->dispose();
                co_await std::move(disposing);
            }(std::move(reader)),
            QStringLiteral("video plane reader"));
    }
    s->lifecycleSubscription.reset();
    // Still works without the reader, because the detach writes through the mpv channel.
    QCoro::Task<> detaching = detachShared(s);
    co_await std::move(detaching);
}

// Starts the reader on first use and lends out a pointer that the state owns. Callers hold the
// offThread lock, so two of them cannot start one each. A failed start is remembered and not tried
// again for this state.
QCoro::Task<MpvPropertyReader*> VideoPlane::readerOf(Shared s) {
    if (s->readerFailed || s->disposed)
        co_return nullptr;
    if (!s->readerOwner) {
        try {
            if (!s->setup.startReader)
                throw KestroError(QStringLiteral("no property reader"));
            s->readerOwner = s->setup.startReader();
        } catch (...) {
            s->readerFailed = true;
            fileLog().warning(kVideoPlaneTag,
                              QStringLiteral("could not start the property reader: ") +
                                  errorText());
            co_return nullptr;
        }
    }
    co_return s->readerOwner.get();
}

// An empty result stands for a reader that could not be had, a read that threw, or a reader that
// gave no answer. Callers cannot tell these apart: verify() counts a lost attempt, and the vo=gpu
// polling takes it as a core that stopped answering.
QCoro::Task<std::optional<MpvPropertyTexts>> VideoPlane::readOffThread(Shared s,
                                                                        QStringList names) {
    // One request at a time: the reader never has two.
    QCoro::Task<AsyncMutex::Lease> locking = s->offThread.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    QCoro::Task<MpvPropertyReader*> starting = readerOf(s);
    MpvPropertyReader* reader = co_await std::move(starting);
    if (!reader)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            reader->read(std::move(names), kReadTimeout);
        co_return co_await std::move(reading);
    } catch (...) {
        fileLog().warning(kVideoPlaneTag, QStringLiteral("off-thread read failed: ") + errorText());
        co_return std::nullopt;
    }
}

// Forgets an active vo=gpu recovery without writing to mpv; the caller sends whatever output comes
// next. gpuFailedPaths is left alone, so a path whose switch failed is not tried again after a new
// attach.
void VideoPlane::clearGpuRecovery(const Shared& s) {
    s->gpuFallbackPath.reset();
    s->coreWedged = false;
    VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::none);
    if (s->usingGpuFallback) {
        // Cleared before the callback, so a listener that looks back at the state finds the new
        // value.
        s->usingGpuFallback = false;
        if (s->setup.onGpuFallbackChanged)
            s->setup.onGpuFallbackChanged(false);
    }
}

} // namespace kestro

namespace kestro {

// Starts the watch for a file that opens but never reports a video size, which would leave the
// previous file's last frame on screen.
void VideoPlane::fileOpened() {
    const Shared s = state_;
    ++s->openGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    // With no surface there is nothing to watch. While a vo=gpu recovery is active, verify() is
    // what returns to the ordinary output when it meets another path.
    if (s->disposed || !s->wid || s->gpuFallbackPath)
        return;
    // Taken after the open generation has moved, so this open does not cancel its own check, while
    // the next one does.
    const Captured captured{s->openGeneration, s->fileGeneration, s->verifyGeneration,
                            s->attachGeneration, s->paramsCount};
    // Zero is used without a gate. The number only goes to the gate's judge(), which is not
    // reached in that case.
    const qint64 file = s->setup.gate ? s->setup.gate->file() : 0;
    spawn(recoverLostVideoChain(s, captured, file), QStringLiteral("video plane lost chain"));
}

// Stops the verification and the loss check of the file that is going away, before the next one
// opens.
void VideoPlane::fileLeaving() {
    ++state_->fileGeneration;
    if (state_->setup.gate)
        state_->setup.gate->recheck();
}

// Whether a loss check may still act. An attach that is merely queued already makes this false,
// since it will set up the output anyway. The params count is not part of the test;
// paramsTookOver() looks at that.
bool VideoPlane::lossCheckCurrent(const State& s, const Captured& c) {
    return !s.disposed && s.openGeneration == c.openGeneration &&
           s.fileGeneration == c.fileGeneration && s.verifyGeneration == c.verifyGeneration &&
           s.attachGeneration == c.attachGeneration && s.wid && s.pendingAttachCount == 0;
}

// Asked once a loss check has gone stale. It leaves out the verify and attach generations, because
// a size report moves those itself by starting a verification or an attach. True means the same
// open has produced a picture size after all, so parked layers may come back.
bool VideoPlane::paramsTookOver(const State& s, const Captured& c) {
    return !s.disposed && s.openGeneration == c.openGeneration &&
           s.fileGeneration == c.fileGeneration && s.wid && s.paramsCount != c.paramsCount;
}

// Runs the loss check and, on a loss, parks the layers to hide the old frame, then waits for the
// gate's verdict. A decodable file is attached again with its track reselected, an undecodable one
// is settled as software fallback, and a stale check at most puts the layers back. Failures end in
// the log.
QCoro::Task<> VideoPlane::recoverLostVideoChain(Shared s, Captured captured, qint64 file) {
    try {
        const std::weak_ptr<State> weak = s;
        const auto current = [weak, captured] {
            const Shared locked = weak.lock();
            return locked && lossCheckCurrent(*locked, captured);
        };
        VideoChainLossCheck check(
            [weak](QStringList names) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
                const Shared locked = weak.lock();
                if (!locked)
                    co_return std::nullopt;
                QCoro::Task<std::optional<MpvPropertyTexts>> reading =
                    readOffThread(locked, std::move(names));
                co_return co_await std::move(reading);
            },
            current, s->setup.timers);
        QCoro::Task<std::optional<VideoChainLoss>> checking = check.run();
        const std::optional<VideoChainLoss> loss = co_await std::move(checking);
        // The check's answer may be outdated by the time this task resumes, so the counters are
        // compared once more before the layers are touched.
        if (!loss || !current())
            co_return;
        const QString size = loss->displaySize ? QStringLiteral("%1x%2")
                                                     .arg(loss->displaySize->width)
                                                     .arg(loss->displaySize->height)
                                               : QStringLiteral("unknown");
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("video chain gone before any video-params (") +
                              describeHwdecReading(loss->reading) + QStringLiteral(", size ") +
                              size +
                              QStringLiteral("): the previous file's frame is still on "
                                             "screen; re-attaching for ") +
                              loss->path);
        // Set before the request goes out, so a park that times out but still takes effect later
        // can be undone by unparkAfterFallback().
        s->parkedForRecovery = true;
        try {
            // A device call that does not answer delays the recovery by two seconds at most; the
            // timeout is logged and the recovery goes on.
            QCoro::Task<> parking = withTimeout(parkShared(s), std::chrono::seconds(2),
                                                s->setup.timers);
            co_await std::move(parking);
        } catch (const TimeoutError&) {
            fileLog().warning(kVideoPlaneTag,
                              QStringLiteral("park after a lost video chain timed out"));
        }
        // Without a gate no verdict can come, so the recovery ends here and the layers stay parked
        // until a later unparkAfterFallback().
        if (!s->setup.gate)
            co_return;
        if (s->setup.gate->judging())
            fileLog().info(kVideoPlaneTag,
                           QStringLiteral("waiting for mpv's decoder verdict before re-attaching"));
        QCoro::Task<UndecodableJudgement> judging = s->setup.gate->judge(file, current);
        const UndecodableJudgement judgement = co_await std::move(judging);
        if (judgement == UndecodableJudgement::fileGone || !current()) {
            // The check also goes stale when the file's size report came late. The ordinary path
            // then has the picture in hand, and only the parking done above has to be undone.
            if (paramsTookOver(*s, captured)) {
                QCoro::Task<> unparking = unparkAfterFallback(s);
                co_await std::move(unparking);
            }
            co_return;
        }
        if (judgement == UndecodableJudgement::undecodable) {
            QCoro::Task<> settling = settleUndecodableLoss(s, captured, loss->path);
            co_await std::move(settling);
            co_return;
        }
        // The size found by the loss check wins over that of the last attach: after a 1920x1080
        // file, a loss reported at 1280x720 attaches at 1280x720. If neither is usable, the layers
        // just go back.
        const VideoPlaneSize target = loss->displaySize.value_or(s->size);
        if (target.width > 0 && target.height > 0) {
            // Reselecting the track also makes the attach queue a redraw seek. The layers stay
            // parked for now; the verification that follows the attach brings them back on a
            // hardware verdict.
            QCoro::Task<> attaching = attachShared(s, target.width, target.height, loss->path, true);
            co_await std::move(attaching);
        } else {
            QCoro::Task<> unparking = unparkAfterFallback(s);
            co_await std::move(unparking);
        }
    } catch (...) {
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("lost video chain recovery failed: ") + errorText());
    }
}

QCoro::Task<> VideoPlane::settleUndecodableLoss(Shared s, Captured captured, QString path) {
    fileLog().info(
        kVideoPlaneTag,
        QStringLiteral("no decoder opens the video (mpv's verdict): not re-attaching for ") + path);
    {
        // Waits for whatever holds the vo lock to finish.
        QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
        // The lease ends with this block. The lock serves only to let a running attach or switch
        // finish first, so the state must be compared again below.
        AsyncMutex::Lease lease = co_await std::move(locking);
    }
    if (!lossCheckCurrent(*s, captured))
        co_return;
    VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::undecodable);
    VideoPlaneSwitch::instance().noteHwdecState(HwdecState::softwareFallback);
    // Takes a new verify generation of its own, which supersedes a verification still running and
    // keeps it from reporting over this verdict. The layers remain parked.
    s->verdictGeneration = ++s->verifyGeneration;
    if (s->setup.onHwdecVerdict)
        s->setup.onHwdecVerdict(HwdecState::softwareFallback);
}

// Does nothing unless a recovery parked the layers, so it can be called after any good outcome.
QCoro::Task<> VideoPlane::unparkAfterFallback(Shared s) {
    if (!s->parkedForRecovery)
        co_return;
    // Cleared before the wait, so a second caller arriving meanwhile does not send the position
    // again. If no position was ever set, the flag is still cleared and nothing is sent.
    s->parkedForRecovery = false;
    if (!s->lastRect)
        co_return;
    const VideoPlaneRect rect = *s->lastRect;
    QCoro::Task<> placing =
        s->device.videoPlaneSetRect(rect.left, rect.top, rect.right - rect.left,
                                    rect.bottom - rect.top);
    co_await std::move(placing);
}

} // namespace kestro

namespace kestro {

namespace {

// Notes the fall-back's use and tells the session only when it changes.
void setUsingGpuFallback(bool& using_, const std::function<void(bool)>& told, bool value) {
    if (using_ == value)
        return;
    // Stored before the callback, so a nested call with the same value stops at the test above.
    using_ = value;
    if (told)
        told(value);
}

} // namespace

void VideoPlane::verifyHardwareDecodeOrFallback() {
    startVerification(state_);
}

void VideoPlane::startVerification(const Shared& s) {
    if (!s->wid)
        return;
    spawn(verify(s), QStringLiteral("video plane verification"));
}

// Shares the offThread lock with the reads, so a read asked for during a write waits for it. False
// covers a missing reader, an exception and a refusal by the reader alike; the vo=gpu switch takes
// each of them as a core that does not answer.
QCoro::Task<bool> VideoPlane::writeAllOffThread(Shared s, MpvPropertyWrites writes) {
    QCoro::Task<AsyncMutex::Lease> locking = s->offThread.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    QCoro::Task<MpvPropertyReader*> starting = readerOf(s);
    MpvPropertyReader* reader = co_await std::move(starting);
    if (!reader)
        co_return false;
    try {
        QCoro::Task<bool> writing = reader->writeAll(std::move(writes));
        co_return co_await std::move(writing);
    } catch (...) {
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("off-thread write failed: ") + errorText());
        co_return false;
    }
}

// Decides from repeated readings whether the hardware decoder is working. Hardware brings parked
// layers back. Software fallback asks the gate, may try vo=gpu, and parks the layers when that
// does not help. An undecided result is reported as unknown and moves nothing. A newer run,
// another attachment, a leaving file or a lost surface ends this one silently.
QCoro::Task<> VideoPlane::verify(Shared s) {
    if (!s->wid)
        co_return;
    // Moving the counter here is what makes any earlier verification stop at its next test.
    const int generation = ++s->verifyGeneration;
    const int attachGeneration = s->attachGeneration;
    const int fileGeneration = s->fileGeneration;
    const qint64 file = s->setup.gate ? s->setup.gate->file() : 0;
    // Compared at the end, so a suppression that was put in place during this run is not removed
    // by it.
    const std::optional<QString> suppressedAtStart = s->suppressOsdFor;
    const std::weak_ptr<State> weak = s;
    const auto superseded = [weak, generation, attachGeneration, fileGeneration] {
        const Shared locked = weak.lock();
        return !locked || locked->verifyGeneration != generation ||
               locked->attachGeneration != attachGeneration ||
               locked->fileGeneration != fileGeneration || !locked->wid;
    };
    try {
        QCoro::Task<> waiting = delay(std::chrono::seconds(1), s->setup.timers);
        co_await std::move(waiting);
        std::vector<HwdecReading> readings;
        HwdecReading last;
        std::optional<QString> seenPath;
        QString path;
        HwdecState result = HwdecState::unknown;
        const QStringList names{QStringLiteral("hwdec"), QStringLiteral("hwdec-current"),
                                QStringLiteral("vo-configured"), QStringLiteral("vid"),
                                QStringLiteral("path")};
        // With quick answers and no verdict this spends 1 s before the loop and seven pauses of
        // 400 ms within it, 3.8 s in all.
        for (int attempt = 1; attempt <= 8; ++attempt) {
            if (superseded())
                co_return;
            QCoro::Task<std::optional<MpvPropertyTexts>> reading = readOffThread(s, names);
            const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
            // A missing answer uses up an attempt but adds no reading, so the classifier works on
            // real readings only.
            if (!answer) {
                fileLog().info(kVideoPlaneTag,
                               QStringLiteral("hwdec read timed out (attempt %1)").arg(attempt));
            } else {
                const QString now = answer->value(QStringLiteral("path")).trimmed();
                // The path changed between two readings, so the list would mix two files. The run
                // ends without a verdict.
                if (seenPath && now != *seenPath)
                    co_return;
                // Another run is switching to vo=gpu, and readings taken in the middle of that say
                // nothing about the hardware path.
                if (s->switchingToGpu)
                    co_return;
                if (s->gpuFallbackPath) {
                    // For the recovered file vo=gpu is the wanted output, so there is nothing to
                    // judge. Any other path means a new file plays under the old recovery, and the
                    // embedded output is restored; the attach in that call starts a fresh
                    // verification.
                    if (now == *s->gpuFallbackPath)
                        co_return;
                    QCoro::Task<> restoring =
                        restoreOrdinaryOutput(s, QStringLiteral("new file"), std::nullopt, false);
                    co_await std::move(restoring);
                    co_return;
                }
                seenPath = now;
                path = now;
                last = planeHwdecReadingOf(*answer);
                readings.push_back(last);
                result = classifyHwdecReadings(readings);
                if (result != HwdecState::unknown)
                    break;
            }
            // No pause after the eighth attempt, since no reading follows it.
            if (attempt < 8) {
                QCoro::Task<> stepping = delay(std::chrono::milliseconds(400), s->setup.timers);
                co_await std::move(stepping);
            }
        }
        // Tested again after the last wait, because an outdated run must not note or report its
        // result.
        if (superseded())
            co_return;
        VideoPlaneSwitch::instance().noteHwdecState(result);
        if (result == HwdecState::softwareFallback) {
            fileLog().warning(kVideoPlaneTag,
                              QStringLiteral("video chain not configured and no hardware "
                                             "decoder (last reading ") +
                                  describeHwdecReading(last) +
                                  QStringLiteral("): the picture is not coming on this path"));
            // Without a gate no vo=gpu switch is tried, and software fallback goes straight to
            // parking the layers.
            if (s->setup.gate) {
                if (s->setup.gate->judging())
                    fileLog().info(kVideoPlaneTag,
                                   QStringLiteral("waiting for mpv's decoder verdict "
                                                  "before the vo=gpu recovery"));
                // The gate wants to know whether the question is still current, which is the
                // opposite of superseded.
                QCoro::Task<UndecodableJudgement> judging =
                    s->setup.gate->judge(file, [superseded] { return !superseded(); });
                const UndecodableJudgement judgement = co_await std::move(judging);
                if (judgement == UndecodableJudgement::fileGone || superseded())
                    co_return;
                // Another output would not help when no decoder opens the video. The code goes on
                // to park the layers and report the fallback.
                if (judgement == UndecodableJudgement::undecodable) {
                    VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::undecodable);
                    fileLog().info(kVideoPlaneTag,
                                   QStringLiteral("no decoder opens the video (mpv's "
                                                  "verdict): no vo=gpu recovery for ") +
                                       path);
                } else {
                    // Set here already, because several outcomes below return before the common
                    // assignment further down.
                    s->verdictGeneration = generation;
                    QCoro::Task<GpuSwitchOutcome> trying =
                        tryGpuFallback(s, path, attachGeneration);
                    const GpuSwitchOutcome outcome = co_await std::move(trying);
                    // A break leads on to reporting software fallback and parking the layers. A
                    // return leaves both out, because the picture is back, a new attach has been
                    // made, or another step owns the output.
                    switch (outcome) {
                    case GpuSwitchOutcome::confirmed: {
                        QCoro::Task<> unparking = unparkAfterFallback(s);
                        co_await std::move(unparking);
                        co_return;
                    }
                    case GpuSwitchOutcome::notAttempted:
                    case GpuSwitchOutcome::failedCoreWedged:
                        break;
                    case GpuSwitchOutcome::abandonedFile:
                        // Restores the output at once only if no attach is waiting. A queued
                        // attach will do that itself, so then the case falls through to the log
                        // line.
                        if (s->pendingAttachCount == 0) {
                            QCoro::Task<> restoring = restoreOrdinaryOutput(
                                s, QStringLiteral("another file opened under the switch"),
                                std::nullopt, false);
                            co_await std::move(restoring);
                            co_return;
                        }
                        [[fallthrough]];
                    case GpuSwitchOutcome::abandonedAttachment:
                        fileLog().info(kVideoPlaneTag,
                                       QStringLiteral("vo=gpu switch abandoned; the next "
                                                      "attach restores the output"));
                        co_return;
                    case GpuSwitchOutcome::failedRecoverable:
                    case GpuSwitchOutcome::stoppedUndecodable:
                        // The gate may have reached its verdict after the switch gave up, so it is
                        // asked again. A confirmed verdict leaves the track out, while otherwise
                        // the ordinary output is attached once more.
                        if (outcome == GpuSwitchOutcome::stoppedUndecodable ||
                            s->setup.gate->confirmed()) {
                            QCoro::Task<bool> restoring =
                                restoreWithoutTrack(s, path, attachGeneration);
                            const bool restored = co_await std::move(restoring);
                            // Either the attachment changed while waiting for the lock, or the run
                            // became outdated. What replaced it now decides about the layers.
                            if (!restored || superseded())
                                co_return;
                        } else {
                            // The attach in here starts another verification. That does not loop:
                            // the failed switch put the path into gpuFailedPaths, so the next run
                            // gets notAttempted and parks the layers.
                            QCoro::Task<> restoring = restoreOrdinaryOutput(
                                s, QStringLiteral("recovery did not confirm"), path, true);
                            co_await std::move(restoring);
                            co_return;
                        }
                        break;
                    }
                }
            }
            fileLog().warning(kVideoPlaneTag, QStringLiteral("parking the layers"));
        }
        // Reached with an unknown or hardware result as well, so the listener also hears of an
        // undecided one.
        s->verdictGeneration = generation;
        if (s->setup.onHwdecVerdict)
            s->setup.onHwdecVerdict(result);
        if (result == HwdecState::softwareFallback) {
            s->parkedForRecovery = true;
            try {
                QCoro::Task<> parking =
                    withTimeout(parkShared(s), std::chrono::seconds(2), s->setup.timers);
                co_await std::move(parking);
            } catch (const TimeoutError&) {
                fileLog().warning(kVideoPlaneTag,
                                  QStringLiteral("park after hwdec fallback timed out"));
            }
        } else if (result == HwdecState::hardware) {
            QCoro::Task<> unparking = unparkAfterFallback(s);
            co_await std::move(unparking);
            // A recovery's suppression ends once a hardware verdict for another path came.
            if (!superseded() && s->suppressOsdFor && !path.isEmpty() &&
                path != *s->suppressOsdFor && s->suppressOsdFor == suppressedAtStart)
                s->suppressOsdFor.reset();
        }
    } catch (...) {
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("hwdec verification failed: ") + errorText());
    }
}

// Turns away the cases where a switch is pointless, then runs it under the vo lock. notAttempted
// means that no output option was written. The caller must not hold the vo lock.
QCoro::Task<VideoPlane::GpuSwitchOutcome> VideoPlane::tryGpuFallback(Shared s, QString path,
                                                                     int attachGeneration) {
    VideoPlaneSwitch& planeSwitch = VideoPlaneSwitch::instance();
    if (!planeSwitch.enabled() || planeSwitch.gpuFallbackBlockedByCrash() || path.isEmpty())
        co_return GpuSwitchOutcome::notAttempted;
    // Three states: empty until the choices have been read once, then true or false for as long as
    // the state lives.
    if (!s->gpuVoAvailable) {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            readOffThread(s, {QStringLiteral("option-info/vo/choices")});
        const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
        const QString text =
            answer ? answer->value(QStringLiteral("option-info/vo/choices")) : QString();
        QStringList choices;
        // Whole names are compared, so "gpu-next,null" does not count as having gpu, while "gpu,
        // null" does once the blanks are trimmed.
        for (const QString& choice : text.split(QLatin1Char(','))) {
            if (!choice.trimmed().isEmpty())
                choices.append(choice.trimmed());
        }
        const bool gpu = choices.contains(QStringLiteral("gpu"));
        fileLog().info(kVideoPlaneTag,
                       QStringLiteral("vo choices: ") + choices.join(QLatin1Char(' ')) +
                           QStringLiteral(" — gpu ") +
                           (gpu ? QStringLiteral("available") : QStringLiteral("NOT built in")));
        // A read that gave nothing is tried again next time.
        if (!text.isEmpty())
            s->gpuVoAvailable = gpu;
        if (!gpu) {
            VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::unavailable);
            co_return GpuSwitchOutcome::notAttempted;
        }
    } else if (!*s->gpuVoAvailable) {
        VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::unavailable);
        co_return GpuSwitchOutcome::notAttempted;
    }
    // One failed switch is enough for a path; trying again would interrupt the picture for the
    // same result.
    if (s->gpuFailedPaths.contains(path))
        co_return GpuSwitchOutcome::notAttempted;
    // Set before the wait for the lock, so other verifications step aside during the wait as well
    // as during the switch.
    s->switchingToGpu = true;
    GpuSwitchOutcome outcome = GpuSwitchOutcome::notAttempted;
    std::exception_ptr failure;
    try {
        QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
        AsyncMutex::Lease lease = co_await std::move(locking);
        QCoro::Task<GpuSwitchOutcome> switching = switchVoToGpu(s, path, attachGeneration);
        outcome = co_await std::move(switching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared after a failure too, before it is thrown on; left set, it would make later
    // verifications return without a verdict.
    s->switchingToGpu = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return outcome;
}

// Runs with the vo lock held. Writes the vo=gpu options, then polls until mpv names gpu as its
// current output or a reason to stop appears. The outcome is passed through endGpuSwitch(), which
// brings the state into line with it.
QCoro::Task<VideoPlane::GpuSwitchOutcome> VideoPlane::switchVoToGpu(Shared s, QString path,
                                                                    int attachGeneration) {
    // An attach cannot move the counter while this lock is held, but detachShared() moves it
    // before waiting for the lock. That is how a pause cuts the switch short.
    const auto attachmentChanged = [&] {
        return s->attachGeneration != attachGeneration || !s->wid;
    };
    if (attachmentChanged())
        co_return GpuSwitchOutcome::notAttempted;
    if (s->setup.gate && s->setup.gate->confirmed()) {
        VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::undecodable);
        fileLog().info(kVideoPlaneTag,
                       QStringLiteral("no decoder opens the video (mpv's verdict): vo=gpu "
                                      "switch not started"));
        co_return GpuSwitchOutcome::notAttempted;
    }
    // Awaited before any output option is written, so the mark is made first. endGpuSwitch() or
    // the handler below replaces it with the result.
    QCoro::Task<> staging = VideoPlaneSwitch::instance().markStage(QStringLiteral("vo_gpu_try"));
    co_await std::move(staging);
    // Set ahead of the writes. Even if the switch fails halfway, the next attach then takes the
    // output to have been gpu and writes its options accordingly.
    s->currentVo = QStringLiteral("gpu");
    // Tells the handler whether the gpu options went out. A failure before that does not count
    // against the path.
    bool sent = false;
    GpuSwitchOutcome outcome = GpuSwitchOutcome::failedRecoverable;
    try {
        const VideoPlaneAttachOrder order =
            s->lastAttachOrder.value_or(VideoPlaneAttachOrder::legacy);
        bool written = false;
        bool abandoned = false;
        if (order == VideoPlaneAttachOrder::legacy) {
            // Legacy order first closes the old output in a request of its own. If a detach came
            // in meanwhile, gpu is not opened at all.
            QCoro::Task<bool> nulling = writeAllOffThread(s, {{"vo", "null"}});
            written = co_await std::move(nulling);
            if (written && attachmentChanged()) {
                abandoned = true;
            } else if (written) {
                sent = true;
                // Setting vid to no and then to auto makes mpv reselect the video track, so its
                // decoder is opened again with hwdec off.
                QCoro::Task<bool> switching = writeAllOffThread(
                    s, {{"vo", "gpu"}, {"hwdec", "no"}, {"vid", "no"}, {"vid", "auto"}});
                written = co_await std::move(switching);
            }
        } else {
            sent = true;
            QCoro::Task<bool> switching = writeAllOffThread(s, videoPlaneGpuSwitchWrites());
            written = co_await std::move(switching);
        }
        if (abandoned) {
            outcome = GpuSwitchOutcome::abandonedAttachment;
        } else if (!written) {
            outcome = GpuSwitchOutcome::failedCoreWedged;
        } else {
            s->detached = false;
            // Stands when the polls run out: six waits of 300 ms, 1.8 s in all, with a core that
            // answers but does not name gpu.
            outcome = GpuSwitchOutcome::failedRecoverable;
            for (int poll = 0; poll < 6; ++poll) {
                QCoro::Task<> waiting = delay(std::chrono::milliseconds(300), s->setup.timers);
                co_await std::move(waiting);
                if (attachmentChanged()) {
                    outcome = GpuSwitchOutcome::abandonedAttachment;
                    break;
                }
                QCoro::Task<std::optional<MpvPropertyTexts>> reading =
                    readOffThread(s, {QStringLiteral("current-vo"), QStringLiteral("path")});
                const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
                if (!answer) {
                    outcome = GpuSwitchOutcome::failedCoreWedged;
                    break;
                }
                // Tested before the output name, so vo=gpu showing another file is not taken for
                // success.
                if (answer->value(QStringLiteral("path")).trimmed() != path) {
                    outcome = GpuSwitchOutcome::abandonedFile;
                    break;
                }
                // Also comes before the output name: once the verdict is that no decoder opens the
                // video, an open gpu output brings no picture.
                if (s->setup.gate && s->setup.gate->confirmed()) {
                    outcome = GpuSwitchOutcome::stoppedUndecodable;
                    break;
                }
                if (answer->value(QStringLiteral("current-vo")).trimmed() == u"gpu") {
                    outcome = GpuSwitchOutcome::confirmed;
                    break;
                }
            }
        }
    } catch (...) {
        // A handler cannot contain co_await, so the stage mark is spawned and the clean-up is
        // written out here in place of endGpuSwitch(). The exception travels on through
        // tryGpuFallback(), which clears its flag, to the log in verify().
        const std::exception_ptr failure = std::current_exception();
        spawn(VideoPlaneSwitch::instance().markStage(QStringLiteral("vo_gpu_off")),
              QStringLiteral("video plane stage"));
        s->coreWedged = false;
        VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::failed);
        s->gpuFallbackPath.reset();
        if (sent)
            s->gpuFailedPaths.insert(path);
        setUsingGpuFallback(s->usingGpuFallback, s->setup.onGpuFallbackChanged, false);
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("vo=gpu recovery did not confirm (core answered)"));
        std::rethrow_exception(failure);
    }
    QCoro::Task<> ending = endGpuSwitch(s, outcome, path);
    co_await std::move(ending);
    co_return outcome;
}

QCoro::Task<> VideoPlane::endGpuSwitch(Shared s, GpuSwitchOutcome outcome, QString path) {
    const bool confirmed = outcome == GpuSwitchOutcome::confirmed;
    QCoro::Task<> staging = VideoPlaneSwitch::instance().markStage(
        confirmed ? QStringLiteral("vo_gpu_ok") : QStringLiteral("vo_gpu_off"));
    co_await std::move(staging);
    VideoPlaneSwitch& planeSwitch = VideoPlaneSwitch::instance();
    s->coreWedged = outcome == GpuSwitchOutcome::failedCoreWedged;
    // Holds a path only after a confirmed switch. fileOpened() and verify() read it as the sign
    // that a recovery is active and for which file.
    s->gpuFallbackPath = confirmed ? std::optional<QString>(path) : std::nullopt;
    switch (outcome) {
    case GpuSwitchOutcome::confirmed:
        planeSwitch.noteGpuFallbackState(GpuFallbackState::active);
        setUsingGpuFallback(s->usingGpuFallback, s->setup.onGpuFallbackChanged, true);
        fileLog().info(kVideoPlaneTag, QStringLiteral("vo=gpu recovery active for ") + path);
        break;
    case GpuSwitchOutcome::failedRecoverable:
        planeSwitch.noteGpuFallbackState(GpuFallbackState::failed);
        s->gpuFailedPaths.insert(path);
        setUsingGpuFallback(s->usingGpuFallback, s->setup.onGpuFallbackChanged, false);
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("vo=gpu recovery did not confirm (core answered)"));
        break;
    // The path is barred here as well, so a file that stopped the core from answering is not
    // switched again.
    case GpuSwitchOutcome::failedCoreWedged:
        planeSwitch.noteGpuFallbackState(GpuFallbackState::failed);
        s->gpuFailedPaths.insert(path);
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("vo=gpu recovery did not confirm (core stopped "
                                         "answering)"));
        break;
    // The path is not barred: the switch was cut off by a detach or another file, which says
    // nothing about this one.
    case GpuSwitchOutcome::abandonedAttachment:
    case GpuSwitchOutcome::abandonedFile:
        planeSwitch.noteGpuFallbackState(GpuFallbackState::failed);
        setUsingGpuFallback(s->usingGpuFallback, s->setup.onGpuFallbackChanged, false);
        fileLog().warning(kVideoPlaneTag,
                          QStringLiteral("vo=gpu recovery did not confirm (core answered, "
                                         "abandoned)"));
        break;
    case GpuSwitchOutcome::stoppedUndecodable:
        planeSwitch.noteGpuFallbackState(GpuFallbackState::undecodable);
        setUsingGpuFallback(s->usingGpuFallback, s->setup.onGpuFallbackChanged, false);
        fileLog().info(kVideoPlaneTag,
                       QStringLiteral("vo=gpu recovery stopped: no decoder opens the video "
                                      "(mpv's verdict)"));
        break;
    case GpuSwitchOutcome::notAttempted:
        break;
    }
}

// Leaves vo=gpu by attaching again at the last size. That attach takes the vo lock itself, so the
// caller must not hold it.
QCoro::Task<> VideoPlane::restoreOrdinaryOutput(Shared s, QString reason,
                                                std::optional<QString> suppressOsdFor,
                                                bool reselect) {
    fileLog().info(kVideoPlaneTag, reason + QStringLiteral(": leaving the vo=gpu recovery"));
    clearGpuRecovery(s);
    if (s->size.width > 0 && s->size.height > 0) {
        try {
            QCoro::Task<> attaching = attachShared(s, s->size.width, s->size.height,
                                                   std::move(suppressOsdFor), reselect);
            co_await std::move(attaching);
            co_return;
        } catch (...) {
            fileLog().warning(kVideoPlaneTag,
                              QStringLiteral("re-attach after gpu recovery failed: ") +
                                  errorText());
        }
    }
    // Reached when no size is known or the attach failed. The hardware decoder is at least
    // requested again, so hwdec does not stay off for what plays next.
    QCoro::Task<bool> writing = writeAllOffThread(s, {{"hwdec", "mediacodec"}});
    co_await std::move(writing);
}

// Returns to the embedded output on the surface already held, with the video track left out. The
// attach generation stays as it is, so the calling verification remains valid and goes on to park
// the layers. False means the attachment changed during the wait for the lock and nothing was
// written.
QCoro::Task<bool> VideoPlane::restoreWithoutTrack(Shared s, QString path, int attachGeneration) {
    fileLog().info(kVideoPlaneTag,
                   QStringLiteral("no decoder opens the video: leaving the vo=gpu recovery "
                                  "without the track"));
    QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    if (s->attachGeneration != attachGeneration || !s->wid)
        co_return false;
    clearGpuRecovery(s);
    // Has to follow clearGpuRecovery(), which notes the state as none and would wipe this out.
    VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::undecodable);
    const VideoPlaneAttachOrder order = s->lastAttachOrder.value_or(VideoPlaneAttachOrder::legacy);
    QCoro::Task<> writing = mpvSetAll(s, videoPlaneEmbedWithoutTrackWrites(), order);
    co_await std::move(writing);
    s->currentVo = QStringLiteral("mediacodec_embed");
    s->suppressOsdFor = path;
    co_return true;
}

} // namespace kestro
