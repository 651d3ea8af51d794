#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/text_map.h"

namespace kestro {

// The video output a player uses, as remote rules match it.
enum class EngineVoKind { mediacodec, gpu };

QString toWire(EngineVoKind kind); // "mediacodec", "gpu"
std::optional<EngineVoKind> engineVoKindFromWire(const QString& wire);

// The engine option overrides that apply to this device and video output kind. Until remote
// flags are read nothing produces any, and every player sees the empty overrides.
struct EngineOverrides {
    // Whitelisted option names and values, in the order the rules set them.
    TextMap options;
    // A "sub-ass-override" = "strip" rule applies.
    bool simplifySubtitleEffects = false;
    // One of the strip rules that apply is hard.
    bool hard = false;
    // The strip rule that stands for the strip.
    std::optional<QString> ruleId;
    // The rules that contributed anything, in document order.
    QStringList rules;
    // Those of them that contributed only the strip.
    QStringList stripRules;

    // No options and no simplification.
    bool isEmpty() const { return options.isEmpty() && !simplifySubtitleEffects; }
    // A copy without the subtitle-effects strip: simplify, hard and the rule off, and the rules
    // that gave only the strip left out.
    EngineOverrides withoutStrip() const;
    // The strip as a verdict on full subtitle effects: none without it, else a hard or soft
    // block under its rule, so that a soft strip yields to the user's explicit "on".
    RemoteVerdict fullAssEffectsVerdict() const;
    // "EngineOverrides({hwdec: no}, simplify subtitle effects)"
    QString toString() const;
    bool operator==(const EngineOverrides&) const = default;
};

// The option names an override may set, each with the pattern its whole value must match.
// Built once, on first use.
const TextMap& kEngineOverrideWhitelist();

} // namespace kestro
