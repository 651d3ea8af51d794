#include "domain/sources/credentials_unavailable_exception.h"

#include "core/network/http_client.h"
#include "domain/sources/media_server/media_server_login.h"

namespace kestro {

namespace {

// Whether an HTTP failure's cause, or a cause further down a chain of HTTP failures, is the
// server's refusal of the saved login.
bool causedByRejectedLogin(std::exception_ptr cause) {
    while (cause) {
        try {
            std::rethrow_exception(cause);
        } catch (const MediaServerLoginRejected&) {
            return true;
        } catch (const HttpException& nested) {
            cause = nested.cause;
        } catch (...) {
            return false;
        }
    }
    return false;
}

} // namespace

std::optional<CredentialsUnavailableException> credentialFailureOf(std::exception_ptr error,
                                                                   const QString& sourceId) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CredentialsUnavailableException& unavailable) {
        return unavailable;
    } catch (const HttpException& failure) {
        if (causedByRejectedLogin(failure.cause))
            return CredentialsUnavailableException(sourceId, CredentialStatus::rejectedByServer);
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestro
