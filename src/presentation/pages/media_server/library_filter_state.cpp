/*
 * Supplies the fixed option lists of the filter menus and turns a chosen filter state into chip
 * texts and a server filter. A state starts from the first year and rating entries, and copyWith
 * builds each changed state as a new value. The chip functions and toCapabilityFilter then read
 * that state without altering it.
 */
#include "presentation/pages/media_server/library_filter_state.h"

#include "core/localization/texts.h"

namespace kestro {

// The list is built on the first call and shared by reference afterwards. LibraryFilterState takes
// its default year from front(), so the entry without bounds has to stay first.
const std::vector<YearOption>& yearOptions() {
    static const std::vector<YearOption> options = {
        {std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("2024"), 2024, 2024},
        {QStringLiteral("2023"), 2023, 2023},
        {QStringLiteral("2022"), 2022, 2022},
        {QStringLiteral("2021"), 2021, 2021},
        {QStringLiteral("2020"), 2020, 2020},
        {QStringLiteral("2010s"), 2010, 2019},
        {QStringLiteral("2000s"), 2000, 2009},
        {QStringLiteral("<2000"), std::nullopt, 1999},
    };
    return options;
}

const std::vector<RatingOption>& ratingOptions() {
    static const std::vector<RatingOption> options = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("9+"), 9.0},
        {QStringLiteral("8+"), 8.0},
        {QStringLiteral("7+"), 7.0},
        {QStringLiteral("6+"), 6.0},
    };
    return options;
}

const std::vector<LibrarySort>& librarySortOptions() {
    static const std::vector<LibrarySort> options = {
        LibrarySort::nameAsc, LibrarySort::nameDesc, LibrarySort::dateAddedDesc,
        LibrarySort::ratingDesc, LibrarySort::yearDesc};
    return options;
}

QString LibrarySortLabels::labelFor(LibrarySort sort) const {
    switch (sort) {
    case LibrarySort::nameAsc:
        return nameAsc;
    case LibrarySort::nameDesc:
        return nameDesc;
    case LibrarySort::dateAddedDesc:
        return dateAdded;
    case LibrarySort::ratingDesc:
        return rating;
    case LibrarySort::yearDesc:
        return year;
    }
    // Reached only by a value outside the enumerators above.
    return dateAdded;
}

// The outer optional says whether a part changes, not what it holds: passing the "all years"
// option sets changes.year to an option without bounds, which clears an earlier range.
LibraryFilterState LibraryFilterState::copyWith(const LibraryFilterChanges& changes) const {
    LibraryFilterState next = *this;
    if (changes.sort)
        next.sort = *changes.sort;
    if (changes.year)
        next.year = *changes.year;
    if (changes.rating)
        next.rating = *changes.rating;
    return next;
}

// Absent bounds stay absent: "2010s" gives 2010 to 2019, while "<2000" gives only a maximum of
// 1999. The sort is not part of the result.
LibraryFilter LibraryFilterState::toCapabilityFilter() const {
    LibraryFilter filter;
    filter.minYear = year.lowerYear;
    filter.maxYear = year.upperYear;
    filter.minRating = rating.minimumRating;
    return filter;
}

QString filterOptionText(const std::optional<QString>& label) {
    return label ? *label : trId("mediaServer.filters.all");
}

FilterChipLabel sortChipLabel(const LibraryFilterState& state) {
    // The value compared here has to match the default sort in LibraryFilterState, or an untouched
    // filter would show as active.
    return {LibrarySortLabels{}.labelFor(state.sort), state.sort != LibrarySort::dateAddedDesc};
}

FilterChipLabel yearChipLabel(const LibraryFilterState& state) {
    // One bound is enough, so "<2000" counts as a choice although it has no lower year.
    const bool bounded = state.year.lowerYear || state.year.upperYear;
    if (!bounded)
        return {trId("mediaServer.filters.year"), false};
    return {filterOptionText(state.year.label), true};
}

FilterChipLabel ratingChipLabel(const LibraryFilterState& state) {
    if (!state.rating.minimumRating)
        return {trId("mediaServer.filters.rating"), false};
    return {filterOptionText(state.rating.label), true};
}

} // namespace kestro
