/*
 * Turns caught exceptions and C++ types into readable text, using the Itanium C++ ABI functions
 * for the type names.
 */
#include "toolkit/kestro_error.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace kestro {

KestroError::KestroError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString describeException(std::exception_ptr error) {
    try {
        // Rethrowing is the portable way to look inside an exception_ptr. The pointer must not be
        // null, as rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentExceptionTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    return typeNameOf(*type);
}

QString typeNameOf(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence free as the deleter. If it fails, the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString text = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    // Only a leading namespace is cut, 8 characters long; one inside template arguments stays.
    if (text.startsWith(QLatin1String("kestro::")))
        text = text.mid(8);
    return text;
}

} // namespace kestro
