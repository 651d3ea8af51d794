#pragma once

#include <QRgb>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

struct TagRow;

// A tag as the rest of the application sees it.
struct TagModel {
    QString id; // a version 4 UUID
    QString name;
    QString color; // "#" and six hexadecimal digits
    std::optional<qint64> iconCodePoint;
    qint64 sortOrder = 0;
    qint64 usageCount = 0; // assignments counted by each tag-set save, not media
    Timestamp createdAt;
    Timestamp updatedAt;

    // Copies the eight fields of a "tags" row.
    static TagModel fromDb(const TagRow& row);

    // `color` as an opaque colour; 0xFF6366F1 when it does not parse.
    QRgb colorValue() const;

    // Dates as ISO-8601 text, an absent iconCodePoint as null.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const TagModel&) const = default;
};
size_t qHash(const TagModel& t, size_t seed = 0);

} // namespace kestro
