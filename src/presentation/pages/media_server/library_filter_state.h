#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/capabilities/library_browsable.h"

namespace kestro {

// A release-year range of the library filter. The label is only what the menu shows: two
// options with the same bounds are the same option.
struct YearOption {
    std::optional<QString> label;
    std::optional<int> lowerYear;
    std::optional<int> upperYear;

    bool operator==(const YearOption& other) const {
        return lowerYear == other.lowerYear && upperYear == other.upperYear;
    }
};

// A minimum community rating of the library filter; equal by the minimum alone.
struct RatingOption {
    std::optional<QString> label;
    std::optional<double> minimumRating;

    bool operator==(const RatingOption& other) const {
        return minimumRating == other.minimumRating;
    }
};

// The year menu in its order; the first, all years, is the default.
const std::vector<YearOption>& yearOptions();
// The rating menu in its order; the first, all ratings, is the default.
const std::vector<RatingOption>& ratingOptions();
// The sort menu in its order.
const std::vector<LibrarySort>& librarySortOptions();

// The sort menu's texts. They are the same English words in every language.
struct LibrarySortLabels {
    QString dateAdded = QStringLiteral("Date Added");
    QString nameAsc = QStringLiteral("Name A-Z");
    QString nameDesc = QStringLiteral("Name Z-A");
    QString rating = QStringLiteral("Rating");
    QString year = QStringLiteral("Year");

    QString labelFor(LibrarySort sort) const;
};

// The parts of a LibraryFilterState::copyWith that replace; an absent one keeps its part.
struct LibraryFilterChanges {
    std::optional<LibrarySort> sort;
    std::optional<YearOption> year;
    std::optional<RatingOption> rating;
};

// What the library page's filter bar has chosen.
struct LibraryFilterState {
    LibrarySort sort = LibrarySort::dateAddedDesc;
    YearOption year = yearOptions().front();
    RatingOption rating = ratingOptions().front();

    LibraryFilterState copyWith(const LibraryFilterChanges& changes) const;
    // The server filter of the year bounds and the minimum rating, without kinds.
    LibraryFilter toCapabilityFilter() const;

    bool operator==(const LibraryFilterState&) const = default;
};

// One chip of the filter bar: its text and whether it shows a choice other than the default.
struct FilterChipLabel {
    QString text;
    bool active = false;
    bool operator==(const FilterChipLabel&) const = default;
};

FilterChipLabel sortChipLabel(const LibraryFilterState& state);
// "Year" without bounds, else the option's label or "All".
FilterChipLabel yearChipLabel(const LibraryFilterState& state);
// "Rating" without a minimum, else the option's label or "All".
FilterChipLabel ratingChipLabel(const LibraryFilterState& state);
// A menu row's text: the option's label, or "All" when it has none.
QString filterOptionText(const std::optional<QString>& label);

} // namespace kestro
