#pragma once

#include <exception>
#include <optional>

#include "data/models/credential_status.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// A source's adapter cannot be made because its saved secrets cannot be used.
class CredentialsUnavailableException : public KestroError {
public:
    CredentialsUnavailableException(QString sourceId, CredentialStatus status)
        : KestroError(QStringLiteral("CredentialsUnavailableException(%1)")
                          .arg(toString(status).section(QLatin1Char('.'), 1))),
          sourceId_(std::move(sourceId)), status_(status) {}

    const QString& sourceId() const { return sourceId_; }
    CredentialStatus status() const { return status_; }

private:
    QString sourceId_;
    CredentialStatus status_;
};

// Whether a failure of source access is a credential problem that the credential-failure view
// handles: a CredentialsUnavailableException as it is (whatever its source), or an HTTP
// failure caused by the server refusing the saved login, as rejectedByServer for `sourceId`.
// Anything else gives nothing.
std::optional<CredentialsUnavailableException> credentialFailureOf(std::exception_ptr error,
                                                                   const QString& sourceId);

} // namespace kestro
