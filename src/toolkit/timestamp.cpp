#include "toolkit/timestamp.h"

#include <QTimeZone>

#include "toolkit/floor_div.h"

namespace kestro {

QDateTime Timestamp::toDateTime() const {
    const auto ms = floorDiv(microsSinceEpoch, 1000);
    return isUtc ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                 : QDateTime::fromMSecsSinceEpoch(ms);
}

QString Timestamp::toIso8601() const {
    const auto seconds = floorDiv(microsSinceEpoch, 1'000'000);
    const auto micros = microsSinceEpoch - seconds * 1'000'000;
    const QDateTime whole = isUtc ? QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                                  : QDateTime::fromSecsSinceEpoch(seconds);
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0')) +
           (isUtc ? QStringLiteral("Z") : QString());
}

} // namespace kestro
