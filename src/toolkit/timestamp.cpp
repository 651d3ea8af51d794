#include "toolkit/timestamp.h"

#include <QTimeZone>

namespace kestro {

namespace {
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
} // namespace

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
