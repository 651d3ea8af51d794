#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "toolkit/toolkit_export.h"

namespace kestro {

// Base of every failure that callers must tell apart; derived types carry their own fields.
class KESTRO_TOOLKIT_EXPORT KestroError : public std::runtime_error {
public:
    explicit KestroError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The text of a caught failure: its what(), or "unknown error" for a non-standard throw.
KESTRO_TOOLKIT_EXPORT QString describeException(std::exception_ptr error);

// The type name of the exception being handled (call inside a catch block), without our
// namespace: logs name a failure by its type, never by a text that may carry a secret.
KESTRO_TOOLKIT_EXPORT QString currentExceptionTypeName();

// The readable name of a type, without our namespace ("M3u8Adapter" for kestro::M3u8Adapter).
KESTRO_TOOLKIT_EXPORT QString typeNameOf(const std::type_info& type);

} // namespace kestro
