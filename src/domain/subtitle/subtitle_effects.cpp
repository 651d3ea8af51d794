/*
 * Turns the wish to simplify subtitle effects into mpv option writes, and holds the user choice
 * and remote overrides that decide it. The free functions work out texts and write lists without
 * sending anything; writeSubtitleEffects sends them through the callbacks it is given and answers
 * the state to pass back as `prev` on the next call. The switch keeps everything in one shared
 * State, which load fills from the preferences and setUserChoice changes and saves. Decisions are
 * worked out from that State at the moment they are asked for, so call load first if the stored
 * choice is to count.
 */
#include "domain/subtitle/subtitle_effects.h"

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// libmpv's own error codes: the write was refused and changed nothing.
bool isEngineRefusal(int code) {
    // Codes outside this range other than 0 are neither accepted nor refused: the callers treat
    // them as an unknown outcome.
    return code >= -20 && code <= -1;
}

// The texts for on and off are stored as well as logged. runLoad compares with the same two words,
// so a change here alone would make saved choices read back as unset.
QString choiceText(UserChoice choice) {
    switch (choice) {
    case UserChoice::on:
        return QStringLiteral("on");
    case UserChoice::off:
        return QStringLiteral("off");
    case UserChoice::unset:
        break;
    }
    return QStringLiteral("unset");
}

const QString kSubtitleEffectsTag = QString::fromLatin1(SubtitleEffectsSwitch::kLogTag);

// The engine's list option splits on ",", so commas inside a pattern are escaped.
QString dropList() {
    // Matches one of these tags inside a single override block, since [^}]* cannot cross the
    // closing brace. \p1 to \p9 match, while \p0 and \pos do not.
    const QString moving = QStringLiteral(R"(\{[^}]*\\(move|org|i?clip|p[1-9]))");
    // Anchored at both ends, so the whole event must fit: some block with \pos, then zero to six
    // characters outside braces, with further blocks allowed between them. {\pos(10,20)}EXIT has
    // four such characters and matches; a text of seven does not.
    const QString signs =
        QStringLiteral(R"(^(\{[^}]*\})*\{[^}]*\\pos[^}]*\}(\{[^}]*\})*([^{}](\{[^}]*\})*){0,6}$)");
    // The comma in {0,6} is the one this protects: it goes out as {0\,6}. Unescaped, it would cut
    // the pattern into two list entries.
    QString escapedSigns = signs;
    escapedSigns.replace(QLatin1Char(','), QStringLiteral("\\,"));
    QString escapedMoving = moving;
    escapedMoving.replace(QLatin1Char(','), QStringLiteral("\\,"));
    return escapedMoving + QLatin1Char(',') + escapedSigns;
}

} // namespace

const QString kSimplifiedAssDropList = dropList();

const std::vector<EngineOptionWrite>& simplifiedAssFilterOn() {
    // The enable write stays last, so that the patterns are set before filtering is switched on.
    static const std::vector<EngineOptionWrite> writes{
        {QStringLiteral("sub-filter-regex-plain"), QStringLiteral("no")},
        {QStringLiteral("sub-filter-regex"), kSimplifiedAssDropList},
        {QStringLiteral("sub-filter-regex-enable"), QStringLiteral("yes")},
    };
    return writes;
}

std::optional<QString> mpvSubAssOverrideArg(const std::optional<QString>& engineDefault,
                                            bool simplify, bool stripInForce) {
    if (simplify)
        return QStringLiteral("strip");
    if (!stripInForce)
        return std::nullopt;
    // A default of "strip", "no" or none at all falls through to "scale", so leaving the
    // simplified state cannot write the strip again.
    if (engineDefault &&
        (*engineDefault == QLatin1String("yes") || *engineDefault == QLatin1String("scale") ||
         *engineDefault == QLatin1String("force")))
        return *engineDefault;
    return QStringLiteral("scale");
}

// With a default of "force", simplify false and wasSimplified true, the result is the single write
// "sub-ass-override" = "force". Switching the filter off is not in the list; writeSubtitleEffects
// sends that write itself.
std::vector<EngineOptionWrite> subtitleEffectsWrites(const std::optional<QString>& engineDefault,
                                                     bool simplify, bool wasSimplified) {
    const std::optional<QString> arg = mpvSubAssOverrideArg(engineDefault, simplify, wasSimplified);
    if (!arg)
        return {};
    std::vector<EngineOptionWrite> writes;
    if (simplify)
        writes = simplifiedAssFilterOn();
    writes.push_back({QStringLiteral("sub-ass-override"), *arg});
    return writes;
}

bool assFilterMayBeOnAfter(bool before, int code, const QString& value) {
    // A "yes" counts as on even when refused, since the answer errs towards a filter that may be
    // running. For "no" with `before` true, code 0 gives false, -5 gives true, and an unknown code
    // such as -100 also gives true.
    if (value == QLatin1String("yes"))
        return true;
    if (code == 0)
        return false;
    if (isEngineRefusal(code))
        return before;
    return true;
}

QCoro::Task<SubtitleEffectsState> writeSubtitleEffects(SubtitleEffectsState prev,
                                                       ReadAssOverrideDefault readEngineDefault,
                                                       bool simplify,
                                                       WriteAssOverride writeOverride,
                                                       WriteEngineOptions writeOptions) {
    if (simplify == prev.strip && !prev.unsure)
        co_return prev;
    std::optional<QString> engineDefault;
    // Only a restore needs the engine's default; when simplifying, the argument is "strip"
    // whatever the default is.
    if (!simplify) {
        QCoro::Task<std::optional<QString>> reading = readEngineDefault();
        engineDefault = co_await std::move(reading);
    }
    const std::optional<QString> arg = mpvSubAssOverrideArg(engineDefault, simplify, prev.strip);
    // Reached only when no strip is in force but the state is unsure: there is nothing to restore,
    // so the state becomes plain and sure.
    if (!arg)
        co_return SubtitleEffectsState{};
    if (simplify) {
        QCoro::Task<> filtering = writeOptions(simplifiedAssFilterOn());
        co_await std::move(filtering);
    }
    QCoro::Task<int> overriding = writeOverride(*arg);
    const int code = co_await std::move(overriding);
    // Off once the override is back; a refused strip must not leave the filter it came with.
    if ((code == 0 && !simplify) || (isEngineRefusal(code) && simplify && !prev.strip)) {
        QCoro::Task<> unfiltering =
            writeOptions({{QStringLiteral("sub-filter-regex-enable"), QStringLiteral("no")}});
        co_await std::move(unfiltering);
    }
    if (code == 0)
        co_return SubtitleEffectsState{simplify, false};
    if (isEngineRefusal(code))
        co_return prev;
    // Strip is set even when the unanswered write was a restore. A later call to turn simplifying
    // off then still gets an argument from mpvSubAssOverrideArg instead of finding nothing to
    // undo.
    co_return SubtitleEffectsState{true, true};
}

FlagDecision decideAssEffects(const EngineOverrides& remote, UserChoice simplifyChoice) {
    // The user's choice is about simplifying; the decision is about full effects.
    UserChoice fullEffects = UserChoice::unset;
    // The two scales run opposite ways, so on and off are swapped; unset stays unset and leaves
    // the decision to the other inputs.
    if (simplifyChoice == UserChoice::on)
        fullEffects = UserChoice::off;
    else if (simplifyChoice == UserChoice::off)
        fullEffects = UserChoice::on;
    return decideFlag(true, remote.fullAssEffectsVerdict(), true, {.user = fullEffects});
}

SubtitleEffectsSwitch::SubtitleEffectsSwitch(std::optional<SharedFuture<PreferencesStore*>> store)
    : state_(std::make_shared<State>()) {
    state_->store = std::move(store);
}

SubtitleEffectsSwitch& SubtitleEffectsSwitch::instance() {
    static SubtitleEffectsSwitch effects;
    return effects;
}

SharedFuture<void> SubtitleEffectsSwitch::load() {
    if (state_->loaded || state_->chosen) {
        SharedFuture<void>::Promise done;
        done.complete();
        return done.future();
    }
    if (state_->loading)
        return *state_->loading;
    // runLoad clears `loading` as its last step. If it finishes within this call, that happens
    // before the assignment below, and a finished future stored there would be handed out again
    // after a failed read instead of a new attempt.
    const SharedFuture<void> loading = SharedFuture<void>::fromTask(runLoad(state_));
    // A load that ended at once has nothing left in flight.
    if (!loading.isFinished())
        state_->loading = loading;
    return loading;
}

QCoro::Task<> SubtitleEffectsSwitch::runLoad(std::shared_ptr<State> state) {
    try {
        const SharedFuture<PreferencesStore*> opening =
            state->store ? *state->store : PreferencesStore::shared();
        PreferencesStore* opened = co_await opening;
        const std::optional<QString> stored = opened->getString(kPreferenceKey);
        // An absent key and any text other than "on" or "off" both end as unset.
        UserChoice choice = UserChoice::unset;
        if (stored == u"on")
            choice = UserChoice::on;
        else if (stored == u"off")
            choice = UserChoice::off;
        // A choice made while the load ran wins.
        if (!state->chosen)
            state->user = choice;
        state->loaded = true;
    } catch (...) {
        fileLog().warning(kSubtitleEffectsTag,
                          QStringLiteral("reading the user's choice failed: ") +
                              describeException(std::current_exception()));
    }
    // Stands after the catch so that it runs on failure too; with `loaded` still false, the next
    // load then starts afresh.
    state->loading.reset();
}

QCoro::Task<> SubtitleEffectsSwitch::setUserChoice(UserChoice choice) {
    // Both fields are set before the signal, so a listener that asks for decision() sees the new
    // choice, and before the first suspension, so a load in flight finds `chosen` and leaves the
    // choice alone.
    state_->user = choice;
    state_->chosen = true;
    fileLog().info(kSubtitleEffectsTag, QStringLiteral("user: simplify ") + choiceText(choice));
    emit state_->changes.changed();
    QCoro::Task<> storing = save(state_, choice);
    co_await std::move(storing);
}

QCoro::Task<> SubtitleEffectsSwitch::save(std::shared_ptr<State> state, UserChoice choice) {
    try {
        const SharedFuture<PreferencesStore*> opening =
            state->store ? *state->store : PreferencesStore::shared();
        PreferencesStore* opened = co_await opening;
        // Unset removes the key instead of storing the word "unset".
        QCoro::Task<> writing = choice == UserChoice::unset
                                    ? opened->remove(kPreferenceKey)
                                    : opened->setString(kPreferenceKey, choiceText(choice));
        co_await std::move(writing);
    } catch (...) {
        fileLog().warning(kSubtitleEffectsTag, QStringLiteral("saving the user's choice failed: ") +
                                                   describeException(std::current_exception()));
    }
}

FlagDecision SubtitleEffectsSwitch::decision() const {
    return decideAssEffects(state_->remote, state_->user);
}

bool SubtitleEffectsSwitch::byRemote() const {
    return isRemoteReason(decision().reason);
}

bool SubtitleEffectsSwitch::heldOverUser() const {
    return decision().reason == FlagReason::remoteHard && state_->user == UserChoice::off;
}

UserChoice SubtitleEffectsSwitch::toggleTarget() const {
    if (!simplified())
        return UserChoice::on;
    // Simplified although the user chose off means that choice is being overridden, so the toggle
    // offers on. Simplified with on or unset offers off.
    return state_->user == UserChoice::off ? UserChoice::on : UserChoice::off;
}

} // namespace kestro
