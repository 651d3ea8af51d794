/*
 * Turns the downloaded or cached bytes of a remote flag document into typed rules, or into one
 * refusal reason. parseRemoteFlags checks the document as a whole first (size, UTF-8, JSON,
 * schema, target, rev, flags), and a failure there gives no document at all. After that a Parser
 * walks flags, then rules, then match conditions, and trouble there costs only the flag, rule or
 * option concerned and leaves a line in the shared warnings list. Ordered JSON keeps those
 * warnings in the order of the document. The target and version helpers below serve both the
 * parser and code that compares a device with the parsed ranges.
 */
#include "domain/remote_flags/remote_flags_document.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <limits>
#include <nlohmann/json.hpp>

#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/json_values.h"
#include "domain/remote_flags/whole_match.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// One to 64 characters, starting with a letter or digit: "hw.crash-2" passes, "-x" and an empty id
// do not.
const QString kIdPattern = QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.\\-]{0,63}$");
const QStringList kPlatformWires{"android", "android_tv", "ios", "macos", "linux"};
const QStringList kAbis{"arm64", "arm", "x86_64", "x86"};
const QStringList kVoWires{"mediacodec", "gpu"};
const QStringList kCategories{"crash_loop", "security", "data_loss"};
const QString kCategoryList = kCategories.join(QLatin1Char('|'));

// JSON strings are UTF-8 here and become UTF-16, so the length limits checked on the result (128
// for a match value, 200 for a reason) count UTF-16 units, not bytes.
QString q(const std::string& text) { return QString::fromStdString(text); }

// Null means the key is absent. A key whose value is JSON null still gives a pointer, so callers
// that accept null must test for it. The pointer refers into the object and must not outlive it.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The platform wire names that read a file.
QStringList readersOf(RemoteFlagsPlatformFile file) {
    // There is no default case, so a compiler can warn when a new platform file is added without
    // its readers. The android file is the one with two readers.
    switch (file) {
    case RemoteFlagsPlatformFile::android:
        return {"android", "android_tv"};
    case RemoteFlagsPlatformFile::ios:
        return {"ios"};
    case RemoteFlagsPlatformFile::macos:
        return {"macos"};
    case RemoteFlagsPlatformFile::linux:
        return {"linux"};
    }
    return {};
}

// Lives for one document. Its methods never throw away the whole document: they return nothing for
// the part they reject and explain it in warnings.
class Parser {
public:
    explicit Parser(const RemoteFlagsTarget& target) : target_(target) {}

    QStringList warnings;

    // Nothing returned and an empty list differ: nothing keeps the flag out of the document, while
    // an empty list, left when its rules were all dropped or none were given, still enters it.
    std::optional<QList<RemoteRule>> flag(const QString& name, const Json& entry) {
        const QString path = QStringLiteral("flags.") + name;
        const std::optional<RemoteFlag> known = remoteFlagNamed(name);
        // An unknown flag is reported but still parsed, so mistakes inside its rules show up too.
        if (!known)
            warn(path + QStringLiteral(": not a flag this build knows — its rules apply to nothing here"));
        if (!entry.is_object()) {
            warn(path + QStringLiteral(": must be an object with \"rules\" — discarded"));
            return std::nullopt;
        }
        for (const auto& [key, value] : entry.items()) {
            if (key != "rules")
                warn(path + QStringLiteral(": unknown key \"%1\" (ignored)").arg(q(key)));
        }
        const Json* rules = member(entry, "rules");
        if (!rules || !rules->is_array()) {
            warn(path + QStringLiteral(".rules: must be a list — discarded"));
            return std::nullopt;
        }
        QList<RemoteRule> accepted;
        // Ids need to be unique within one flag only; two flags may use the same id.
        QSet<QString> seen;
        // Stays empty for an unknown flag. The two checks of kind against action in rule() are
        // then both skipped, but a "vo" condition is still refused, since match() demands the
        // overrides kind for it.
        std::optional<RemoteFlagKind> kind;
        if (known)
            kind = known->kind();
        for (std::size_t i = 0; i < rules->size(); ++i) {
            // The index is the position in the raw list, so dropped rules do not shift the numbers
            // shown for later ones.
            const QString rulePath = path + QStringLiteral(".rules[%1]").arg(i);
            if (auto rule = this->rule((*rules)[i], kind, seen, rulePath))
                accepted << std::move(*rule);
        }
        return accepted;
    }

private:
    void warn(const QString& text) { warnings << text; }

    void drop(const QString& path, const QString& issue) {
        warn(path + QStringLiteral(": ") + issue + QStringLiteral(" — rule dropped"));
    }

    // Returns nothing when the rule must be dropped. The path is taken by value because the id is
    // appended to it once known, giving messages such as "flags.x.rules[2] (abc): ...".
    std::optional<RemoteRule> rule(const Json& raw, std::optional<RemoteFlagKind> kind,
                                   QSet<QString>& seen, QString path) {
        if (!raw.is_object()) {
            drop(path, QStringLiteral("not an object"));
            return std::nullopt;
        }
        const Json* id = member(raw, "id");
        if (!id || !id->is_string() || !matchesWhole(kIdPattern, q(id->get<std::string>()))) {
            drop(path, QStringLiteral("id %1 must match %2").arg(jsonText(id), kIdPattern));
            return std::nullopt;
        }
        RemoteRule rule;
        rule.id = q(id->get<std::string>());
        path += QStringLiteral(" (") + rule.id + QLatin1Char(')');
        if (seen.contains(rule.id)) {
            warn(path + QStringLiteral(": duplicate id — rule dropped"));
            return std::nullopt;
        }
        // The id is taken before the rest of the rule is checked. If the first "a" is dropped for
        // an unknown action, a later valid "a" is still dropped as a duplicate.
        seen.insert(rule.id);

        const Json* action = member(raw, "action");
        // An action that is missing or not a string becomes an empty name, which falls through to
        // the unknown action refusal.
        const QString actionName =
            action && action->is_string() ? q(action->get<std::string>()) : QString();
        if (actionName == QLatin1String("block"))
            rule.action = RemoteRuleAction::block;
        else if (actionName == QLatin1String("enable"))
            rule.action = RemoteRuleAction::enable;
        else if (actionName == QLatin1String("set"))
            rule.action = RemoteRuleAction::set;
        else {
            drop(path, QStringLiteral("unknown action ") + jsonText(action));
            return std::nullopt;
        }
        // Each kind has its own actions: a toggle takes "block" or "enable", overrides take only
        // "set".
        if (kind == RemoteFlagKind::toggle && rule.action == RemoteRuleAction::set) {
            drop(path, QStringLiteral("\"set\" only applies to engine_overrides"));
            return std::nullopt;
        }
        if (kind == RemoteFlagKind::overrides && rule.action != RemoteRuleAction::set) {
            drop(path, QStringLiteral("engine_overrides only takes \"set\""));
            return std::nullopt;
        }

        const Json* match = member(raw, "match");
        // An absent or null match leaves the default RemoteMatch with no condition set; an empty
        // object ends the same way.
        if (match && !match->is_null()) {
            if (!match->is_object()) {
                drop(path, QStringLiteral("match must be an object"));
                return std::nullopt;
            }
            // A bad condition does not drop the rule here; it comes back marked invalid inside the
            // match. The "this->" is required because the local pointer hides the method of the
            // same name.
            rule.match = this->match(*match, path + QStringLiteral(".match"), kind);
        }

        // Grows with the action and is compared with the rule's real keys at the end. "severity"
        // on an "enable" rule is therefore reported as not applying, while on "block" it is
        // accepted.
        QStringList allowed{"id", "match", "action", "reason"};
        const Json* severity = member(raw, "severity");
        const Json* category = member(raw, "category");
        // Gives nothing both for an absent severity and for an unreadable one, so a caller that
        // treats these differently must also look at the pointer.
        const auto severityOf = [](const Json* value) -> std::optional<RemoteSeverity> {
            if (!value || !value->is_string())
                return std::nullopt;
            const std::string text = value->get<std::string>();
            if (text == "hard")
                return RemoteSeverity::hard;
            if (text == "soft")
                return RemoteSeverity::soft;
            return std::nullopt;
        };
        // The category only decides whether a warning is given; its value is not copied into the
        // rule.
        const auto knownCategory = [&] {
            return category && category->is_string() &&
                   kCategories.contains(q(category->get<std::string>()));
        };
        if (rule.action == RemoteRuleAction::set) {
            allowed << "set" << "severity" << "category";
            const Json* set = member(raw, "set");
            if (!set || !set->is_object() || set->empty()) {
                drop(path, QStringLiteral("\"set\" needs a non-empty object of options"));
                return std::nullopt;
            }
            // Options are judged one by one: the name must be on the whitelist and the whole value
            // must match its pattern. A bad option is left out and the others in the same rule
            // survive.
            const TextMap& whitelist = kEngineOverrideWhitelist();
            for (const auto& [name, value] : set->items()) {
                const QString option = q(name);
                const std::optional<QString> pattern = whitelist.value(option);
                if (!pattern) {
                    warn(path + QStringLiteral(": option \"%1\" is not whitelisted (dropped)").arg(option));
                } else if (!value.is_string() || !matchesWhole(*pattern, q(value.get<std::string>()))) {
                    warn(path + QStringLiteral(": %1=%2 does not match %3 (dropped)")
                                    .arg(option, jsonText(&value), *pattern));
                } else {
                    rule.options.insert(option, q(value.get<std::string>()));
                }
            }
            // This tests the options that survived, not those written: a "set" whose single option
            // is not whitelisted passes the earlier non-empty check and is dropped here.
            if (rule.options.isEmpty()) {
                drop(path, QStringLiteral("no usable option left"));
                return std::nullopt;
            }
            if (target_.file == RemoteFlagsPlatformFile::android)
                decoderScope(rule, path);
            if (severity || category) {
                // Looks at the accepted options, not the raw ones. If "sub-ass-override" was
                // rejected for its value but another option survived, severity and category are
                // ignored with a warning instead of being judged.
                if (rule.options.value(QStringLiteral("sub-ass-override"))) {
                    // For "set" the severity is optional, so only one that is present and
                    // unreadable drops the rule. With a category alone, severity stays empty and
                    // the category is reported as ignored.
                    if (severity && !severityOf(severity)) {
                        drop(path, QStringLiteral("severity %1 must be \"hard\" or \"soft\"")
                                       .arg(jsonText(severity)));
                        return std::nullopt;
                    }
                    rule.severity = severityOf(severity);
                    // The hard-rule checks only warn: a rule that also sets other options, or
                    // names no known category, is kept with all its accepted options.
                    if (rule.severity == RemoteSeverity::hard) {
                        QStringList others;
                        for (const auto& entry : rule.options.entries()) {
                            if (entry.first != QLatin1String("sub-ass-override"))
                                others << entry.first;
                        }
                        if (!others.isEmpty())
                            warn(path + QStringLiteral(": a hard rule may only set "
                                                       "\"sub-ass-override\" (severity does not "
                                                       "apply to %1; put them in a rule of their own)")
                                            .arg(others.join(QStringLiteral(", "))));
                        if (!knownCategory())
                            warn(path + QStringLiteral(": a hard \"sub-ass-override\" must name "
                                                       "its category (%1), got %2")
                                            .arg(kCategoryList, jsonText(category)));
                    } else if (category) {
                        warn(path + QStringLiteral(": category only applies to hard (ignored)"));
                    }
                } else {
                    warn(path + QStringLiteral(": severity / category only apply to a \"set\" of "
                                               "\"sub-ass-override\" (ignored)"));
                }
            }
        } else if (rule.action == RemoteRuleAction::block) {
            allowed << "severity" << "category";
            // Unlike for "set", a severity is mandatory here: a block without "hard" or "soft" is
            // dropped. A hard block without a known category is kept with a warning.
            rule.severity = severityOf(severity);
            if (!rule.severity) {
                drop(path, QStringLiteral("severity %1 must be \"hard\" or \"soft\"")
                               .arg(jsonText(severity)));
                return std::nullopt;
            }
            if (rule.severity == RemoteSeverity::hard && !knownCategory())
                warn(path + QStringLiteral(": a hard block must name its category (%1), got %2")
                                .arg(kCategoryList, jsonText(category)));
            else if (rule.severity == RemoteSeverity::soft && category)
                warn(path + QStringLiteral(": category only applies to hard blocks (ignored)"));
        }
        // Runs after the action branches because they complete the allowed list. A stray key costs
        // a warning, not the rule.
        for (const auto& [key, value] : raw.items()) {
            if (!allowed.contains(q(key)))
                warn(path + QStringLiteral(": key \"%1\" does not apply to \"%2\" (ignored)")
                                .arg(q(key), actionName));
        }
        // A reason that is too long is left out whole, not cut, and the rule stays in force
        // without it.
        if (const Json* reason = member(raw, "reason")) {
            if (reason->is_string() && q(reason->get<std::string>()).size() <= 200)
                rule.reason = q(reason->get<std::string>());
            else
                warn(path + QStringLiteral(": reason must be a string of at most 200 characters (ignored)"));
        }
        return rule;
    }

    // Only warns; the rule is not changed. For hwdec, a missing vo or one containing "mediacodec"
    // is reported and ["gpu"] alone is not. For hwdec-codecs only a missing vo is reported, so
    // naming either VO is enough.
    void decoderScope(const RemoteRule& rule, const QString& path) {
        const bool noVo = !rule.match.vo;
        if (rule.options.value(QStringLiteral("hwdec")) &&
            (noVo || rule.match.vo->contains(QStringLiteral("mediacodec"))))
            warn(path + QStringLiteral(": hwdec is never applied where the VO is MediaCodec (the "
                                       "app pins hwdec=mediacodec there; anything else is sound "
                                       "with no picture) — confine the rule with \"vo\": [\"gpu\"]"));
        if (rule.options.value(QStringLiteral("hwdec-codecs")) && noVo)
            warn(path + QStringLiteral(": hwdec-codecs must name its vo: on \"mediacodec\" a codec "
                                       "left out is decoded in software, which that VO only shows "
                                       "through the vo=gpu recovery — the app applies it there "
                                       "only when the rule says \"vo\": [\"mediacodec\"]"));
    }

    // One bad item refuses the whole list, since quietly leaving it out would change which devices
    // the rule matches. Repeated values collapse into one.
    std::optional<QSet<QString>> stringSet(const Json& value) {
        if (!value.is_array() || value.empty())
            return std::nullopt;
        QSet<QString> set;
        for (const Json& item : value) {
            if (!item.is_string())
                return std::nullopt;
            const QString text = q(item.get<std::string>());
            if (text.isEmpty() || text.size() > 128)
                return std::nullopt;
            set.insert(text);
        }
        return set;
    }

    // Non-empty, only "min" and "max", each read by `bound` (false: unreadable).
    template <typename Bound, typename Read>
    std::optional<std::pair<std::optional<Bound>, std::optional<Bound>>> range(const Json& value,
                                                                               Read read) {
        if (!value.is_object() || value.empty())
            return std::nullopt;
        std::optional<Bound> min;
        std::optional<Bound> max;
        for (const auto& [key, bound] : value.items()) {
            if (key != "min" && key != "max")
                return std::nullopt;
            // A null bound leaves that end open, so {"min": 5, "max": null} means 5 and up. A
            // bound that is present but unreadable refuses the range instead of opening it.
            std::optional<Bound> parsed;
            if (!bound.is_null()) {
                parsed = read(bound);
                if (!parsed)
                    return std::nullopt;
            }
            (key == "min" ? min : max) = parsed;
        }
        return std::pair{min, max};
    }

    // Goes on after a problem so that every bad condition is reported in one pass; a single one is
    // enough to leave the match invalid.
    RemoteMatch match(const Json& conditions, const QString& path, std::optional<RemoteFlagKind> kind) {
        RemoteMatch match;
        const auto issue = [&](const QString& text) {
            warn(path + QStringLiteral(": ") + text + QStringLiteral(" — the rule matches no device"));
            match.invalid = true;
        };
        const QString file = toWire(target_.file);
        for (const auto& [rawKey, value] : conditions.items()) {
            const QString key = q(rawKey);
            // Points at the field that a string-list condition fills, and stays null for the range
            // conditions and unknown keys handled further down.
            std::optional<QSet<QString>>* set = nullptr;
            if (key == QLatin1String("platform"))
                set = &match.platform;
            else if (key == QLatin1String("engine"))
                set = &match.engine;
            else if (key == QLatin1String("abi"))
                set = &match.abi;
            else if (key == QLatin1String("soc_board"))
                set = &match.socBoard;
            else if (key == QLatin1String("soc_hardware"))
                set = &match.socHardware;
            else if (key == QLatin1String("vo"))
                set = &match.vo;
            if (set) {
                std::optional<QSet<QString>> values = stringSet(value);
                if (!values) {
                    issue(key + QStringLiteral(" must be a non-empty list of non-empty strings"));
                    continue;
                }
                // Also true for an unknown flag, whose kind is empty.
                if (key == QLatin1String("vo") && kind != RemoteFlagKind::overrides) {
                    issue(QStringLiteral("vo only applies to engine_overrides (a device has no VO, "
                                         "a player does)"));
                    continue;
                }
                // Warn in the list's order, once per value.
                QSet<QString> warned;
                // Walks the JSON list because a QSet has no stable order. Reading each item as a
                // string cannot fail here, as stringSet has already refused lists with other
                // types.
                for (const Json& item : value) {
                    const QString v = q(item.get<std::string>());
                    if (warned.contains(v))
                        continue;
                    warned.insert(v);
                    // Values that can never match are reported but stay in the set. In the linux
                    // file, "ios" is a known platform yet draws the warning that it never reads
                    // this file.
                    if (key == QLatin1String("platform")) {
                        if (!kPlatformWires.contains(v))
                            warn(path + QStringLiteral(": unknown platform \"%1\" (never matches)").arg(v));
                        else if (!readersOf(target_.file).contains(v))
                            warn(path + QStringLiteral(": platform \"%1\" never reads the %2 file").arg(v, file));
                    } else if (key == QLatin1String("abi") && !kAbis.contains(v)) {
                        warn(path + QStringLiteral(": unknown abi \"%1\" (never matches; one of %2)")
                                        .arg(v, kAbis.join(QLatin1Char('|'))));
                    } else if (key == QLatin1String("vo")) {
                        if (!kVoWires.contains(v))
                            warn(path + QStringLiteral(": unknown vo \"%1\" (never matches; one of %2)")
                                            .arg(v, kVoWires.join(QLatin1Char('|'))));
                        else if (v == QLatin1String("mediacodec") &&
                                 target_.file != RemoteFlagsPlatformFile::android)
                            warn(path + QStringLiteral(": vo \"%1\" never occurs in the %2 file").arg(v, file));
                    }
                }
                *set = std::move(values);
            } else if (key == QLatin1String("build") || key == QLatin1String("sdk") ||
                       key == QLatin1String("ram_mb")) {
                auto bounds = range<qint64>(value, [](const Json& v) { return jsonInteger(v); });
                // Both ends are inclusive, so equal bounds are accepted and select one value: 30
                // to 30 passes, 30 to 28 is refused.
                if (!bounds || (bounds->first && bounds->second && *bounds->first > *bounds->second)) {
                    issue(key + QStringLiteral(" must be {\"min\": int, \"max\": int} with at least "
                                               "one bound and min <= max"));
                    continue;
                }
                const IntRange parsed{bounds->first, bounds->second};
                (key == QLatin1String("build") ? match.build
                 : key == QLatin1String("sdk") ? match.sdk
                                               : match.ramMb) = parsed;
            } else if (key == QLatin1String("os")) {
                auto bounds = range<DottedVersion>(value, [](const Json& v) -> std::optional<DottedVersion> {
                    if (!v.is_string())
                        return std::nullopt;
                    return parseDottedVersion(q(v.get<std::string>()));
                });
                // Compared part by part as numbers, not as text: min "9.5" with max "10" is a
                // valid range.
                if (!bounds || (bounds->first && bounds->second &&
                                compareDottedVersions(*bounds->first, *bounds->second) > 0)) {
                    issue(QStringLiteral("os must be {\"min\": \"x.y\", \"max\": \"x.y\"} with at "
                                         "least one bound and min <= max"));
                    continue;
                }
                match.os = VersionRange{bounds->first, bounds->second};
            } else {
                // Ignoring a condition this build does not know would widen the rule to devices
                // the condition was there to exclude, so the rule is made to match none.
                issue(QStringLiteral("unknown condition \"%1\"").arg(key));
            }
        }
        return match;
    }

    RemoteFlagsTarget target_;
};

// A refusal carries its reason and no warnings.
RemoteFlagsParseResult refused(const QString& reason) { return {std::nullopt, reason, {}}; }

QString targetList() {
    QStringList paths;
    for (const RemoteFlagsTarget& target : RemoteFlagsTarget::all())
        paths << target.path();
    return paths.join(QStringLiteral(", "));
}

} // namespace

QString toWire(RemoteFlagsChannel channel) {
    // Everything but v1 is written as "dev", so a further channel needs a case of its own here.
    return channel == RemoteFlagsChannel::v1 ? QStringLiteral("v1") : QStringLiteral("dev");
}

QString toWire(RemoteFlagsPlatformFile file) {
    switch (file) {
    case RemoteFlagsPlatformFile::android:
        return QStringLiteral("android");
    case RemoteFlagsPlatformFile::ios:
        return QStringLiteral("ios");
    case RemoteFlagsPlatformFile::macos:
        return QStringLiteral("macos");
    case RemoteFlagsPlatformFile::linux:
        return QStringLiteral("linux");
    }
    return {};
}

// For example "v1/linux". A document's "target" is compared with this exact text, so changing a
// wire name makes documents that use the old one unreadable.
QString RemoteFlagsTarget::path() const {
    return toWire(channel) + QLatin1Char('/') + toWire(file);
}

const std::array<RemoteFlagsTarget, 8>& RemoteFlagsTarget::all() {
    using C = RemoteFlagsChannel;
    using F = RemoteFlagsPlatformFile;
    // Every pair of channel and file must be listed: tryParse accepts only what is here, so a pair
    // left out would be refused as an unknown target.
    static const std::array<RemoteFlagsTarget, 8> targets{
        RemoteFlagsTarget{C::v1, F::android},  RemoteFlagsTarget{C::v1, F::ios},
        RemoteFlagsTarget{C::v1, F::macos},    RemoteFlagsTarget{C::v1, F::linux},
        RemoteFlagsTarget{C::dev, F::android}, RemoteFlagsTarget{C::dev, F::ios},
        RemoteFlagsTarget{C::dev, F::macos},   RemoteFlagsTarget{C::dev, F::linux}};
    return targets;
}

// The match is exact, with no trimming or change of case.
std::optional<RemoteFlagsTarget> RemoteFlagsTarget::tryParse(const QString& text) {
    for (const RemoteFlagsTarget& target : all()) {
        if (target.path() == text)
            return target;
    }
    return std::nullopt;
}

std::optional<DottedVersion> parseDottedVersion(const QString& text) {
    // One to four parts of at most six digits, so a part never exceeds 999999 and cannot overflow
    // an int. "14.2.1" becomes 14, 2, 1.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,6}(\\.\\d{1,6}){0,3}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    DottedVersion version;
    for (const QString& part : text.split(QLatin1Char('.')))
        version << part.toInt();
    return version;
}

// Negative, zero or positive as a is older than, equal to or newer than b. Missing parts count as
// 0, so "14" equals "14.0", and "9.5" is below "10".
int compareDottedVersions(const DottedVersion& a, const DottedVersion& b) {
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Both bounds are inclusive, and an empty one does not limit.
bool IntRange::contains(qint64 value) const {
    return (!min || value >= *min) && (!max || value <= *max);
}

// A max of "14" means 14.0, not all of 14: version 14.1 compares greater and falls outside.
bool VersionRange::contains(const DottedVersion& version) const {
    if (min && compareDottedVersions(version, *min) < 0)
        return false;
    return !max || compareDottedVersions(version, *max) <= 0;
}

std::optional<RemoteFlag> remoteFlagNamed(const QString& name) {
    for (const RemoteFlag& flag : kRemoteFlagCatalogue) {
        if (flag.name() == name)
            return flag;
    }
    return std::nullopt;
}

RemoteFlagsParseResult parseRemoteFlags(const QByteArray& bytes, const RemoteFlagsTarget& target) {
    // Checked first, so that no oversized input is decoded or parsed.
    if (bytes.size() > kRemoteFlagsMaxBytes)
        return refused(QStringLiteral("document too large: %1 bytes > %2")
                           .arg(bytes.size())
                           .arg(kRemoteFlagsMaxBytes));
    // Stateless makes a multi-byte sequence cut off at the end count as an error; otherwise the
    // decoder would hold it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder is lazy: it reads the bytes only when its result is taken.
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        return refused(QStringLiteral("document is not valid UTF-8"));
    Json root;
    try {
        root = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        // Only the decoder's own refusals are caught (a syntax error, a number beyond a double):
        // their messages name what it could not read.
        return refused(QStringLiteral("document is not valid JSON: ") + QString::fromUtf8(error.what()));
    }
    if (!root.is_object())
        return refused(QStringLiteral("document is not a JSON object"));
    const Json* schema = member(root, "schema");
    // An absent, non-integer or different schema is refused alike: an empty result from
    // jsonInteger also compares unequal to 1.
    if (!schema || jsonInteger(*schema) != 1)
        return refused(QStringLiteral("unsupported schema %1 (this build reads 1)").arg(jsonText(schema)));
    const Json* targetJson = member(root, "target");
    std::optional<RemoteFlagsTarget> named;
    if (targetJson && targetJson->is_string())
        named = RemoteFlagsTarget::tryParse(q(targetJson->get<std::string>()));
    if (!named)
        return refused(QStringLiteral("unknown target %1 (one of %2)").arg(jsonText(targetJson), targetList()));
    // A signature covers the bytes but not where they were fetched from. This check keeps a
    // validly signed "v1/ios" document from being accepted as "v1/linux".
    if (!(*named == target))
        return refused(QStringLiteral("target %1 is not this file (%2)").arg(named->path(), target.path()));
    const Json* revJson = member(root, "rev");
    const std::optional<qint64> rev = revJson ? jsonInteger(*revJson) : std::nullopt;
    // The upper limit makes the later narrowing to int lossless: 2147483647 is accepted,
    // 2147483648 refused.
    if (!rev || *rev < 1 || *rev > std::numeric_limits<int>::max())
        return refused(QStringLiteral("rev must be a positive integer, got %1").arg(jsonText(revJson)));
    const Json* flags = member(root, "flags");
    if (!flags || !flags->is_object())
        return refused(QStringLiteral("flags must be a JSON object"));

    Parser parser(target);
    // From here on problems give warnings only. "note" is allowed but never read, and "issued" is
    // only checked for its type; neither reaches the document.
    static const QStringList topLevel{"schema", "target", "rev", "issued", "note", "flags"};
    for (const auto& [key, value] : root.items()) {
        if (!topLevel.contains(q(key)))
            parser.warnings << QStringLiteral("unknown top-level key \"%1\" (ignored)").arg(q(key));
    }
    if (const Json* issued = member(root, "issued"); issued && !issued->is_string())
        parser.warnings << QStringLiteral("issued must be a string (ignored)");

    RemoteFlagsDocument document;
    document.rev = int(*rev);
    for (const auto& [rawName, entry] : flags->items()) {
        const QString name = q(rawName);
        // Tested before the parser sees the entry, so no rules for this flag can reach the
        // document, whatever they say.
        if (name == QLatin1String("tls_verify")) {
            parser.warnings << QStringLiteral("flags.tls_verify: never remotely controllable "
                                              "(playback TLS verification is never switched off "
                                              "remotely — ship a forced update instead) — discarded");
            continue;
        }
        // A discarded flag is simply missing from the result, while the document and its other
        // flags still count.
        if (auto rules = parser.flag(name, entry))
            document.flags.insert(name, std::move(*rules));
    }
    return {std::move(document), std::nullopt, std::move(parser.warnings)};
}

} // namespace kestro
