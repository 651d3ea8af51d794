#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kestro {

// ISO 639 language codes as track metadata and subtitle file names carry them. The tables hold
// the ISO 639-1 codes of the languages the player meets most (with the withdrawn iw and in),
// mapped to their ISO 639-2/T codes, and the ISO 639-2 bibliographic codes that differ from the
// terminology ones.

// The trimmed, lower-cased code in its ISO 639-2/T form: "Chi" gives "zho", "en" gives "eng",
// and a two- or three-letter code outside the tables stays as it is. Nothing for an absent code
// or one that is not two or three letters a to z ("en-US").
std::optional<QString> canonicalLanguageCode(const std::optional<QString>& code);

// The trimmed, lower-cased code is an ISO 639-1 or bibliographic key of the tables, or one of
// their ISO 639-2/T values.
bool isKnownLanguageCode(QStringView code);

} // namespace kestro
