#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestro {

// The writing system a subtitle needs a font for. Simplified and traditional Chinese, Japanese
// and Korean share code points but want their own glyph forms.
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

// "SubtitleScript.hantHk".
QString toString(SubtitleScript script);

// The script a track needs by its language tag and title; none for plain Latin or when nothing
// tells. Either argument may be absent.
std::optional<SubtitleScript> subtitleScriptFor(const std::optional<QString>& language,
                                                const std::optional<QString>& title);
// The script a font face is made for, by its family name and the language tags recorded for it
// (empty when it has none); none for monospaced families and faces that name none.
std::optional<SubtitleScript> subtitleScriptOfFace(const QString& family,
                                                   const QStringList& locales);
// The code points whose glyphs show that a font covers the script.
const std::vector<char32_t>& subtitleScriptProbes(SubtitleScript script);

} // namespace kestro
