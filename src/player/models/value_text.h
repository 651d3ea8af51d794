/*
 * Turns values into log text through one overloaded name, of, which containers and optionals call
 * again for what they hold. The field and record helpers add the names around it, so a model's
 * toString only lists its members.
 */
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "toolkit/value_text.h"

// The text forms of the player's values, for logs: absent values read "null", durations
// "H:MM:SS.ffffff", whole doubles keep one decimal ("100.0").
namespace kestro::velune::value_text {

inline QString of(const QString& v) {
    return v;
}
// Pass text as QString: a char pointer would convert to bool and land here.
inline QString of(bool v) {
    return kestro::value_text::boolean(v);
}
inline QString of(int v) {
    return QString::number(v);
}
inline QString of(qint64 v) {
    return QString::number(v);
}
inline QString of(double v) {
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // Shortest form gives "100" for 100.0, which becomes "100.0"; "0.5" and "1e+20" already show
    // they are doubles, and infinities and NaN stay bare.
    if (std::isfinite(v) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
inline QString of(std::chrono::microseconds v) {
    return kestro::value_text::duration(v);
}
// Takes any type with a toString member, so a new model needs no overload.
template <typename T>
requires requires(const T& t) {
    t.toString();
}
QString of(const T& v) {
    return v.toString();
}
// Calls in these templates find only overloads declared above them, so a new element type's form
// belongs before this point.
template <typename T> QString of(const std::optional<T>& v) {
    return v ? of(*v) : QStringLiteral("null");
}
template <typename T> QString of(const std::vector<T>& v) {
    QStringList elements;
    for (const T& element : v)
        elements << of(element);
    return kestro::value_text::list(elements);
}
template <typename T, std::size_t N> QString of(const std::array<T, N>& v) {
    QStringList elements;
    for (const T& element : v)
        elements << of(element);
    return kestro::value_text::list(elements);
}

// "Name(field, field)".
inline QString record(const char* name, const QStringList& fields) {
    return kestro::value_text::record(QLatin1String(name), fields);
}

// "name: value".
template <typename T> QString field(const char* name, const T& value) {
    return QLatin1String(name) + QStringLiteral(": ") + of(value);
}

} // namespace kestro::velune::value_text
