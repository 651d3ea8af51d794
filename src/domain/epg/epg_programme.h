#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "toolkit/timestamp.h"

namespace kestro {

// One guide entry, from either guide source.
struct EpgProgramme {
    QString title; // trimmed, never empty
    Timestamp start; // UTC
    Timestamp end;   // UTC, later than start

    bool operator==(const EpgProgramme&) const = default;
    // "EpgProgramme(News, 2024-05-01T12:30:00.000000Z → 2024-05-01T13:00:00.000000Z)", for logs.
    QString toString() const;
};

// What is on air on a channel, and what comes next.
struct EpgNowNext {
    std::optional<EpgProgramme> now;
    std::optional<EpgProgramme> next; // the earliest programme that starts later

    // The answer that knows nothing; one shared constant.
    static const EpgNowNext& empty();

    bool isNotEmpty() const { return now.has_value() || next.has_value(); }
    bool operator==(const EpgNowNext&) const = default;

    // Walks the list in its order: a later programme covering `at` replaces an earlier one as
    // now; one that ended at or before `at` is ignored.
    static EpgNowNext resolve(const std::vector<EpgProgramme>& programmes, Timestamp at);
};

} // namespace kestro
