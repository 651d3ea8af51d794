/*
 * Rethrows a captured exception to learn its type, then reduces it to a short text for the log.
 */
#include "domain/sources/media_server/request_failure.h"

#include <typeinfo>

#include "core/network/http_client.h"

namespace kestro {

QString describeRequestFailure(std::exception_ptr error) {
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const HttpException& failure) {
        // An answer over the byte cap is a badResponse too, with its good status.
        const bool refusedStatus = failure.response && (failure.response->status < 200 ||
                                                        failure.response->status > 299);
        // A badResponse with 404 gives "HTTP 404"; one with 200 falls through to the kind's name.
        if (failure.kind == HttpErrorKind::badResponse && refusedStatus)
            return QStringLiteral("HTTP ") + QString::number(failure.response->status);
        return toWire(failure.kind);
    } catch (const std::exception& other) {
        return typeNameOf(typeid(other));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kestro
