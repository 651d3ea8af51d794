#include "domain/player/video_plane.h"

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/seek_in_place.h"
#include "domain/player/video_chain_loss.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kTag = QString::fromLatin1(VideoPlane::kLogTag);

QString errorText() {
    return describeException(std::current_exception());
}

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
    state_->device = DeviceChannel(setup.messenger);
    state_->setup = std::move(setup);
}

VideoPlane::~VideoPlane() {
    state_->paramsSubscription.reset();
    state_->lifecycleSubscription.reset();
}

QCoro::Task<> VideoPlane::bootstrap() {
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
            fileLog().warning(kTag, QStringLiteral("mpv %1=%2 failed: %3").arg(name, value).arg(code));
    }
    if (s->disposed)
        co_return;
    if (s->setup.videoParams) {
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
    if (rotate != 0 && rotate != 180)
        std::swap(width, height);
    if (width > 0 && height > 0)
        ++s->paramsCount;
    switch (videoPlaneParamsAction(s->size, {width, height}, s->pendingAttachSize)) {
    case VideoPlaneParamsAction::ignore:
        return;
    case VideoPlaneParamsAction::verifySameSize:
        if (s->setup.verify)
            s->setup.verify();
        return;
    case VideoPlaneParamsAction::attach:
        spawn(
            [](Shared s, int width, int height) -> QCoro::Task<> {
                try {
                    QCoro::Task<> attaching = attachShared(s, width, height, std::nullopt, false);
                    co_await std::move(attaching);
                } catch (...) {
                    fileLog().warning(kTag, QStringLiteral("attach failed: ") + errorText());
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
    if (--s->pendingAttachCount == 0)
        s->pendingAttachSize.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> VideoPlane::attachLocked(Shared s, int width, int height,
                                       std::optional<QString> suppressOsdFor, bool reselect) {
    if (width <= 0 || height <= 0)
        co_return;
    ++s->attachGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    clearGpuRecovery(s);
    QCoro::Task<VideoPlaneGrant> granting = s->device.videoPlaneAttach(width, height);
    const VideoPlaneGrant grant = co_await std::move(granting);
    if (grant.wid == 0)
        throw KestroError(QStringLiteral("video plane: no surface granted"));
    const bool voWasGpu = s->currentVo == u"gpu";
    const bool wasDetached = s->detached;
    QCoro::Task<VideoPlaneAttachOrder> deciding = decideAttachOrder(s);
    const VideoPlaneAttachOrder order = co_await std::move(deciding);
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
    fileLog().info(kTag, QStringLiteral("attached %1x%2 wid=%3 vo=mediacodec_embed")
                             .arg(width)
                             .arg(height)
                             .arg(grant.wid));
    // The embedded output shows nothing until the engine draws the frame again.
    if (order != VideoPlaneAttachOrder::inPlace || reselect || wasDetached) {
        MpvChannel* channel = co_await s->setup.channel;
        QCoro::Task<int> seeking = queueSeekInPlace(*channel);
        const int code = co_await std::move(seeking);
        if (code != 0)
            fileLog().info(kTag, QStringLiteral("redraw seek not run (%1)").arg(code));
    }
    if (s->setup.verify)
        s->setup.verify();
}

QCoro::Task<VideoPlaneAttachOrder> VideoPlane::decideAttachOrder(Shared s) {
    QStringList names{QStringLiteral("seekable"), QStringLiteral("partially-seekable"),
                      QStringLiteral("aid")};
    if (!s->mpvVersion)
        names.prepend(QStringLiteral("mpv-version"));
    QCoro::Task<std::optional<MpvPropertyTexts>> reading = readOffThread(s, names);
    const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
    const MpvPropertyTexts read = answer.value_or(MpvPropertyTexts{});
    const QString version = read.value(QStringLiteral("mpv-version")).trimmed();
    if (!s->mpvVersion && !version.isEmpty())
        s->mpvVersion = version;
    const bool refreshable = read.value(QStringLiteral("seekable")).trimmed() == u"yes" &&
                             read.value(QStringLiteral("partially-seekable")).trimmed() != u"yes";
    bool numeric = false;
    const int aid = read.value(QStringLiteral("aid")).trimmed().toInt(&numeric);
    const bool audioSelected = numeric && aid >= 1;
    const FlagDecision decision = VideoPlaneSwitch::instance().attachOrderDecision();
    RemoteFlagsRuntime::instance().record(RemoteFlag::videoPlaneAttach, decision);
    const bool legacyRequested = !decision.on;
    const QString known = s->mpvVersion.value_or(QString());
    const VideoPlaneAttachOrder order =
        videoPlaneAttachOrderFor(known, audioSelected, legacyRequested, refreshable);
    if (order != s->lastAttachOrder) {
        QString line = QStringLiteral("attach order: ") + toName(order) + QStringLiteral(" (") +
                       (known.isEmpty() ? QStringLiteral("mpv-version unread") : known) +
                       QStringLiteral(", refreshable=") + yesNo(refreshable) +
                       QStringLiteral(", audio=") + yesNo(audioSelected);
        if (legacyRequested)
            line += QStringLiteral(", legacy requested (") + decision.toString() +
                    QLatin1Char(')');
        fileLog().info(kTag, line + QLatin1Char(')'));
    }
    s->lastAttachOrder = order;
    co_return order;
}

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
                fileLog().warning(kTag,
                                  QStringLiteral("mpv %1=%2 failed: %3").arg(name, value).arg(code));
        }
        co_return;
    }
    const QString described = joined(writes);
    QCoro::Task<int> writing = channel->setAll(std::move(writes));
    const int code = co_await std::move(writing);
    if (code != 0)
        fileLog().warning(kTag, QStringLiteral("mpv %1 failed: %2").arg(described).arg(code));
}

QCoro::Task<> VideoPlane::setRect(int left, int top, int width, int height) {
    const Shared s = state_;
    s->lastRect = VideoPlaneRect{left, top, left + width, top + height};
    QCoro::Task<> sending = s->device.videoPlaneSetRect(left, top, width, height);
    co_await std::move(sending);
}

QCoro::Task<> VideoPlane::park(bool touchMpv) {
    (void)touchMpv;
    QCoro::Task<> parking = parkShared(state_);
    co_await std::move(parking);
}

QCoro::Task<> VideoPlane::parkShared(Shared s) {
    QCoro::Task<> sending = s->device.videoPlaneSetRect(0, 0, 1, 1);
    co_await std::move(sending);
}

QCoro::Task<> VideoPlane::detach() {
    QCoro::Task<> detaching = detachShared(state_);
    co_await std::move(detaching);
}

QCoro::Task<> VideoPlane::detachShared(Shared s) {
    ++s->attachGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
    AsyncMutex::Lease lease = co_await std::move(locking);
    if (!s->wid)
        co_return;
    clearGpuRecovery(s);
    const VideoPlaneAttachOrder order = s->lastAttachOrder.value_or(VideoPlaneAttachOrder::legacy);
    QCoro::Task<> writing = mpvSetAll(s, videoPlaneDetachWrites(order), order);
    co_await std::move(writing);
    s->detached = true;
    s->currentVo = QStringLiteral("null");
    s->wid.reset();
    fileLog().info(kTag, QStringLiteral("detached"));
}

QCoro::Task<> VideoPlane::reattach() {
    const Shared s = state_;
    if (!s->wid || s->size.width <= 0 || s->size.height <= 0)
        co_return;
    try {
        QCoro::Task<> detaching = detachShared(s);
        co_await std::move(detaching);
        QCoro::Task<> attaching =
            attachShared(s, s->size.width, s->size.height, std::nullopt, false);
        co_await std::move(attaching);
    } catch (...) {
        fileLog().warning(kTag, QStringLiteral("reattach failed: ") + errorText());
    }
}

void VideoPlane::onLifecycle(const Shared& s, AppLifecycleState state) {
    // Resume and pause steps run one after another, in arrival order.
    spawn(
        [](Shared s, bool detaches) -> QCoro::Task<> {
            QCoro::Task<AsyncMutex::Lease> locking = s->lifecycleQueue.lock();
            AsyncMutex::Lease lease = co_await std::move(locking);
            QCoro::Task<> step = detaches ? pauseStep(s) : resumeStep(s);
            co_await std::move(step);
        }(s, planeLifecycleDetaches(state)),
        QStringLiteral("video plane lifecycle"));
}

QCoro::Task<> VideoPlane::resumeStep(Shared s) {
    if (s->wid || s->size.width <= 0 || s->size.height <= 0)
        co_return;
    try {
        QCoro::Task<> attaching =
            attachShared(s, s->size.width, s->size.height, s->suppressOsdFor, false);
        co_await std::move(attaching);
    } catch (...) {
        fileLog().warning(kTag, QStringLiteral("re-attach on resume failed: ") + errorText());
    }
}

QCoro::Task<> VideoPlane::pauseStep(Shared s) {
    if (!s->wid)
        co_return;
    try {
        QCoro::Task<> detaching = detachShared(s);
        co_await std::move(detaching);
    } catch (...) {
        fileLog().warning(kTag, QStringLiteral("detach on pause failed: ") + errorText());
    }
}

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
        spawn(
            [](std::unique_ptr<MpvPropertyReader> owned) -> QCoro::Task<> {
                QCoro::Task<> disposing = owned->dispose();
                co_await std::move(disposing);
            }(std::move(reader)),
            QStringLiteral("video plane reader"));
    }
    s->lifecycleSubscription.reset();
    QCoro::Task<> detaching = detachShared(s);
    co_await std::move(detaching);
}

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
            fileLog().warning(kTag, QStringLiteral("could not start the property reader: ") +
                                        errorText());
            co_return nullptr;
        }
    }
    co_return s->readerOwner.get();
}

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
        fileLog().warning(kTag, QStringLiteral("off-thread read failed: ") + errorText());
        co_return std::nullopt;
    }
}

void VideoPlane::clearGpuRecovery(const Shared& s) {
    s->gpuFallbackPath.reset();
    s->coreWedged = false;
    if (s->usingGpuFallback) {
        s->usingGpuFallback = false;
        if (s->setup.onGpuFallbackChanged)
            s->setup.onGpuFallbackChanged(false);
    }
}

} // namespace kestro

namespace kestro {

void VideoPlane::fileOpened() {
    const Shared s = state_;
    ++s->openGeneration;
    if (s->setup.gate)
        s->setup.gate->recheck();
    if (s->disposed || !s->wid || s->gpuFallbackPath)
        return;
    const Captured captured{s->openGeneration, s->fileGeneration, s->verifyGeneration,
                            s->attachGeneration, s->paramsCount};
    const qint64 file = s->setup.gate ? s->setup.gate->file() : 0;
    spawn(recoverLostVideoChain(s, captured, file), QStringLiteral("video plane lost chain"));
}

void VideoPlane::fileLeaving() {
    ++state_->fileGeneration;
    if (state_->setup.gate)
        state_->setup.gate->recheck();
}

bool VideoPlane::lossCheckCurrent(const State& s, const Captured& c) {
    return !s.disposed && s.openGeneration == c.openGeneration &&
           s.fileGeneration == c.fileGeneration && s.verifyGeneration == c.verifyGeneration &&
           s.attachGeneration == c.attachGeneration && s.wid && s.pendingAttachCount == 0;
}

bool VideoPlane::paramsTookOver(const State& s, const Captured& c) {
    return !s.disposed && s.openGeneration == c.openGeneration &&
           s.fileGeneration == c.fileGeneration && s.wid && s.paramsCount != c.paramsCount;
}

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
        if (!loss || !current())
            co_return;
        const QString size = loss->displaySize ? QStringLiteral("%1x%2")
                                                     .arg(loss->displaySize->width)
                                                     .arg(loss->displaySize->height)
                                               : QStringLiteral("unknown");
        fileLog().warning(kTag, QStringLiteral("video chain gone before any video-params (") +
                                    describeHwdecReading(loss->reading) +
                                    QStringLiteral(", size ") + size +
                                    QStringLiteral("): the previous file's frame is still on "
                                                   "screen; re-attaching for ") +
                                    loss->path);
        s->parkedForRecovery = true;
        try {
            QCoro::Task<> parking = withTimeout(parkShared(s), std::chrono::seconds(2),
                                                s->setup.timers);
            co_await std::move(parking);
        } catch (const TimeoutError&) {
            fileLog().warning(kTag, QStringLiteral("park after a lost video chain timed out"));
        }
        if (!s->setup.gate)
            co_return;
        if (s->setup.gate->judging())
            fileLog().info(kTag,
                           QStringLiteral("waiting for mpv's decoder verdict before re-attaching"));
        QCoro::Task<UndecodableJudgement> judging = s->setup.gate->judge(file, current);
        const UndecodableJudgement judgement = co_await std::move(judging);
        if (judgement == UndecodableJudgement::fileGone || !current()) {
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
        const VideoPlaneSize target = loss->displaySize.value_or(s->size);
        if (target.width > 0 && target.height > 0) {
            QCoro::Task<> attaching = attachShared(s, target.width, target.height, loss->path, true);
            co_await std::move(attaching);
        } else {
            QCoro::Task<> unparking = unparkAfterFallback(s);
            co_await std::move(unparking);
        }
    } catch (...) {
        fileLog().warning(kTag, QStringLiteral("lost video chain recovery failed: ") + errorText());
    }
}

QCoro::Task<> VideoPlane::settleUndecodableLoss(Shared s, Captured captured, QString path) {
    fileLog().info(kTag,
                   QStringLiteral("no decoder opens the video (mpv's verdict): not re-attaching for ") +
                       path);
    {
        // Waits for whatever holds the vo lock to finish.
        QCoro::Task<AsyncMutex::Lease> locking = s->voLock.lock();
        AsyncMutex::Lease lease = co_await std::move(locking);
    }
    if (!lossCheckCurrent(*s, captured))
        co_return;
    VideoPlaneSwitch::instance().noteGpuFallbackState(GpuFallbackState::undecodable);
    VideoPlaneSwitch::instance().noteHwdecState(HwdecState::softwareFallback);
    s->verdictGeneration = ++s->verifyGeneration;
    if (s->setup.onHwdecVerdict)
        s->setup.onHwdecVerdict(HwdecState::softwareFallback);
}

QCoro::Task<> VideoPlane::unparkAfterFallback(Shared s) {
    if (!s->parkedForRecovery)
        co_return;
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
