#pragma once

#include <QLatin1StringView>
#include <QStringView>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// An HTTP/1.1 date in any of its three forms, in UTC: RFC 1123 ("Sun, 06 Nov 1994 08:49:37
// GMT"), RFC 850 ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994").
// Absent when the text is none of them or names no real date.
std::optional<Timestamp> parseHttpDate(QStringView text);
// The same for ASCII text as it came, with no UTF-16 copy.
std::optional<Timestamp> parseHttpDate(QLatin1StringView text);

} // namespace kestro
