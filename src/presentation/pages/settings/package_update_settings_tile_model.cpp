/*
 * Shows the state of the APK update flow on its settings row and passes the user's actions to that
 * flow. start() ties the model to the notifier; before it, the row says that no check was made and
 * the actions do nothing. The status is read live from the notifier, while automatic_ and skipped_
 * are copies that are taken at start and again after their own writes. The actions run as
 * coroutines that guard both the model and the notifier, since either may be gone after the wait.
 */
#include "presentation/pages/settings/package_update_settings_tile_model.h"

#include "core/localization/texts.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/release_notes/update_dialog_view_model.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kPackageUpdateTileTag = QStringLiteral("PackageUpdateSettings");

// An update that is ready to install still counts as offered, so the row goes on naming the new
// version in that state.
bool offers(ApkUpdateStatus status) {
    return status == ApkUpdateStatus::available || status == ApkUpdateStatus::readyToInstall;
}

} // namespace

PackageUpdateSettingsTileModel::PackageUpdateSettingsTileModel(QObject* parent) : QObject(parent) {}

ProviderContainer& PackageUpdateSettingsTileModel::container() const { return registryOf(this); }

void PackageUpdateSettingsTileModel::start() {
    // The pointer doubles as the started flag, so the signal is connected once.
    if (notifier_)
        return;
    notifier_ = &container().read(apkUpdateProvider);
    automatic_ = notifier_->autoCheckEnabled();
    skipped_ = notifier_->hasSkippedVersion();
    connect(notifier_, &ApkUpdateNotifier::stateChanged, this,
            &PackageUpdateSettingsTileModel::changed);
    emit changed();
}

// The order sets what wins: an offer, then a running check, then the last date. If a check ran
// yesterday and another is running now, the row shows the loading text and not the age of the old
// one.
QString PackageUpdateSettingsTileModel::checkText() const {
    if (!notifier_)
        return trId("settings.update.neverChecked");
    const ApkUpdateState& state = notifier_->state();
    // An offer without update information still shows this text, with an empty version.
    if (offers(state.status))
        return trId("settings.update.newVersionAvailable",
                    {state.updateInfo ? state.updateInfo->version : QString()});
    if (state.status == ApkUpdateStatus::checking)
        return trId("common.loading");
    if (!state.lastCheckedDate)
        return trId("settings.update.neverChecked");
    return trId("settings.update.lastChecked",
                {updateCheckAgeText(*state.lastCheckedDate, Clock::instance().now())});
}

bool PackageUpdateSettingsTileModel::offered() const {
    return notifier_ && offers(notifier_->state().status);
}

void PackageUpdateSettingsTileModel::checkForUpdates() {
    if (notifier_)
        spawn(check(), kPackageUpdateTileTag);
}

QCoro::Task<> PackageUpdateSettingsTileModel::check() {
    QPointer<PackageUpdateSettingsTileModel> self(this);
    // A guarded copy for use after the wait, when notifier_ can no longer be reached if the model
    // is gone.
    QPointer<ApkUpdateNotifier> notifier = notifier_;
    QCoro::Task<> checking = notifier->checkForUpdate();
    co_await std::move(checking);
    if (!self || !notifier)
        co_return;
    // A check that ended in an answer shows it, an error too; one still running shows nothing.
    switch (notifier->state().status) {
    case ApkUpdateStatus::available:
    case ApkUpdateStatus::readyToInstall:
    case ApkUpdateStatus::upToDate:
    case ApkUpdateStatus::error:
        showUpdateDialog(container());
        break;
    default:
        break;
    }
}

void PackageUpdateSettingsTileModel::setAutomatic(bool enabled) {
    if (notifier_)
        spawn(storeAutomatic(enabled), kPackageUpdateTileTag);
}

QCoro::Task<> PackageUpdateSettingsTileModel::storeAutomatic(bool enabled) {
    QPointer<PackageUpdateSettingsTileModel> self(this);
    QPointer<ApkUpdateNotifier> notifier = notifier_;
    QCoro::Task<> storing = notifier->setAutoCheckEnabled(enabled);
    co_await std::move(storing);
    if (!self || !notifier)
        co_return;
    // What the flow holds now, as the native updater's row shows what that updater holds.
    automatic_ = notifier->autoCheckEnabled();
    emit changed();
}

void PackageUpdateSettingsTileModel::clearSkippedVersion() {
    if (notifier_)
        spawn(clearSkipped(), kPackageUpdateTileTag);
}

QCoro::Task<> PackageUpdateSettingsTileModel::clearSkipped() {
    QPointer<PackageUpdateSettingsTileModel> self(this);
    QPointer<ApkUpdateNotifier> notifier = notifier_;
    QCoro::Task<> clearing = notifier->clearSkippedVersion();
    co_await std::move(clearing);
    if (!self || !notifier)
        co_return;
    // Read back from the notifier instead of being set to false, so the row shows what the flow
    // really holds.
    skipped_ = notifier->hasSkippedVersion();
    emit changed();
    container().read(routerProvider).snackBars().show(
        SnackBarRequest{.text = trId("settings.update.skipCleared"), .floating = true});
}

} // namespace kestro
