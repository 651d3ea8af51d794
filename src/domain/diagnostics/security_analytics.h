#pragma once

#include <QCoroTask>
#include <QString>

#include "data/models/credential_status.h"
#include "domain/security/credential_sweeper.h"
#include "domain/security/server_certificate_probe.h"
#include "domain/security/vault_status.h"

namespace kestro {

// Security analytics: the vault's state, the credentials' migration, refused certificates and
// credential prompts, sent through the telemetry client with the category "security" when it
// runs. Each is limited: the vault status by the last key reported, the migration once per
// installation, the rest once per process per kind (taken even while telemetry is off).
// Reports never fail towards the caller.
struct SecurityAnalytics {
    // Sent when its key (build, protection, status, reason) differs from the last one sent;
    // the reports run one after another.
    static QCoro::Task<> reportVaultStatus(VaultStatus status);
    static QCoro::Task<> reportCredentialsMigrated(CredentialsMigratedFacts facts);
    static QCoro::Task<> reportTlsCaBundleRejected();
    // A playback refused the server's certificate; phase "open" or "midstream", the source
    // type's name or "unknown".
    static QCoro::Task<> reportTlsCertRejected(TlsProbeResult diagnosis, QString phase,
                                               QString sourceTypeName);
    // A credential re-entry prompt was shown for a source of that type ("unknown" without).
    static QCoro::Task<> reportCredentialsReentryShown(CredentialStatus status,
                                                       QString sourceTypeName);
};

} // namespace kestro
