/*
 * Names the series entry modes as text, one fixed string for each enumerator.
 */
#include "domain/history/series_entry.h"

namespace kestro {

QString toString(SeriesEntryMode mode) {
    switch (mode) {
    case SeriesEntryMode::start:
        return QStringLiteral("SeriesEntryMode.start");
    case SeriesEntryMode::resume:
        return QStringLiteral("SeriesEntryMode.resume");
    case SeriesEntryMode::nextUp:
        return QStringLiteral("SeriesEntryMode.nextUp");
    case SeriesEntryMode::complete:
        return QStringLiteral("SeriesEntryMode.complete");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

} // namespace kestro
