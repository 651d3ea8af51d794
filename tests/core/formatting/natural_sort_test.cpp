/*
 * Checks compareNatural with a table of text pairs and with one sorted list of names. Each table
 * row is compared in both directions, so an expected -1 also demands 1 with the arguments swapped.
 * Together the rows fix an order in two stages: a walk that weighs ASCII digit runs by value and
 * ignores ASCII case, then a comparison of raw UTF-16 code units for texts that the walk finds
 * equal.
 */
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/formatting/natural_sort.h"

namespace kestro {
namespace {

// Reduces a result to -1, 0 or 1, because the table fixes the direction of compareNatural and not
// its magnitude: -7 gives 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

struct OrderCase {
    const char* name;
    QString a;
    QString b;
    int expected; // sign of compareNatural(a, b)
};

// googletest finds this overload by argument-dependent lookup and shows the row's name when a case
// fails.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class NaturalOrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrderTable, OrdersBothWaysRound) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(sign(compareNatural(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(compareNatural(c.b, c.a)), -c.expected);
}

const QString kEmoji = QString::fromUtf16(u"\U0001F600"); // a surrogate pair, D83D DE00

// Several rows are chosen so that a plausible wrong rule flips the sign. In "a_" against "aB", 'B'
// folds to 'b' (0x62), above '_' (0x5F); folding upwards would compare 0x42 and give 1. U+0662
// against U+0661 U+0660 gives 1 by character, while 2 against 10 by value would give -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NaturalOrderTable,
    ::testing::Values(
        // digit runs
        OrderCase{"numbers by value", "file2", "file10", -1},
        OrderCase{"second run decides", "a1b2", "a1b10", -1},
        OrderCase{"leading zeros carry no value", "x9", "x010", -1},
        OrderCase{"equal runs continue after the digits", "a01c", "a1b", 1},
        OrderCase{"runs beyond 64 bits", "n123456789012345678901234", "n123456789012345678901235",
                  -1},
        OrderCase{"longer run is larger beyond 64 bits", "n99999999999999999999",
                  "n100000000000000000000", -1},
        OrderCase{"difference inside a run compares the whole run", "file12", "file1x", 1},
        OrderCase{"shared leading digits still count", "a100", "a19", 1},
        OrderCase{"digit against letter compares the characters", "a1", "a_", -1},
        // ties broken by code units
        OrderCase{"same number, extra zeros first", "file007", "file7", -1},
        OrderCase{"zero against double zero", "file0", "file00", -1},
        OrderCase{"identical texts", "Season 1", "Season 1", 0},
        OrderCase{"empty texts", "", "", 0},
        // running out
        OrderCase{"prefix is smaller", "file", "file1", -1},
        OrderCase{"empty is smallest", "", "a", -1},
        // ASCII case only
        OrderCase{"case ignored in the walk", "apple", "Banana", -1},
        OrderCase{"case tie goes to code units", "File", "file", -1},
        OrderCase{"letters fold to lower, not upper", "a_", "aB", -1},
        OrderCase{"non-ASCII letters keep their case", QString::fromUtf16(u"éa"),
                  QString::fromUtf16(u"Éb"), 1},
        OrderCase{"fullwidth letters keep their case", QString::fromUtf16(u"\uFF41"),
                  QString::fromUtf16(u"\uFF21"), 1},
        // only ASCII digits are numbers
        OrderCase{"Arabic-Indic digits are characters", QString::fromUtf16(u"a\u0662"),
                  QString::fromUtf16(u"a\u0661\u0660"), 1},
        OrderCase{"fullwidth digits are characters", QString::fromUtf16(u"a\uFF12"),
                  QString::fromUtf16(u"a\uFF11\uFF10"), 1},
        // UTF-16 code units, not code points or UTF-8 bytes: D83D sorts below E000 and FFFD
        OrderCase{"surrogate pair before a private-use character", u'x' + kEmoji,
                  QString::fromUtf16(u"x\uE000"), -1},
        OrderCase{"surrogate pair before the replacement character", u'x' + kEmoji,
                  QString::fromUtf16(u"x\uFFFD"), -1},
        OrderCase{"surrogate pair in the tie-break", u'F' + kEmoji, u'f' + kEmoji, -1}));

TEST(NaturalSortTest, SortsAFolderListing) {
    QStringList names{"Episode 10.mkv", "episode 2.mkv", "Episode 1.mkv", "Episode 02.mkv",
                      "extras",         "Episode 1.srt", "EPISODE 1.mkv", "a"};
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return compareNatural(a, b) < 0; });
    // "EPISODE 1.mkv" and "Episode 1.mkv" tie in the walk, so 'P' (0x50) before 'p' (0x70)
    // decides. "Episode 02.mkv" and "episode 2.mkv" tie on the value 2, and 'E' before 'e' settles
    // it before the extra zero is reached.
    const QStringList expected{"a",
                               "EPISODE 1.mkv",
                               "Episode 1.mkv",
                               "Episode 1.srt",
                               "Episode 02.mkv",
                               "episode 2.mkv",
                               "Episode 10.mkv",
                               "extras"};
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace kestro
