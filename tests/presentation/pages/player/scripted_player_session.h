/*
 * Answers the player interface from plain fields, with no engine behind it. Most commands write a
 * text into one shared list, so a test can compare their order across methods, while getters read
 * a field or return a constant. The state signal goes out from publish() and from a seek that
 * moves the playhead; assigning the state directly tells nobody. Opens and screenshots can be held
 * on a future, which lets a test act while the caller still waits. The sidecar engine is a small
 * simulation whose commands and listing share one track list.
 */
#pragma once

#include <QStringList>
#include <deque>
#include <optional>

#include "domain/playback/run/player_session.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {

// A player session whose state a test sets and whose calls it reads back. Opens answer the
// next scripted outcome (opened when none is scripted), or wait on a held promise.
class ScriptedPlayerSession final : public PlayerSession {
public:
    struct Open {
        QString url;
        std::optional<TextMap> headers;
        PlaybackTlsPolicy policy;
        bool isLive = false;
    };

    PlayerState playerState;
    std::optional<std::chrono::microseconds> trackSwitchAt;
    PictureCheck picture = PictureCheck::pending;
    std::deque<PlayerOpenOutcome> outcomes;
    // When set, the next open waits for it.
    std::optional<SharedFuture<PlayerOpenOutcome>> heldOpen;
    // One entry per open() call, whatever its outcome; the size doubles as the media epoch.
    std::vector<Open> opens;
    std::optional<QByteArray> screenshotBytes;
    // When set, the screenshot waits for it.
    std::optional<SharedFuture<void>> heldScreenshot;
    QStringList calls;
    int leases = 0;
    // The picture goes through a video output, so the texture canvas may be in force.
    bool videoOutput = true;
    std::vector<TextureSubtitleLayout> subtitleLayouts;
    std::vector<velune::AudioTrack> audio;
    std::optional<PlayerLease> holder;

    void publish(PlayerState next) {
        playerState = std::move(next);
        emit stateChanged();
    }

    PlayerLease acquire() override {
        // Each acquire takes the player over: once lease 2 is handed out, lease 1 no longer equals
        // the holder and holds() is false for it.
        holder = PlayerLease(++leases);
        return *holder;
    }
    bool holds(const std::optional<PlayerLease>& lease) const override {
        return lease && holder && *lease == *holder;
    }
    QCoro::Task<> release(PlayerLease lease) override {
        calls << QStringLiteral("release");
        // Only the current holder's release stops the player. A stale lease leaves "release" in
        // the list with no "stop" after it.
        if (holder && *holder == lease) {
            holder.reset();
            calls << QStringLiteral("stop");
        }
        co_return;
    }
    // The lease is not looked at and the holder stays as it is, so a stop is recorded whoever asks
    // for it.
    QCoro::Task<> stop(std::optional<PlayerLease>, bool parkAsPaused = false) override {
        calls << (parkAsPaused ? QStringLiteral("stop parked") : QStringLiteral("stop"));
        co_return;
    }
    QCoro::Task<PlayerOpenOutcome> open(QString url, std::optional<PlayerLease>,
                                        std::optional<QString>, PlaybackTlsPolicy policy,
                                        std::optional<TextMap> headers,
                                        bool isLive = false) override {
        opens.push_back({url, headers, policy, isLive});
        calls << QStringLiteral("open");
        if (heldOpen) {
            // The exchange empties heldOpen before the wait, so one future holds one open, and a
            // second open made meanwhile takes the next scripted outcome. The local copy lives in
            // the coroutine frame for as long as the wait lasts.
            const SharedFuture<PlayerOpenOutcome> held = *std::exchange(heldOpen, std::nullopt);
            co_return co_await held;
        }
        if (outcomes.empty())
            co_return PlayerOpenOutcome::opened;
        const PlayerOpenOutcome outcome = outcomes.front();
        outcomes.pop_front();
        co_return outcome;
    }
    QCoro::Task<bool> play(PlaybackCause) override {
        calls << QStringLiteral("play");
        co_return true;
    }
    QCoro::Task<> pause(PlaybackCause) override {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> seek(std::chrono::microseconds position) override {
        // Whole seconds, cut off by integer division: a seek to 12.9 s reads "seek 12".
        calls << QStringLiteral("seek %1").arg(position.count() / 1'000'000);
        // Without seeksMove the position stays put until the test publishes a new one, which
        // leaves room to check what happens between a seek and its effect.
        if (seeksMove) {
            playerState.position = position;
            emit stateChanged();
        }
        co_return;
    }
    QCoro::Task<> setPlaybackSpeed(double rate) override {
        calls << QStringLiteral("speed %1").arg(rate);
        co_return;
    }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> setMuted(bool) override { co_return; }
    QCoro::Task<> resetPageAudio() override { co_return; }
    QCoro::Task<> resetPageVideo() override {
        calls << QStringLiteral("reset video");
        co_return;
    }
    double cacheBufferingState() const override { return cachePercent; }
    bool videoFramesSeen() const override { return framesSeen; }
    QCoro::Task<std::optional<QByteArray>> screenshot() override {
        calls << QStringLiteral("screenshot");
        // Unlike heldOpen this future stays set, so later screenshots wait on it too. The entries
        // on both sides of the wait show what else ran between request and answer.
        if (heldScreenshot)
            co_await *heldScreenshot;
        calls << QStringLiteral("screenshot answered");
        co_return screenshotBytes;
    }
    const PlayerState& state() const override { return playerState; }
    std::chrono::microseconds lastPosition() const override { return playerState.position; }
    std::optional<std::chrono::microseconds> lastTrackSwitchAt() const override {
        return trackSwitchAt;
    }
    PictureCheck pictureCheck() const override { return picture; }
    QCoro::Task<PlaybackOpenEngineFacts> playbackOpenEngineFacts() override { co_return {}; }
    std::optional<QString> tlsModeName() const override { return std::nullopt; }
    std::optional<QString> videoOutputName() const override {
        return QStringLiteral("textureDefault");
    }
    bool hasVideoOutput() const override { return videoOutput; }
    QCoro::Task<> setTextureCanvas(std::optional<CanvasPixels> canvas) override {
        calls << QStringLiteral("canvas ") + (canvas ? canvas->toString() : QStringLiteral("none"));
        co_return;
    }
    QCoro::Task<> setTextureSubtitleLayout(std::optional<TextureSubtitleLayout> layout) override {
        // An empty layout is not stored but still gets its entry in calls, so the two lists can
        // differ in length.
        if (layout)
            subtitleLayouts.push_back(*layout);
        calls << QStringLiteral("subtitle layout");
        co_return;
    }
    QCoro::Task<> applyVideoGeometry(MpvVideoGeometry geometry) override {
        calls << QStringLiteral("geometry ") + geometry.toString();
        co_return;
    }
    QCoro::Task<> setSubtitleVisibility(bool visible) override {
        calls << QStringLiteral("sub-visibility %1").arg(visible ? "yes" : "no");
        co_return;
    }
    void useSubtitleFontFor(QString trackId, bool, std::optional<QString>,
                            std::optional<QString>) override {
        calls << QStringLiteral("font for ") + trackId;
    }
    void noteSubtitleOff() override { calls << QStringLiteral("subtitles off"); }
    std::vector<velune::AudioTrack> audioTracks() const override { return audio; }
    QCoro::Task<> decoderKnowledgeLoaded() override { co_return; }
    MpvDecoderCapability decoderCapability() const override {
        return MpvDecoderCapability::unknown();
    }
    QCoro::Task<> setAudioTrack(velune::AudioTrack track) override {
        calls << QStringLiteral("audio ") + track.id;
        co_return;
    }
    qint64 beginMediaSwitch(bool byViewer) override {
        calls << QStringLiteral("begin switch%1").arg(byViewer ? " by viewer" : "");
        // Tokens count up from 1, so "end switch 2" belongs to the second begin.
        return ++switchTokens;
    }
    void endMediaSwitch(qint64 token) override {
        calls << QStringLiteral("end switch %1").arg(token);
    }
    std::optional<qint64> mediaEpoch() const override { return qint64(opens.size()); }
    bool canRenderNatively(const std::optional<QString>&, bool isBitmap) const override {
        // Text tracks can always be drawn; only image subtitles depend on the flag.
        return !isBitmap || drawsImageSubtitles;
    }
    // The engine's sidecar commands: a "sub-add" lists an external track, a "sub-remove"
    // takes it off the list.
    QCoro::Task<SidecarEngine> sidecarEngine() override {
        // Thrown inside the coroutine, so the caller meets it on awaiting the task and not at the
        // call itself.
        if (!nativeEngine)
            throw std::invalid_argument("not the native engine");
        SidecarEngine engine;
        // This function and trackList capture the session, so the engine must not be used after
        // the session is gone. Copies of the engine work on the same list.
        engine.command = [this](QStringList args) -> QCoro::Task<int> {
            engineCommands << args.join(' ');
            if (args.value(0) == QStringLiteral("sub-add")) {
                MpvTrackEntry entry;
                // Ids start at 1 and are not reused: add, add, remove 1, add leaves tracks 2 and
                // 3.
                entry.id = ++trackIds;
                entry.type = QStringLiteral("sub");
                entry.external = true;
                // value() gives an empty string past the end of the list, so a "sub-add" without a
                // title still lists its track.
                entry.externalFilename = args.value(1);
                entry.title = args.value(3);
                trackList.push_back(entry);
            } else if (args.value(0) == QStringLiteral("sub-remove")) {
                std::erase_if(trackList, [&args](const MpvTrackEntry& entry) {
                    // Ids are compared as text. An unknown id removes nothing, and the command
                    // still answers 0.
                    return QString::number(entry.id) == args.value(1);
                });
            }
            co_return 0;
        };
        engine.trackList = [this]() -> QCoro::Task<std::vector<MpvTrackEntry>> {
            // A copy: co_return of the member would move it out.
            std::vector<MpvTrackEntry> listed = trackList;
            co_return listed;
        };
        co_return engine;
    }

    // A seek moves the playhead at once.
    bool seeksMove = false;
    double cachePercent = 0;
    bool framesSeen = false;
    int switchTokens = 0;
    bool drawsImageSubtitles = true;
    bool nativeEngine = true;
    QStringList engineCommands;
    std::vector<MpvTrackEntry> trackList;
    qint64 trackIds = 0;
};

} // namespace kestro::test
