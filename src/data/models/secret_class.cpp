/*
 * Converts secret classes to their names and back; the reverse lookup compares with toWire's
 * results.
 */
#include "data/models/secret_class.h"

namespace kestro {

QString toWire(SecretClass secretClass) {
    switch (secretClass) {
    case SecretClass::portable:
        return QStringLiteral("portable");
    case SecretClass::device:
        return QStringLiteral("device");
    }
    // A value outside the enum gives a null string.
    return {};
}

std::optional<SecretClass> secretClassFromWire(const QString& name) {
    // A class missing from this list would be written but not recognised on reading.
    for (SecretClass c : {SecretClass::portable, SecretClass::device}) {
        if (toWire(c) == name)
            return c;
    }
    return std::nullopt;
}

QString toString(SecretClass secretClass) {
    return QStringLiteral("SecretClass.") + toWire(secretClass);
}

} // namespace kestro
