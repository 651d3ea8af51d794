/*
 * Writes options to the mpv engine for a session: stream tuning for an open, overrides from remote
 * flags, and the simplification of ASS subtitle effects. Override passes and live effect changes
 * both touch the subtitle options, so they queue on one shared mutex and update the same record of
 * what is in force. That record is taken from the engine's replies, not from what was requested,
 * and decides what the next pass must write or undo. Coroutines that may outlive this object hold
 * a shared alive flag and test it after waiting, before they touch members again.
 */
#include "domain/player/engine_writes.h"

#include <QPointer>
#include <QSet>
#include <vector>

#include "core/formatting/bool_text.h"
#include "core/logging/file_log_service.h"
#include "domain/engine/engine_overrides_apply.h"
#include "domain/engine/mpv_channel.h"
#include "domain/engine/stream_tuning.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/subtitle/subtitle_effects.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kEngineWritesTag = QString::fromLatin1(EngineWrites::kLogTag);
const QString kEffectsTag = QString::fromLatin1(EngineWrites::kEffectsLogTag);
const QString kSubFilterEnableOption = QStringLiteral("sub-filter-regex-enable");
// A property that is read to learn the engine's own default; the option that gets written is
// "sub-ass-override".
const QString kAssOverrideDefault = QStringLiteral("option-info/sub-ass-override/default-value");

QString writesText(const std::vector<EngineOptionWrite>& writes) {
    QStringList parts;
    for (const EngineOptionWrite& write : writes)
        parts << write.key + QLatin1Char('=') + write.value;
    return parts.join(QLatin1Char(' '));
}

} // namespace

FlagDecision AoAudiotrackSwitch::decide() {
    const RemoteVerdict verdict =
        RemoteFlagsRuntime::instance().verdictFor(RemoteFlag::aoAudiotrack);
    return decideFlag(false, verdict, false);
}

// Empty when there is no decision, when the switch is on or when it is unsupported. The rule id
// follows in parentheses if the reason is a remote one and the id isn't empty.
QString aoSwitchHudNote(const std::optional<FlagDecision>& decision) {
    if (!decision || decision->on || decision->reason == FlagReason::unsupported)
        return {};
    QString note = QStringLiteral("audiotrack off:") + toWire(decision->reason);
    if (isRemoteReason(decision->reason) && decision->ruleId && !decision->ruleId->isEmpty())
        note += QLatin1Char('(') + *decision->ruleId + QLatin1Char(')');
    return note;
}

// Empty parts are left out first, so a missing note or output leaves no dangling separator.
QString hudAudioOutWithSwitch(const QString& audioOut, const QString& note) {
    QStringList parts;
    for (const QString& part : {audioOut, note}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

EngineWrites::EngineWrites(Session session, AsyncMutex& subAssChain)
    : session_(std::move(session)), subAssChain_(subAssChain) {}

EngineWrites::~EngineWrites() {
    *alive_ = false;
}

// Returns true when the engine answered 0. The strings are taken by value because the coroutine's
// frame must own them while it is suspended.
QCoro::Task<bool> EngineWrites::mpvSet(QString name, QString value) {
    if (!session_.isNative())
        co_return false;
    const SharedFuture<MpvChannel*> opened = session_.channel();
    MpvChannel* channel = co_await opened;
    QCoro::Task<int> writing = channel->set(name, value);
    const int code = co_await std::move(writing);
    if (code != 0) {
        fileLog().warning(kEngineWritesTag, QStringLiteral("mpv ") + name + QLatin1Char('=') +
                                                value + QStringLiteral(" failed: ") +
                                                QString::number(code));
        co_return false;
    }
    co_return true;
}

// The returned function captures this and has no alive check, so it must not be called once this
// object is gone.
EngineWrites::MpvSet EngineWrites::mpvSetFunction() {
    return
        [this](QString name, QString value) { return mpvSet(std::move(name), std::move(value)); };
}

// The result tells whether the open's TLS options are in place, not whether all tuning succeeded.
// It is true when the open needs none and on a session that isn't native.
QCoro::Task<bool> EngineWrites::applyStreamTuning(QString path, bool isLive,
                                                  PlaybackTlsDecision decision) {
    if (!session_.isNative())
        co_return true;
    const std::optional<QString> tlsOptions = decision.lavfOptionsFor(path);
    QString failure;
    try {
        QCoro::Task<bool> tuning = tune(path, isLive, decision, tlsOptions);
        co_return co_await std::move(tuning);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(kEngineWritesTag,
                      QStringLiteral("Failed to apply stream tuning: ") + failure);
    // After an exception it is unknown how far the writes got, so an open that needs TLS options
    // reports false; one without them may go on.
    co_return !tlsOptions;
}

QCoro::Task<bool> EngineWrites::tune(QString path, bool isLive, PlaybackTlsDecision decision,
                                     std::optional<QString> tlsOptions) {
    const auto write = [this](const char* name, const QString& value) {
        return mpvSet(QString::fromLatin1(name), value);
    };
    // The replies to this write and to the cache writes don't affect the result; mpvSet logs a
    // refusal.
    QCoro::Task<bool> headers = write("http-header-fields", QString());
    co_await std::move(headers);

    // The local SMB proxy streams from a share: a deep cache hides its seeks.
    const bool proxied = needsSmbProxyTuning(path);
    // Both branches set the same five options, so each open overwrites what the previous one
    // chose. An option added to one branch needs its counterpart in the other, or its value would
    // carry over to the next file.
    const std::vector<std::pair<const char*, QString>> cache =
        proxied ? std::vector<std::pair<const char*, QString>>{{"cache", "yes"},
                                                               {"demuxer-max-bytes", "128MiB"},
                                                               {"demuxer-max-back-bytes", "32MiB"},
                                                               {"demuxer-seekable-cache", "yes"},
                                                               {"stream-buffer-size", "4MiB"}}
                : std::vector<std::pair<const char*, QString>>{{"cache", "auto"},
                                                               {"demuxer-max-bytes", "32MiB"},
                                                               {"demuxer-max-back-bytes", "32MiB"},
                                                               {"demuxer-seekable-cache", "auto"},
                                                               {"stream-buffer-size", "128KiB"}};
    for (const auto& [name, value] : cache) {
        QCoro::Task<bool> writing = write(name, value);
        co_await std::move(writing);
    }
    if (proxied) {
        fileLog().info(kEngineWritesTag,
                       QStringLiteral("Applied SMB proxy cache tuning (deep demuxer cache + "
                                      "4MiB read buffer)"));
    }

    const StreamTuningKind kind = classifyForTuning(path);
    // The TLS options go into both the stream's and the demuxer's lavf options, and both writes
    // must succeed for an open that needs them.
    QCoro::Task<bool> streamWrite = write("stream-lavf-o", streamLavfOptions(kind, tlsOptions));
    const bool streamOk = co_await std::move(streamWrite);
    QCoro::Task<bool> demuxerWrite = write("demuxer-lavf-o", demuxerLavfOptions(kind, tlsOptions));
    const bool demuxerOk = co_await std::move(demuxerWrite);
    const QString timeout = networkTimeout(kind, isLive);
    QCoro::Task<bool> timeoutWrite = write("network-timeout", timeout);
    co_await std::move(timeoutWrite);

    // "+ca" says that the engine verifies against the open's own bundle.
    fileLog().info(kEngineWritesTag,
                   QStringLiteral("Stream tuning: kind=") + toString(kind) +
                       QStringLiteral(" live=") + boolText(isLive) +
                       QStringLiteral(" network-timeout=") + timeout + QStringLiteral(" tls=") +
                       toString(decision.mode) +
                       (tlsOptions && decision.caFile ? QStringLiteral("+ca") : QString()));
    // Without TLS options a refused lavf write costs tuning at most, so it doesn't fail the open.
    if (!tlsOptions)
        co_return true;
    co_return streamOk&& demuxerOk;
}

// The lease lives until this coroutine ends, so the whole pass, including its reads and replies,
// runs without a live effects change in between. The alive flag is copied before the first wait,
// since this may be gone when the lock is granted.
QCoro::Task<> EngineWrites::applyEngineOverrides() {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<AsyncMutex::Lease> locking = subAssChain_.lock();
    const AsyncMutex::Lease lease = co_await std::move(locking);
    if (!*alive)
        co_return;
    QCoro::Task<> pass = writeEngineOverrides(alive);
    co_await std::move(pass);
}

QCoro::Task<> EngineWrites::writeEngineOverrides(std::shared_ptr<bool> alive) {
    if (!session_.isNative())
        co_return;
    // With no known output kind the overrides stay empty, which makes the pass take back what an
    // earlier one applied.
    const std::optional<EngineVoKind> kind = engineVoKindFor(session_.outputPath());
    EngineOverrides overrides;
    if (kind) {
        overrides = session_.overridesFor
                        ? session_.overridesFor(*kind)
                        : RemoteFlagsRuntime::instance().engineOverridesFor(*kind);
    }
    const bool simplify = session_.simplifyEffects(overrides);
    // Skips the engine when nothing is wanted and nothing is left to undo. All five conditions
    // matter: after an earlier pass, an empty set of overrides still has values to restore.
    if (overrides.isEmpty() && !simplify && applied_.isEmpty() && !effectsSimplified_ &&
        !assFilterMayBeOn_) {
        RemoteFlagsRuntime::instance().noteOverrides(overrides, effectsDecision_);
        co_return;
    }
    QString failure;
    try {
        QCoro::Task<> pass = writeEngineOverridesOn(alive, std::move(overrides), simplify);
        co_await std::move(pass);
        co_return;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(kEngineWritesTag, QStringLiteral("engine_overrides not applied: ") + failure);
}

// Works in the order read, plan, write, settle. State changes are held back until the replies are
// known, except for the filter flag, which follows each reply.
QCoro::Task<> EngineWrites::writeEngineOverridesOn(std::shared_ptr<bool> alive,
                                                   EngineOverrides overrides, bool simplify) {
    const SharedFuture<MpvChannel*> opened = session_.channel();
    MpvChannel* channel = co_await opened;
    if (!*alive)
        co_return;

    // The engine's own values of what is overridden for the first time, read before the
    // writes; and the engine's "sub-ass-override" default when the strip is to be lifted.
    TextMap saved = saved_;
    // A key with a saved value isn't read again: once it is overridden, the engine would report
    // the override as if it were the original.
    QStringList originals;
    for (const QString& key : engineOverrideKeysNeedingOriginal(overrides, applied_)) {
        if (!saved.value(key))
            originals << key;
    }
    // The default is needed just when simplification goes from on to off.
    const bool readDefault = effectsSimplified_ && !simplify;
    std::optional<QString> assDefault;
    QStringList names = originals;
    if (readDefault)
        names << kAssOverrideDefault;
    if (!names.isEmpty()) {
        QCoro::Task<std::optional<MpvPropertyTexts>> reading = channel->read(names);
        const std::optional<MpvPropertyTexts> values = co_await std::move(reading);
        if (!*alive)
            co_return;
        // A failed read or an empty value leaves the key without a saved original, and the pass
        // goes on to plan with what it has.
        if (values) {
            for (const QString& key : originals) {
                const QString value = values->value(key);
                if (!value.isEmpty())
                    saved.insert(key, value);
            }
            if (readDefault && !values->value(kAssOverrideDefault).isEmpty())
                assDefault = values->value(kAssOverrideDefault);
        }
    }

    const EngineOverridePlan plan =
        planEngineOverrides(applied_, saved, simplify, effectsSimplified_, assDefault, overrides);

    // The plan's writes go out together; their replies are awaited as a group.
    std::vector<QCoro::Task<int>> sent;
    sent.reserve(plan.writes.size());
    for (const EngineOptionWrite& write : plan.writes)
        sent.push_back(channel->set(write.key, write.value));
    // Replies are collected in the order of the plan's writes, so codes[i] belongs to
    // plan.writes[i] below.
    std::vector<int> codes;
    codes.reserve(sent.size());
    for (QCoro::Task<int>& reply : sent) {
        const int code = co_await std::move(reply);
        codes.push_back(code);
    }
    if (!*alive)
        co_return;
    QSet<QString> failed;
    QSet<QString> unknown;
    for (std::size_t i = 0; i < plan.writes.size(); ++i) {
        const EngineOptionWrite& write = plan.writes[i];
        // Noted before successes are skipped, because a successful write changes the filter's
        // state too.
        if (write.key == kSubFilterEnableOption)
            noteFilterReply(codes[i], write.value);
        if (codes[i] == 0)
            continue;
        failed.insert(write.key);
        // A subset of failed: the code is not one of libmpv's own errors, so it doesn't show that
        // the engine refused the value.
        if (!isLibmpvErrorCode(codes[i]))
            unknown.insert(write.key);
    }

    const EngineOverridesSettlement after = engineOverridesAfterWrites(
        plan, failed, applied_, effectsSimplified_, assOverrideUncertain_, unknown);

    // These depend on how the first group was answered, so they go out one by one after it.
    std::vector<EngineOptionWrite> followUps = after.followUpWrites;
    // If simplification is off but the filter may still be on from an earlier write, it is
    // switched off here, unless the settlement already has writes of its own.
    if (followUps.empty() && !simplify && assFilterMayBeOn_)
        followUps.push_back({kSubFilterEnableOption, QStringLiteral("no")});
    for (const EngineOptionWrite& write : followUps) {
        QCoro::Task<int> writing = channel->set(write.key, write.value);
        const int code = co_await std::move(writing);
        if (!*alive)
            co_return;
        if (write.key == kSubFilterEnableOption)
            noteFilterReply(code, write.value);
        if (code != 0) {
            fileLog().warning(kEffectsTag, write.key + QLatin1Char('=') + write.value +
                                               QStringLiteral(" not written: ") +
                                               QString::number(code));
        }
    }
    if (!after.refusedFilterKeys.isEmpty()) {
        fileLog().warning(kEffectsTag, QStringLiteral("simplified-effects filter not written: ") +
                                           after.refusedFilterKeys.join(QLatin1Char(',')));
    }
    // Two rules a and b writing x=1 and y=2 are logged as "engine_overrides a+b: x=1 y=2"; without
    // rules a "-" takes their place.
    if (!plan.writes.empty()) {
        const QString rules = overrides.rules.isEmpty() ? QStringLiteral("-")
                                                        : overrides.rules.join(QLatin1Char('+'));
        const QString text = QStringLiteral("engine_overrides ") + rules + QStringLiteral(": ") +
                             writesText(plan.writes);
        if (failed.isEmpty()) {
            fileLog().info(kEngineWritesTag, text);
        } else {
            fileLog().warning(kEngineWritesTag, text + QStringLiteral(" (refused: ") +
                                                    after.refusedOtherKeys.join(QLatin1Char(',')) +
                                                    QLatin1Char(')'));
        }
    }

    // What is no longer overridden needs no saved value any more.
    TextMap kept;
    // Runs while applied_ still holds the state before this pass. A key that was applied and is no
    // longer in force loses its saved value; one in force, or not applied before, keeps it.
    // Assigning applied_ first would make restored keys look as if they had not been applied.
    for (const auto& [key, value] : saved.entries()) {
        if (!applied_.value(key) || after.inForce.value(key))
            kept.insert(key, value);
    }
    saved_ = std::move(kept);
    applied_ = after.inForce;
    effectsSimplified_ = after.simplified;
    assOverrideUncertain_ = after.effectsOverrideUnconfirmed;
    // Both receivers are told after the members are updated, so they get the state the engine's
    // replies support.
    session_.noteEffectsSimplified(effectsSimplified_);
    RemoteFlagsRuntime::instance().noteOverrides(overrides, effectsDecision_,
                                                 after.refusedOtherKeys);
}

// Returns whether effects should be simplified, the opposite of the decision's on. Logs a changed
// decision, so repeating the same one stays quiet.
bool EngineWrites::noteSubtitleEffects(const FlagDecision& decision) {
    if (effectsDecision_ != decision)
        fileLog().info(kEffectsTag, QStringLiteral("full ASS effects: ") + decision.toString());
    effectsDecision_ = decision;
    return !decision.on;
}

// Changes the effects of the file that is playing. It waits for the same mutex as
// applyEngineOverrides, so the comparison below sees the state that any earlier pass left.
QCoro::Task<> EngineWrites::applySubtitleEffectsLive(FlagDecision decision) {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<AsyncMutex::Lease> locking = subAssChain_.lock();
    const AsyncMutex::Lease lease = co_await std::move(locking);
    if (!*alive || !session_.isNative())
        co_return;
    const bool simplify = noteSubtitleEffects(decision);
    // The decision is already recorded, so skipping loses nothing. An unconfirmed earlier write is
    // repeated even if the state seems to match.
    if (simplify == effectsSimplified_ && !assOverrideUncertain_)
        co_return;
    QString failure;
    try {
        QCoro::Task<> writing = writeSubtitleEffectsLive(alive, simplify);
        co_await std::move(writing);
        co_return;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(kEffectsTag, QStringLiteral("not applied to the playing file: ") + failure);
}

QCoro::Task<> EngineWrites::writeSubtitleEffectsLive(std::shared_ptr<bool> alive, bool simplify) {
    const SharedFuture<MpvChannel*> opened = session_.channel();
    MpvChannel* channel = co_await opened;
    if (!*alive)
        co_return;
    // Caught by applySubtitleEffectsLive, which logs the text as the reason the change was not
    // applied.
    if (!channel)
        throw KestroError(QStringLiteral("no engine channel"));
    // The channel may be destroyed while a reply is pending; QPointer then turns null, where a
    // plain pointer would dangle.
    const QPointer<MpvChannel> guarded(channel);
    // A closed channel reads as no default, whereas the two writers below throw, because a write
    // that didn't happen must not pass for a success.
    ReadAssOverrideDefault readDefault = [guarded]() -> QCoro::Task<std::optional<QString>> {
        if (!guarded)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> reading = guarded->readOne(kAssOverrideDefault);
        co_return co_await std::move(reading);
    };
    WriteAssOverride writeOverride = [guarded](QString value) -> QCoro::Task<int> {
        if (!guarded)
            throw KestroError(QStringLiteral("engine channel closed"));
        QCoro::Task<int> writing = guarded->set(QStringLiteral("sub-ass-override"), value);
        co_return co_await std::move(writing);
    };
    // Sends the writes together and then awaits their replies in order. The alive check guards the
    // member call, since this object may go away between two replies.
    WriteEngineOptions writeOptions = [this, alive, guarded](
                                          std::vector<EngineOptionWrite> writes) -> QCoro::Task<> {
        if (!guarded)
            throw KestroError(QStringLiteral("engine channel closed"));
        std::vector<QCoro::Task<int>> sent;
        sent.reserve(writes.size());
        for (const EngineOptionWrite& write : writes)
            sent.push_back(guarded->set(write.key, write.value));
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const int code = co_await std::move(sent[i]);
            if (*alive && writes[i].key == kSubFilterEnableOption)
                noteFilterReply(code, writes[i].value);
        }
    };
    // The current state goes in and the resulting one comes back; members change after the alive
    // check below.
    QCoro::Task<SubtitleEffectsState> writing =
        writeSubtitleEffects({effectsSimplified_, assOverrideUncertain_}, std::move(readDefault),
                             simplify, std::move(writeOverride), std::move(writeOptions));
    const SubtitleEffectsState after = co_await std::move(writing);
    if (!*alive)
        co_return;
    // Takes the state that was reached, which can differ from simplify when the engine refuses the
    // change.
    effectsSimplified_ = after.strip;
    assOverrideUncertain_ = after.unsure;
    const QString onOff = simplify ? QStringLiteral("on") : QStringLiteral("off");
    // Tested first, because strip says little while the reply is missing. The flag stays set,
    // which makes the next live change write again even for the same choice.
    if (after.unsure) {
        fileLog().warning(kEffectsTag, QStringLiteral("mpv did not answer sub-ass-override: "
                                                      "simplify ") +
                                           onOff +
                                           QStringLiteral(" unconfirmed, written again next time"));
    } else if (after.strip == simplify) {
        fileLog().info(kEffectsTag, QStringLiteral("playing file: ") +
                                        (simplify ? QStringLiteral("effects simplified")
                                                  : QStringLiteral("engine default back")));
    } else {
        fileLog().warning(kEffectsTag, QStringLiteral("mpv refused sub-ass-override: simplify ") +
                                           onOff + QStringLiteral(" not in force"));
    }
    session_.noteEffectsSimplified(effectsSimplified_);
}

// Folds one reply into the running belief about the filter. The belief outlasts a pass: it keeps
// writeEngineOverrides from returning early and triggers the extra "no" write while the filter may
// still be on.
void EngineWrites::noteFilterReply(int code, const QString& value) {
    assFilterMayBeOn_ = assFilterMayBeOnAfter(assFilterMayBeOn_, code, value);
}

} // namespace kestro
