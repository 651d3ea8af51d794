#pragma once

#include <QString>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// Reads an ISO-8601 date-time: a date ("2024-05-01" or "20240501"), optionally followed by "T"
// or a blank and a time ("06", "06:30", "06:30:15.250"; media servers send seven fractional
// digits, of which the first six are kept), optionally followed by a zone ("Z", "+08:00",
// "-0500"). Without a zone the time is local; with one the answer is in UTC. Nothing
// for text that is not such a date-time or names a day or time that does not exist.
std::optional<Timestamp> parseIsoDateTime(const QString& text);

// "2024-05-01T06:30:15.250", with three more digits when the microseconds are not zero and a
// final "Z" for a UTC time.
QString formatIsoDateTime(const Timestamp& time);

// The same with a blank in place of the "T": the form the records' text forms show.
QString formatDateTimeText(const Timestamp& time);

} // namespace kestro
