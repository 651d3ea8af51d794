// Ranking subtitle tracks by language: the device's list, the wanted list a preference makes,
// file-name tails, and the choices built on them.
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "domain/subtitle/subtitle_language_matcher.h"
#include "support/console_capture.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace subtitle_language;

// Pins the path from a device language tag to a chosen subtitle track. The tag is parsed into a
// locale, the locale gives ordered groups of language keys, a preference reshapes those groups,
// and a track ranks by the first group it matches. Where tracks are ranked or picked, the groups
// come from the current device language, so a DeviceLanguage object must be alive during the call.
// The later tests cover the choices built on that rank: the best match, the server's default, a
// switch when tracks arrive late, and the fetch order of sidecar files.
SubtitleTrackInfo track(QString id, std::optional<QString> language, QString title,
                        bool external = false, bool forced = false,
                        QString codec = QStringLiteral("subrip")) {
    SubtitleTrackInfo t;
    t.id = std::move(id);
    t.language = std::move(language);
    t.title = std::move(title);
    t.isExternal = external;
    t.isForced = forced;
    t.codec = std::move(codec);
    return t;
}

// Carries no language on purpose: the name goes in as the title of an external track, so a
// language can only be read from the name itself.
SubtitleTrackInfo file(QString id, QString name) {
    return track(std::move(id), std::nullopt, std::move(name), true);
}

// For the tests where drawability must not influence the choice.
bool anyTrackUsable(const SubtitleTrackInfo&) {
    return true;
}

// Text tracks pass as they are; a bitmap track passes only if its mpvCanRender flag is set.
bool drawable(const SubtitleTrackInfo& t) {
    return !t.isBitmapSubtitle() || t.mpvCanRender;
}

// Replaces the source of device languages with a single tag for as long as the object lives. Tests
// that need two devices put each one in its own block or loop turn, so that the first is gone
// before the second is set.
class DeviceLanguage {
public:
    // The lambda holds its own copy of the tag, as it is called after the constructor has
    // returned.
    explicit DeviceLanguage(QString tag)
        : scope_{DeviceLanguagesSource{[tag] { return QStringList{tag}; }}} {}

private:
    ScopedInstance<DeviceLanguagesSource> scope_;
};

// Key order counts, since the lists are compared as printed text. The bare code "chi" stands in
// this group and not in the traditional one, which decides where Chinese tracks without a script
// end up.
const QStringList kSimplified{"zh-hans", "zhs", "chs", "zh-cn", "chi"};
const QStringList kTraditional{"zh-hant", "zht", "cht", "zh-tw", "zh-hk"};
const QStringList kGeneric{"zh", "chinese"};
const QStringList kEnglish{"en", "eng", "english"};
// The position of a group is its rank: with this list a traditional track ranks 1 and an English
// one 3.
const LanguageGroups kSimplifiedFirst{kSimplified, kTraditional, kGeneric, kEnglish};
const LanguageGroups kTraditionalFirst{kTraditional, kSimplified, kGeneric, kEnglish};

TEST(SubtitleLanguageMatcherTest, DeviceTagsParseAsTextWithDeprecatedSubtagsReplaced) {
    // The expected parts are language, script and country, in lower case and empty when absent.
    // "zh_CN.UTF-8" loses its charset and splits at the underscore, while "C" and "POSIX" count as
    // English. Replacement covers countries as well as languages: "my-BU" becomes my with mm.
    const std::vector<std::pair<QString, DeviceLocale>> cases{
        {"zh-CN", {"zh", "", "cn"}},       {"zh-TW", {"zh", "", "tw"}},
        {"zh-HK", {"zh", "", "hk"}},       {"zh-Hant-CN", {"zh", "hant", "cn"}},
        {"zh_CN.UTF-8", {"zh", "", "cn"}}, {"C", {"en", "", ""}},
        {"POSIX", {"en", "", ""}},         {"iw-IL", {"he", "", "il"}},
        {"in", {"id", "", ""}},            {"mo-MD", {"ro", "", "md"}},
        {"de-DD", {"de", "", "de"}},       {"my-BU", {"my", "", "mm"}},
        {"fr-ZR", {"fr", "", "cd"}},       {"es-419", {"es", "", "419"}},
    };
    for (const auto& [tag, expected] : cases)
        EXPECT_EQ(parseDeviceLocale(tag), expected) << tag.toStdString();
}

TEST(SubtitleLanguageMatcherTest, EachDeviceLocaleGivesItsWantedList) {
    // A Chinese device gets both script groups, the generic one and English. An English device
    // gets only English and generic Chinese, and a Japanese one its own language and English.
    // Without a country the script "hant" does decide, as "zh-Hant" shows.
    const std::vector<std::pair<QString, LanguageGroups>> cases{
        {"zh-CN", kSimplifiedFirst},
        {"zh-TW", kTraditionalFirst},
        {"zh-HK", kTraditionalFirst},
        // Only the script "hans" is asked before the country.
        {"zh-Hant-CN", kSimplifiedFirst},
        {"zh-Hant", kTraditionalFirst},
        {"zh-MO", kSimplifiedFirst},
        {"en-US", {kEnglish, kGeneric}},
        {"C", {kEnglish, kGeneric}},
        {"ja-JP", {{"ja"}, kEnglish}},
    };
    for (const auto& [tag, expected] : cases) {
        // Has to stand before the call below, because deviceLocale reads the source it replaces.
        DeviceLanguage device(tag);
        // Comparing the printed form checks the order of groups and keys, and makes a failure
        // readable.
        EXPECT_EQ(describe(systemLanguages(deviceLocale())), describe(expected))
            << tag.toStdString();
    }
}

TEST(SubtitleLanguageMatcherTest, APreferenceReshapesTheDeviceList) {
    const LanguageGroups english{kEnglish, kGeneric};
    // The device's groups are passed in directly, so no device language has to be replaced here.
    struct Case {
        LanguageGroups device;
        QString preferred;
        LanguageGroups expected;
    };
    // An empty preference or "auto" leaves the list alone. A preference that belongs to a group
    // moves that group to the front: "zh-TW" lifts the traditional group and puts its own key
    // first, and "en_GB" is added ahead of the English keys as "en-gb". "zh" joins the end of the
    // simplified group on a simplified device, but forms a group of its own on an English one.
    // "pt-BR" belongs nowhere, so it opens a new group with the full tag before the bare language.
    const std::vector<Case> cases{
        {kSimplifiedFirst, "", kSimplifiedFirst},
        {kSimplifiedFirst, "auto", kSimplifiedFirst},
        {kSimplifiedFirst,
         "zh-TW",
         {{"zh-tw", "zh-hant", "zht", "cht", "zh-hk"}, kSimplified, kGeneric, kEnglish}},
        {kSimplifiedFirst, "chi", {{"zh-hans", "zhs", "chs", "zh-cn", "chi"}, kTraditional,
                                   kGeneric, kEnglish}},
        {kSimplifiedFirst, "zh", {{"zh-hans", "zhs", "chs", "zh-cn", "chi", "zh"}, kTraditional,
                                  kGeneric, kEnglish}},
        {english, "ja", {{"ja"}, kEnglish, kGeneric}},
        {english, "zh", {{"zh"}, kEnglish, kGeneric}},
        {english, "en_GB", {{"en-gb", "en", "eng", "english"}, kGeneric}},
        {english, "pt-BR", {{"pt-br", "pt"}, kEnglish, kGeneric}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(wantedLanguages(c.preferred, c.device)), describe(c.expected))
            << c.preferred.toStdString() << " on " << describe(c.device).toStdString();
    }
}

TEST(SubtitleLanguageMatcherTest, FileNameTailsGiveTagsAndPartialness) {
    // No tail and an empty tail differ: no value means the title is not taken as a subtitle file
    // name (the .mkv case), an empty list means it is one but ends in no known words.
    struct Case {
        QString name;
        std::optional<QStringList> tail;
        QStringList tags;
        bool partial;
    };
    // A tail word need not be a language: "2020" stays in the tail but gives no tag. Neighbouring
    // parts join into one tag, so zh, hant, tw become "zh-hant-tw". For partialness the order
    // matters: "forced" before "eng" does not count, after it it does, and a following "full"
    // cancels it. The Chinese words give no tag, only a tail.
    const std::vector<Case> cases{
        {"Movie.Name.2020.chs.srt", QStringList{"2020", "chs"}, {"chs"}, false},
        {"Movie.zh.hant.tw.ass", QStringList{"zh", "hant", "tw"}, {"zh-hant-tw"}, false},
        {"Movie.pt.br.srt", QStringList{"pt", "br"}, {"pt-br"}, false},
        {"Movie.forced.eng.srt", QStringList{"forced", "eng"}, {"eng"}, false},
        {"Movie.eng.forced.srt", QStringList{"eng", "forced"}, {"eng"}, true},
        {"Movie.eng.forced.full.srt", QStringList{"eng", "forced", "full"}, {"eng"}, false},
        {"Movie.signs.srt", QStringList{"signs"}, {}, true},
        {"Movie.简体中文.srt", QStringList{"简体中文"}, {}, false},
        {"Movie.Subtitle.srt", QStringList{}, {}, false},
        {"Movie.Subtitle.mkv", std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const SubtitleTrackInfo t = file("3", c.name);
        EXPECT_EQ(fileNameTail(t), c.tail);
        EXPECT_EQ(languageTags(t), c.tags);
        // The track is its own only neighbour, so the result rests on the file name and not on a
        // fuller track beside it.
        EXPECT_EQ(isPartial(t, {t}), c.partial);
    }
    // Embedded tracks have no tail: their title is only words.
    EXPECT_EQ(fileNameTail(track("2", "eng", "Movie.eng.forced.srt")), std::nullopt);
}

TEST(SubtitleLanguageMatcherTest, TagsMatchKeysByCodeAndLeadingParts) {
    // Matching runs one way: a tag may be more specific than the key, never less. "zh-cn"
    // satisfies the key "zh", but "zh" does not satisfy "zh-cn". Two- and three-letter codes of
    // one language are equal, so "zho" meets "chi" and "en_US" meets "eng".
    const std::vector<std::tuple<QString, QString, bool>> cases{
        {"zh-hans-cn", "zh-hans", true}, {"zh-cn", "zh", true}, {"zh", "zh-cn", false},
        {"chi", "zh", true},             {"zho", "chi", true},  {"en_US", "eng", true},
        {"zh-hant", "zh-hans", false},   {"eng", "en-us", false},
    };
    for (const auto& [tag, key, matches] : cases)
        EXPECT_EQ(languageTagMatches(tag, key), matches) << tag.toStdString() << " / "
                                                         << key.toStdString();
    // Titles match whole words for ASCII patterns, anywhere for Chinese ones.
    EXPECT_TRUE(matchesLanguage(track("1", std::nullopt, "CHS"), "zh-hans"));
    EXPECT_FALSE(matchesLanguage(track("1", std::nullopt, "chsx"), "zh-hans"));
    EXPECT_TRUE(matchesLanguage(track("1", std::nullopt, "简体中文"), "zh-hans"));
    // Equal text is not enough: tag and key are both "sdh", yet that is not accepted as a
    // language.
    EXPECT_FALSE(matchesLanguage(track("1", "sdh", "x"), "sdh"));
}

TEST(SubtitleLanguageMatcherTest, ChineseTracksLandInTheirScriptGroups) {
    // The first track has only a tag, the other two share the tag "chi" and differ in their
    // titles, so any difference between them comes from the title.
    const SubtitleTrackInfo plainZh = track("1", "zh", "");
    const SubtitleTrackInfo chiTraditional = track("2", "chi", "繁體中文");
    const SubtitleTrackInfo chiSimplified = track("3", "chi", "简体");
    {
        DeviceLanguage device("zh-TW");
        // Through the key "chi" of the simplified group.
        EXPECT_EQ(languageRank(plainZh, ""), 1);
        EXPECT_EQ(languageRank(chiTraditional, ""), 0);
        // The simplified track stands first in the list, so the result cannot come from list
        // order.
        EXPECT_EQ(findBestMatch({SubtitleTrackInfo::off(), chiSimplified, chiTraditional}, "",
                                anyTrackUsable)
                      ->id,
                  "2");
    }
    {
        DeviceLanguage device("zh-CN");
        // The tag "chi" alone would put this track in group 0 on this device; its traditional
        // title moves it to group 1.
        EXPECT_EQ(languageRank(chiTraditional, ""), 1);
        // Again the wrong script is listed first, and must lose by rank.
        EXPECT_EQ(findBestMatch({chiTraditional, chiSimplified}, "", anyTrackUsable)->id, "3");
    }
}

TEST(SubtitleLanguageMatcherTest, FindBestMatchOrdersWithinAndAcrossGroups) {
    const SubtitleTrackInfo off = SubtitleTrackInfo::off();
    struct Case {
        const char* name;
        QString device;
        QString preferred;
        std::vector<SubtitleTrackInfo> tracks;
        std::optional<QString> expected;
    };
    // A bitmap codec with rendering switched off is what the drawable predicate turns down. The
    // track is otherwise a plain English one and listed first, so only that predicate can make it
    // lose.
    SubtitleTrackInfo pgsEng = track("4", "eng", "", false, false, "hdmv_pgs_subtitle");
    pgsEng.mpvCanRender = false;
    // The Off entry is never a result, even when it is the only track. A file without a language
    // is assumed to suit the viewer on an English device and beats the embedded English track, but
    // on a Chinese device a labelled Chinese track goes before it. Within one group external beats
    // embedded and full beats partial. When no group matches, the first usable external track is
    // taken, then the first track that is not Off.
    const std::vector<Case> cases{
        {"only Off", "en-US", "", {off}, std::nullopt},
        {"nothing", "en-US", "", {}, std::nullopt},
        {"an unlabelled file beats embedded tracks of the home group",
         "en-US",
         "",
         {off, track("2", "eng", "English"), file("9", "Movie.srt")},
         "9"},
        {"in a Chinese home group a labelled embedded track comes first",
         "zh-CN",
         "",
         {off, file("9", "Movie.srt"), track("2", "chi", "简体")},
         "2"},
        {"a specific external track beats a specific embedded one",
         "en-US",
         "",
         {off, track("2", "eng", ""), file("9", "Movie.en.srt")},
         "9"},
        {"the preferred language goes first",
         "en-US",
         "ja",
         {off, track("2", "eng", ""), track("3", "jpn", "")},
         "3"},
        {"full before partial",
         "en-US",
         "",
         {off, track("2", "eng", "Signs"), track("3", "eng", "Dialogue")},
         "3"},
        {"an undrawable track gives way to a usable one of the group",
         "en-US",
         "",
         {off, pgsEng, track("5", "eng", "")},
         "5"},
        {"no wanted language: the first usable external track",
         "en-US",
         "",
         {off, track("2", "fre", ""), file("9", "Movie.fre.srt")},
         "9"},
        {"no wanted language, nothing external: the first track",
         "en-US",
         "",
         {off, track("2", "fre", ""), track("3", "ger", "")},
         "2"},
    };
    for (const Case& c : cases) {
        // Made anew in each turn, as the wanted groups are read from the device during
        // findBestMatch.
        DeviceLanguage device(c.device);
        const auto best = findBestMatch(c.tracks, c.preferred, drawable);
        // An absent result is turned into an empty id first, so the cases that expect nothing
        // compare without reading a missing track.
        EXPECT_EQ(best ? std::optional<QString>(best->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(SubtitleLanguageMatcherTest, FindBestMatchTellsTheDebugConsoleWhatItWeighed) {
    DeviceLanguage device("zh-TW");
    // A secret in a title shows that each line is redacted on its way out.
    const std::vector<SubtitleTrackInfo> tracks{
        SubtitleTrackInfo::off(), track("2", "eng", "English"),
        file("3", "http://u:pw@nas/Movie.cht.srt"), track("4", std::nullopt, "繁體")};
    {
        // Starts before the call, since the lines are written while findBestMatch runs. The
        // expected text is compared as a whole, so wording, order and number of lines are all
        // fixed.
        test::ConsoleCapture console;
        // Track 4 is traditional Chinese by its title too, but embedded; the file wins with "cht"
        // from its name.
        EXPECT_EQ(findBestMatch(tracks, "", anyTrackUsable)->id, "3");
        EXPECT_EQ(console.lines.join('\n').toStdString(),
                  (QStringList{
                      "[Subtitle] findBestMatch: preferredLanguage=, tracks=4",
                      "[Subtitle]   track: id=no, title=Off, language=null, external=false",
                      "[Subtitle]   track: id=2, title=English, language=eng, external=false",
                      "[Subtitle]   track: id=3, title=http://nas/Movie.cht.srt, language=null, "
                      "external=true",
                      "[Subtitle]   track: id=4, title=繁體, language=null, external=false",
                      "[Subtitle] Language priority: [[zh-hant, zht, cht, zh-tw, zh-hk], [zh-hans, "
                      "zhs, chs, zh-cn, chi], [zh, chinese], [en, eng, english]]",
                      "[Subtitle] Found match: http://nas/Movie.cht.srt (null, external=true) "
                      "for [zh-hant, zht, cht, zh-tw, zh-hk]",
                  })
                      .join('\n')
                      .toStdString());
    }
    {
        test::ConsoleCapture console;
        EXPECT_EQ(findBestMatch({SubtitleTrackInfo::off(), track("5", "fre", "Full")}, "ja", anyTrackUsable)
                      ->id,
                  "5");
        // Skips the opening line and one line for each of the two tracks. What remains shows the
        // preferred "ja" at the head of the device's groups, and the fallback to the first track
        // that is not Off because French is in none of them.
        EXPECT_EQ(console.lines.mid(3).join('\n').toStdString(),
                  "[Subtitle] Language priority: [[ja], [zh-hant, zht, cht, zh-tw, zh-hk], "
                  "[zh-hans, zhs, chs, zh-cn, chi], [zh, chinese], [en, eng, english]]\n"
                  "[Subtitle] No match found, using: Full");
    }
}

TEST(SubtitleLanguageMatcherTest, AForcedTrackIsPartialBesideAFullOne) {
    // The forced flag alone does not make a track partial. It takes an embedded track of the same
    // language whose title says it is full: plain "English" is not enough, a full French track
    // does not count, and neither does the external dialogue file.
    const SubtitleTrackInfo forced = track("3", "eng", "", false, true);
    EXPECT_FALSE(isPartial(forced, {forced, track("2", "eng", "English")}));
    EXPECT_TRUE(isPartial(forced, {forced, track("2", "eng", "English Full")}));
    EXPECT_FALSE(isPartial(forced, {forced, track("2", "fre", "Full")}));
    EXPECT_FALSE(isPartial(forced, {forced, file("2", "Movie.eng.dialog.srt")}));
    SubtitleTrackInfo hinted = track("3", "eng", "Signs");
    // A value set on the track itself overrules its title; without it "Signs" would make the track
    // partial.
    hinted.partial = false;
    EXPECT_FALSE(isPartial(hinted, {hinted}));
}

TEST(SubtitleLanguageMatcherTest, MatchServerDefaultTriesItsRulesInOrder) {
    DeviceLanguage device("en-US");
    // Ids and ffIndex values are shifted against each other: ffIndex 3 belongs to track 2. Mixing
    // up the two would pick track 3 and fail the first case.
    const std::vector<SubtitleTrackInfo> tracks{
        SubtitleTrackInfo::off(),
        [] {
            auto t = track("1", "eng", "Commentary");
            t.ffIndex = 2;
            return t;
        }(),
        [] {
            auto t = track("2", "fre", "Main");
            t.ffIndex = 3;
            return t;
        }(),
        track("3", "eng", "Main"),
        file("4", "Movie.ja.srt"),
    };
    // Lets a case fill in just the fields it is about; the others keep their defaults, so no other
    // rule finds anything to match.
    const auto server = [](auto setup) {
        MediaSubtitleTrack s;
        setup(s);
        return s;
    };
    struct Case {
        const char* name;
        MediaSubtitleTrack server;
        QString expected;
    };
    // "srt" agrees with the tracks' codec "subrip", while a bitmap codec voids the ffIndex match.
    // An external title is compared without regard to case or outer spaces. The title "main" fits
    // tracks 2 and 3, and the server's language "en" rules out the French one. "fr" finds the
    // track tagged "fre", and "COMMENT" is found inside "Commentary". With nothing to go by, the
    // first track that is not Off is taken.
    const std::vector<Case> cases{
        {"ffIndex", server([](auto& s) {
             s.ffIndex = 3;
             s.codec = "srt";
         }),
         "2"},
        {"an ffIndex with an incompatible codec falls through to the first",
         server([](auto& s) {
             s.ffIndex = 3;
             s.codec = "hdmv_pgs_subtitle";
         }),
         "1"},
        {"externalTitle", server([](auto& s) {
             s.isExternal = true;
             s.displayTitle = " movie.JA.srt ";
         }),
         "4"},
        {"title skips a conflicting language", server([](auto& s) {
             s.title = "main";
             s.language = "en";
         }),
         "3"},
        {"language", server([](auto& s) { s.language = "fr"; }), "2"},
        {"titleContains", server([](auto& s) { s.displayTitle = "COMMENT"; }), "1"},
        {"first", server([](auto&) {}), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchServerDefault(tracks, c.server, anyTrackUsable)->id, c.expected) << c.name;
    // With Off alone there is no track to fall back on, so the result is empty.
    EXPECT_EQ(matchServerDefault({SubtitleTrackInfo::off()}, {}, anyTrackUsable), std::nullopt);
}

TEST(SubtitleLanguageMatcherTest, LateTracksSwitchOnlyToABetterRankOrAFullTrack) {
    DeviceLanguage device("en-US");
    const SubtitleTrackInfo fre = track("2", "fre", "");
    const SubtitleTrackInfo eng = track("3", "eng", "English");
    const SubtitleTrackInfo engSigns = track("4", "eng", "Signs");
    const SubtitleTrackInfo engFile = file("5", "Movie.en.srt");
    // An empty target means that the current track stays; this keeps that answer comparable beside
    // the ids.
    const auto id = [](const std::optional<SubtitleTrackInfo>& t) {
        return t ? std::optional<QString>(t->id) : std::nullopt;
    };
    // No current track and a current Off are treated alike: the best match is the target.
    EXPECT_EQ(id(lateSwitchTarget({fre, eng}, std::nullopt, "", anyTrackUsable)), "3");
    EXPECT_EQ(id(lateSwitchTarget({fre, eng}, SubtitleTrackInfo::off(), "", anyTrackUsable)), "3");
    EXPECT_EQ(id(lateSwitchTarget({fre, eng}, fre, "", anyTrackUsable)), "3");
    // Same rank: a full current track stays, a partial one gives way.
    EXPECT_EQ(id(lateSwitchTarget({eng, engFile}, eng, "", anyTrackUsable)), std::nullopt);
    // Both tracks are English and share a rank, so partialness alone decides the switch.
    EXPECT_EQ(id(lateSwitchTarget({engSigns, engFile}, engSigns, "", anyTrackUsable)), "5");
    EXPECT_EQ(id(lateSwitchTarget({eng, fre}, eng, "", anyTrackUsable)), std::nullopt);
    // A current track nothing can draw gives way to any usable best.
    const auto notFre = [](const SubtitleTrackInfo& t) { return t.id != "2"; };
    // French and German are both outside the wanted groups, so rank gives no reason to switch;
    // only the refused current track does.
    EXPECT_EQ(id(lateSwitchTarget({fre, track("6", "ger", "")}, fre, "", notFre)), "6");
}

TEST(SubtitleLanguageMatcherTest, SidecarsRankByLanguagePartialnessAndDrawability) {
    DeviceLanguage device("zh-CN");
    struct Case {
        QString name;
        std::optional<QString> language;
        bool decodable;
        bool partial;
        bool first;
        int priority;
    };
    // The priority is twice the group's rank, plus 1 if partial. On this device traditional is
    // group 1 and gives 2, English is group 3 and gives 6, and a language in none of the four
    // groups gives 4 * 2 = 8. A file that cannot be decoded starts at 10, behind all of these,
    // even in the first language. A name without a language counts as rank 0 unless a language is
    // passed along, as with "fre".
    const std::vector<Case> cases{
        {"Movie.chs.srt", std::nullopt, true, false, true, 0},
        {"Movie.chs.srt", std::nullopt, true, true, false, 1},
        {"Movie.cht.srt", std::nullopt, true, false, false, 2},
        {"Movie.eng.srt", std::nullopt, true, false, false, 6},
        {"Movie.srt", std::nullopt, true, false, true, 0},
        {"Movie.srt", "fre", true, false, false, 8},
        {"Movie.chs.idx", std::nullopt, false, false, false, 10},
        {"Movie.chs.idx", std::nullopt, false, true, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // In this table fetching first goes together with priority 0; a partial file in the top
        // language already waits.
        EXPECT_EQ(sidecarFetchFirst(c.name, c.language, "", c.decodable, c.partial), c.first);
        EXPECT_EQ(sidecarPriority(c.name, c.language, "", c.decodable, c.partial), c.priority);
    }
}

} // namespace
} // namespace kestro
