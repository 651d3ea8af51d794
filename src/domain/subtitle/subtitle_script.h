#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestro {

// The writing system a subtitle track or a font face is made for; a track that needs no
// special script has none.
enum class SubtitleScript {
    hans,
    hant,
    hantHk,
    japanese,
    korean,
    latin1,
    latinExtended,
    vietnamese,
    cyrillic,
    greek,
    arabic,
    hebrew,
    thai,
    devanagari,
};

// Every script, in the enumeration's order (the order coverage is judged in).
inline constexpr std::array<SubtitleScript, 14> kSubtitleScripts = {
    SubtitleScript::hans,       SubtitleScript::hant,          SubtitleScript::hantHk,
    SubtitleScript::japanese,   SubtitleScript::korean,        SubtitleScript::latin1,
    SubtitleScript::latinExtended, SubtitleScript::vietnamese, SubtitleScript::cyrillic,
    SubtitleScript::greek,      SubtitleScript::arabic,        SubtitleScript::hebrew,
    SubtitleScript::thai,       SubtitleScript::devanagari,
};

// The value's name: "hans", "hantHk", …
QString subtitleScriptName(SubtitleScript script);
// "SubtitleScript." and the value's name.
QString toString(SubtitleScript script);

// The script a font face is made for, from its family name and the language tags it declares:
// none for a "mono" family; then the Chinese, Japanese and Korean tags; then the last word of
// the family (SC, TC, HK or HC, JP, KR).
std::optional<SubtitleScript> subtitleScriptOfFace(const QString& family,
                                                   const QStringList& locales);

// The code points that show whether a font covers the script.
const std::vector<std::uint32_t>& subtitleScriptProbes(SubtitleScript script);

} // namespace kestro
