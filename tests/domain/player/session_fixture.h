#pragma once

#include <QCoreApplication>
#include <QFile>
#include <deque>
#include <gtest/gtest.h>
#include <map>

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel.h"
#include "domain/player/player_notifier.h"
#include "domain/subtitle/subtitle_fonts.h"
#include "player/platform_player.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "toolkit/kestro_error.h"

namespace kestro::test {

// A player whose engine events the test pushes; its operations record what they were asked
// and, when the test holds the gate, wait until it is opened.
class SessionEnginePlayer : public velune::PlatformPlayer {
public:
    explicit SessionEnginePlayer(velune::PlayerConfiguration configuration)
        : PlatformPlayer(std::move(configuration)) {}

    struct Open {
        QString uri;
        bool play;
    };
    std::vector<Open> opens;
    int stops = 0;
    int plays = 0;
    int pauses = 0;
    std::vector<std::chrono::microseconds> seeks;
    std::vector<double> rates;
    // Open and stop wait for this while it is set.
    std::optional<SharedFuture<void>> gate;

    QCoro::Task<> open(velune::Media media, bool play) override {
        opens.push_back({media.uri(), play});
        co_await waitAtGate();
    }
    QCoro::Task<> stop() override {
        ++stops;
        co_await waitAtGate();
    }
    QCoro::Task<> play() override {
        ++plays;
        co_return;
    }
    QCoro::Task<> pause() override {
        ++pauses;
        co_return;
    }
    QCoro::Task<> seek(std::chrono::microseconds position) override {
        seeks.push_back(position);
        co_return;
    }
    QCoro::Task<> setRate(double rate) override {
        rates.push_back(rate);
        co_return;
    }
    QCoro::Task<> setAudioTrack(velune::AudioTrack) override { co_return; }

    void playing(bool p) {
        setState(state().copyWith({.playing = p}));
        controllers().playing.add(p);
    }
    void buffering(bool b) { controllers().buffering.add(b); }
    void completed(bool c) {
        setState(state().copyWith({.completed = c}));
        controllers().completed.add(c);
    }
    void position(std::chrono::microseconds t) { controllers().position.add(t); }
    void duration(std::chrono::microseconds d) { controllers().duration.add(d); }
    void buffer(std::chrono::microseconds b) { controllers().buffer.add(b); }
    void audioBitrate(double b) { controllers().audioBitrate.add(b); }
    void error(const QString& line) { controllers().error.add(line); }
    void width(int w) { controllers().width.add(w); }
    void videoParams(const velune::VideoParams& params) { controllers().videoParams.add(params); }
    void subtitle(const QString& first, const QString& second = {}) {
        controllers().subtitle.add({first, second});
    }
    void log(const QString& prefix, const QString& text) {
        controllers().log.add(velune::PlayerLog{prefix, QStringLiteral("error"), text});
    }

private:
    QCoro::Task<> waitAtGate() {
        if (gate) {
            const SharedFuture<void> open = *gate;
            co_await open;
        }
    }
};

// The engine channel's far side: records each write and answers it on the next loop turn.
class SessionChannelBackend final : public MpvObservingBackend {
public:
    explicit SessionChannelBackend(MpvChannel& channel) : channel_(channel) {}

    std::vector<std::pair<QString, QString>> sets;
    std::vector<QStringList> commands;
    // Reply codes by property name; 0 when absent.
    std::map<QString, int> codes;

    int setAsync(quint64 replyId, const QString& name, const QString& value) override {
        sets.emplace_back(name, value);
        reply(replyId, codes.contains(name) ? codes.at(name) : 0);
        return 0;
    }
    int commandAsync(quint64 replyId, const QStringList& args) override {
        commands.push_back(args);
        reply(replyId, 0);
        return 0;
    }
    int observe(quint64, const QString&) override { return 0; }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds) override {
        reads.push_back(names);
        if (!answer)
            co_return std::nullopt;
        co_return answer(names);
    }

    // Every read's names, in order.
    std::vector<QStringList> reads;
    // Answers reads; none answers nothing.
    std::function<std::optional<MpvPropertyTexts>(const QStringList& names)> answer;

    // The last value written to `name`.
    std::optional<QString> lastSet(const QString& name) const {
        for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        return std::nullopt;
    }

private:
    void reply(quint64 id, int code) {
        QMetaObject::invokeMethod(
            &channel_, [this, id, code] { channel_.deliverReply(id, code); }, Qt::QueuedConnection);
    }
    MpvChannel& channel_;
};

// Records every call the session makes into the verdicts, and publishes as the neutral ones.
class RecordingVerdicts final : public PlayerVerdicts {
public:
    explicit RecordingVerdicts(PlayerNotifier& session) : neutral_(session) {}

    QStringList calls;
    std::optional<UnsupportedVideo> unsupported;

    void fileLeaving() override { calls << QStringLiteral("fileLeaving"); }
    void resetForFile(qint64 epoch) override {
        calls << QStringLiteral("resetForFile(%1)").arg(epoch);
    }
    std::optional<UnsupportedVideo> knownUnsupported(const QString&) override {
        return unsupported;
    }
    void positionReported(bool published) override {
        calls << QStringLiteral("position(%1)").arg(published);
    }
    void framesArrived(qint64 epoch, bool first) override {
        calls << QStringLiteral("frames(%1,%2)").arg(epoch).arg(first);
    }
    void errorLine(const QString& line, qint64 epoch) override {
        calls << QStringLiteral("errorLine(%1,%2)").arg(line).arg(epoch);
        neutral_.errorLine(line, epoch);
    }
    bool handledElsewhere(qint64, int) override { return false; }
    void fileEnded(qint64 epoch, int error) override {
        calls << QStringLiteral("fileEnded(%1,%2)").arg(epoch).arg(error);
        neutral_.fileEnded(epoch, error);
    }
    void dispose() override { calls << QStringLiteral("dispose"); }

private:
    NeutralPlayerVerdicts neutral_;
};

class RecordingSubtitles final : public PlayerSubtitles {
public:
    QStringList calls;
    // The texture subtitles' fonts, when the test has them ready.
    std::optional<SubtitleFontSetup> fonts;
    std::vector<SubtitleStyle> styles;
    // The style step throws.
    bool styleFails = false;
    int disturbances = 0;

    const SubtitleFontSetup* fontSetup() override { return fonts ? &*fonts : nullptr; }
    QCoro::Task<> applyStyle(SubtitleStyle style) override {
        if (styleFails)
            throw KestroError(QStringLiteral("sub-scale refused"));
        styles.push_back(style);
        co_return;
    }
    void disturbMonitor() override { ++disturbances; }
    // What the texture canvas wiring answers.
    TextureSubtitleFacts facts;
    TextureSubtitleFacts textureFacts() override { return facts; }

    bool canvasOn() override { return false; }
    bool useHighPerfMode() override { return false; }
    QCoro::Task<> beforeOpen(bool isLive) override {
        calls << QStringLiteral("beforeOpen(%1)").arg(isLive);
        co_return;
    }
    QCoro::Task<> mediaUnloaded() override {
        calls << QStringLiteral("mediaUnloaded");
        co_return;
    }
    QCoro::Task<> resetForPage() override {
        calls << QStringLiteral("resetForPage");
        co_return;
    }
    void newFile(int count) override { calls << QStringLiteral("newFile(%1)").arg(count); }
    void subtitleLines(const QStringList&) override { calls << QStringLiteral("lines"); }
    bool mpvOwnsAllSubtitles(MpvVideoOutputPath path) override {
        return neutral_.mpvOwnsAllSubtitles(path);
    }
    bool mpvAppliesSubtitleStyle(MpvVideoOutputPath path) override {
        return neutral_.mpvAppliesSubtitleStyle(path);
    }
    void dispose() override { calls << QStringLiteral("dispose"); }

private:
    NeutralPlayerSubtitles neutral_;
};

// Grants or refuses focus as told, and keeps every transport it was given.
class RecordingAudioSession final : public AudioSessionController {
public:
    AudioFocusResult answer = AudioFocusResult::granted;
    int focusRequests = 0;
    std::optional<SharedFuture<void>> gate;
    std::vector<AudioSessionTransport> transports;

    QCoro::Task<AudioFocusResult> requestFocus() override {
        ++focusRequests;
        if (gate) {
            const SharedFuture<void> open = *gate;
            co_await open;
        }
        co_return answer;
    }
    // The player session opens no sessions: the pages do.
    std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata&,
                                                   const AudioSessionActions&) override {
        return std::make_shared<NoopAudioSessionLease>();
    }
    void updateTransport(const AudioSessionTransport& transport) override {
        transports.push_back(transport);
    }
};

// The process log, written into a private folder for this test binary.
class SessionLog {
public:
    static SessionLog& instance() {
        static SessionLog log;
        return log;
    }
    qint64 mark() const {
        fileLog().flushSync();
        return QFile(fileLog().currentFilePath()).size();
    }
    // The lines written since `mark` that contain `needle`.
    QStringList since(qint64 mark, const QString& needle = {}) const {
        fileLog().flushSync();
        QFile file(fileLog().currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(mark);
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (!line.isEmpty() && line.contains(needle))
                lines << line;
        }
        return lines;
    }

private:
    SessionLog() : xdg_(temp_.path()) { runTask(fileLog().initialize()); }
    TempDir temp_;
    XdgEnvGuard xdg_;
};

// A session over a scripted player and channel, on a scripted clock.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override { logMark_ = SessionLog::instance().mark(); }
    void TearDown() override {
        if (session)
            session->dispose();
        session.reset();
        QCoreApplication::processEvents();
    }

    // Makes the session; `asyncChannel` false gives the synchronous fall-back channel, and
    // `realVerdicts` the session's own verdicts instead of the recording ones.
    void start(bool asyncChannel = true, bool realVerdicts = false) {
        PlayerSessionSetup setup;
        setup.audioSession = audio;
        setup.timers = timers.starter();
        setup.caBundles = caBundles;
        setup.engine.makePlayer = [this](velune::PlayerConfiguration configuration) {
            configurationUsed = configuration;
            auto platform = std::make_unique<SessionEnginePlayer>(std::move(configuration));
            engine = platform.get();
            return std::make_unique<velune::Player>(std::move(platform));
        };
        setup.engine.channelOf = [this, asyncChannel](velune::Player&) {
            // Its replies come at once: its reply wait never matters here.
            channel = std::make_unique<MpvChannel>();
            auto made = std::make_unique<SessionChannelBackend>(*channel);
            backend = made.get();
            backend->answer = answer;
            channel->setBackend(std::move(made), asyncChannel);
            return SharedFuture<MpvChannel*>::ready(channel.get());
        };
        setup.engine.makeVideoController = {};
        setup.engine.startupWrites = startupWrites;
        setup.preferences = preferences;
        setup.effects = effects;
        if (!realVerdicts)
            setup.makeVerdicts = [this](PlayerNotifier& s) {
                auto made = std::make_unique<RecordingVerdicts>(s);
                verdicts = made.get();
                return made;
            };
        setup.makeSubtitles = [this](PlayerNotifier&) {
            auto made = std::make_unique<RecordingSubtitles>();
            subtitles = made.get();
            return made;
        };
        session = std::make_unique<PlayerNotifier>(std::move(setup));
        QObject::connect(session.get(), &NotifierBase::changed, [this] { ++publications; });
        QObject::connect(session.get(), &PlayerNotifier::changes,
                         [this] { ++capabilityChanges; });
        QObject::connect(session.get(), &PlayerNotifier::engagementChanges,
                         [this](bool engaged) { engagements.push_back(engaged); });
        settle();
    }

    // Lets queued replies, signals and resumed coroutines run.
    void settle() {
        for (int i = 0; i < 40; ++i)
            QCoreApplication::processEvents();
    }

    QCoro::Task<PlayerOpenOutcome> open(const QString& url,
                                        std::optional<PlayerLease> lease = std::nullopt) {
        return session->open(url, std::move(lease), QStringLiteral("Title"),
                             PlaybackTlsPolicy::notApplicable);
    }

    // Opens and lets the decoder release of the unload before it pass.
    PlayerOpenOutcome openNow(const QString& url, std::optional<PlayerLease> lease = std::nullopt) {
        const SharedFuture<PlayerOpenOutcome> opening = startTask(open(url, std::move(lease)));
        settle();
        timers.advance(PlayerNotifier::kDecoderRelease);
        settle();
        return runTask(opening.wait());
    }

    // Log lines since the test began that contain `needle`.
    QStringList logLines(const QString& needle) const {
        return SessionLog::instance().since(logMark_, needle);
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // The CA bundles the session reads; the process's when null. Set before start.
    CaBundleManager* caBundles = nullptr;
    // Where the session keeps its decoder knowledge; the shared store when none. Set before
    // start.
    std::optional<SharedFuture<PreferencesStore*>> preferences;
    // The effects switch the session follows; the process's when null. Set before start.
    SubtitleEffectsSwitch* effects = nullptr;
    // The engine's start-up writes, set before start.
    std::vector<EngineInitWrite> startupWrites;
    // The channel's read answers, set before start.
    std::function<std::optional<MpvPropertyTexts>(const QStringList& names)> answer;
    std::shared_ptr<RecordingAudioSession> audio = std::make_shared<RecordingAudioSession>();
    std::unique_ptr<MpvChannel> channel;
    SessionChannelBackend* backend = nullptr;
    SessionEnginePlayer* engine = nullptr;
    RecordingVerdicts* verdicts = nullptr;
    RecordingSubtitles* subtitles = nullptr;
    velune::PlayerConfiguration configurationUsed;
    std::unique_ptr<PlayerNotifier> session;
    int publications = 0;
    // Events on `changes`.
    int capabilityChanges = 0;
    std::vector<bool> engagements;

private:
    qint64 logMark_ = 0;
};

} // namespace kestro::test
