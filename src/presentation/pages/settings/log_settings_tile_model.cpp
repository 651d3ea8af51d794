/*
 * Drives the debug-log row and the text of the log viewer. start() measures the logs and finds out
 * where exports go; openOptions() shows a dialog and runs the action whose name it closes with.
 * Export, copy and clear are coroutines of their own that report their outcome through notify().
 * After a wait they test a QPointer before touching the model, as the page may have been left. The
 * viewer model is separate and loads its text once.
 */
#include "presentation/pages/settings/log_settings_tile_model.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "core/logging/file_log_service.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/confirm_route.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kLogSettingsTag = QStringLiteral("LogSettings");

QString errorTextOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

LogSettingsTileModel::LogSettingsTileModel(QObject* parent) : QObject(parent) {}

ProviderContainer& LogSettingsTileModel::container() const {
    return registryOf(this);
}

QString LogSettingsTileModel::subtitle() const {
    // An empty size means that the first measurement has not arrived yet.
    return trId("settings.logs.size", {sizeText_.isEmpty() ? trId("settings.logs.calculating")
                                                           : sizeText_});
}

void LogSettingsTileModel::start() {
    if (started_)
        return;
    started_ = true;
    // The two reads are independent: neither waits for the other, and the row shows its size even
    // if the export place is still unknown.
    spawn(measure(), kLogSettingsTag);
    spawn(readExportPlace(), kLogSettingsTag);
}

QCoro::Task<> LogSettingsTileModel::measure() {
    QPointer<LogSettingsTileModel> self(this);
    QCoro::Task<QString> measuring = fileLog().getFormattedLogSize();
    const QString size = co_await std::move(measuring);
    if (!self)
        co_return;
    sizeText_ = size;
    emit changed();
}

QCoro::Task<> LogSettingsTileModel::readExportPlace() {
    QPointer<LogSettingsTileModel> self(this);
    QCoro::Task<FileLogLocations> resolving = FileLogLocations::forPlatform();
    const FileLogLocations locations = co_await std::move(resolving);
    // No changed signal is needed, as no property shows this value; showOptions() reads it when
    // the dialog opens. Until it arrives, the false default selects the subtitle for the exports
    // folder.
    if (self)
        exportsInDocuments_ = locations.exportsInDocuments;
}

void LogSettingsTileModel::openOptions() {
    spawn(showOptions(), kLogSettingsTag);
}

QCoro::Task<> LogSettingsTileModel::showOptions() {
    QPointer<LogSettingsTileModel> self(this);
    AppRouter* router = &container().read(routerProvider);
    // The export's place decides its subtitle: the documents folder only when exports go there.
    const QString exportSubtitle =
        trId(exportsInDocuments_ ? "settings.logs.exportLogsSubtitle"
                                 : "settings.logs.exportLogsToExportsSubtitle");
    // The dialog gets the values of this moment; an export that starts or ends later does not
    // alter its arguments.
    AppRoute* dialog = router->openModal(RouteComponent::ofType(
        QStringLiteral("LogOptionsDialog"), {{QStringLiteral("exporting"), exporting_},
                                             {QStringLiteral("exportSubtitle"), exportSubtitle}}));
    if (!dialog)
        co_return;
    const SharedFuture<QVariant> closed = dialog->completion();
    // A dialog closed without a result gives an empty string, which matches no branch below, so
    // nothing happens.
    const QString chosen = (co_await closed).toString();
    if (!self)
        co_return;
    if (chosen == QStringLiteral("view")) {
        router->openModal(RouteComponent::ofType(QStringLiteral("LogViewerDialog")));
    } else if (chosen == QStringLiteral("export")) {
        // Spawned and not awaited: this coroutine ends here while the action goes on with its own
        // guard.
        spawn(exportLogs(), kLogSettingsTag);
    } else if (chosen == QStringLiteral("copy")) {
        spawn(copyLogs(), kLogSettingsTag);
    } else if (chosen == QStringLiteral("clear")) {
        spawn(confirmAndClear(), kLogSettingsTag);
    } else if (chosen == QStringLiteral("diagnostics")) {
        router->openModal(RouteComponent::ofType(QStringLiteral("DiagnosticsDialog")));
    }
}

QCoro::Task<> LogSettingsTileModel::exportLogs() {
    // The flag is tested and set with no wait in between, so a second request cannot slip in
    // before the first has marked itself as running.
    if (exporting_)
        co_return;
    QPointer<LogSettingsTileModel> self(this);
    exporting_ = true;
    emit changed();
    try {
        QCoro::Task<QString> exporting = fileLog().exportLogs();
        const QString path = co_await std::move(exporting);
        // The whole path: the file's folder is not the documents folder on every system.
        if (self)
            notify(trId("settings.logs.logsExported", {path}), false);
    } catch (const std::exception& e) {
        if (self)
            notify(trId("settings.logs.failedExportLogs", {errorTextOf(e)}), true);
    }
    if (!self)
        co_return;
    // Success and a caught failure both arrive here, so the row becomes usable again after either.
    exporting_ = false;
    emit changed();
}

QCoro::Task<> LogSettingsTileModel::copyLogs() {
    QPointer<LogSettingsTileModel> self(this);
    try {
        QCoro::Task<> copying = fileLog().copyLogsToClipboard();
        co_await std::move(copying);
        if (self)
            notify(trId("settings.logs.logsCopied"), false);
    } catch (const std::exception& e) {
        if (self)
            notify(trId("settings.logs.failedCopyLogs", {errorTextOf(e)}), true);
    }
}

QCoro::Task<> LogSettingsTileModel::confirmAndClear() {
    QPointer<LogSettingsTileModel> self(this);
    QCoro::Task<bool> asking =
        confirmInModal(container().read(routerProvider),
                       RouteComponent::ofType(QStringLiteral("ClearLogsDialog"), QVariantMap{}));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    try {
        QCoro::Task<> clearing = fileLog().clearLogs();
        co_await std::move(clearing);
        // Tested before measure(), which is a member call and needs the model alive.
        if (!self)
            co_return;
        // The size is taken again before the notice appears, so the row already shows the new size
        // when the user reads that the logs were cleared.
        QCoro::Task<> measuring = measure();
        co_await std::move(measuring);
        if (self)
            notify(trId("settings.logs.logsCleared"), false);
    } catch (const std::exception& e) {
        if (self)
            notify(trId("settings.logs.failedClearLogs", {errorTextOf(e)}), true);
    }
}

// Looks up the router through this model, so callers must have tested their QPointer after the
// last wait.
void LogSettingsTileModel::notify(const QString& text, bool failed) {
    container().read(routerProvider)
        .snackBars()
        .show({.text = text,
               .floating = true,
               .tone = failed ? SnackBarTone::error : SnackBarTone::success});
}

LogViewerModel::LogViewerModel(QObject* parent) : QObject(parent) {}

void LogViewerModel::start() {
    if (started_)
        return;
    started_ = true;
    spawn(load(), kLogSettingsTag);
}

QCoro::Task<> LogViewerModel::load() {
    QPointer<LogViewerModel> self(this);
    QString text;
    try {
        QCoro::Task<QString> reading = fileLog().readRecentLogs();
        text = co_await std::move(reading);
    } catch (const std::exception&) {
        // The failure goes no further than this report; the text stays empty and is handled below
        // like an empty log.
        bestEffort(FailureLevel::warning, kLogSettingsTag, QStringLiteral("reading the logs"));
    }
    if (!self)
        co_return;
    loading_ = false;
    // An empty log and a failed read show the same message, so text_ is filled in both cases once
    // loading has ended.
    text_ = text.isEmpty() ? trId("settings.logs.noLogsAvailable") : text;
    emit changed();
}

} // namespace kestro
