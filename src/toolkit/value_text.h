#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <chrono>

// The text forms that every record family shares, for logs and toString: the database rows,
// the media values and the player's values each add only the forms they spell their own way
// (doubles, bytes, enumerations).
namespace kestro::value_text {

inline QString boolean(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Hours, minutes and seconds with six fractional digits: "1:02:03.000450", "-0:00:01.500000".
inline QString duration(std::chrono::microseconds v) {
    const bool negative = v.count() < 0;
    const qint64 micros = negative ? -qint64(v.count()) : qint64(v.count());
    const qint64 seconds = micros / 1'000'000;
    return (negative ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1:%2:%3.%4")
               .arg(seconds / 3600)
               .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
               .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

// "[a, b]".
inline QString list(const QStringList& elements) {
    return QLatin1Char('[') + elements.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// "Name(field: value, field: value)".
inline QString record(const QString& name, const QStringList& fields) {
    return name + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace kestro::value_text
