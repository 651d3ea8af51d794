// The subtitle font set: the bundled Noto collection, hand-built collections that exercise the
// choice of base face and per-script families, and the answers of the prepared setup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/diagnostics/cjk_font_info.h"
#include "domain/subtitle/fonts/font_bytes.h"
#include "domain/subtitle/subtitle_fonts.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace test::font_bytes;
using S = SubtitleScript;

// Follows a folder of font files to the answers of a SubtitleFontSetup. prepareOver installs a
// freshly constructed SubtitleFonts for one folder as the current instance, waits for its result
// and removes the instance on return, so one test's answer does not carry into the next.
// Collections built from faceTables drive the choice of base face and sibling families, while
// later cases fill a setup by hand to reach its fallbacks. The application log is checked too,
// because it names the file and face index that were chosen.
std::optional<SubtitleFontSetup> prepareOver(const QString& directory) {
    ScopedInstance<SubtitleFonts> fonts{SubtitleFonts(directory)};
    return test::runTask(SubtitleFonts::instance().prepareBundled().wait());
}

// A face named `family` whose format-12 map covers the base probes plus `extra` ranges.
std::vector<Table> faceTables(const QString& family, std::vector<Group> extra = {}) {
    // The third number of a group is the glyph of its first code point, and the rest follow on.
    // Digits take glyphs 1 to 10, capitals 11 to 36 and small letters 37 to 62; the Hanzi start at
    // 100, clear of them.
    std::vector<Group> groups = {{0x30, 0x39, 1}, {0x41, 0x5A, 11}, {0x61, 0x7A, 37},
                                 {0x4E00, 0x9FFF, 100}};
    groups.insert(groups.end(), extra.begin(), extra.end());
    // Format 12 needs its groups in ascending order of start. Kana at 0x3040 is appended last but
    // belongs before the Hanzi at 0x4E00, so the list is sorted after the insert.
    std::sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.start < b.start; });
    // The metrics give a round ratio: 880 above plus 120 below over 1000 units per em is 1.0, the
    // value the setup is later expected to report.
    return {familyName(family), cmap({{3, 10, format12(groups)}}), head(1000), os2(880, 120)};
}

TEST(SubtitleFontsTest, TheBundledNotoCollectionGivesItsScripts) {
    const QString directory = bundledSubtitleFontsDirectory();
    const QString file = directory + QStringLiteral("/NotoSansCJK-Regular.ttc");
    // Face indices count from zero, so index 2 is the third of the ten faces. The log line at the
    // end of this test must name the same index.
    EXPECT_EQ(readFontFaceCount(file), 10);
    EXPECT_EQ(readFontFamilyName(file, 2), QStringLiteral("Noto Sans CJK SC"));

    test::AppLogTail log;
    const std::optional<SubtitleFontSetup> setup = prepareOver(directory);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->fontsDirectory, directory);
    EXPECT_EQ(setup->defaultFamily, QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(setup->familiesPerScript, (std::map<S, QString>{
                                            {S::hans, QStringLiteral("Noto Sans CJK SC")},
                                            {S::hant, QStringLiteral("Noto Sans CJK TC")},
                                            {S::hantHk, QStringLiteral("Noto Sans CJK HK")},
                                            {S::japanese, QStringLiteral("Noto Sans CJK JP")},
                                            {S::korean, QStringLiteral("Noto Sans CJK KR")},
                                        }));
    // More scripts are covered than have a family of their own: Latin, Vietnamese, Cyrillic and
    // Greek are absent from the map above and are served by the default family.
    EXPECT_EQ(setup->coveredScripts,
              (std::set<S>{S::hans, S::hant, S::hantHk, S::japanese, S::korean, S::latin1,
                           S::vietnamese, S::cyrillic, S::greek}));
    EXPECT_TRUE(setup->coversText(QStringLiteral("这是我们的 Noto"), setup->defaultFamily));
    EXPECT_FALSE(setup->coversText(QStringLiteral("مرحبا"), setup->defaultFamily));
    // Family and size are written as a pair, so a change of family also sets the size again.
    EXPECT_EQ(setup->fontWrites(QStringLiteral("Noto Sans CJK JP")),
              (std::vector<EngineOptionWrite>{
                  {QStringLiteral("sub-font"), QStringLiteral("Noto Sans CJK JP")},
                  {QStringLiteral("sub-font-size"), QStringLiteral("42")}}));
    const QStringList lines = log.lines(QStringLiteral("[SubtitleFonts]"));
    // The whole preparation may log a single line under this tag, so an additional warning would
    // fail here as well.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("bundled SubtitleFontSetup(Noto Sans CJK SC in ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" <- NotoSansCJK-Regular.ttc (ttcIndex 2)")))
        << lines[0].toStdString();
}

TEST(SubtitleFontsTest, TheSimplifiedFaceIsTheBaseAndItsSiblingsServeTheirScripts) {
    // Every face here maps the same Latin and Hanzi, so names and the extra ranges decide. The
    // Mono SC face at index 0 is passed over for the plain SC face at index 3, although it comes
    // first.
    test::TempDir dir;
    const std::vector<Group> kana = {{0x3040, 0x30FF, 5000}};
    const std::vector<Group> hangul = {{0xAC00, 0xD7AF, 6000}};
    dir.writeFile(QStringLiteral("fonts/Sample.ttc"),
                  collection({faceTables(QStringLiteral("Sample Sans Mono SC")),
                              faceTables(QStringLiteral("Sample Sans TC")),
                              faceTables(QStringLiteral("Sample Sans JP"), kana),
                              faceTables(QStringLiteral("Sample Sans SC")),
                              faceTables(QStringLiteral("Sample Sans HK")),
                              // Korean by name, but without hangul: the next one serves.
                              faceTables(QStringLiteral("Sample Sans KR")),
                              faceTables(QStringLiteral("Sample Sans Two KR"), hangul)}));
    // A second qualifying simplified face in a later file is only a candidate.
    dir.writeFile(QStringLiteral("fonts/Z.ttf"), face(faceTables(QStringLiteral("Zed SC"))));
    // The leading dot keeps this file out of the scan; its family must not appear anywhere in the
    // setup.
    dir.writeFile(QStringLiteral("fonts/.Hidden.ttf"), face(faceTables(QStringLiteral("A SC"))));

    test::AppLogTail log;
    const std::optional<SubtitleFontSetup> setup = prepareOver(dir.filePath(QStringLiteral("fonts")));
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->defaultFamily, QStringLiteral("Sample Sans SC"));
    EXPECT_EQ(setup->familiesPerScript,
              (std::map<S, QString>{{S::hans, QStringLiteral("Sample Sans SC")},
                                    {S::hant, QStringLiteral("Sample Sans TC")},
                                    {S::hantHk, QStringLiteral("Sample Sans HK")},
                                    {S::japanese, QStringLiteral("Sample Sans JP")},
                                    {S::korean, QStringLiteral("Sample Sans Two KR")}}));
    // Japanese and Korean count only because the kana and hangul groups were added to one face
    // each. Latin-1 is missing because the faces map plain ASCII letters and digits and nothing
    // accented.
    EXPECT_EQ(setup->coveredScripts,
              (std::set<S>{S::hans, S::hant, S::hantHk, S::japanese, S::korean}));
    // A script with no family of its own falls back to the base family, whether or not that family
    // covers it.
    EXPECT_EQ(setup->familyFor(S::cyrillic), QStringLiteral("Sample Sans SC"));
    EXPECT_EQ(setup->winHeightPerEmOf(QStringLiteral("Sample Sans TC")), 1.0);
    // The win/em list holds just the five families in use. Mono SC, the KR face without hangul and
    // Zed SC were read or offered but not chosen, so they are left out. Entries are sorted by
    // name, which puts TC before Two KR.
    EXPECT_EQ(setup->toString(),
              QStringLiteral("SubtitleFontSetup(Sample Sans SC in %1, per script {hans: Sample "
                             "Sans SC, hant: Sample Sans TC, hantHk: Sample Sans HK, japanese: "
                             "Sample Sans JP, korean: Sample Sans Two KR}, covers "
                             "hans/hant/hantHk/japanese/korean, win/em {Sample Sans HK: 1.000, "
                             "Sample Sans JP: 1.000, Sample Sans SC: 1.000, Sample Sans TC: "
                             "1.000, Sample Sans Two KR: 1.000})")
                  .arg(dir.filePath(QStringLiteral("fonts"))));
    EXPECT_EQ(log.lines(QStringLiteral("<- Sample.ttc (ttcIndex 3)")).size(), 1);
}

TEST(SubtitleFontsTest, NoFontsAnswerNoneOnceForTheWholeProcess) {
    test::TempDir dir;
    test::AppLogTail log;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    {
        // Both calls to prepareBundled must reach the same object, so the instance stays in scope
        // here instead of going through prepareOver, which would build a new one each time.
        ScopedInstance<SubtitleFonts> fonts{SubtitleFonts(missing)};
        EXPECT_EQ(test::runTask(SubtitleFonts::instance().prepareBundled().wait()), std::nullopt);
        EXPECT_EQ(log.lines(QStringLiteral("no bundled subtitle fonts at ") + missing +
                            QStringLiteral("; text subtitles stay on the Tessel overlay"))
                      .size(),
                  1);
        // A font appearing later changes nothing: the first answer holds.
        dir.writeFile(QStringLiteral("missing/Sample.ttf"), face(faceTables(QStringLiteral("S SC"))));
        // The second call hands back a future that is already finished, so the folder is not
        // scanned again even though it now holds a usable face.
        const SharedFuture<std::optional<SubtitleFontSetup>> again =
            SubtitleFonts::instance().prepareBundled();
        EXPECT_TRUE(again.isFinished());
        EXPECT_EQ(test::runTask(again.wait()), std::nullopt);
    }

    // This folder exists but offers no face, which is a different outcome from a missing folder
    // and has its own message. That message lists readme.txt and leaves the hidden font out.
    dir.writeFile(QStringLiteral("other/.hidden.ttf"), face(faceTables(QStringLiteral("S SC"))));
    dir.writeFile(QStringLiteral("other/readme.txt"), "not a font");
    EXPECT_EQ(prepareOver(dir.filePath(QStringLiteral("other"))), std::nullopt);
    EXPECT_EQ(log.lines(QStringLiteral("no bundled face covers Latin and common Hanzi in ") +
                        dir.filePath(QStringLiteral("other")) +
                        QStringLiteral(" (readme.txt); text subtitles stay on the Tessel overlay"))
                  .size(),
              1);
}

TEST(SubtitleFontsTest, TheSetupAnswersForUnmeasuredFamiliesAndInvisibleText) {
    // Built by hand so that the family map, the covered scripts and the coverage disagree: hant
    // has a family but is not covered, and hans is covered but has no family.
    SubtitleFontSetup setup;
    setup.defaultFamily = QStringLiteral("Base SC");
    setup.familiesPerScript = {{S::hant, QStringLiteral("Base TC")}};
    setup.coveredScripts = {S::hans};
    setup.coverage = {{QStringLiteral("Base SC"), CodepointCoverage::fromRanges({{0x4E00, 0x9FFF}})}};

    EXPECT_EQ(setup.familyFor(std::nullopt), QStringLiteral("Base SC"));
    // Hong Kong text without its own family takes the Traditional one before the base is
    // considered. Korean has no such relative and goes straight to the base.
    EXPECT_EQ(setup.familyFor(S::hantHk), QStringLiteral("Base TC"));
    EXPECT_EQ(setup.familyFor(S::korean), QStringLiteral("Base SC"));
    // An unknown script counts as covered, so missing information does not by itself rule the
    // fonts out.
    EXPECT_TRUE(setup.covers(std::nullopt));
    EXPECT_FALSE(setup.covers(S::hant));
    // Blanks, zero-width joiners and a byte-order mark need no glyph.
    EXPECT_TRUE(setup.coversText(QStringLiteral(" \u200D\u200D \uFEFF"), QStringLiteral("Base SC")));
    // One missing character fails the whole text: 中 (U+4E2D) lies inside 4E00 to 9FFF, while A
    // (U+0041) does not.
    EXPECT_FALSE(setup.coversText(QStringLiteral("中A"), QStringLiteral("Base SC")));
    EXPECT_TRUE(setup.coversText(QStringLiteral("中 中"), QStringLiteral("Base SC")));
    // A family with no coverage entry is taken to cover everything, even U+10FFFD. Its height
    // ratio likewise falls back to a fixed 1.448.
    EXPECT_TRUE(setup.coversText(QStringLiteral("\U0010FFFD"), QStringLiteral("Unmeasured")));
    EXPECT_EQ(setup.winHeightPerEmOf(QStringLiteral("Unmeasured")), 1.448);
    EXPECT_EQ(setup.fontWrites(QStringLiteral("Unmeasured"))[1],
              (EngineOptionWrite{QStringLiteral("sub-font-size"), QStringLiteral("42")}));

    // A track switches the family only when its script maps to another one.
    const QString current = QStringLiteral("Base SC");
    // zh-TW resolves to hant, whose family Base TC differs from the current one, so both options
    // are written. In the two calls below the track ends at Base SC, which is already set, and
    // nullopt means there is nothing to write.
    EXPECT_EQ(subtitleFontWrite(setup, current, QStringLiteral("zh-TW"), std::nullopt),
              (std::vector<EngineOptionWrite>{
                  {QStringLiteral("sub-font"), QStringLiteral("Base TC")},
                  {QStringLiteral("sub-font-size"), QStringLiteral("42")}}));
    EXPECT_EQ(subtitleFontWrite(setup, current, QStringLiteral("chi"), QStringLiteral("简体")),
              std::nullopt);
    EXPECT_EQ(subtitleFontWrite(setup, current, QStringLiteral("eng"), std::nullopt), std::nullopt);
}

TEST(SubtitleFontsTest, AFaceRecordKeepsItsJsonKeysInOrder) {
    const CjkFontInfo info{QStringLiteral("/f.ttc"), {}, 2, 19'484'784, QStringLiteral("bundled")};
    // The dump is compared as text, so a reordered key fails even when the values match. An empty
    // locale list is still printed as [].
    EXPECT_EQ(info.toJson().dump(),
              R"({"file":"/f.ttc","locales":[],"ttcIndex":2,"sizeBytes":19484784,"matchedBy":"bundled"})");
}

} // namespace
} // namespace kestro
