/*
 * Reports that a credential prompt was shown, with its status and, if it can be found, the type of
 * its source. The QML item starts a report once it is complete and after each later property
 * change; the coroutine then filters the status, looks up the type and calls the reporter. The
 * reporter comes from a provider, so another one can take the place of the default.
 */
#include "presentation/widgets/credentials/credential_reentry_shown_probe.h"

#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/database_providers.h"
#include "domain/diagnostics/security_analytics.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kCredentialReentryShownProbeTag = QStringLiteral("CredentialReentryShown");

} // namespace

const Provider<CredentialReentryShownReporter> credentialReentryShownReporterProvider{
    "credentialReentryShownReporterProvider", [](ProviderContainer&) {
        return std::make_shared<CredentialReentryShownReporter>(
            [](CredentialStatus status, std::optional<SourceType> type) {
                // The analytics call needs a text for the type, so a missing one is sent as
                // "unknown".
                spawn(SecurityAnalytics::reportCredentialsReentryShown(
                          status, type ? toWire(*type) : QStringLiteral("unknown")),
                      kCredentialReentryShownProbeTag);
            });
    }};

QCoro::Task<> reportCredentialReentryShown(ProviderContainer& container, QString sourceId,
                                           CredentialStatus status) {
    if (sourceId.isEmpty() || !isProblem(status))
        co_return;
    // Read before the lookup: the registry may be gone once the lookup answers.
    const CredentialReentryShownReporter reporter =
        container.read(credentialReentryShownReporterProvider);
    // Stays empty when the source has no row or the lookup throws; the reporter is called in both
    // cases.
    std::optional<SourceType> type;
    try {
        const std::optional<SourceRow> row =
            co_await container.read(databaseProvider).sourceDao().getSourceById(sourceId);
        if (row)
            type = sourceTypeFromName(row->type);
    } catch (...) {
        // Swallowing the exception lets the report go out without a type. Only the exception's
        // type name is logged, not its message.
        FileLogService::instance().warning(kCredentialReentryShownProbeTag,
                                           QStringLiteral("source type unknown: ") +
                                               currentExceptionTypeName());
    }
    reporter(status, type);
}

CredentialReentryShownProbe::CredentialReentryShownProbe(QQuickItem* parent) : QQuickItem(parent) {}

void CredentialReentryShownProbe::setSourceId(const QString& sourceId) {
    if (sourceId == sourceId_)
        return;
    sourceId_ = sourceId;
    emit sourceIdChanged();
    // While QML is still creating the item, its properties arrive one by one; reporting waits for
    // componentComplete, so the first report sees both.
    if (isComponentComplete())
        report();
}

void CredentialReentryShownProbe::setStatus(const QString& status) {
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged();
    if (isComponentComplete())
        report();
}

void CredentialReentryShownProbe::componentComplete() {
    // The base class must run first: it sets the state that isComponentComplete reads in the
    // setters.
    QQuickItem::componentComplete();
    report();
}

void CredentialReentryShownProbe::report() {
    // An empty or unrecognized name gives no status, and nothing is reported.
    const std::optional<CredentialStatus> status = credentialStatusNamed(status_);
    if (!status)
        return;
    spawn(reportCredentialReentryShown(registryOf(this), sourceId_, *status),
          kCredentialReentryShownProbeTag);
}

} // namespace kestro
