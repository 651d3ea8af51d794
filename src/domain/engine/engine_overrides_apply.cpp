/*
 * Works out which engine options to write when overrides change, and what holds once the writes
 * have run. The functions here perform no engine writes themselves: they return keys, plans and
 * settlements, and keep no state between calls. The keys needing an original come first, since a
 * plan can restore only values found in preOverride. The plan and its failed keys then go into the
 * settlement, whose inForce and simplified values have the shape the next plan takes as input.
 */
#include "domain/engine/engine_overrides_apply.h"

#include <algorithm>
#include <cmath>

namespace kestro {

namespace {

// Left out of the ordinary override handling: its writes come through the subtitle effects, with
// their own default and their own settlement rules.
const QString kAssOverride = QStringLiteral("sub-ass-override");
const QString kDemuxerMaxBytes = QStringLiteral("demuxer-max-bytes");
const QString kSubFilterRegexEnable = QStringLiteral("sub-filter-regex-enable");

bool isWhitelisted(const QString& key) {
    return kEngineOverrideWhitelist().value(key).has_value();
}

bool planWrites(const EngineOverridePlan& plan, const QString& key) {
    return std::any_of(plan.writes.begin(), plan.writes.end(),
                       [&](const EngineOptionWrite& write) { return write.key == key; });
}

} // namespace

// videoPlaneGpu counts as mediacodec despite its name; only textureGpu and textureDefault map to
// gpu. A value outside the enumerators gives nullopt.
std::optional<EngineVoKind> engineVoKindFor(MpvVideoOutputPath path) {
    switch (path) {
    case MpvVideoOutputPath::videoPlaneEmbed:
    case MpvVideoOutputPath::videoPlaneOsd:
    case MpvVideoOutputPath::videoPlaneGpu:
    case MpvVideoOutputPath::textureEmbed:
    case MpvVideoOutputPath::textureOsd:
        return EngineVoKind::mediacodec;
    case MpvVideoOutputPath::textureGpu:
    case MpvVideoOutputPath::textureDefault:
        return EngineVoKind::gpu;
    }
    return std::nullopt;
}

QStringList engineOverrideKeysNeedingOriginal(const EngineOverrides& overrides,
                                              const TextMap& inForce) {
    QStringList keys;
    for (const auto& [key, value] : overrides.options.entries()) {
        // A key already in force is skipped because the engine now holds the override, and reading
        // it would record that as the original.
        if (isWhitelisted(key) && key != kAssOverride && !inForce.value(key) &&
            key != kDemuxerMaxBytes)
            keys << key;
    }
    return keys;
}

EngineOverridePlan planEngineOverrides(const TextMap& inForce, const TextMap& preOverride,
                                       bool simplifyNow, bool simplifiedBefore,
                                       const std::optional<QString>& assOverrideDefault,
                                       const EngineOverrides& overrides) {
    EngineOverridePlan plan;
    // Restores come before new overrides. With inForce {a: 1}, preOverride {a: 0} and overrides
    // {b: 2}, the plan writes a=0, then b=2, and applied is {b: 2}.
    for (const auto& [key, value] : inForce.entries()) {
        if (overrides.options.value(key) && isWhitelisted(key) && key != kAssOverride)
            continue;
        // This option can be overridden but is not restored, matching its absence from the keys
        // that need an original.
        if (key == kDemuxerMaxBytes)
            continue;
        const std::optional<QString> original = preOverride.value(key);
        if (!original)
            continue;
        plan.writes.push_back({key, *original});
    }
    for (const auto& [key, value] : overrides.options.entries()) {
        if (key == kAssOverride || !isWhitelisted(key))
            continue;
        plan.writes.push_back({key, value});
        plan.applied.insert(key, value);
    }
    const std::vector<EngineOptionWrite> effects =
        subtitleEffectsWrites(assOverrideDefault, simplifyNow, simplifiedBefore);
    plan.writes.insert(plan.writes.end(), effects.begin(), effects.end());
    // Leaving simplified mode counts only if there were effect writes to undo it; with none, the
    // flag stays true and a later plan can still do so.
    plan.simplifiedAfter = simplifyNow || (simplifiedBefore && effects.empty());
    plan.filterOn = simplifyNow && !effects.empty();
    return plan;
}

EngineOverridesSettlement engineOverridesAfterWrites(const EngineOverridePlan& plan,
                                                     const QSet<QString>& failedKeys,
                                                     const TextMap& inForce, bool simplifiedBefore,
                                                     bool previousUnconfirmed,
                                                     const QSet<QString>& unknownOutcomeKeys) {
    EngineOverridesSettlement result;
    // Starts from the overrides the plan applied, including those whose write failed, so a later
    // plan still restores them if they are dropped.
    result.inForce = plan.applied;
    // A restore that failed leaves the engine on the old override.
    for (const auto& [key, value] : inForce.entries()) {
        // Keeping the old value makes the next plan try the restore again. In the example above, a
        // failed a=0 leaves {a: 1, b: 2} in force.
        if (!plan.applied.value(key) && planWrites(plan, key) && failedKeys.contains(key))
            result.inForce.insert(key, value);
    }

    // Without a sub-ass-override write in the plan, nothing new is known and the earlier doubt
    // carries over.
    result.effectsOverrideUnconfirmed = previousUnconfirmed;
    result.simplified = plan.simplifiedAfter;
    if (planWrites(plan, kAssOverride)) {
        const bool failed = failedKeys.contains(kAssOverride);
        // An unknown outcome counts only for a key that is also in failedKeys.
        const bool unknown = failed && unknownOutcomeKeys.contains(kAssOverride);
        if (!failed) {
            result.effectsOverrideUnconfirmed = false;
            if (!plan.filterOn)
                result.followUpWrites.push_back({kSubFilterRegexEnable, QStringLiteral("no")});
        } else if (!unknown) {
            // The write is known to have failed, so the earlier mode still holds. The regex filter
            // is switched off again only if this plan was what turned simplification on.
            result.simplified = simplifiedBefore;
            if (plan.filterOn && !simplifiedBefore)
                result.followUpWrites.push_back({kSubFilterRegexEnable, QStringLiteral("no")});
        } else {
            result.effectsOverrideUnconfirmed = true;
            // The write may or may not have taken effect, so either side being simplified is
            // enough. From false to true this gives true, which lets a later plan undo it.
            result.simplified = simplifiedBefore || plan.simplifiedAfter;
        }
    }

    for (const EngineOptionWrite& write : plan.writes) {
        if (!failedKeys.contains(write.key))
            continue;
        if (write.key.startsWith(QLatin1String("sub-filter-")))
            result.refusedFilterKeys << write.key;
        else
            result.refusedOtherKeys << write.key;
    }
    return result;
}

// libmpv's error codes run from -1 to -20; 0 means success and is not matched.
bool isLibmpvErrorCode(int code) {
    return code >= -20 && code <= -1;
}

double engineVolumeFor(double level) {
    // Tested first because clamp would let NaN through. Otherwise 0.5 gives 50, and 1.4 is held at
    // 100.
    if (std::isnan(level))
        return 0.0;
    return std::clamp(level, 0.0, 1.0) * 100.0;
}

QString mpvVolumeArg(double volume) {
    // QString::number ignores the user's locale, so the separator is a point everywhere: 33.333
    // becomes "33.3".
    return QString::number(volume, 'f', 1);
}

std::optional<QString> hwdecAbRequestedFormat(const std::vector<EngineInitWrite>& writes) {
    // The first matching write wins, even if its value is empty; nullopt means the option was not
    // among the writes.
    for (const EngineInitWrite& write : writes) {
        if (write.name == QLatin1String("hwdec-image-format"))
            return write.value;
    }
    return std::nullopt;
}

} // namespace kestro
