#include "domain/subtitle/subtitle_script.h"

#include <map>

namespace kestro {

QString subtitleScriptName(SubtitleScript script) {
    switch (script) {
    case SubtitleScript::hans: return QStringLiteral("hans");
    case SubtitleScript::hant: return QStringLiteral("hant");
    case SubtitleScript::hantHk: return QStringLiteral("hantHk");
    case SubtitleScript::japanese: return QStringLiteral("japanese");
    case SubtitleScript::korean: return QStringLiteral("korean");
    case SubtitleScript::latin1: return QStringLiteral("latin1");
    case SubtitleScript::latinExtended: return QStringLiteral("latinExtended");
    case SubtitleScript::vietnamese: return QStringLiteral("vietnamese");
    case SubtitleScript::cyrillic: return QStringLiteral("cyrillic");
    case SubtitleScript::greek: return QStringLiteral("greek");
    case SubtitleScript::arabic: return QStringLiteral("arabic");
    case SubtitleScript::hebrew: return QStringLiteral("hebrew");
    case SubtitleScript::thai: return QStringLiteral("thai");
    case SubtitleScript::devanagari: return QStringLiteral("devanagari");
    }
    return {};
}

QString toString(SubtitleScript script) {
    return QStringLiteral("SubtitleScript.") + subtitleScriptName(script);
}

std::optional<SubtitleScript> subtitleScriptOfFace(const QString& family,
                                                   const QStringList& locales) {
    const QString lowered = family.toLower();
    if (lowered.contains(QLatin1String("mono")))
        return std::nullopt;
    QStringList tags;
    for (const QString& locale : locales)
        tags << locale.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    for (const QString& tag : tags) {
        if (tag == QLatin1String("zh-hant-hk") || tag == QLatin1String("zh-hk") ||
            tag == QLatin1String("zh-hant-mo"))
            return SubtitleScript::hantHk;
    }
    for (const QString& tag : tags) {
        if (tag.startsWith(QLatin1String("zh-hant")) || tag == QLatin1String("zh-tw") ||
            tag == QLatin1String("zh-bopo"))
            return SubtitleScript::hant;
        if (tag.startsWith(QLatin1String("zh-hans")) || tag == QLatin1String("zh-cn") ||
            tag == QLatin1String("zh"))
            return SubtitleScript::hans;
        if (tag == QLatin1String("ja") || tag.startsWith(QLatin1String("ja-")))
            return SubtitleScript::japanese;
        if (tag == QLatin1String("ko") || tag.startsWith(QLatin1String("ko-")))
            return SubtitleScript::korean;
    }
    // simplified() folds every run of white space (U+00A0 too) into one blank.
    const QStringList words = lowered.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString last = words.isEmpty() ? QString() : words.last();
    if (last == QLatin1String("sc"))
        return SubtitleScript::hans;
    if (last == QLatin1String("tc"))
        return SubtitleScript::hant;
    if (last == QLatin1String("hk") || last == QLatin1String("hc"))
        return SubtitleScript::hantHk;
    if (last == QLatin1String("jp"))
        return SubtitleScript::japanese;
    if (last == QLatin1String("kr"))
        return SubtitleScript::korean;
    return std::nullopt;
}

const std::vector<std::uint32_t>& subtitleScriptProbes(SubtitleScript script) {
    static const std::map<SubtitleScript, std::vector<std::uint32_t>> probes = {
        {SubtitleScript::hans, {0x8FD9, 0x4EEC}},
        {SubtitleScript::hant, {0x9019, 0x5011}},
        {SubtitleScript::hantHk, {0x9019, 0x5011}},
        {SubtitleScript::japanese, {0x3042, 0x30A2}},
        {SubtitleScript::korean, {0xD55C, 0xAE00}},
        {SubtitleScript::latin1, {0x00E9, 0x00FC, 0x00F1, 0x00E7}},
        {SubtitleScript::latinExtended, {0x0142, 0x0159, 0x015F}},
        {SubtitleScript::vietnamese, {0x1EA1, 0x01B0, 0x1EC7}},
        {SubtitleScript::cyrillic, {0x0416, 0x044F}},
        {SubtitleScript::greek, {0x03A9, 0x03B1}},
        {SubtitleScript::arabic, {0x0627, 0x0644}},
        {SubtitleScript::hebrew, {0x05D0, 0x05E9}},
        {SubtitleScript::thai, {0x0E01, 0x0E32}},
        {SubtitleScript::devanagari, {0x0915, 0x093E}},
    };
    return probes.at(script);
}

} // namespace kestro
