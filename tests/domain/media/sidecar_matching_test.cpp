/*
 * Checks how subtitle files are matched to a video by file name. The rules build on each other: a
 * name yields its stem, the part after the video's stem is the tail, and the tail yields a
 * language tag and a mark for partial subtitles. The later tests apply the matching to whole
 * folder listings, where a file must go to the right video and paired data files are dropped.
 */
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "domain/media/sidecar_matching.h"
#include "support/qstring_printing.h"

namespace kestro {
namespace {

using Opt = std::optional<QString>;
// U+3000, built from its number because a literal one is hard to tell from an ordinary blank.
// Being a QString, it also lets the cases join it to plain literals with +.
const QString sidecarWs = QString(QChar(0x3000));

// Only the last point starts an extension, and a point at the very front does not count, so
// .hidden is its own stem.
TEST(SidecarMatching, FileStem) {
    EXPECT_EQ(fileStem(QStringLiteral(".hidden")), QStringLiteral(".hidden"));
    EXPECT_EQ(fileStem(QStringLiteral("noext")), QStringLiteral("noext"));
    EXPECT_EQ(fileStem(QStringLiteral("movie.en.srt")), QStringLiteral("movie.en"));
    EXPECT_EQ(fileStem(QStringLiteral("trailing.")), QStringLiteral("trailing"));
}

// No value means the file does not belong to the video, while an empty tail means it does and has
// nothing after the stem.
struct TailCase {
    QString fileName;
    Opt tail;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as TailCase.
// Failures then show the file name.
void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.fileName.toStdString();
}

class SidecarTailTable : public ::testing::TestWithParam<TailCase> {};

TEST_P(SidecarTailTable, TailForTheVideoStemMovie) {
    EXPECT_EQ(sidecarTail(GetParam().fileName, QStringLiteral("Movie")), GetParam().tail);
}

// After a point the rest is taken as it is, but blanks, dashes, underscores and brackets need
// words that make sense for a subtitle: Movie - Extended is refused, Movie - English SDH is
// accepted. Enclosing brackets are removed from the tail.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarTailTable,
    ::testing::Values(
        TailCase{"Movie.chs.srt", "chs"},
        // The video's own name, compared without case.
        TailCase{"movie.ASS", ""}, TailCase{"Movie2.srt", {}}, TailCase{"Movie - 简体.srt", "简体"},
        TailCase{"Movie (Director's Cut).srt", {}}, TailCase{"Movie_eng_forced.srt", "eng_forced"},
        // After a point anything goes.
        TailCase{"Movie.Commentary.By.Director.srt", "Commentary.By.Director"},
        TailCase{"Movie.[en].srt", "en"}, TailCase{"Movie (en).srt", "en"},
        TailCase{"Movie【简体中文】.ass", "简体中文"}, TailCase{"Movie（繁體）.ass", "繁體"},
        TailCase{"Movie - en-US.srt", "en-US"}, TailCase{"Movie_pt_br.srt", "pt_br"},
        TailCase{"Movie [forced].srt", "forced"}, TailCase{"Movie - .srt", ""},
        TailCase{"Movie - English SDH.srt", "English SDH"},
        // A region word only counts right after a language.
        TailCase{"Movie_br.srt", {}}, TailCase{"Movie - en fr.srt", "en fr"},
        TailCase{"Movie - Extended.srt", {}}, TailCase{"Mov.srt", {}},
        // A full-width space is a loose separator too.
        TailCase{"Movie" + sidecarWs + "简体.srt", "简体"}, TailCase{"Movie" + sidecarWs + "Extended.srt", {}}));

// An empty stem is a prefix of each name, so without a rule of its own it would match here.
TEST(SidecarMatching, EmptyVideoStemMatchesNothing) {
    EXPECT_EQ(sidecarTail(QStringLiteral("Movie.srt"), QString()), std::nullopt);
}

struct TagCase {
    QString fileName;
    Opt tag;
    bool partial = false;
};

void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.fileName.toStdString();
}

class SidecarTagTable : public ::testing::TestWithParam<TagCase> {};

TEST_P(SidecarTagTable, LanguageTagAndPartialForTheVideoStemMovie) {
    EXPECT_EQ(sidecarLanguageTag(GetParam().fileName, QStringLiteral("Movie")), GetParam().tag);
    // The two answers are independent: Movie.forced.srt is partial without having a language.
    EXPECT_EQ(sidecarIsPartial(GetParam().fileName, QStringLiteral("Movie")), GetParam().partial);
}

// A number of three digits joins the tag as a region, giving en-123, while 2, 3 and 12 are
// ignored. The word uk after en becomes gb, in capitals unless it was all lower case. The word
// full cancels forced, so en.forced.full is not partial.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarTagTable,
    ::testing::Values(
        TagCase{"Movie.zh-Hans.srt", "zh-Hans"}, TagCase{"Movie.en.forced.srt", "en", true},
        TagCase{"Movie.eng.2.srt", "eng"}, TagCase{"Movie.pt.BR.srt", "pt-BR"},
        TagCase{"Movie.en.uk.srt", "en-gb"}, TagCase{"Movie.EN.UK.srt", "EN-GB"},
        TagCase{"Movie.en.Uk.srt", "en-GB"}, TagCase{"Movie.简体.srt", {}},
        TagCase{"Movie.forced.srt", {}, true}, TagCase{"Movie.srt", {}},
        TagCase{"Movie.en.de.fr.es.srt", {}}, TagCase{"Movie.signs.ass", {}, true},
        TagCase{"Movie.en.forced.full.srt", "en"}, TagCase{"Movie.en.srt", "en"},
        TagCase{"Movie.chs.srt", "chs"}, TagCase{"Movie.zh-Hant-TW.srt", "zh-Hant-TW"},
        TagCase{"Movie.es.419.srt", "es-419"}, TagCase{"Movie.sr-Latn.srt", "sr-Latn"},
        TagCase{"Movie.en.xx.srt", {}}, TagCase{"Movie.xx.srt", {}},
        TagCase{"Movie.en.3.12.srt", "en"}, TagCase{"Movie.en.123.srt", "en-123"},
        TagCase{"Movie.english.srt", {}}, TagCase{"Movie.ger.sdh.srt", "ger"},
        TagCase{"Movie.en.songs.srt", {}, true}, TagCase{"Movie.Commentary.srt", {}, true},
        TagCase{"Movie.en.dialogue.signs.srt", {}, false}, TagCase{"Movie2.en.srt", {}},
        TagCase{"Movie_en_forced.srt", "en", true}));

TEST(SidecarMatching, SidecarsOfKeepsCandidateOrderAndLeavesLongerVideosTheirOwn) {
    struct Entry {
        QString name;
        int id;
    };
    const std::vector<Entry> candidates{{"Movie.Part2.en.srt", 1}, {"Movie.en.srt", 2},
                                        {"movie.srt", 3},          {"Movie.Part2.srt", 4},
                                        {"Other.srt", 5},          {"Movie.fr.ass", 6}};
    // Movie.Part2.en.srt also begins with Movie and a point, so only the list of videos shows that
    // it belongs to the longer name.
    const QStringList videos{"Movie.mkv", "Movie.Part2.mkv", "Other.mp4"};
    const auto nameOf = [](const Entry& e) { return e.name; };

    std::vector<int> ids;
    for (const Entry& e : sidecarsOf(QStringLiteral("Movie.mkv"), candidates, videos, nameOf))
        ids.push_back(e.id);
    // The order is that of the candidates, and id 3 is included because case is ignored.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 6}));

    ids.clear();
    for (const Entry& e : sidecarsOf(QStringLiteral("Movie.Part2.mkv"), candidates, videos, nameOf))
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 4}));
}

TEST(SidecarMatching, SubtitleSidecarsToLoad) {
    // One listing supplies both the videos and the subtitle files, so Movie.Part2.mkv claims its
    // own subtitle here too.
    EXPECT_EQ(
        subtitleSidecarsToLoad(QStringLiteral("Movie.mkv"), {"Movie.mkv", "Movie.Part2.mkv",
                                                             "Movie.en.srt", "Movie.Part2.en.srt"}),
        QStringList{"Movie.en.srt"});
    // Sorted by lower-cased name, ties by the names themselves: upper case first.
    EXPECT_EQ(subtitleSidecarsToLoad(QStringLiteral("Movie.mkv"),
                                     {"Movie.mkv", "movie.zh.ass", "Movie.en.srt", "Movie.EN.srt",
                                      "Movie.nfo", "Movie.jpg", "Movie.idx", "Movie.sub"}),
              (QStringList{"Movie.EN.srt", "Movie.en.srt", "Movie.idx", "movie.zh.ass"}));
}

TEST(SidecarMatching, VobSubDataFilesGoWithTheirIndex) {
    // a.sub goes because a.idx stands for the pair; b.sub has no index and stays.
    EXPECT_EQ(withoutVobSubData({"a.idx", "a.sub", "b.sub"}), (QStringList{"a.idx", "b.sub"}));
    // Pairing ignores case and does not depend on which file comes first.
    EXPECT_EQ(withoutVobSubData({"a.sub", "A.IDX"}), QStringList{"A.IDX"});
    // These names are all stem and no extension, as with .hidden above, so they form no pair.
    EXPECT_EQ(withoutVobSubData({".sub", ".idx", "x.sub"}), (QStringList{".sub", ".idx", "x.sub"}));
}

} // namespace
} // namespace kestro
