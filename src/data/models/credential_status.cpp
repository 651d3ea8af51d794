#include "data/models/credential_status.h"

namespace kestro {

bool isProblem(CredentialStatus status) {
    return status == CredentialStatus::unavailable || status == CredentialStatus::needsReentry ||
           status == CredentialStatus::rejectedByServer;
}

QString toString(CredentialStatus status) {
    switch (status) {
    case CredentialStatus::ok:
        return QStringLiteral("CredentialStatus.ok");
    case CredentialStatus::pending:
        return QStringLiteral("CredentialStatus.pending");
    case CredentialStatus::unavailable:
        return QStringLiteral("CredentialStatus.unavailable");
    case CredentialStatus::needsReentry:
        return QStringLiteral("CredentialStatus.needsReentry");
    case CredentialStatus::rejectedByServer:
        return QStringLiteral("CredentialStatus.rejectedByServer");
    }
    return {};
}

QString nameOf(CredentialStatus status) {
    return toString(status).section(QLatin1Char('.'), 1);
}

} // namespace kestro
