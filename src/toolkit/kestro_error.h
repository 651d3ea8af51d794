#pragma once

#include <QString>
#include <stdexcept>

#include "toolkit_export.h"

namespace kestro {

// Base of every failure that callers must tell apart; derived types carry their own fields.
class KESTRO_TOOLKIT_EXPORT KestroError : public std::runtime_error {
public:
    explicit KestroError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace kestro
