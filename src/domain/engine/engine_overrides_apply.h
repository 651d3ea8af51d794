#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/remote_flags/engine_overrides.h"
#include "domain/subtitle/mpv_video_output_path.h"
#include "domain/subtitle/subtitle_effects.h"

namespace kestro {

// The engine writes of one override application and what they leave in force.
struct EngineOverridePlan {
    // In order: restores of dropped overrides, the overrides, the subtitle-effects writes.
    std::vector<EngineOptionWrite> writes;
    // The whitelisted overrides the plan writes.
    TextMap applied;
    // Subtitle effects are expected to be simplified after the writes.
    bool simplifiedAfter = false;
    // The plan switches the simplified-effects filter on.
    bool filterOn = false;
    bool operator==(const EngineOverridePlan&) const = default;
};

// What the engine holds once a plan's writes were answered.
struct EngineOverridesSettlement {
    // The overrides the engine now holds, as far as known.
    TextMap inForce;
    // Writes to make after the plan's writes, one by one.
    std::vector<EngineOptionWrite> followUpWrites;
    // Failed plan writes whose key begins "sub-filter-", in write order.
    QStringList refusedFilterKeys;
    // Every other failed plan write, in write order.
    QStringList refusedOtherKeys;
    // The engine's answer to the "sub-ass-override" write is not known.
    bool effectsOverrideUnconfirmed = false;
    // Subtitle effects are simplified after the writes.
    bool simplified = false;
    bool operator==(const EngineOverridesSettlement&) const = default;
};

// The output kind remote rules match for a video output path: mediacodec for the video planes
// and the embedded and OSD textures, gpu for the GPU and default textures.
std::optional<EngineVoKind> engineVoKindFor(MpvVideoOutputPath path);

// The override keys about to be overridden for the first time, whose engine values must be
// read before the writes: whitelisted, not yet in force, neither "sub-ass-override" nor
// "demuxer-max-bytes" (which is never put back).
QStringList engineOverrideKeysNeedingOriginal(const EngineOverrides& overrides,
                                              const TextMap& inForce);

// The writes of one application: restores of the in-force keys the overrides no longer carry
// (from their captured pre-override values), then the whitelisted overrides, then the
// subtitle-effects writes. "sub-ass-override" is only ever written by the effects writes.
EngineOverridePlan planEngineOverrides(const TextMap& inForce, const TextMap& preOverride,
                                       bool simplifyNow, bool simplifiedBefore,
                                       const std::optional<QString>& assOverrideDefault,
                                       const EngineOverrides& overrides);

// Settles a plan from the keys of its failed writes. `unknownOutcomeKeys` are the failed ones
// whose reply was no libmpv error code (no reply, a closed channel): the engine may or may not
// hold their value.
EngineOverridesSettlement engineOverridesAfterWrites(const EngineOverridePlan& plan,
                                                     const QSet<QString>& failedKeys,
                                                     const TextMap& inForce, bool simplifiedBefore,
                                                     bool previousUnconfirmed,
                                                     const QSet<QString>& unknownOutcomeKeys);

// A reply code from -20 to -1: libmpv refused the call. Other non-zero codes leave the outcome
// unknown.
bool isLibmpvErrorCode(int code);

// The engine volume for a level: clamped to 0.0 to 1.0, times 100.
double engineVolumeFor(double level);
// The volume with exactly one decimal place: "55.5".
QString mpvVolumeArg(double volume);

// One engine start-up write.
struct EngineInitWrite {
    QString name;
    QString value;
    bool operator==(const EngineInitWrite&) const = default;
};

// The value of the first "hwdec-image-format" write, or nothing.
std::optional<QString> hwdecAbRequestedFormat(const std::vector<EngineInitWrite>& writes);

} // namespace kestro
