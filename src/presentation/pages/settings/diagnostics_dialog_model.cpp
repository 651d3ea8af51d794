/*
 * Backs three dialogs: the diagnostics switches, the list of stored crash records and the text of
 * one record. The two record models stay in their loading state until start() runs, and their
 * started_ flag turns later calls into no-ops, so the rows and the text are filled once. Reads and
 * writes run in coroutines that hold a QPointer to the model and test it after the wait, because
 * the dialog may be closed in between. The records model hands a row's details to the detail
 * dialog as route arguments, among them the path whose file the detail model then reads.
 */
#include "presentation/pages/settings/diagnostics_dialog_model.h"

#include <QFile>
#include <QPointer>

#include "core/localization/texts.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/diagnostics_service.h"
#include "domain/diagnostics/engine_log_settings.h"
#include "domain/diagnostics/exit_history_store.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kDiagnosticsDialogTag = QStringLiteral("DiagnosticsDialog");

// A decoded crash text may run to megabytes: it is read off the UI thread.
QThreadPool& crashFilesPool() {
    return threadPool(QStringLiteral("CrashRecordFiles"), 1);
}

// The signal name wins over the reason name when the record has one. Trimming removes the space
// left over when there is no top frame: "SIGSEGV " becomes "SIGSEGV".
QString crashSubtitle(const StoredExitRecord& record) {
    return (record.signalName.value_or(record.reasonName) + QLatin1Char(' ') +
            record.topFrame.value_or(QString()))
        .trimmed();
}

// Skips absent and empty parts, so no separator is left dangling: "SIGSEGV" with "0x10" gives
// "SIGSEGV · 0x10", the signal alone gives "SIGSEGV", and neither gives an empty string.
QString crashSecondLine(const StoredExitRecord& record) {
    QStringList parts;
    if (record.signalName && !record.signalName->isEmpty())
        parts << *record.signalName;
    if (record.faultAddressHex && !record.faultAddressHex->isEmpty())
        parts << *record.faultAddressHex;
    return parts.join(QStringLiteral(" · "));
}

} // namespace

DiagnosticsDialogModel::DiagnosticsDialogModel(QObject* parent) : QObject(parent) {}

ProviderContainer& DiagnosticsDialogModel::container() const {
    return registryOf(this);
}

void DiagnosticsDialogModel::start() {
    if (started_)
        return;
    started_ = true;
    // The three properties share one signal, so a change of the vault's status makes QML read the
    // switch and the remote switches line again too.
    connect(&container().read(credentialVaultProvider), &CredentialVault::statusChanged, this,
            &DiagnosticsDialogModel::changed);
    // The model caches none of its three values; this makes the bindings read them from their
    // services again.
    emit changed();
}

bool DiagnosticsDialogModel::engineLogEnabled() const {
    return EngineLogSettings::instance().enabled;
}

QString DiagnosticsDialogModel::credentialLabel() const {
    return credentialStorageLabel(container().read(credentialVaultProvider).status().summary());
}

QString DiagnosticsDialogModel::remoteSwitchesLabel() const {
    return remoteFlagsStatusLabel(RemoteFlagsRuntime::instance().status());
}

void DiagnosticsDialogModel::setEngineLog(bool enabled) {
    spawn(storeEngineLog(enabled), kDiagnosticsDialogTag);
}

QCoro::Task<> DiagnosticsDialogModel::storeEngineLog(bool enabled) {
    QPointer<DiagnosticsDialogModel> self(this);
    // Looked up before the wait, while this model certainly exists; afterwards only the guarded
    // emit touches it.
    PreferencesStore* store = &container().read(sharedPreferencesProvider);
    QCoro::Task<> storing =
        EngineLogSettings::setEnabled(enabled, SharedFuture<PreferencesStore*>::ready(store));
    co_await std::move(storing);
    // Sent after the write, so the switch shows what EngineLogSettings then holds and not merely
    // what was asked for.
    if (self)
        emit changed();
}

void DiagnosticsDialogModel::openCrashRecords() {
    container().read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("CrashRecordsDialog")));
}

void DiagnosticsDialogModel::openShare() {
    container().read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("ShareDiagnosticsDialog")));
}

CrashRecordsModel::CrashRecordsModel(QObject* parent) : QObject(parent) {}

void CrashRecordsModel::start() {
    if (started_)
        return;
    started_ = true;
    spawn(load(), kDiagnosticsDialogTag);
}

QCoro::Task<> CrashRecordsModel::load() {
    QPointer<CrashRecordsModel> self(this);
    QCoro::Task<std::vector<StoredExitRecord>> reading = DiagnosticsService::exitRecords();
    const std::vector<StoredExitRecord> records = co_await std::move(reading);
    if (!self)
        co_return;
    // Each record adds one entry to rows_ and one to details_, in the same order. openDetail()
    // relies on this when it uses a row's index to look up the details.
    for (const StoredExitRecord& record : records) {
        const QString severity = reasonSeverity(record.reasonName);
        rows_.append(QVariantMap{
            {QStringLiteral("title"),
             record.reasonName + QStringLiteral(" · ") + formatDateTimeShort(record.timestampMs)},
            {QStringLiteral("subtitle"), crashSubtitle(record)},
            {QStringLiteral("severity"), severity}});
        details_.append(QVariantMap{
            {QStringLiteral("summaryText"),
             record.reasonName + QStringLiteral(" · ") + formatDateTimeFull(record.timestampMs)},
            {QStringLiteral("signalLine"), crashSecondLine(record)},
            {QStringLiteral("severity"), severity},
            {QStringLiteral("decodedTextPath"), record.decodedTextPath.value_or(QString())}});
    }
    loading_ = false;
    emit changed();
}

void CrashRecordsModel::openDetail(int index) {
    // details_ is empty until the load has finished, so any index is refused before then.
    if (index < 0 || index >= details_.size())
        return;
    registryOf(this).read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("CrashDetailDialog"),
                                          details_.at(index).toMap()));
}

CrashDetailModel::CrashDetailModel(QObject* parent) : QObject(parent) {}

void CrashDetailModel::start() {
    if (started_)
        return;
    started_ = true;
    // decodedTextPath_ must be set before this call: load() reads it once, and a later change of
    // the path does not load again.
    spawn(load(), kDiagnosticsDialogTag);
}

QCoro::Task<> CrashDetailModel::load() {
    QPointer<CrashDetailModel> self(this);
    QString text;
    if (!decodedTextPath_.isEmpty()) {
        // The path is copied into the task, so the worker does not touch the model, which may be
        // destroyed while the file is being read.
        QCoro::Task<QString> reading = runOn(crashFilesPool(), [path = decodedTextPath_] {
            QFile file(path);
            // A file that cannot be opened gives the same empty text as a record without a path.
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            return QString::fromUtf8(file.readAll());
        });
        text = co_await std::move(reading);
    }
    if (!self)
        co_return;
    // Reached with or without a path and after a failed open as well, so the dialog does not stay
    // in its loading state.
    loading_ = false;
    text_ = text;
    emit changed();
}

} // namespace kestro
