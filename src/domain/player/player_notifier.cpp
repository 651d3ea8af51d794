#include "domain/player/player_notifier.h"
#include "domain/remote_flags/remote_flags_runtime.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/device/device_utils.h"
#include "core/engine_build/engine_versions.h"
#include "core/formatting/bool_text.h"
#include "core/lifecycle/app_lifecycle_state.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "domain/audio_session/audio_focus_gate.h"
#include "domain/audio_session/transport_report.h"
#include "domain/diagnostics/mpv_log_sessions.h"
#include "domain/diagnostics/mpv_log_stream.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/mpv_channel_video_io.h"
#include "domain/engine/mpv_track_list.h"
#include "domain/engine/screenshot.h"
#include "domain/engine/stream_tuning.h"
#include "domain/player/session_verdicts.h"
#include "domain/subtitle/subtitle_effects.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"
#include "video/video_controller/video_controller.h"

namespace kestro {

namespace {
using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const QString kPlayerServiceTag = QString::fromLatin1(PlayerNotifier::kLogTag);
const QString kAudioTag = QString::fromLatin1(PlayerNotifier::kAudioSessionTag);
const QString kNoStreamsLine = QStringLiteral("No video or audio streams selected.");
// The engine's "nothing to play".
const QString kImageSubtitleTag = QStringLiteral("ImageSubtitle");
// How long a bitmap subtitle's selection gets to settle before its second probe.
constexpr milliseconds kSelectSettle{300};

// "textureDefault" for MpvVideoOutputPath.textureDefault.
QString outputPathName(MpvVideoOutputPath path) {
    return toString(path).section(u'.', 1);
}

qint64 wholeMs(microseconds d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

qint64 wholeSeconds(microseconds d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

microseconds monotonicNow() {
    return Clock::instance().monotonic();
}

// One real turn of the event loop, for work that must let queued events in first.
QCoro::Task<> nextLoopTurn() {
    SharedFuture<void>::Promise turned;
    const SharedFuture<void> done = turned.future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [turned]() mutable { turned.complete(); },
        Qt::QueuedConnection);
    co_await done;
}

// The scheme of an address that is not an absolute path, lower case; empty without one.
QString lowerSchemeOf(const QString& url) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = scheme.match(url);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Absolute paths, file URLs and the network schemes reach the engine; the engine's other
// protocols (edl, fd, memory, av, archive ...) would reach local files and our descriptors.
std::optional<QString> unsupportedSchemeOf(const QString& url) {
    if (url.startsWith(u'/'))
        return std::nullopt;
    const QString scheme = lowerSchemeOf(url);
    if (scheme == QLatin1String("file") || isNetworkStreamScheme(scheme))
        return std::nullopt;
    return scheme;
}

// The path of a file URL without host (or "localhost"), query and fragment.
std::optional<QString> localFileOf(const QString& url, QString* why) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        *why = parsed.errorString();
        return std::nullopt;
    }
    const QString host = parsed.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("the file URI names a host: ") + host;
        return std::nullopt;
    }
    if (parsed.hasQuery() || parsed.hasFragment()) {
        *why = QStringLiteral("the file URI has a query or a fragment");
        return std::nullopt;
    }
    QUrl local = parsed;
    local.setHost(QString());
    const QString path = local.toLocalFile();
    if (path.isEmpty()) {
        *why = QStringLiteral("the file URI has no path");
        return std::nullopt;
    }
    return path;
}

QString lifecycleName() {
    const std::optional<AppLifecycleState> state = currentAppLifecycleState();
    return state ? toWire(*state) : QStringLiteral("unknown");
}

} // namespace

QString toString(PlayerOpenOutcome outcome) {
    switch (outcome) {
    case PlayerOpenOutcome::opened:
        return QStringLiteral("PlayerOpenOutcome.opened");
    case PlayerOpenOutcome::superseded:
        return QStringLiteral("PlayerOpenOutcome.superseded");
    case PlayerOpenOutcome::failed:
        break;
    }
    return QStringLiteral("PlayerOpenOutcome.failed");
}

double PlaybackEndSignal::progress() const {
    return playbackFraction(position, duration);
}

PlayerEngine PlayerEngine::libmpv() {
    PlayerEngine engine;
    engine.makePlayer = [](velune::PlayerConfiguration configuration) {
        return std::make_unique<velune::Player>(std::move(configuration));
    };
    engine.channelOf = [](velune::Player& player) { return MpvChannel::of(player); };
    engine.makeVideoController = [](velune::Player& player) {
        velune::VideoControllerConfiguration configuration;
        configuration.io = std::make_shared<MpvChannelVideoIo>(player);
        return std::make_unique<velune::VideoController>(player, std::move(configuration));
    };
    return engine;
}

QCoro::Task<> PlayerVerdicts::beforeLoad(qint64, std::optional<PlayerLease>, QString, QString,
                                         bool) {
    co_return;
}

void NeutralPlayerVerdicts::errorLine(const QString& line, qint64) {
    session_.publishPlayerError(line);
}

void NeutralPlayerVerdicts::fileEnded(qint64 epoch, int error) {
    session_.publishFileEndError(epoch, error);
}

QCoro::Task<> PlayerSubtitles::engineStarted() {
    co_return;
}

QCoro::Task<> PlayerSubtitles::applyStyle(SubtitleStyle) {
    co_return;
}

QCoro::Task<> PlayerSubtitles::setTextureCanvas(std::optional<CanvasPixels>) {
    co_return;
}

QCoro::Task<> PlayerSubtitles::setLayout(std::optional<TextureSubtitleLayout>) {
    co_return;
}

QCoro::Task<> PlayerSubtitles::applyGeometry(MpvVideoGeometry) {
    co_return;
}

QCoro::Task<> NeutralPlayerSubtitles::beforeOpen(bool) {
    co_return;
}

QCoro::Task<> NeutralPlayerSubtitles::mediaUnloaded() {
    co_return;
}

QCoro::Task<> NeutralPlayerSubtitles::resetForPage() {
    co_return;
}

bool NeutralPlayerSubtitles::mpvOwnsAllSubtitles(MpvVideoOutputPath path) {
    return mpvOwnsAllSubtitlesFor(path, false);
}

bool NeutralPlayerSubtitles::mpvAppliesSubtitleStyle(MpvVideoOutputPath path) {
    return path == MpvVideoOutputPath::videoPlaneOsd || path == MpvVideoOutputPath::textureOsd;
}

template <typename F> void PlayerNotifier::post(F emitter) {
    if (disposed_)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(emitter)] {
            if (!disposed_)
                emitter();
        },
        Qt::QueuedConnection);
}

PlayerNotifier::PlayerNotifier(PlayerSessionSetup setup, QObject* parent)
    : Notifier<PlayerState>(PlayerState{}, parent), setup_(std::move(setup)) {
    // 1. Defaults, stopwatches, the later subsystems' sides.
    positionClockStart_ = monotonicNow();
    transportClockStart_ = positionClockStart_;
    lastSampleAt_ = positionClockStart_;
    verdicts_ = setup_.makeVerdicts ? setup_.makeVerdicts(*this)
                                    : std::make_unique<SessionVerdicts>(*this);
    subtitles_ = setup_.makeSubtitles ? setup_.makeSubtitles(*this) : makeTextureCanvas();
    effects_ = setup_.effects ? setup_.effects : &SubtitleEffectsSwitch::instance();
    tlsWatch_ = std::make_unique<PlaybackTlsWatch>(setup_.caBundles, setup_.certificateProbe);
    connect(tlsWatch_.get(), &PlaybackTlsWatch::tlsFailed, this,
            [this](std::shared_ptr<PlaybackTlsFailure> failure) {
                if (!disposed_)
                    emit tlsFailed(std::move(failure));
            });
    EngineWrites::Session writing;
    writing.channel = [this] { return *channelFuture_; };
    writing.isNative = [this] { return channelFuture_.has_value(); };
    writing.outputPath = [this] { return outputPath_; };
    writing.simplifyEffects = [this](const EngineOverrides& overrides) {
        return decideSubtitleEffects(overrides);
    };
    writing.noteEffectsSimplified = [this](bool simplified) {
        if (state().subtitleEffectsSimplified != simplified)
            publishState(
                state().copyWith().error(state().error).subtitleEffectsSimplified(simplified));
    };
    writes_ = std::make_unique<EngineWrites>(std::move(writing), subAssChain_);
    fileEndWatch_ = std::make_unique<FileEndWatch>(
        [this](qint64 epoch, int error) { verdicts_->fileEnded(epoch, error); },
        [this](qint64 epoch, int error) { return verdicts_->handledElsewhere(epoch, error); });
    // 2. The audio session.
    audioSession_ = setup_.audioSession;
    if (!audioSession_)
        audioSession_ = std::make_shared<NoopAudioSessionController>();
    // 3. The default state is the notifier's initial one. 4. The engine.
    startEngine();
    // 5. Audio-output changes would call reloadAudioOutput; this platform announces none.
}

PlayerNotifier::~PlayerNotifier() {
    dispose();
}

void PlayerNotifier::startEngine() {
    if (player_)
        throw std::logic_error("PlayerNotifier: the engine starts once");
    engineLogCapture_ = setup_.engineLogCapture;
    velune::PlayerConfiguration configuration;
    configuration.videoOutput = QStringLiteral("null");
    configuration.renderSubtitles = true;
    configuration.logLevel =
        engineLogCapture_ ? velune::MPVLogLevel::v : velune::MPVLogLevel::error;
    player_ = setup_.engine.makePlayer(std::move(configuration));
    tracks_ = PlayerTracks::of(*player_);

    if (setup_.engine.channelOf) {
        try {
            channelFuture_ = setup_.engine.channelOf(*player_);
        } catch (const std::exception& e) {
            fileLog().debug(kPlayerServiceTag, QStringLiteral("engine channel unavailable: ") +
                                                   QString::fromUtf8(e.what()));
        }
    }
    if (channelFuture_) {
        const SharedFuture<MpvChannel*> arriving = *channelFuture_;
        const QPointer<PlayerNotifier> self(this);
        spawn(
            [arriving, self]() -> QCoro::Task<> {
                MpvChannel* channel = nullptr;
                try {
                    channel = co_await arriving;
                } catch (...) {
                    co_return;
                }
                if (self)
                    self->onChannel(channel);
            },
            QStringLiteral("PlayerService.channel"));
    }
    spawn(mpvSet(QStringLiteral("sub-visibility"), QStringLiteral("no")),
          QStringLiteral("PlayerService.sub-visibility"));
    spawn(mpvSet(QStringLiteral("tls-verify"), QStringLiteral("no")),
          QStringLiteral("PlayerService.tls-verify"));
    // Without an audio-track output here the decision is off; it is kept for the overlay.
    aoDecision_ = writes_->decideAo();
    for (const EngineInitWrite& write : setup_.engine.startupWrites)
        spawn(mpvSet(write.name, write.value), QStringLiteral("PlayerService.") + write.name);
    // Armed only by a start-up write of "hwdec-image-format"; this build writes none.
    hwdecAbRequested_ = hwdecAbRequestedFormat(setup_.engine.startupWrites);

    velune::PlayerStream& stream = player_->stream();
    subscriptions_.push_back(stream.log.listen([this](const velune::PlayerLog& entry) {
        tlsWatch_->onEngineLog(entry.prefix, entry.text);
    }));
    if (engineLogCapture_) {
        subscriptions_.push_back(wireMpvLogStream(*player_));
        engineLogSession_ = std::make_unique<EngineLogSessionWriter>();
        subscriptions_.push_back(engineLogSession_->listen(stream.log));
        spawn(
            [self = QPointer<PlayerNotifier>(this)]() -> QCoro::Task<> {
                const std::optional<QString> path = co_await MpvLogSessions::beginSession();
                if (self && path && self->engineLogSession_)
                    self->engineLogSession_->switchTo(*path);
            },
            QStringLiteral("PlayerService.engine-log"));
    }

    const std::optional<DevicePerformanceInfo>& performance = DeviceUtils::performanceInfo();
    fileLog().info(kPlayerServiceTag,
                   QStringLiteral("Device performance: ") +
                       (performance ? performance->toString() : QStringLiteral("null")) +
                       QStringLiteral(", useHighPerfMode: ") +
                       boolText(subtitles_->useHighPerfMode()) +
                       QStringLiteral(", platform: linux"));

    // This platform has no native video plane: the texture output it is.
    if (setup_.engine.makeVideoController)
        videoController_ = setup_.engine.makeVideoController(*player_);
    outputPath_ = MpvVideoOutputPath::textureDefault;
    if (videoController_)
        verdicts_->videoOutputReady(videoController_.get());
    if (subtitles_->canvasOn())
        publishState(state().copyWith().textureCanvas(true));
    spawn(subtitles_->engineStarted(), QStringLiteral("PlayerService.textureCanvas"));

    subscriptions_.push_back(stream.playing.listen([this](bool p) { onPlaying(p); }));
    subscriptions_.push_back(stream.buffering.listen([this](bool b) { onBuffering(b); }));
    subscriptions_.push_back(stream.completed.listen([this](bool c) { onCompleted(c); }));
    subscriptions_.push_back(stream.position.listen([this](microseconds t) { onPosition(t); }));
    subscriptions_.push_back(stream.duration.listen([this](microseconds d) { onDuration(d); }));
    subscriptions_.push_back(stream.buffer.listen([this](microseconds b) { onBuffer(b); }));
    subscriptions_.push_back(stream.rate.listen([this](double r) { onRate(r); }));
    subscriptions_.push_back(stream.error.listen([this](const QString& l) { onErrorLine(l); }));
    subscriptions_.push_back(
        stream.videoParams.listen([this](const velune::VideoParams& v) { onVideoParams(v); }));
    subscriptions_.push_back(
        stream.subtitle.listen([this](const std::array<QString, 2>& s) { onSubtitle(s); }));
    subscriptions_.push_back(stream.width.listen([this](const std::optional<int>& w) {
        publishState(state().copyWith().videoWidth(w));
        subtitles_->videoSizeChanged();
    }));
    subscriptions_.push_back(stream.height.listen([this](const std::optional<int>& h) {
        publishState(state().copyWith().videoHeight(h));
        subtitles_->videoSizeChanged();
    }));
    subscriptions_.push_back(
        stream.audioBitrate.listen([this](const std::optional<double>& b) { onAudioBitrate(b); }));

    decoderKnowledgeLoaded_ = SharedFuture<void>::fromTask(loadDecoderKnowledge());
    const SharedFuture<void> loaded = decoderKnowledgeLoaded_;
    spawn(
        [loaded]() -> QCoro::Task<> {
            try {
                co_await loaded;
            } catch (...) {
                fileLog().warning(QStringLiteral("ImageSubtitle"),
                                  QStringLiteral("decoder knowledge unavailable: ") +
                                      describeException(std::current_exception()));
            }
        },
        QStringLiteral("PlayerService.decoderKnowledge"));

    // The override passes decide the effects on the loaded switch; a change mid-play reaches
    // the playing file.
    const SharedFuture<void> effectsLoaded = effects_->load();
    spawn(
        [effectsLoaded]() -> QCoro::Task<> {
            try {
                co_await effectsLoaded;
            } catch (...) {
                bestEffort(FailureLevel::debug, QStringLiteral("PlayerNotifier"),
                           QStringLiteral("Loading the audio effects"));
            }
        },
        QStringLiteral("PlayerService.subtitleEffects"));
    connect(&effects_->changes(), &NotifierBase::changed, this,
            [this] { onSubtitleEffectsChanged(); });
}

void PlayerNotifier::onChannel(MpvChannel* channel) {
    if (!channel)
        return;
    channelAnswers_ = channel->isAsync();
    if (!disposed_) {
        connect(channel, &MpvChannel::fileEvent, this,
                [this](const MpvFileEvent& event) { fileEndWatch_->onFileEvent(event); });
        connect(channel, &MpvChannel::subtitleGlyphFailure, this,
                [this](const StampedGlyphFailure& failure) { noteSubtitleGlyphFailure(failure); });
    }
    channel_ = channel;
}

void PlayerNotifier::publishState(PlayerState next) {
    if (disposed_)
        return;
    publish(std::move(next));
}

void PlayerNotifier::onPlaying(bool playing) {
    fileLog().debug(kPlayerServiceTag, QStringLiteral("playing changed: ") + boolText(playing));
    applyBufferingChange(bufferingFold_.playing(playing), playing);
    reportTransport();
}

void PlayerNotifier::onBuffering(bool buffering) {
    applyBufferingChange(bufferingFold_.engine(buffering), std::nullopt);
    reportTransport();
}

void PlayerNotifier::applyBufferingChange(std::optional<bool> change,
                                          std::optional<bool> isPlaying) {
    if (!change) {
        if (isPlaying)
            publishState(state().copyWith().isPlaying(*isPlaying));
        return;
    }
    const microseconds now = monotonicNow();
    if (*change) {
        bufferingStartedAt_ = now;
        fileLog().info(kPlayerServiceTag, QStringLiteral("Buffering started"));
    } else if (bufferingStartedAt_) {
        fileLog().info(kPlayerServiceTag, QStringLiteral("Buffering ended (duration: ") +
                                              QString::number(wholeMs(now - *bufferingStartedAt_)) +
                                              QStringLiteral("ms)"));
        bufferingStartedAt_.reset();
    }
    PlayerStateCopy next = state().copyWith();
    next.isPlaying(isPlaying.value_or(state().isPlaying)).isBuffering(*change);
    if (!*change) {
        next.clearNetworkSpeed();
        smoothedSpeed_ = 0;
    }
    publishState(next);
    const bool buffering = *change;
    post([this, buffering] { emit bufferingChanges(buffering); });
}

void PlayerNotifier::onCompleted(bool completed) {
    publishState(state().copyWith().isCompleted(completed));
    reportTransport();
    if (completed)
        dispatchEndOfStream();
}

void PlayerNotifier::dispatchEndOfStream() {
    const PlaybackEndSignal signal{enginePosition_, state().duration};
    bool completion = false;
    if (signal.duration > 0us) {
        const microseconds window =
            std::clamp<microseconds>(microseconds(signal.duration.count() / 100), 5s, 60s);
        completion = signal.duration - signal.position <= window;
    }
    const QString at = QString::number(wholeSeconds(signal.position)) + QStringLiteral("s/") +
                       QString::number(wholeSeconds(signal.duration)) + QStringLiteral("s");
    if (completion) {
        fileLog().info(kPlayerServiceTag, QStringLiteral("End of media at ") + at);
        post([this, signal] { emit ended(signal); });
    } else {
        fileLog().warning(kPlayerServiceTag,
                          QStringLiteral("Premature EOF at ") + at +
                              QStringLiteral(" - stream interrupted, not a completion"));
        post([this, signal] { emit interrupted(signal); });
    }
}

void PlayerNotifier::onPosition(microseconds position) {
    const microseconds previous = enginePosition_;
    enginePosition_ = position;
    if (position > 0us)
        tlsWatch_->playbackStarted();
    if (hwdecReportDue_ && position >= 2s) {
        hwdecReportDue_ = false;
        if (hwdecAbRequested_)
            verdicts_->reportHwdecForAb(*hwdecAbRequested_);
    }
    const bool jump = std::chrono::abs(position - previous) >= 400ms;
    if (jump)
        reportTransport();
    const qint64 now = (monotonicNow() - positionClockStart_).count();
    const bool publishing =
        !lastPositionPublishedAt_ || now - *lastPositionPublishedAt_ >= 100'000 || jump;
    verdicts_->positionReported(publishing);
    if (publishing) {
        lastPositionPublishedAt_ = now;
        publishState(state().copyWith().position(position));
    }
}

void PlayerNotifier::onDuration(microseconds duration) {
    publishState(state().copyWith().duration(duration));
    reportTransport();
}

void PlayerNotifier::onBuffer(microseconds buffer) {
    sampleNetworkSpeed(buffer);
    publishState(state().copyWith().buffer(buffer));
}

void PlayerNotifier::sampleNetworkSpeed(microseconds buffer) {
    const microseconds now = monotonicNow();
    const qint64 elapsed = wholeMs(now - lastSampleAt_);
    const qint64 from = wholeMs(lastBuffer_);
    const qint64 to = wholeMs(buffer);
    if (elapsed > 100 && state().isBuffering && from < to && assumedBitRate_ > 0) {
        const double seconds = static_cast<double>(to - from) / 1000.0;
        const double speed =
            seconds * (assumedBitRate_ / 8.0) / (static_cast<double>(elapsed) / 1000.0);
        smoothedSpeed_ = smoothedSpeed_ == 0 ? speed : 0.7 * smoothedSpeed_ + 0.3 * speed;
        publishState(state().copyWith().networkSpeed(smoothedSpeed_));
    }
    lastBuffer_ = buffer;
    lastSampleAt_ = now;
}

void PlayerNotifier::onRate(double rate) {
    publishState(state().copyWith().playbackSpeed(rate));
    reportTransport();
}

void PlayerNotifier::onErrorLine(const QString& line) {
    if (isScreenshotFailureLine(line)) {
        fileLog().info(kPlayerServiceTag,
                       QStringLiteral("screenshot failed, not a playback error: ") + line);
        return;
    }
    if (line.trimmed() == kNoStreamsLine) {
        if (channelAnswers_) {
            // The channel's file events carry the end of the file.
            post([this, line] { emit playbackError(line); });
            return;
        }
        verdicts_->fileEnded(ownership_.epoch(), MpvFileEnded::kErrorNothingToPlay);
    }
    verdicts_->errorLine(line, ownership_.epoch());
}

void PlayerNotifier::onVideoParams(const velune::VideoParams& params) {
    if (!params.pixelformat)
        return;
    const bool first = !videoFramesSeen_;
    videoFramesSeen_ = true;
    verdicts_->framesArrived(ownership_.epoch(), first);
}

void PlayerNotifier::onSubtitle(const std::array<QString, 2>& lines) {
    const QStringList text{lines[0], lines[1]};
    publishState(state().copyWith().subtitleText(text));
    subtitles_->subtitleLines(text);
    noteSubtitleTextCoverage(text);
}

void PlayerNotifier::onAudioBitrate(const std::optional<double>& bitrate) {
    if (bitrate && *bitrate > 0)
        assumedBitRate_ = *bitrate * 10;
}

QCoro::Task<> PlayerNotifier::loadDecoderKnowledge() {
    const QPointer<PlayerNotifier> self(this);
    MpvChannel* channel = nullptr;
    if (channelFuture_) {
        const SharedFuture<MpvChannel*> arriving = *channelFuture_;
        try {
            channel = co_await arriving;
        } catch (...) {
            channel = nullptr;
        }
    }
    if (!self)
        co_return;
    QString mpv;
    QString ffmpeg;
    if (channel) {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            channel->read({QStringLiteral("mpv-version"), QStringLiteral("ffmpeg-version")});
        const std::optional<MpvPropertyTexts> versions = co_await std::move(reading);
        if (!self)
            co_return;
        if (!versions) {
            fileLog().warning(QStringLiteral("ImageSubtitle"),
                              QStringLiteral("libmpv version unreadable (no answer)"));
        } else {
            mpv = versions->value(QStringLiteral("mpv-version"));
            ffmpeg = versions->value(QStringLiteral("ffmpeg-version"));
            const bool marginsFlipped =
                mpvMarginYScalesWithSubScale(mpvVersion_) != mpvMarginYScalesWithSubScale(mpv);
            mpvVersion_ = mpv;
            if (marginsFlipped)
                spawn(applySubtitleSize(lastSubtitleStyle_),
                      QStringLiteral("PlayerService.subtitleSize"));
            // The engine that runs: the system's libmpv, not a shipped build.
            // Remote rules on "engine" match the tag of this read: no core may precede it.
            RemoteFlagsRuntime::instance().noteEngine(engineTagOf(mpv));
            if (!mpv.isEmpty() && !ffmpeg.isEmpty()) {
                spawn(ReleaseAnalytics::reportEngineProfile(engineTagOf(mpv), ffmpeg, mpv),
                      QStringLiteral("PlayerService.engineProfile"));
            }
        }
        QCoro::Task<MpvDecoderCapability> capabilityRead = readMpvDecoderCapabilityFrom(channel);
        const MpvDecoderCapability capability = co_await std::move(capabilityRead);
        if (!self)
            co_return;
        decoderCapability_ = capability;
    }
    QString summary;
    if (decoderCapability_.count < 0) {
        summary = QStringLiteral("decoders=unknown (every codec counts as decodable)");
    } else {
        const QSet<QString>& codecs = decoderCapability_.codecs;
        summary = QStringLiteral("decoders=") + QString::number(decoderCapability_.count) +
                  QStringLiteral(" truehd=") + boolText(codecs.contains(QStringLiteral("truehd"))) +
                  QStringLiteral(" mlp=") + boolText(codecs.contains(QStringLiteral("mlp"))) +
                  QStringLiteral(" dts=") + boolText(codecs.contains(QStringLiteral("dts")));
    }
    fileLog().info(QStringLiteral("Decoder"), QStringLiteral("lib mpv=") + mpv +
                                                  QStringLiteral(" ffmpeg=") + ffmpeg + u' ' +
                                                  summary);
    decoderKnowledge_ = std::make_unique<SubtitleDecoderKnowledge>(
        SubtitleDecoderKnowledge::libKeyFor(mpv, ffmpeg, decoderCapability_.count),
        setup_.preferences ? *setup_.preferences : PreferencesStore::shared());
    QCoro::Task<> opening = openDecoderKnowledge();
    co_await std::move(opening);
}

QCoro::Task<> PlayerNotifier::openDecoderKnowledge() {
    const QPointer<PlayerNotifier> self(this);
    const SharedFuture<void> loading = decoderKnowledge_->load();
    co_await loading;
    if (!self)
        co_return;
    const QStringList undecodable = decoderKnowledge_->undecodable();
    fileLog().info(kImageSubtitleTag,
                   QStringLiteral("capability path=") + outputPathName(outputPath_) +
                       QStringLiteral(" lib=") + decoderKnowledge_->libKey() +
                       QStringLiteral(" undecodable=") +
                       (undecodable.isEmpty() ? QStringLiteral("none")
                                              : undecodable.join(QLatin1Char(','))));
    if (!undecodable.isEmpty())
        emitCapabilityChange();
}

void PlayerNotifier::emitCapabilityChange() {
    post([this] { emit changes(); });
}

PlayerLease PlayerNotifier::acquire() {
    const PlayerLease lease = ownership_.acquire();
    intent_.reset();
    mediaSwitches_.clear();
    reportEngagement();
    if (state().currentMediaUrl) {
        fileLog().info(kPlayerServiceTag,
                       QStringLiteral("acquire(): stopping what the previous holder left loaded"));
        spawn(stopMedia(ownership_.epoch()), QStringLiteral("PlayerService.acquire"));
    }
    return lease;
}

bool PlayerNotifier::holds(const std::optional<PlayerLease>& lease) const {
    return lease && lease == ownership_.holder();
}

QCoro::Task<> PlayerNotifier::release(PlayerLease lease) {
    const std::optional<qint64> epoch = ownership_.release(lease);
    if (!epoch) {
        fileLog().info(kPlayerServiceTag, QStringLiteral("release() ignored: ") + lease.toString() +
                                              QStringLiteral(" was superseded"));
        co_return;
    }
    reportEngagement();
    QCoro::Task<> stopping = stopMedia(*epoch);
    co_await std::move(stopping);
}

QCoro::Task<> PlayerNotifier::stop(std::optional<PlayerLease> lease, bool parkAsPaused) {
    const std::optional<qint64> epoch = ownership_.beginStop(lease);
    if (!epoch) {
        fileLog().info(kPlayerServiceTag, QStringLiteral("stop() ignored: ") + toString(lease) +
                                              QStringLiteral(" no longer holds the player"));
        co_return;
    }
    verdicts_->fileLeaving();
    QCoro::Task<> stopping = stopMedia(*epoch, parkAsPaused);
    co_await std::move(stopping);
}

QCoro::Task<> PlayerNotifier::stopMedia(qint64 epoch, bool parkAsPaused) {
    const QPointer<PlayerNotifier> self(this);
    fileLog().info(kPlayerServiceTag, QStringLiteral("stop() called"));
    intent_.dropPendingRequest();
    QCoro::Task<> unloading = stopPlayer();
    co_await std::move(unloading);
    if (!self || disposed_ || !ownership_.isCurrent(epoch))
        co_return;
    parkAsPaused_ = parkAsPaused;
    spawn(subtitles_->mediaUnloaded(), QStringLiteral("PlayerService.mediaUnloaded"));
    publishState(state().copyWith().clearCurrentMedia().isCompleted(false));
    reportTransport();
}

QCoro::Task<> PlayerNotifier::stopPlayer() {
    const QPointer<PlayerNotifier> self(this);
    tracks_->mediaChanging();
    QCoro::Task<> stopping = player_->stop();
    co_await std::move(stopping);
    if (self)
        decoderReleaseStart_ = monotonicNow();
}

QCoro::Task<PlayerOpenOutcome>
PlayerNotifier::open(QString url, std::optional<PlayerLease> lease, std::optional<QString> title,
                     PlaybackTlsPolicy tlsPolicy, std::optional<TextMap> httpHeaders, bool isLive) {
    const QPointer<PlayerNotifier> self(this);
    ++openDepth_;
    reportEngagement();
    std::exception_ptr failure;
    PlayerOpenOutcome outcome = PlayerOpenOutcome::superseded;
    try {
        QCoro::Task<PlayerOpenOutcome> steps =
            openSteps(std::move(url), std::move(lease), std::move(title), tlsPolicy,
                      std::move(httpHeaders), isLive);
        outcome = co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        --openDepth_;
        reportTransport();
        reportEngagement();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return outcome;
}

QCoro::Task<PlayerOpenOutcome>
PlayerNotifier::openSteps(QString url, std::optional<PlayerLease> lease,
                          std::optional<QString> title, PlaybackTlsPolicy tlsPolicy,
                          std::optional<TextMap> httpHeaders, bool isLive) {
    const QPointer<PlayerNotifier> self(this);
    if (!ownership_.admits(lease)) {
        fileLog().info(kPlayerServiceTag, QStringLiteral("open() refused: ") + toString(lease) +
                                              QStringLiteral(" no longer holds the player"));
        co_return PlayerOpenOutcome::superseded;
    }
    // Refused before it takes an epoch or the holder: whatever is loaded or loading stays.
    if (const std::optional<QString> scheme = unsupportedSchemeOf(url)) {
        const QString error = QStringLiteral("Unsupported address: ") + *scheme;
        fileLog().warning(kPlayerServiceTag, QStringLiteral("open() refused: ") + error);
        publishState(state().copyWith().error(error));
        co_return PlayerOpenOutcome::failed;
    }
    const qint64 epoch = *ownership_.beginOpen(lease);
    verdicts_->fileLeaving();
    const microseconds openStart = monotonicNow();
    const bool wantsPlay = intent_.beginOpen();
    reportTransport();

    QString path = url;
    if (url.startsWith(QLatin1String("file://"))) {
        QString why;
        if (const std::optional<QString> local = localFileOf(url, &why)) {
            path = *local;
            fileLog().info(kPlayerServiceTag,
                           QStringLiteral("Converted file URI to path: ") + path);
        } else {
            fileLog().warning(kPlayerServiceTag,
                              QStringLiteral("Failed to convert file URI, using original: ") + why);
        }
    }
    fileLog().info(kPlayerServiceTag, QStringLiteral("open() called with url: ") + path);
    lastPositionPublishedAt_.reset();
    if (engineLogSession_) {
        const std::optional<QString> rotated = co_await MpvLogSessions::rotateIfOversized();
        if (!self)
            co_return PlayerOpenOutcome::superseded;
        if (rotated)
            engineLogSession_->switchTo(*rotated);
    }

    if (state().currentMediaUrl) {
        fileLog().debug(kPlayerServiceTag,
                        QStringLiteral("Stopping previous playback before opening new media"));
        QCoro::Task<> unloading = stopPlayer();
        co_await std::move(unloading);
        if (!self)
            co_return PlayerOpenOutcome::superseded;
    }

    const SharedFuture<bool> focus =
        wantsPlay ? SharedFuture<bool>::fromTask(requestFocus()) : SharedFuture<bool>::ready(true);
    const std::optional<UnsupportedVideo> unsupported =
        isLive ? std::nullopt : verdicts_->knownUnsupported(path);

    QCoro::Task<PlaybackTlsDecision> deciding =
        decidePlaybackTls(tlsPolicy, path, setup_.caBundles);
    const PlaybackTlsDecision decision = co_await std::move(deciding);
    if (!self)
        co_return PlayerOpenOutcome::superseded;

    if (decoderReleaseStart_) {
        const microseconds elapsed = monotonicNow() - *decoderReleaseStart_;
        const microseconds wait = std::max<microseconds>(0us, kDecoderRelease - elapsed);
        if (wait > 0us) {
            QCoro::Task<> releasing = delay(std::chrono::ceil<milliseconds>(wait), setup_.timers);
            co_await std::move(releasing);
            if (!self)
                co_return PlayerOpenOutcome::superseded;
        }
    }

    QCoro::Task<> canvas = subtitles_->beforeOpen(isLive);
    co_await std::move(canvas);
    if (!self)
        co_return PlayerOpenOutcome::superseded;
    const bool granted = co_await focus;
    if (!self)
        co_return PlayerOpenOutcome::superseded;
    if (!ownership_.isCurrent(epoch)) {
        fileLog().info(kPlayerServiceTag,
                       QStringLiteral("open() superseded before loading: ") + path);
        co_return PlayerOpenOutcome::superseded;
    }

    // Reset for the new file.
    tlsWatch_->beginOpen(epoch, decision);
    hwdecReportDue_ = hwdecAbRequested_.has_value();
    intent_.openFocusAnswered(granted);
    isLive_ = isLive;
    parkAsPaused_ = false;
    if (!granted)
        emitPlayRefused(QStringLiteral("open"));
    lastBuffer_ = 0us;
    lastSampleAt_ = monotonicNow();
    smoothedSpeed_ = 0;
    assumedBitRate_ = 0;
    subtitles_->newFile(channel_ ? channel_->startFileCount() : 0);
    newSubtitleFile(channel_ ? channel_->startFileCount() : 0);
    PlayerState next = state()
                           .copyWith()
                           .isCompleted(false)
                           .clearCurrentMedia()
                           .clearNetworkSpeed()
                           .clearNoPictureOutput()
                           .clearUnsupportedVideoCodec()
                           .clearVideoUndecodable()
                           .clearFileEndError();
    next.currentMediaUrl = url;
    next.currentMediaTitle = title;
    publishState(std::move(next));
    verdicts_->resetForFile(epoch);
    videoFramesSeen_ = false;
    if (!pictureSeen_) {
        pictureSeen_ = true;
        post([this] { emit pictureCheckChanges(); });
    }
    reportTransport();

    if (unsupported)
        co_return refuseUnsupportedVideo(*unsupported);
    fileLog().info(kPlayerServiceTag, QStringLiteral("Opening direct playback..."));

    QCoro::Task<bool> tuning = writes_->applyStreamTuning(path, isLive, decision);
    const bool tuned = co_await std::move(tuning);
    if (!self)
        co_return PlayerOpenOutcome::superseded;
    if (tuned) {
        QCoro::Task<> overriding = writes_->applyEngineOverrides();
        co_await std::move(overriding);
        if (!self)
            co_return PlayerOpenOutcome::superseded;
    }
    if (!ownership_.isCurrent(epoch))
        co_return PlayerOpenOutcome::superseded;
    if (!tuned) {
        QCoro::Task<PlayerOpenOutcome> refusing = refuseUnverifiableOpen();
        co_return co_await std::move(refusing);
    }
    QCoro::Task<> watching = verdicts_->beforeLoad(epoch, lease, path, url, isLive);
    co_await std::move(watching);
    if (!self)
        co_return PlayerOpenOutcome::superseded;
    if (!ownership_.isCurrent(epoch)) {
        verdicts_->openAbandoned(epoch);
        co_return PlayerOpenOutcome::superseded;
    }
    const microseconds loadStart = monotonicNow();
    tlsWatch_->arm(path, httpHeaders, isLive);
    fileEndWatch_->begin(epoch);
    tracks_->mediaChanging();
    try {
        QCoro::Task<> loading =
            player_->open(velune::Media(path, httpHeaders), intent_.wantsPlay());
        co_await std::move(loading);
    } catch (...) {
        if (self)
            verdicts_->openAbandoned(epoch);
        throw;
    }
    if (!self)
        co_return PlayerOpenOutcome::superseded;
    fileLog().info(kPlayerServiceTag, QStringLiteral("Direct playback opened (") +
                                          QString::number(wholeMs(monotonicNow() - loadStart)) +
                                          QStringLiteral("ms)"));
    fileLog().info(kPlayerServiceTag, QStringLiteral("open() completed (total: ") +
                                          QString::number(wholeMs(monotonicNow() - openStart)) +
                                          QStringLiteral("ms)"));
    if (ownership_.isCurrent(epoch)) {
        verdicts_->opened(epoch);
        co_return PlayerOpenOutcome::opened;
    }
    fileLog().info(kPlayerServiceTag, QStringLiteral("open() superseded after loading: ") + path);
    verdicts_->openAbandoned(epoch);
    co_return PlayerOpenOutcome::superseded;
}

PlayerOpenOutcome PlayerNotifier::refuseUnsupportedVideo(const UnsupportedVideo& unsupported) {
    fileLog().warning(kPlayerServiceTag,
                      QStringLiteral("refused: no engine here can show this video (") +
                          unsupported.toString() + u')');
    publishState(state()
                     .copyWith()
                     .error(QStringLiteral("Unsupported video: ") + unsupported.toString())
                     .unsupportedVideoCodec(unsupported));
    return PlayerOpenOutcome::failed;
}

PictureCheck PlayerNotifier::pictureCheck() const {
    if (state().videoUndecodable)
        return PictureCheck::undecodable;
    if (state().noPictureOutput)
        return PictureCheck::noPicture;
    if (!verdicts_->holdingVerdict() && pictureSeen_)
        return PictureCheck::picture;
    return PictureCheck::pending;
}

void PlayerNotifier::pictureChecked() {
    if (disposed_ || pictureSeen_)
        return;
    pictureSeen_ = true;
    emit pictureCheckChanges();
}

void PlayerNotifier::reportNoPicture(NoPictureOutput output) {
    if (disposed_)
        return;
    verdicts_->reportNoPicture(output);
    pictureChecked();
}

void PlayerNotifier::bumpVerdictRevision() {
    if (disposed_)
        return;
    ++verdictRevision_;
    emit pictureCheckChanges();
}

QCoro::Task<PlaybackOpenEngineFacts> PlayerNotifier::playbackOpenEngineFacts() {
    if (!channelFuture_)
        co_return PlaybackOpenEngineFacts{};
    const std::optional<VideoUndecodable> standing = state().videoUndecodable;
    const SharedFuture<MpvChannel*> arriving = *channelFuture_;
    QCoro::Task<PlaybackOpenEngineFacts> reading = readPlaybackOpenEngineFacts(
        [arriving](QStringList keys) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
            MpvChannel* channel = co_await arriving;
            if (!channel)
                co_return std::nullopt;
            QCoro::Task<std::optional<MpvPropertyTexts>> read = channel->read(std::move(keys));
            co_return co_await std::move(read);
        });
    PlaybackOpenEngineFacts facts = co_await std::move(reading);
    if (standing)
        facts = facts.withVideo(standing->bitDepth, standing->codec);
    co_return facts;
}

QCoro::Task<PlayerOpenOutcome> PlayerNotifier::refuseUnverifiableOpen() {
    fileLog().error(kPlayerServiceTag,
                    QStringLiteral("TLS: verification options could not be written to mpv; "
                                   "refusing this open"));
    publishState(state().copyWith().error(
        QStringLiteral("Could not set up certificate verification for this stream")));
    co_return PlayerOpenOutcome::failed;
}

QCoro::Task<> PlayerNotifier::warmUp() {
    const QPointer<PlayerNotifier> self(this);
    const qint64 epoch = ownership_.beginWarmUp();
    tracks_->mediaChanging();
    try {
        QCoro::Task<> opening =
            player_->open(velune::Media(QString::fromLatin1(kWarmUpUrl)), false);
        co_await std::move(opening);
    } catch (...) {
        fileLog().debug(kPlayerServiceTag, QStringLiteral("warm-up open failed: ") +
                                               describeException(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!ownership_.isCurrent(epoch)) {
        fileLog().info(
            kPlayerServiceTag,
            QStringLiteral("warm-up superseded; leaving its unload to the newer caller"));
        co_return;
    }
    try {
        QCoro::Task<> stopping = stopPlayer();
        co_await std::move(stopping);
    } catch (...) {
        fileLog().debug(kPlayerServiceTag, QStringLiteral("warm-up stop failed: ") +
                                               describeException(std::current_exception()));
    }
}

QCoro::Task<bool> PlayerNotifier::mpvSet(QString name, QString value) {
    QCoro::Task<bool> writing = writes_->mpvSet(std::move(name), std::move(value));
    co_return co_await std::move(writing);
}

QCoro::Task<bool> PlayerNotifier::writeEngineVolume() {
    const double percent = std::clamp(volume_, 0.0, 1.0) * 100.0;
    QCoro::Task<bool> writing = mpvSet(QStringLiteral("volume"), QString::number(percent, 'f', 1));
    co_return co_await std::move(writing);
}

QCoro::Task<bool> PlayerNotifier::play(PlaybackCause cause) {
    const QPointer<PlayerNotifier> self(this);
    const std::optional<qint64> request = intent_.requestPlay(cause);
    if (!request) {
        fileLog().info(kAudioTag, QStringLiteral("play(") + nameOf(cause) +
                                      QStringLiteral(") skipped: a chosen pause is held"));
        co_return false;
    }
    QCoro::Task<bool> asking = requestFocus();
    const bool granted = co_await std::move(asking);
    if (!self)
        co_return false;
    switch (intent_.focusAnswered(*request, granted)) {
    case PlayVerdict::play: {
        // The open in progress starts playing by itself.
        if (openDepth_ > 0 && player_->state().completed)
            co_return true;
        QCoro::Task<> playing = player_->play();
        co_await std::move(playing);
        co_return true;
    }
    case PlayVerdict::refused:
        emitPlayRefused(QStringLiteral("play(") + nameOf(cause) + u')');
        co_return false;
    case PlayVerdict::superseded:
        break;
    }
    co_return false;
}

QCoro::Task<> PlayerNotifier::pause(PlaybackCause cause) {
    intent_.pause(cause);
    QCoro::Task<> pausing = player_->pause();
    co_await std::move(pausing);
}

QCoro::Task<> PlayerNotifier::playOrPause() {
    if (isPlayingNow()) {
        QCoro::Task<> pausing = pause(PlaybackCause::user);
        co_await std::move(pausing);
    } else {
        QCoro::Task<bool> playing = play(PlaybackCause::user);
        co_await std::move(playing);
    }
}

QCoro::Task<bool> PlayerNotifier::requestFocus() {
    AudioFocusResult answer = AudioFocusResult::granted;
    try {
        QCoro::Task<AudioFocusResult> asking = audioSession_->requestFocus();
        answer = co_await std::move(asking);
    } catch (...) {
        fileLog().warning(kAudioTag, QStringLiteral("requestFocus threw, playing anyway: ") +
                                         describeException(std::current_exception()));
        co_return true;
    }
    if (answer == AudioFocusResult::granted)
        co_return true;
    const FlagDecision gate = AudioFocusGateSwitch::decide();
    if (gate.on)
        co_return false;
    fileLog().warning(kAudioTag, QStringLiteral("focus refused, but audio_focus_gate is off (") +
                                     gate.toString() + QStringLiteral("): playing anyway"));
    co_return true;
}

void PlayerNotifier::emitPlayRefused(const QString& text) {
    fileLog().info(kAudioTag, QStringLiteral("play refused: no audio focus (") + text +
                                  QStringLiteral(", app ") + lifecycleName() + u')');
    post([this] { emit playRefused(); });
}

QCoro::Task<> PlayerNotifier::seek(microseconds position) {
    fileLog().info(kPlayerServiceTag, QStringLiteral("seek() to ") +
                                          QString::number(wholeSeconds(position)) +
                                          QStringLiteral("s"));
    QCoro::Task<> seeking = player_->seek(position);
    co_await std::move(seeking);
}

QCoro::Task<> PlayerNotifier::seekForward(int seconds) {
    microseconds target = enginePosition_ + std::chrono::seconds(seconds);
    const microseconds duration = state().duration;
    if (duration > 0us && target >= duration)
        target = duration;
    QCoro::Task<> seeking = seek(target);
    co_await std::move(seeking);
}

QCoro::Task<> PlayerNotifier::seekBackward(int seconds) {
    microseconds target = enginePosition_ - std::chrono::seconds(seconds);
    if (target < 1us)
        target = 0us;
    QCoro::Task<> seeking = seek(target);
    co_await std::move(seeking);
}

QCoro::Task<> PlayerNotifier::setPlaybackSpeed(double rate) {
    const QPointer<PlayerNotifier> self(this);
    QCoro::Task<> setting = player_->setRate(rate);
    co_await std::move(setting);
    if (self)
        publishState(state().copyWith().playbackSpeed(rate));
}

QCoro::Task<> PlayerNotifier::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    publishState(state().copyWith().volume(volume_));
    QCoro::Task<bool> writing = writeEngineVolume();
    co_await std::move(writing);
}

QCoro::Task<> PlayerNotifier::setMuted(bool muted) {
    const QPointer<PlayerNotifier> self(this);
    QCoro::Task<bool> writing =
        mpvSet(QStringLiteral("mute"), muted ? QStringLiteral("yes") : QStringLiteral("no"));
    const bool written = co_await std::move(writing);
    if (written && self && !disposed_)
        publishState(state().copyWith().isMuted(muted));
}

QCoro::Task<bool> PlayerNotifier::setAudioDelay(double seconds) {
    QCoro::Task<bool> writing =
        mpvSet(QStringLiteral("audio-delay"), QString::number(seconds, 'f', 3));
    co_return co_await std::move(writing);
}

QCoro::Task<> PlayerNotifier::setAudioTrack(velune::AudioTrack track) {
    const QPointer<PlayerNotifier> self(this);
    noteTrackSwitch();
    QCoro::Task<> turning = nextLoopTurn();
    co_await std::move(turning);
    if (!self)
        co_return;
    QCoro::Task<> selecting = player_->setAudioTrack(std::move(track));
    co_await std::move(selecting);
}

QCoro::Task<> PlayerNotifier::setVideoTrack(velune::VideoTrack track) {
    QCoro::Task<> selecting = player_->setVideoTrack(std::move(track));
    co_await std::move(selecting);
}

Timestamp PlayerNotifier::noteTrackSwitch() {
    const Timestamp now = Clock::instance().now();
    lastTrackSwitchAt_ = now;
    return now;
}

QCoro::Task<> PlayerNotifier::resetPageAudio() {
    publishState(state().copyWith().isMuted(false).volume(volume_));
    QCoro::Task<bool> unmuting = mpvSet(QStringLiteral("mute"), QStringLiteral("no"));
    QCoro::Task<bool> volume = writeEngineVolume();
    co_await std::move(unmuting);
    co_await std::move(volume);
}

QCoro::Task<> PlayerNotifier::resetPageVideo() {
    if (!channelFuture_)
        co_return;
    QCoro::Task<> resetting = subtitles_->resetForPage();
    QCoro::Task<bool> hiding = mpvSet(QStringLiteral("sub-visibility"), QStringLiteral("no"));
    co_await std::move(resetting);
    co_await std::move(hiding);
}

QCoro::Task<> PlayerNotifier::reloadAudioOutput() {
    if (!channelFuture_)
        co_return;
    const SharedFuture<MpvChannel*> arriving = *channelFuture_;
    MpvChannel* channel = co_await arriving;
    QCoro::Task<int> reloading = channel->command({QStringLiteral("ao-reload")});
    const int result = co_await std::move(reloading);
    if (result != 0)
        fileLog().warning(kPlayerServiceTag,
                          QStringLiteral("ao-reload failed: ") + QString::number(result));
}

PlayerNotifier::MediaSwitchToken PlayerNotifier::beginMediaSwitch(bool byViewer) {
    intent_.beginSwitch(byViewer);
    const MediaSwitchToken token = nextSwitchToken_++;
    mediaSwitches_.insert(token);
    reportTransport();
    reportEngagement();
    return token;
}

void PlayerNotifier::endMediaSwitch(MediaSwitchToken token) {
    if (mediaSwitches_.erase(token) == 0)
        return;
    reportTransport();
    reportEngagement();
}

qint64 PlayerNotifier::mediaEpoch() const {
    return ownership_.epoch() + reopenCount_;
}

bool PlayerNotifier::isPlayingNow() const {
    return intent_.hasPendingRequest() || player_->state().playing;
}

bool PlayerNotifier::isEngagedNow() const {
    return ownership_.holder().has_value() || openDepth_ > 0 || !mediaSwitches_.empty();
}

double PlayerNotifier::cacheBufferingState() const {
    return player_->state().bufferingPercentage;
}

std::optional<PlaybackTlsDecision> PlayerNotifier::tlsDecision() const {
    return tlsWatch_->tlsDecision();
}

std::shared_ptr<PlaybackTlsFailure> PlayerNotifier::tlsFailure() const {
    return tlsWatch_->tlsFailure();
}

bool PlayerNotifier::mpvOwnsAllSubtitles() const {
    return subtitles_->mpvOwnsAllSubtitles(outputPath_);
}

bool PlayerNotifier::mpvAppliesSubtitleStyle() const {
    return subtitles_->mpvAppliesSubtitleStyle(outputPath_);
}

bool PlayerNotifier::knownUndecodable(const std::optional<QString>& codec) const {
    return codec && decoderKnowledge_ && decoderKnowledge_->isUndecodable(codec);
}

bool PlayerNotifier::canRenderNatively(const std::optional<QString>& codec, bool isBitmap) const {
    return canRenderNatively(codec, isBitmap, std::nullopt, std::nullopt);
}

QCoro::Task<SubtitleDecodeCheck> PlayerNotifier::verifyAfterSelect(QString trackId,
                                                                   std::optional<QString> codec) {
    if (!voDrawsSubtitles(outputPath_) || !codec || !isBitmapSubtitleCodec(codec) ||
        !channelFuture_)
        co_return SubtitleDecodeCheck::inconclusive;
    QString failure;
    try {
        QCoro::Task<SubtitleDecodeCheck> checking = checkAfterSelect(std::move(trackId), *codec);
        co_return co_await std::move(checking);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().debug(kImageSubtitleTag, QStringLiteral("verifyAfterSelect inconclusive: ") + failure);
    co_return SubtitleDecodeCheck::inconclusive;
}

QCoro::Task<SubtitleDecodeCheck> PlayerNotifier::checkAfterSelect(QString trackId, QString codec) {
    const QPointer<PlayerNotifier> self(this);
    QCoro::Task<std::pair<SubtitleDecodeCheck, QString>> probing = probeAfterSelect(trackId);
    auto [check, sid] = co_await std::move(probing);
    // "sid" already names the track while the track list does not show it selected: mpv has
    // not settled yet.
    if (check == SubtitleDecodeCheck::inconclusive && sid == trackId) {
        QCoro::Task<> waiting = delay(kSelectSettle, setup_.timers);
        co_await std::move(waiting);
        if (!self || disposed_)
            co_return SubtitleDecodeCheck::inconclusive;
        QCoro::Task<std::pair<SubtitleDecodeCheck, QString>> again = probeAfterSelect(trackId);
        check = (co_await std::move(again)).first;
    }
    if (check == SubtitleDecodeCheck::inconclusive || !self)
        co_return SubtitleDecodeCheck::inconclusive;
    const SharedFuture<void> loaded = decoderKnowledgeLoaded_;
    co_await loaded;
    if (!self || disposed_ || !decoderKnowledge_)
        co_return check;
    const bool known = decoderKnowledge_->isUndecodable(codec);
    if (check == SubtitleDecodeCheck::missingDecoder && !known) {
        QCoro::Task<> marking = decoderKnowledge_->markUndecodable(codec);
        co_await std::move(marking);
        if (!self)
            co_return check;
        fileLog().info(kImageSubtitleTag, QStringLiteral("decoder missing codec=") + codec +
                                              QStringLiteral(" lib=") +
                                              decoderKnowledge_->libKey());
        emitCapabilityChange();
    } else if (check == SubtitleDecodeCheck::decodes && known) {
        QCoro::Task<> marking = decoderKnowledge_->markDecodable(codec);
        co_await std::move(marking);
        if (!self)
            co_return check;
        fileLog().info(kImageSubtitleTag, QStringLiteral("decoder present again codec=") + codec +
                                              QStringLiteral(" lib=") +
                                              decoderKnowledge_->libKey());
        emitCapabilityChange();
    }
    co_return check;
}

QCoro::Task<std::pair<SubtitleDecodeCheck, QString>>
PlayerNotifier::probeAfterSelect(QString trackId) {
    const SharedFuture<MpvChannel*> arriving = *channelFuture_;
    MpvChannel* channel = co_await arriving;
    if (!channel)
        throw KestroError(QStringLiteral("no engine channel"));
    QCoro::Task<QString> readingSid = channel->readOrEmpty(QStringLiteral("sid"));
    const QString sid = (co_await std::move(readingSid)).trimmed();
    QCoro::Task<std::vector<MpvTrackEntry>> listing = readMpvTrackListFrom(channel);
    const std::vector<MpvTrackEntry> tracks = co_await std::move(listing);
    co_return std::pair{classifyAfterSelect(tracks, trackId, sid), sid};
}

std::optional<ImageSubtitleBlock>
PlayerNotifier::imageSubtitleBlockFor(const std::optional<QString>& codec) const {
    return imageSubtitleBlockOn(knownUndecodable(codec), outputPath_);
}

void PlayerNotifier::reportEngagement() {
    const bool engaged = isEngagedNow();
    if (engaged == lastEngaged_ || disposed_)
        return;
    lastEngaged_ = engaged;
    emit engagementChanges(engaged);
}

void PlayerNotifier::reportTransport() {
    const bool opening = openDepth_ > 0 || !mediaSwitches_.empty();
    const PlayerState& s = state();
    TransportStatus status;
    if (opening)
        status = intent_.wantsPlay() ? TransportStatus::buffering : TransportStatus::paused;
    else if (!s.currentMediaUrl)
        status = parkAsPaused_ ? TransportStatus::paused : TransportStatus::idle;
    else if (s.isPlaying)
        status = s.isBuffering ? TransportStatus::buffering : TransportStatus::playing;
    else
        status = s.isCompleted ? TransportStatus::ended : TransportStatus::paused;
    AudioSessionTransport next;
    next.status = status;
    next.position = isLive_ || status == TransportStatus::idle ? 0us : enginePosition_;
    next.rate = s.playbackSpeed;
    if (!isLive_ && s.duration > 0us)
        next.duration = s.duration;
    const microseconds now = monotonicNow() - transportClockStart_;
    if (!shouldReportTransport(lastTransport_, next, now - lastTransportAt_))
        return;
    lastTransport_ = next;
    lastTransportAt_ = now;
    audioSession_->updateTransport(next);
}

void PlayerNotifier::publishPlayerError(const QString& line) {
    if (disposed_)
        return;
    ++errorSerial_;
    publishState(state().copyWith().error(line));
    post([this, line] { emit playbackError(line); });
}

void PlayerNotifier::publishFileEndError(qint64 epoch, int error) {
    if (disposed_ || !ownership_.isCurrent(epoch) || fileEndErrorEpoch_ == epoch)
        return;
    fileEndErrorEpoch_ = epoch;
    const PlayerState& s = state();
    publishState(s.copyWith().error(s.error).fileEndError(FileEndError{error, s.videoUndecodable}));
}

void PlayerNotifier::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    for (std::unique_ptr<Subscription>& subscription : subscriptions_)
        subscription.reset();
    subscriptions_.clear();
    tracks_->dispose();
    verdicts_->dispose();
    tlsWatch_->dispose();
    if (channel_)
        disconnect(channel_, nullptr, this, nullptr);
    subtitles_->dispose();
    videoController_.reset();
    // The player goes with its disposal, which may outlast the session.
    std::shared_ptr<velune::Player> player = player_;
    spawn(
        [player]() -> QCoro::Task<> {
            QCoro::Task<> disposing = player->dispose();
            co_await std::move(disposing);
        },
        QStringLiteral("PlayerService.dispose"));
}

} // namespace kestro
