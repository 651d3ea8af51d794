/*
 * Checks the filter choices of the library page as plain values, without a server or a model. A
 * state starts at its defaults, copyWith() derives changed states from it, and the result is
 * turned either into the filter sent to the source or into the labels of the three chips. The
 * options are addressed by their index in fixed lists, so their order matters to the callers.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/media_server/library_filter_state.h"

namespace kestro::test {
namespace {

// Puts the locale back after each test, even when an assertion ended it early, since the locale is
// one shared instance and a later test would otherwise read Chinese texts.
class LibraryFilterStateTest : public ::testing::Test {
protected:
    ~LibraryFilterStateTest() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

// Equality looks at the bounds alone, so a label may be missing or translated without making a
// choice a different one.
TEST_F(LibraryFilterStateTest, OptionsCompareByTheirBoundsNotTheirLabels) {
    EXPECT_EQ((YearOption{QStringLiteral("a"), 2010, 2019}), (YearOption{std::nullopt, 2010, 2019}));
    // The labels are equal here and the missing lower bound still makes the options differ.
    EXPECT_NE((YearOption{QStringLiteral("2019"), 2019, 2019}), (YearOption{QStringLiteral("2019"), std::nullopt, 2019}));
    EXPECT_EQ((RatingOption{QStringLiteral("7+"), 7.0}), (RatingOption{std::nullopt, 7.0}));
    EXPECT_NE(ratingOptions().front(), ratingOptions().back());

    // Index 0 is unrestricted, 6 the 2010s, 7 the 2000s and 8 everything before 2000; inserting an
    // option shifts the indexes used by the tests.
    ASSERT_EQ(yearOptions().size(), 9u);
    EXPECT_EQ(yearOptions().front(), (YearOption{}));
    EXPECT_EQ(yearOptions().back(), (YearOption{QStringLiteral("<2000"), std::nullopt, 1999}));
    ASSERT_EQ(ratingOptions().size(), 5u);
    EXPECT_EQ(librarySortOptions().size(), 5u);
}

TEST_F(LibraryFilterStateTest, CopyWithReplacesOnlyWhatIsGivenAndFeedsTheServerFilter) {
    const LibraryFilterState initial;
    EXPECT_EQ(initial.sort, LibrarySort::dateAddedDesc);
    EXPECT_EQ(initial.toCapabilityFilter(), LibraryFilter{});

    // Three copies in a row, each giving one field. The earlier choices have to survive the later
    // copies.
    const LibraryFilterState chosen = initial.copyWith({.sort = LibrarySort::ratingDesc})
                                          .copyWith({.year = yearOptions()[6]})
                                          .copyWith({.rating = ratingOptions()[3]});
    EXPECT_EQ(chosen.sort, LibrarySort::ratingDesc);
    const LibraryFilter filter = chosen.toCapabilityFilter();
    EXPECT_EQ(filter.minYear, 2010);
    EXPECT_EQ(filter.maxYear, 2019);
    EXPECT_EQ(filter.minRating, 7.0);
    EXPECT_EQ(filter.kinds, std::nullopt);

    // An open range: the upper bound is 1999 and the lower one stays unset instead of becoming 0.
    const LibraryFilter before2000 = initial.copyWith({.year = yearOptions().back()}).toCapabilityFilter();
    EXPECT_EQ(before2000.minYear, std::nullopt);
    EXPECT_EQ(before2000.maxYear, 1999);
}

// The second value of a label says whether the chip is active, which means its choice differs from
// the default.
TEST_F(LibraryFilterStateTest, ChipsNameTheChoiceAndShowWhenItLeavesTheDefault) {
    const LibraryFilterState initial;
    EXPECT_EQ(sortChipLabel(initial), (FilterChipLabel{QStringLiteral("Date Added"), false}));
    EXPECT_EQ(yearChipLabel(initial), (FilterChipLabel{QStringLiteral("Year"), false}));
    EXPECT_EQ(ratingChipLabel(initial), (FilterChipLabel{QStringLiteral("Rating"), false}));

    // All three fields can also be given in a single copy.
    const LibraryFilterState chosen = initial.copyWith(
        {.sort = LibrarySort::nameDesc, .year = yearOptions()[7], .rating = ratingOptions()[1]});
    EXPECT_EQ(sortChipLabel(chosen), (FilterChipLabel{QStringLiteral("Name Z-A"), true}));
    EXPECT_EQ(yearChipLabel(chosen), (FilterChipLabel{QStringLiteral("2000s"), true}));
    EXPECT_EQ(ratingChipLabel(chosen), (FilterChipLabel{QStringLiteral("9+"), true}));
    // A bound without a label reads as "All".
    EXPECT_EQ(yearChipLabel(initial.copyWith({.year = YearOption{std::nullopt, 1990, std::nullopt}})),
              (FilterChipLabel{QStringLiteral("All"), true}));

    // The sort labels stay English in Chinese; the year and rating chips follow the tables.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(sortChipLabel(initial).text, QStringLiteral("Date Added"));
    EXPECT_EQ(LibrarySortLabels{}.labelFor(LibrarySort::nameAsc), QStringLiteral("Name A-Z"));
    EXPECT_EQ(yearChipLabel(initial).text, QStringLiteral("年份"));
    EXPECT_EQ(ratingChipLabel(initial).text, QStringLiteral("评分"));
    EXPECT_EQ(filterOptionText(std::nullopt), QStringLiteral("全部"));
}

} // namespace
} // namespace kestro::test
