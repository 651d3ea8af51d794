#include "domain/diagnostics/security_analytics.h"

namespace kestro {

QCoro::Task<> SecurityAnalytics::reportTlsCertRejected(TlsProbeResult /*diagnosis*/,
                                                       QString /*phase*/,
                                                       QString /*sourceTypeName*/) {
    co_return;
}

QCoro::Task<> SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus /*status*/,
                                                               QString /*sourceTypeName*/) {
    co_return;
}

} // namespace kestro
