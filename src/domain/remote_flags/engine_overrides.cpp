/*
 * Describes which engine options remote rules may set and what to do with the ones that apply.
 * Option values are bounded by whole-value patterns. The subtitle strip travels beside the options
 * as a flag with its own rule and hardness, so it can be removed alone or turned into a verdict
 * that decideFlag weighs against the user's choice.
 */
#include "domain/remote_flags/engine_overrides.h"

#include <QRegularExpression>

namespace kestro {

namespace {

// "^(A)(,(A)){0,7}$" where A is the escaped items joined by "|": one to eight items.
QString commaList(const QStringList& items) {
    QStringList escaped;
    // Escaping keeps an item literal: the dot of "5.1" would otherwise match any character, so
    // "5x1" would pass.
    for (const QString& item : items)
        escaped << QRegularExpression::escape(item);
    const QString any = escaped.join(QLatin1Char('|'));
    return QStringLiteral("^(%1)(,(%1)){0,7}$").arg(any);
}

} // namespace

QString toWire(EngineVoKind kind) {
    switch (kind) {
    case EngineVoKind::mediacodec:
        return QStringLiteral("mediacodec");
    case EngineVoKind::gpu:
        return QStringLiteral("gpu");
    }
    return {};
}

std::optional<EngineVoKind> engineVoKindFromWire(const QString& wire) {
    // Compares against toWire, so the spelling lives in one place; a new kind must also join this
    // list or its name is not recognised.
    for (EngineVoKind kind : {EngineVoKind::mediacodec, EngineVoKind::gpu}) {
        if (toWire(kind) == wire)
            return kind;
    }
    return std::nullopt;
}

QString EngineOverrides::toString() const {
    QStringList entries;
    for (const auto& [key, value] : options.entries())
        entries << key + QStringLiteral(": ") + value;
    QString text =
        QStringLiteral("EngineOverrides({") + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    if (simplifySubtitleEffects)
        text += QStringLiteral(", simplify subtitle effects");
    return text + QLatin1Char(')');
}

EngineOverrides EngineOverrides::withoutStrip() const {
    if (!simplifySubtitleEffects)
        return *this;
    // Starts from defaults, so hard, ruleId and stripRules are cleared without being named. With
    // rules r1, r2 and stripRules r2, the copy keeps r1 only.
    EngineOverrides stripped;
    stripped.options = options;
    for (const QString& rule : rules) {
        if (!stripRules.contains(rule))
            stripped.rules << rule;
    }
    return stripped;
}

RemoteVerdict EngineOverrides::fullAssEffectsVerdict() const {
    if (!simplifySubtitleEffects)
        return {};
    return {hard ? RemoteVerdictKind::hardBlock : RemoteVerdictKind::softBlock, ruleId,
            std::nullopt};
}

const TextMap& kEngineOverrideWhitelist() {
    // The alternatives spell out number ranges without leading zeros: threads run from 0 to 64,
    // and the demuxer size from 1MiB to 256MiB, so "65" and "257MiB" both fail.
    static const TextMap whitelist{
        {QStringLiteral("hwdec"),
         commaList({"no", "auto", "auto-safe", "auto-copy", "mediacodec", "mediacodec-copy",
                    "videotoolbox", "videotoolbox-copy"})},
        {QStringLiteral("hwdec-codecs"),
         QStringLiteral("^(all|[a-z0-9]{2,16}(,[a-z0-9]{2,16}){0,15})$")},
        {QStringLiteral("vd-lavc-threads"), QStringLiteral("^([0-9]|[1-5][0-9]|6[0-4])$")},
        {QStringLiteral("demuxer-max-bytes"),
         QStringLiteral("^([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-6])MiB$")},
        {QStringLiteral("audio-channels"),
         commaList({"auto", "auto-safe", "mono", "stereo", "5.1", "7.1"})},
        {QStringLiteral("sub-ass-override"), QStringLiteral("^strip$")},
    };
    return whitelist;
}

} // namespace kestro
