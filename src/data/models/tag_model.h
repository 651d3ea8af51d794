#pragma once

#include <QRgb>
#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/rows/tag_row.h"

namespace kestro {

// A tag as the rest of the application sees it: the "tags" row itself, its colour kept as
// "#" and six hexadecimal digits. Only the JSON form differs, with dates as ISO-8601 text.
struct TagModel : TagRow {
    // Copies the eight fields of a "tags" row.
    static TagModel fromDb(const TagRow& row) { return TagModel{row}; }

    // `color` as an opaque colour; 0xFF6366F1 when it does not parse.
    QRgb colorValue() const;

    // Dates as ISO-8601 text, an absent iconCodePoint as null.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const TagModel&) const = default;
};
size_t qHash(const TagModel& t, size_t seed = 0);

} // namespace kestro
