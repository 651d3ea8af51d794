/*
 * Converts between Timestamp and ISO-8601 text. Whole seconds go through QDateTime, while the
 * microseconds are split off or added back by hand, because QDateTime holds only milliseconds. The
 * timestamp's isUtc flag decides between UTC and local time when writing, and the presence of a
 * zone sets it when reading.
 */
#include "core/formatting/iso_date_time.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include "toolkit/floor_div.h"

namespace kestro {

namespace {

QString formatWith(const Timestamp& time, QChar separator) {
    // Rounding down keeps `micros` within 0..999999 before the epoch too: -1 µs becomes second -1
    // plus 999999 µs.
    const std::int64_t seconds = floorDiv(time.microsSinceEpoch, 1'000'000);
    const std::int64_t micros = time.microsSinceEpoch - seconds * 1'000'000;
    const QDateTime whole = time.isUtc ? QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
                                       : QDateTime::fromSecsSinceEpoch(seconds);
    const int year = whole.date().year();
    QString text;
    // Years outside four digits get a sign and six digits, such as "+012024", a form the parser's
    // first group also accepts.
    if (year >= 0 && year <= 9999) {
        text = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    } else {
        text = (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    }
    text += whole.toString(QStringLiteral("-MM-dd")) + separator +
            whole.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.') +
            QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    if (time.isUtc)
        text += QLatin1Char('Z');
    return text;
}

} // namespace

std::optional<Timestamp> parseIsoDateTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part in the match converts to 0, so omitted minutes, seconds or offset
    // minutes need no special case.
    auto number = [&m](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4);
    const int minute = number(5);
    const int second = number(6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::int64_t micros = 0;
    if (m.hasCaptured(7)) {
        // The pattern guarantees at least one digit, so five zeros are enough to fill six: "25"
        // becomes "250000".
        const QString fraction = (m.captured(7) + QStringLiteral("00000")).left(6);
        micros = fraction.toLongLong();
    }
    const QTime time(hour, minute, second);
    const bool zoned = m.hasCaptured(8);
    const QDateTime whole = zoned ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    if (!whole.isValid())
        return std::nullopt;
    std::int64_t total = whole.toMSecsSinceEpoch() * 1000 + micros;
    // "Z" leaves group 9 unset and needs no shift. For "+08:00" the clock reading is 480 minutes
    // ahead of UTC, so that much is subtracted.
    if (zoned && m.hasCaptured(9)) {
        const std::int64_t offsetMinutes = number(10) * 60 + number(11);
        const std::int64_t sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        total -= sign * offsetMinutes * 60'000'000;
    }
    return Timestamp::fromMicros(total, zoned);
}

QString formatIsoDateTime(const Timestamp& time) {
    return formatWith(time, QLatin1Char('T'));
}

QString formatDateTimeText(const Timestamp& time) {
    return formatWith(time, QLatin1Char(' '));
}

} // namespace kestro
