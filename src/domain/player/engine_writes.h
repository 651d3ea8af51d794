#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

class AsyncMutex;
class MpvChannel;

// The switch for the Android audio-track output (remote flag "ao_audiotrack"). There is no such
// output here, so it always decides off as unsupported and nothing reaches the engine.
class AoAudiotrackSwitch {
public:
    // Takes the flag's remote verdict and decides it as unsupported.
    static FlagDecision decide();
};

// The audio-track switch's note on the statistics overlay: empty for no decision, an on one or
// one off as unsupported; else "audiotrack off:" + the reason's wire name, with the rule in
// parentheses when a remote rule decided and gave one.
QString aoSwitchHudNote(const std::optional<FlagDecision>& decision);
// The non-empty ones of the audio output and the switch's note, joined by " · ".
QString hudAudioOutWithSwitch(const QString& audioOut, const QString& note);

// The session's writes to the engine: the one write every other goes through, the stream
// tuning before each load, and the pass that brings the engine in line with the remote engine
// overrides and the simplified subtitle effects, keeping the engine's own values of what it
// overrides so that they can be put back. UI thread only.
class EngineWrites {
public:
    static constexpr const char* kLogTag = "PlayerService";
    static constexpr const char* kEffectsLogTag = "SubtitleEffects";

    // What the writes need of the session.
    struct Session {
        // The engine channel of the session's player.
        std::function<SharedFuture<MpvChannel*>()> channel;
        // The session's engine player is the native one.
        std::function<bool()> isNative;
        // Where the session's video goes now.
        std::function<MpvVideoOutputPath()> outputPath;
        // Whether these overrides have the subtitle effects simplified.
        std::function<bool(const EngineOverrides&)> simplifyEffects;
        // Called after a pass with the effects state; the session publishes it when its state
        // holds another value.
        std::function<void(bool simplified)> noteEffectsSimplified;
        // The remote engine overrides for an output kind; empty means the remote flags
        // runtime's.
        std::function<EngineOverrides(EngineVoKind)> overridesFor = {};
    };
    using MpvSet = std::function<QCoro::Task<bool>(QString name, QString value)>;

    // `subAssChain` is the session's one chain of "sub-ass-override" turns.
    EngineWrites(Session session, AsyncMutex& subAssChain);
    ~EngineWrites();
    EngineWrites(const EngineWrites&) = delete;
    EngineWrites& operator=(const EngineWrites&) = delete;

    // Writes one option through the engine channel. False when the engine is not the native
    // one or the reply is not 0 (logged as "mpv " + name + "=" + value + " failed: " + code);
    // nothing is retried.
    QCoro::Task<bool> mpvSet(QString name, QString value);
    // mpvSet as a function value for the subtitle and texture wiring.
    MpvSet mpvSetFunction();

    // The cache, demuxer, network and TLS options for an open of `path`. False only when the
    // open needs TLS options and they could not be written: the open must not go on.
    QCoro::Task<bool> applyStreamTuning(QString path, bool isLive, PlaybackTlsDecision decision);

    // Queues one override pass behind the "sub-ass-override" chain; completes when it ran.
    QCoro::Task<> applyEngineOverrides();

    // Keeps the subtitle-effects decision, logging "full ASS effects: " when it differs from
    // the last one; true when the effects are to be simplified.
    bool noteSubtitleEffects(const FlagDecision& decision);
    // Brings the playing file's effects in line with `decision` behind the chain: the strip
    // and its filter on, or the engine's default back. Logs the outcome; never throws.
    QCoro::Task<> applySubtitleEffectsLive(FlagDecision decision);

    // The audio-track output decision.
    FlagDecision decideAo() const { return AoAudiotrackSwitch::decide(); }

    // The overrides in force, by option.
    const TextMap& appliedOverrides() const { return applied_; }
    // The engine's values from before the first override of each option.
    const TextMap& savedEngineValues() const { return saved_; }
    // The simplified subtitle effects are in force.
    bool effectsSimplified() const { return effectsSimplified_; }
    // The last "sub-ass-override" write ended without a known outcome.
    bool assOverrideUncertain() const { return assOverrideUncertain_; }
    // The simplified-effects filter may be on in the engine.
    bool assFilterMayBeOn() const { return assFilterMayBeOn_; }
    // The last subtitle-effects decision, kept for the diagnostics of the overrides.
    const std::optional<FlagDecision>& effectsDecision() const { return effectsDecision_; }
    void setEffectsDecision(const FlagDecision& decision) { effectsDecision_ = decision; }

private:
    QCoro::Task<> writeEngineOverrides(std::shared_ptr<bool> alive);
    QCoro::Task<> writeEngineOverridesOn(std::shared_ptr<bool> alive, EngineOverrides overrides,
                                         bool simplify);
    QCoro::Task<bool> tune(QString path, bool isLive, PlaybackTlsDecision decision,
                           std::optional<QString> tlsOptions);
    QCoro::Task<> writeSubtitleEffectsLive(std::shared_ptr<bool> alive, bool simplify);
    // After a "sub-filter-regex-enable" write of `value` answered with `code`.
    void noteFilterReply(int code, const QString& value);

    Session session_;
    AsyncMutex& subAssChain_;
    // Cleared at destruction: a pass still running stops at its next await.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TextMap applied_;
    TextMap saved_;
    bool effectsSimplified_ = false;
    bool assOverrideUncertain_ = false;
    bool assFilterMayBeOn_ = false;
    std::optional<FlagDecision> effectsDecision_;
};

} // namespace kestro
