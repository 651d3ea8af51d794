/*
 * Describes the device and decides which remote rules apply to it. The collected facts go into
 * matchesDevice(), which both evaluators use: one picks the single strongest verdict for a toggle
 * flag, the other accumulates engine options over all matching "set" rules. A fact that is unknown
 * never satisfies a condition on it, so a rule reaches a device only when each of its conditions
 * can be confirmed.
 */
#include "domain/remote_flags/device_facts.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "core/startup/build_number.h"

namespace kestro::remote_flags {

namespace {

template <typename T> QString textOf(const std::optional<T>& value) {
    if (!value)
        return QStringLiteral("null");
    // The branch must be chosen at compile time, because QString::number has no overload for a
    // QString.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

// No set means no condition and passes. A set with an unknown value fails: a rule limited to
// certain ABIs does not match a device whose ABI is unset.
bool inSet(const std::optional<QSet<QString>>& set, const std::optional<QString>& value) {
    return !set || (value && set->contains(*value));
}

bool inRange(const std::optional<IntRange>& range, const std::optional<int>& value) {
    return !range || (value && range->contains(*value));
}

// Compares verdicts by enumerator value, so RemoteVerdictKind has to be declared from weakest to
// strongest, starting with none.
int strength(RemoteVerdictKind kind) { return int(kind); }

} // namespace

QString toWire(RemotePlatform platform) {
    switch (platform) {
    case RemotePlatform::android:
        return QStringLiteral("android");
    case RemotePlatform::androidTv:
        return QStringLiteral("android_tv");
    case RemotePlatform::ios:
        return QStringLiteral("ios");
    case RemotePlatform::macos:
        return QStringLiteral("macos");
    case RemotePlatform::linux:
        return QStringLiteral("linux");
    }
    return {};
}

QString DeviceFacts::toString() const {
    return QStringLiteral("DeviceFacts(") + toWire(platform) + QStringLiteral(", build=") +
           textOf(build) + QStringLiteral(", engine=") + engine + QStringLiteral(", abi=") +
           textOf(abi) + QStringLiteral(", sdk=") + textOf(sdk) + QStringLiteral(", board=") +
           textOf(socBoard) + QStringLiteral(", hardware=") + textOf(socHardware) +
           QStringLiteral(", ram=") + textOf(ramMb) + QStringLiteral(", os=") + textOf(os) +
           QLatin1Char(')');
}

DeviceFacts deviceFactsFrom(int buildNumber, const QString& engine, const QString& osText) {
    DeviceFacts facts;
    // A negative number leaves the build unset, so rules with a build range do not match.
    if (buildNumber >= 0)
        facts.build = buildNumber;
    facts.engine = engine;
    facts.os = osVersionFact(osText);
    return facts;
}

QCoro::Task<std::optional<DeviceFacts>> collectDeviceFacts() {
    co_return deviceFactsFrom(appBuildNumber(), QString(), QSysInfo::prettyProductName());
}

std::optional<QString> osVersionFact(const QString& text) {
    static const QRegularExpression version(QStringLiteral("\\d+(\\.\\d+){0,3}"));
    const QRegularExpressionMatch found = version.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(0);
}

bool matchesDevice(const RemoteMatch& match, const DeviceFacts& facts,
                   std::optional<EngineVoKind> vo) {
    // An invalid match must be refused first; otherwise one without usable conditions would pass
    // every test below and apply to every device.
    if (match.invalid)
        return false;
    if (match.platform && !match.platform->contains(toWire(facts.platform)))
        return false;
    if (match.engine && !match.engine->contains(facts.engine))
        return false;
    if (!inSet(match.abi, facts.abi) || !inSet(match.socBoard, facts.socBoard) ||
        !inSet(match.socHardware, facts.socHardware))
        return false;
    // A condition on the video output fails when no output is given. remoteVerdictFor() passes
    // none, so such rules never decide a toggle.
    if (match.vo && (!vo || !match.vo->contains(toWire(*vo))))
        return false;
    if (!inRange(match.build, facts.build) || !inRange(match.sdk, facts.sdk) ||
        !inRange(match.ramMb, facts.ramMb))
        return false;
    if (match.os) {
        // A version that is missing or cannot be parsed fails the condition, just like one outside
        // the range.
        const std::optional<DottedVersion> os =
            facts.os ? parseDottedVersion(*facts.os) : std::nullopt;
        if (!os || !match.os->contains(*os))
            return false;
    }
    return true;
}

RemoteVerdict remoteVerdictFor(const RemoteFlagsDocument* document, const RemoteFlag& flag,
                               const DeviceFacts& facts) {
    RemoteVerdict verdict;
    if (!document || flag.kind() != RemoteFlagKind::toggle)
        return verdict;
    const bool enablesIgnored = facts.platform == RemotePlatform::ios ||
                                facts.platform == RemotePlatform::macos ||
                                facts.platform == RemotePlatform::linux;
    for (const RemoteRule& rule : document->rulesFor(flag.name())) {
        // An ignored "enable", or a "set" rule, stays at none and is dropped by the strength test
        // below.
        RemoteVerdictKind kind = RemoteVerdictKind::none;
        if (rule.action == RemoteRuleAction::block)
            kind = rule.severity == RemoteSeverity::hard ? RemoteVerdictKind::hardBlock
                                                         : RemoteVerdictKind::softBlock;
        else if (rule.action == RemoteRuleAction::enable && !enablesIgnored)
            kind = RemoteVerdictKind::enable;
        // Equal strength is skipped too, which lets the first rule win. If soft block A, hard
        // block B and hard block C all match, the verdict is B.
        if (strength(kind) <= strength(verdict.kind))
            continue;
        if (matchesDevice(rule.match, facts))
            verdict = RemoteVerdict{kind, rule.id, rule.reason};
    }
    return verdict;
}

EngineOverrides engineOverridesFor(const RemoteFlagsDocument* document, const DeviceFacts& facts,
                                   std::optional<EngineVoKind> vo) {
    EngineOverrides overrides;
    if (!document)
        return overrides;
    const QString strip = QStringLiteral("sub-ass-override");
    for (const RemoteRule& rule : document->rulesFor(RemoteFlag::engineOverrides.name())) {
        if (rule.action != RemoteRuleAction::set || !matchesDevice(rule.match, facts, vo))
            continue;
        bool appliedStrip = false;
        bool appliedOther = false;
        for (const auto& [name, value] : rule.options.entries()) {
            // With mediacodec output, "hwdec" is never taken from a rule, and "hwdec-codecs" only
            // from one that names the video output in its match. Skipped options do not count as
            // applied, so a rule offering nothing else is not listed.
            if (vo == EngineVoKind::mediacodec) {
                if (name == QLatin1String("hwdec"))
                    continue;
                if (name == QLatin1String("hwdec-codecs") && !rule.match.vo)
                    continue;
            }
            if (name == strip) {
                if (value != QLatin1String("strip"))
                    continue;
                const bool hardRule = rule.severity == RemoteSeverity::hard;
                // The reported id is that of the first strip rule until a hard one replaces it:
                // soft A, hard B, hard C report B. The test needs the flags as earlier rules left
                // them, so it precedes their update.
                if (!overrides.simplifySubtitleEffects || (hardRule && !overrides.hard))
                    overrides.ruleId = rule.id;
                overrides.simplifySubtitleEffects = true;
                overrides.hard = overrides.hard || hardRule;
                appliedStrip = true;
                continue;
            }
            overrides.options.insert(name, value);
            appliedOther = true;
        }
        if (appliedStrip || appliedOther)
            overrides.rules << rule.id;
        // Lists the rules whose only effect was the subtitle simplification. A rule that also set
        // another option appears in `rules` alone.
        if (appliedStrip && !appliedOther)
            overrides.stripRules << rule.id;
    }
    return overrides;
}

} // namespace kestro::remote_flags
