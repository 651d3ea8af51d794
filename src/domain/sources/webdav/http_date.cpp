#include "domain/sources/webdav/http_date.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace kestro {

namespace {

const QStringList& monthNames() {
    static const QStringList names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

std::optional<Timestamp> makeUtc(int year, const QString& monthName, int day, int hour, int minute,
                                 int second) {
    const int month = int(monthNames().indexOf(monthName)) + 1;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (month == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time, QTimeZone::utc());
    return Timestamp::fromMicros(moment.toMSecsSinceEpoch() * 1000, true);
}

} // namespace

std::optional<Timestamp> parseHttpDate(QStringView text) {
    static const QString months =
        QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
    static const QString clock = QStringLiteral("(\\d{2}):(\\d{2}):(\\d{2})");
    static const QRegularExpression rfc1123(QStringLiteral("^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), "
                                                           "(\\d{2}) ") +
                                            months + QStringLiteral(" (\\d{4}) ") + clock +
                                            QStringLiteral(" GMT$"));
    static const QRegularExpression rfc850(
        QStringLiteral("^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
                       "(\\d{2})-") +
        months + QStringLiteral("-(\\d{2}) ") + clock + QStringLiteral(" GMT$"));
    static const QRegularExpression asctime(QStringLiteral("^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ") +
                                            months + QStringLiteral(" ([ \\d]\\d) ") + clock +
                                            QStringLiteral(" (\\d{4})$"));

    const auto number = [](const QRegularExpressionMatch& match, int group) {
        return match.capturedView(group).trimmed().toInt();
    };
    if (const auto match = rfc1123.match(text); match.hasMatch()) {
        return makeUtc(number(match, 3), match.captured(2), number(match, 1), number(match, 4),
                       number(match, 5), number(match, 6));
    }
    if (const auto match = rfc850.match(text); match.hasMatch()) {
        // Two-digit years: 70-99 are the 1900s, 00-69 the 2000s.
        const int yy = number(match, 3);
        return makeUtc(yy < 70 ? 2000 + yy : 1900 + yy, match.captured(2), number(match, 1),
                       number(match, 4), number(match, 5), number(match, 6));
    }
    if (const auto match = asctime.match(text); match.hasMatch()) {
        return makeUtc(number(match, 6), match.captured(1), number(match, 2), number(match, 3),
                       number(match, 4), number(match, 5));
    }
    return std::nullopt;
}

} // namespace kestro
