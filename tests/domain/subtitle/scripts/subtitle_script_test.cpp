// Which writing system a subtitle track and a font face stand for.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "domain/subtitle/subtitle_script.h"

namespace kestro {
namespace {

using Script = SubtitleScript;

TEST(SubtitleScriptFor, LanguageThenTitle) {
    struct Case {
        std::optional<QString> language;
        std::optional<QString> title;
        std::optional<Script> script;
    };
    for (const Case& c : std::vector<Case>{
             {"zh_TW", std::nullopt, Script::hant},
             {" zh-Hant-HK ", std::nullopt, Script::hantHk},
             {"ZH-HANS-CN", "Traditional", Script::hans},
             // The first part decides when the whole tag is unknown.
             {"pt-BR", std::nullopt, Script::latin1},
             {"sr-Latn", std::nullopt, Script::latinExtended},
             {"sr", std::nullopt, Script::cyrillic},
             {"ja-JP", "English", Script::japanese},
             // Chinese without a region: the title decides, word or fragment.
             {"zh", "Chinese (Traditional)", Script::hant},
             {"chi", "简体中文", Script::hans},
             {"zho", "Subs [CHS]", Script::hans},
             {"chi", "sc-tc", std::nullopt}, // one token "sc-tc", which is no word
             {"chi", "SC TC", std::nullopt},
             {"zh", "简繁双语", std::nullopt},
             {"zh", "粤语 繁体", Script::hantHk},
             {"zh", "zh-hk", Script::hantHk},
             {"cmn", "Chinese", std::nullopt},
             // Chinese never falls back to the characters.
             {"zh", "Русский", std::nullopt},
             // Plain-Latin languages need nothing, whatever the title.
             {"en", "日本語", std::nullopt},
             {"eng-US", "Korean", std::nullopt},
             // Undetermined or unknown tags: words, fragments, then character ranges.
             {"und", "Русские субтитры", Script::cyrillic},
             {std::nullopt, "にほんご 日本", Script::japanese},
             {"", "한국어", Script::korean},
             {"unk", "Japanese", Script::japanese},
             {"xx", "עברית", Script::hebrew},
             {"mul", "Ελληνικά και English", Script::greek},
             {"und", "한국 日本語", std::nullopt},
             // Korean stands before kana in the ranges, whatever the order in the title.
             {"und", "かな 한", Script::korean},
             {"und", "Plain title", std::nullopt},
             {std::nullopt, std::nullopt, std::nullopt},
         }) {
        EXPECT_EQ(subtitleScriptFor(c.language, c.title), c.script)
            << c.language.value_or("none").toStdString() << " / "
            << c.title.value_or("none").toStdString();
    }
}

TEST(SubtitleScriptOfFace, LocalesThenLastWordOfTheFamily) {
    struct Case {
        QString family;
        QStringList locales;
        std::optional<Script> script;
    };
    for (const Case& c : std::vector<Case>{
             {"Sample Sans Mono SC", {}, std::nullopt},
             {"Sample Serif TC", {}, Script::hant},
             {"Sample  Sans\tHK", {}, Script::hantHk},
             {"Sample HC", {}, Script::hantHk},
             {QString::fromUtf8("Sample\u00A0Serif\u3000JP"), {}, Script::japanese},
             {"Sample JP", {}, Script::japanese},
             {"Sample KR", {}, Script::korean},
             {"Sample SC Bold", {}, std::nullopt},
             {"", {}, std::nullopt},
             // A Hong Kong tag wins wherever it stands; otherwise the first tag that matches.
             {"Sample SC", {"ja", "zh_Hant_HK"}, Script::hantHk},
             {"Sample SC", {"en", "zh-Hant"}, Script::hant},
             {"Sample", {"zh-TW"}, Script::hant},
             {"Sample", {"zh-Bopo"}, Script::hant},
             {"Sample", {" ZH "}, Script::hans},
             {"Sample", {"zh-Hans-SG", "ja"}, Script::hans},
             {"Sample", {"ja-JP"}, Script::japanese},
             {"Sample", {"ko"}, Script::korean},
             {"Sample", {"ko-KR"}, Script::korean},
             // No tag matches: the family's last word decides.
             {"Sample KR", {"kok", "en"}, Script::korean},
         }) {
        EXPECT_EQ(subtitleScriptOfFace(c.family, c.locales), c.script)
            << c.family.toStdString() << " " << c.locales.join(',').toStdString();
    }
}

TEST(SubtitleScriptProbes, EveryScriptHasItsProbesAndName) {
    EXPECT_EQ(subtitleScriptProbes(Script::hans), (std::vector<char32_t>{0x8FD9, 0x4EEC}));
    EXPECT_EQ(subtitleScriptProbes(Script::hantHk), subtitleScriptProbes(Script::hant));
    EXPECT_EQ(subtitleScriptProbes(Script::latin1),
              (std::vector<char32_t>{0x00E9, 0x00FC, 0x00F1, 0x00E7}));
    EXPECT_EQ(subtitleScriptProbes(Script::devanagari), (std::vector<char32_t>{0x0915, 0x093E}));
    EXPECT_EQ(toString(Script::hantHk), "SubtitleScript.hantHk");
    EXPECT_EQ(toString(Script::devanagari), "SubtitleScript.devanagari");
    // A script's probes must fall in the ranges that detect it.
    for (const Script script : {Script::japanese, Script::korean, Script::cyrillic, Script::greek,
                                Script::arabic, Script::hebrew, Script::thai, Script::devanagari}) {
        QString probes;
        for (const char32_t cp : subtitleScriptProbes(script))
            probes += QString::fromUcs4(&cp, 1);
        EXPECT_EQ(subtitleScriptFor("und", probes), script) << toString(script).toStdString();
    }
}

} // namespace
} // namespace kestro
