#pragma once

#include <QCoroTask>
#include <QString>

#include "data/models/credential_status.h"
#include "domain/security/server_certificate_probe.h"

namespace kestro {

// Security analytics: refused certificates and credential prompts. As with the release
// analytics, this build has no telemetry base address, so each report ends at once and sends
// nothing. Reports never fail towards the caller.
struct SecurityAnalytics {
    // A playback refused the server's certificate; phase "open" or "midstream", the source
    // type's name or "unknown".
    static QCoro::Task<> reportTlsCertRejected(TlsProbeResult diagnosis, QString phase,
                                               QString sourceTypeName);
    // A credential re-entry prompt was shown for a source of that type ("unknown" without).
    static QCoro::Task<> reportCredentialsReentryShown(CredentialStatus status,
                                                       QString sourceTypeName);
};

} // namespace kestro
