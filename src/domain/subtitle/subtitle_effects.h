#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kestro {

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

} // namespace kestro
