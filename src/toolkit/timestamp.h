#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>

#include "toolkit/toolkit_export.h"

namespace kestro {

// A point in time with microsecond resolution (QDateTime keeps milliseconds only).
struct KESTRO_TOOLKIT_EXPORT Timestamp {
    std::int64_t microsSinceEpoch = 0;
    bool isUtc = false;

    static Timestamp fromMicros(std::int64_t micros, bool utc = false) { return {micros, utc}; }
    Timestamp toLocal() const { return {microsSinceEpoch, false}; }
    Timestamp toUtc() const { return {microsSinceEpoch, true}; }

    QDateTime toDateTime() const;
    // ISO-8601 with six fractional digits, in local time without offset or in UTC with "Z".
    QString toIso8601() const;

    bool operator==(const Timestamp&) const = default;
    auto operator<=>(const Timestamp& other) const {
        return microsSinceEpoch <=> other.microsSinceEpoch;
    }
};

} // namespace kestro
