#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class PreferencesStore;

// One engine option write: the option's name and the text written.
struct EngineOptionWrite {
    QString key;
    QString value;
    bool operator==(const EngineOptionWrite&) const = default;
};

// The two patterns of the subtitle filter that drops effect-heavy ASS events (moving, clipped
// and drawn text; positioned signs of at most six visible characters), commas inside a pattern
// escaped as "\," and the two joined by ",".
extern const QString kSimplifiedAssDropList;

// "sub-filter-regex-plain" = "no" (the patterns see the raw event text with its tags),
// "sub-filter-regex" = the drop list, "sub-filter-regex-enable" = "yes".
const std::vector<EngineOptionWrite>& simplifiedAssFilterOn();

// The "sub-ass-override" text for the effects state: "strip" when simplifying; nothing while
// the strip is not in force; else the engine's default when it is "yes", "scale" or "force",
// otherwise "scale".
std::optional<QString> mpvSubAssOverrideArg(const std::optional<QString>& engineDefault,
                                            bool simplify, bool stripInForce);

// The engine writes for the effects state, in order: the filter writes then "sub-ass-override"
// = "strip" when simplifying; only the restored "sub-ass-override" after a simplification;
// otherwise none.
std::vector<EngineOptionWrite> subtitleEffectsWrites(const std::optional<QString>& engineDefault,
                                                     bool simplify, bool wasSimplified);

// Whether the simplified-effects filter may be on after "sub-filter-regex-enable" = `value` was
// answered with `code`: on for "yes"; off once "no" was accepted; unchanged when libmpv refused
// it; possibly on when the outcome is unknown.
bool assFilterMayBeOnAfter(bool before, int code, const QString& value);

// The effects state kept per playing file.
struct SubtitleEffectsState {
    // The strip is, or may be, in force.
    bool strip = false;
    // The last write went unanswered and must be made again.
    bool unsure = false;
    bool operator==(const SubtitleEffectsState&) const = default;
};

// The engine's default "sub-ass-override" text, none when it cannot be read.
using ReadAssOverrideDefault = std::function<QCoro::Task<std::optional<QString>>()>;
// Writes "sub-ass-override" and answers the reply code.
using WriteAssOverride = std::function<QCoro::Task<int>(QString value)>;
// Writes options in order.
using WriteEngineOptions = std::function<QCoro::Task<>(std::vector<EngineOptionWrite> writes)>;

// Brings a playing file's effects to `simplify`: the filter then the strip when simplifying,
// the engine's default override then the filter off when not. Nothing is written when the state
// already holds and is sure. A refused override answers `prev` (a filter it had just switched
// on is switched off again); an unanswered one answers (strip, unsure), so the next call writes
// again.
QCoro::Task<SubtitleEffectsState> writeSubtitleEffects(SubtitleEffectsState prev,
                                                       ReadAssOverrideDefault readEngineDefault,
                                                       bool simplify,
                                                       WriteAssOverride writeOverride,
                                                       WriteEngineOptions writeOptions);

// Full subtitle effects as decided from the remote overrides and the user's choice about
// simplifying (on = simplify): a user "on" always simplifies, a remote hard block overrides the
// user's "off", a soft one yields to it.
FlagDecision decideAssEffects(const EngineOverrides& remote, UserChoice simplifyChoice);

// The process's switch for simplified ASS effects: the user's choice, kept in the preference
// "subtitle_simplify_effects" ("on", "off", absent), and the remote overrides of the playing
// device. UI thread only.
class SubtitleEffectsSwitch {
public:
    inline static const QString kPreferenceKey = QStringLiteral("subtitle_simplify_effects");
    static constexpr const char* kLogTag = "SubtitleEffects";

    // Reads and writes `store`; none is the shared store.
    explicit SubtitleEffectsSwitch(
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);

    static SubtitleEffectsSwitch& instance();

    // Reads the stored choice once: done at once when loaded or when the user has chosen,
    // else the load in flight. A failed read is logged and tried again by the next call.
    SharedFuture<void> load();
    // Takes the choice, tells the listeners at once, then stores it; a failed write is logged
    // and the choice stays for this run.
    QCoro::Task<> setUserChoice(UserChoice choice);

    UserChoice userChoice() const { return state_->user; }
    bool isLoaded() const { return state_->loaded; }
    const EngineOverrides& remote() const { return state_->remote; }
    // The session stores the playing device's overrides before it asks for a decision.
    void setRemote(EngineOverrides remote) { state_->remote = std::move(remote); }

    // About full effects.
    FlagDecision decision() const;
    bool simplified() const { return !decision().on; }
    // A remote rule decided.
    bool byRemote() const;
    // The user asked for full effects and a hard block overrides it.
    bool heldOverUser() const;
    // What the settings toggle stores next.
    UserChoice toggleTarget() const;

    // Signals on every setUserChoice.
    NotifierBase& changes() const { return state_->changes; }

private:
    // Shared with the work in flight, so that a load outliving a test's instance touches only
    // the state it began on.
    struct State {
        std::optional<SharedFuture<PreferencesStore*>> store;
        UserChoice user = UserChoice::unset;
        bool chosen = false;
        bool loaded = false;
        std::optional<SharedFuture<void>> loading;
        EngineOverrides remote;
        NotifierBase changes;
    };
    static QCoro::Task<> runLoad(std::shared_ptr<State> state);
    static QCoro::Task<> save(std::shared_ptr<State> state, UserChoice choice);

    std::shared_ptr<State> state_;
};

} // namespace kestro
