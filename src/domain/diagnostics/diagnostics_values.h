#pragma once

#include <QVariant>
#include <cmath>

namespace kestro::diagnostics {

// Platform maps carry numbers of any width; a number keeps its integer part.
inline bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

inline bool isAbsent(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

inline qint64 truncatedInteger(const QVariant& value) {
    return static_cast<qint64>(std::trunc(value.toDouble()));
}

} // namespace kestro::diagnostics
