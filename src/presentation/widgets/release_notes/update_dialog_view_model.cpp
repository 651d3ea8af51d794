/*
 * Turns the update notifier's state into what an update dialog shows: title, icon, body, progress
 * texts and buttons. The getters store nothing and compute their result from the current state on
 * each call, so a single `changed` signal is enough to refresh them all. Control flows the other
 * way through button ids: `actions` hands them out and `trigger` maps them to notifier calls,
 * whose effects come back as state changes. Without a notifier, the getters work on a default
 * state.
 */
#include "presentation/widgets/release_notes/update_dialog_view_model.h"

#include <QVariantMap>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

const QString kUpdateDialogViewModelTag = QStringLiteral("UpdateDialog");

// Offline, server and manifest errors share the default title here; `errorMessage` is what tells
// them apart.
QString errorTitle(ApkUpdateError error) {
    switch (error) {
    case ApkUpdateError::integrityFailed:
        return trId("settings.update.verificationFailed");
    case ApkUpdateError::downloadFailed:
    case ApkUpdateError::installFailed:
        return trId("settings.update.downloadFailed");
    case ApkUpdateError::withdrawn:
        return trId("settings.update.updateWithdrawn");
    default:
        return trId("settings.update.failedCheckUpdates");
    }
}

// An install failure has its own message although its title is the one for failed downloads. The
// default covers a failed download and any error without a case.
QString errorMessage(ApkUpdateError error) {
    switch (error) {
    case ApkUpdateError::offline:
        return trId("settings.update.offline");
    case ApkUpdateError::serverUnavailable:
        return trId("settings.update.serverUnreachable");
    case ApkUpdateError::invalidManifest:
        return trId("settings.update.invalidInfo");
    case ApkUpdateError::integrityFailed:
        return trId("settings.update.verificationFailed");
    case ApkUpdateError::installFailed:
        return trId("settings.update.installFailed");
    case ApkUpdateError::withdrawn:
        return trId("settings.update.withdrawnMessage");
    default:
        return trId("settings.update.downloadFailed");
    }
}

// A primary button always takes the autofocus. The last argument is for a button that should have
// it without being primary, such as a lone cancel button.
QVariantMap button(const char* id, const QString& label, bool primary, bool autofocus = false) {
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("label"), label},
            {QStringLiteral("primary"), primary},
            {QStringLiteral("autofocus"), primary || autofocus}};
}

// `state` returns a reference, so its fallback needs static lifetime; a temporary would dangle.
const ApkUpdateState kNoState{};

} // namespace

// A tap outside the dialog does not dismiss it, so skipping or postponing stays an explicit
// choice.
void showUpdateDialog(ProviderContainer& container) {
    ModalOptions options;
    options.barrierDismissible = false;
    container.read(routerProvider).openModal(RouteComponent::ofType(QStringLiteral("UpdateDialog")), options);
}

// KESTRO_VERSION has to expand to a string literal, because QStringLiteral does not accept a
// variable.
UpdateDialogViewModel::UpdateDialogViewModel(QObject* parent)
    : QObject(parent), currentVersion_(QStringLiteral(KESTRO_VERSION)) {}

// QML calls this before it sets the object's properties. It attaches only to a notifier that
// exists already; otherwise the model stays on the default state until `setNotifier` is called.
void UpdateDialogViewModel::classBegin() {
    ProviderContainer& container = registryOf(this);
    if (container.exists(apkUpdateProvider))
        setNotifier(&container.read(apkUpdateProvider));
}

// The early return for the same pointer also prevents a second connection, which would emit
// `changed` twice per state change. The old notifier is disconnected first so that its later
// changes no longer reach this model. The final emit is needed because the getters now read
// another state.
void UpdateDialogViewModel::setNotifier(ApkUpdateNotifier* notifier) {
    if (notifier_ == notifier) return;
    if (notifier_) disconnect(notifier_, nullptr, this, nullptr);
    notifier_ = notifier;
    if (notifier_)
        connect(notifier_, &ApkUpdateNotifier::stateChanged, this, &UpdateDialogViewModel::changed);
    emit changed();
}

void UpdateDialogViewModel::setIsTV(bool isTV) {
    if (isTV_ == isTV) return;
    isTV_ = isTV;
    emit changed();
}

const ApkUpdateState& UpdateDialogViewModel::state() const {
    return notifier_ ? notifier_->state() : kNoState;
}

// The status decides first, so a failed mandatory update shows its error title, not "update
// required". Idle, checking, available and downloading leave the switch and are titled by the
// mandatory flag, then by whether update info is present. An optional version 2.1 being downloaded
// therefore keeps the "new version available" title with 2.1 in it.
QString UpdateDialogViewModel::title() const {
    const ApkUpdateState& s = state();
    switch (s.status) {
    case ApkUpdateStatus::readyToInstall:
        return trId("settings.update.updateDownloaded");
    case ApkUpdateStatus::verifying:
        return trId("settings.update.verifyingUpdate");
    case ApkUpdateStatus::redownloading:
        return trId("settings.update.reDownloading");
    case ApkUpdateStatus::awaitingPermission:
        return trId("settings.update.installPermissionRequired");
    case ApkUpdateStatus::error:
        return errorTitle(s.errorType);
    case ApkUpdateStatus::upToDate:
        return trId("settings.update.upToDate");
    default:
        break;
    }
    if (s.isMandatory) return trId("settings.update.updateRequired");
    if (!s.updateInfo) return trId("settings.update.checkUpdates");
    return trId("settings.update.newVersionAvailable", {s.updateInfo->version});
}

QString UpdateDialogViewModel::icon() const {
    const ApkUpdateState& s = state();
    switch (s.status) {
    case ApkUpdateStatus::readyToInstall:
        return QStringLiteral("download_done");
    case ApkUpdateStatus::verifying:
        return QStringLiteral("verified_user");
    case ApkUpdateStatus::redownloading:
        return QStringLiteral("refresh");
    case ApkUpdateStatus::awaitingPermission:
        return QStringLiteral("security");
    case ApkUpdateStatus::error:
        return QStringLiteral("error_outline");
    case ApkUpdateStatus::upToDate:
        return QStringLiteral("check_circle");
    default:
        return s.isMandatory ? QStringLiteral("new_releases") : QStringLiteral("system_update");
    }
}

// Names the kind of body to show, matching the text getters: "notes" goes with `notes`, "progress"
// with `progressTitle`, "loading", "permission", "error" and "message" with `bodyText`. Idle or
// available without update info gives an empty kind. The switch has no default, so a compiler that
// checks enum switches can point out a new status.
QString UpdateDialogViewModel::bodyKind() const {
    const ApkUpdateState& s = state();
    switch (s.status) {
    case ApkUpdateStatus::idle:
    case ApkUpdateStatus::available:
        return s.updateInfo ? QStringLiteral("notes") : QString();
    case ApkUpdateStatus::checking:
    case ApkUpdateStatus::verifying:
        return QStringLiteral("loading");
    case ApkUpdateStatus::downloading:
    case ApkUpdateStatus::redownloading:
        return QStringLiteral("progress");
    case ApkUpdateStatus::awaitingPermission:
        return QStringLiteral("permission");
    case ApkUpdateStatus::error:
        return QStringLiteral("error");
    case ApkUpdateStatus::readyToInstall:
    case ApkUpdateStatus::upToDate:
        return QStringLiteral("message");
    }
    return QString();
}

// Empty for the states whose body is notes or progress. When ready to install, the mandatory text
// wins over the one with the version; without update info an optional update has no text.
QString UpdateDialogViewModel::bodyText() const {
    const ApkUpdateState& s = state();
    switch (s.status) {
    case ApkUpdateStatus::checking:
        return trId("common.loading");
    case ApkUpdateStatus::verifying:
        return trId("settings.update.verifyingUpdate");
    case ApkUpdateStatus::readyToInstall:
        if (s.isMandatory) return trId("settings.update.requiredMessage");
        if (s.updateInfo) return trId("settings.update.readyToInstall", {s.updateInfo->version});
        return QString();
    case ApkUpdateStatus::awaitingPermission:
        return trId("settings.update.allowUnknownSources");
    case ApkUpdateStatus::error:
        return errorMessage(s.errorType);
    case ApkUpdateStatus::upToDate:
        return trId("settings.update.latestVersion", {currentVersion_});
    default:
        return QString();
    }
}

// The hints accompany the permission text on a TV only; elsewhere the list is empty.
QStringList UpdateDialogViewModel::bodyHints() const {
    if (state().status != ApkUpdateStatus::awaitingPermission || !isTV_) return {};
    return {trId("settings.update.tvUnknownSourcesPath"),
            trId("settings.update.developerOptionsHint")};
}

// A re-download keeps its own title whatever the attempt number. Otherwise attempts 0 and 1 read
// as a plain download, and from 2 on as a retry after a lost connection.
QString UpdateDialogViewModel::progressTitle() const {
    const ApkUpdateState& s = state();
    if (s.status == ApkUpdateStatus::redownloading) return trId("settings.update.reDownloading");
    if (s.downloadAttempt < 2) return trId("settings.update.downloading");
    return trId("settings.update.connectionLostRetrying");
}

QString UpdateDialogViewModel::progressSpoken() const {
    return trId("settings.update.downloadProgressSpoken", {QString::number(percent())});
}

QString UpdateDialogViewModel::notes() const {
    const ApkUpdateState& s = state();
    if (!s.updateInfo) return QString();
    return s.updateInfo->getLocalizedNotes(toWire(LocaleSettings::instance().currentLocale()));
}

// A size of zero or less counts as unknown and gives an empty text instead of "0".
QString UpdateDialogViewModel::notesSize() const {
    const ApkUpdateState& s = state();
    if (!s.updateInfo || s.updateInfo->apkSize <= 0) return QString();
    return formatUpdateBytes(static_cast<double>(s.updateInfo->apkSize));
}

// The ids must match those `trigger` compares against, as an unknown id does nothing there. At
// most one button per state has the autofocus, and the states with just an OK button have none.
// For a mandatory update the skip, later and close buttons are left out of the available, ready,
// permission and error states.
QVariantList UpdateDialogViewModel::actions() const {
    const ApkUpdateState& s = state();
    const bool optional = !s.isMandatory;
    QVariantList buttons;
    switch (s.status) {
    case ApkUpdateStatus::idle:
    case ApkUpdateStatus::checking:
    case ApkUpdateStatus::upToDate:
        buttons << button("close", trId("common.ok"), false);
        break;
    case ApkUpdateStatus::available:
        if (optional) {
            buttons << button("skip", trId("settings.update.skipVersion"), false)
                    << button("remindLater", trId("settings.update.remindMeLater"), false);
        }
        buttons << button("download", trId("settings.update.downloadUpdate"), true);
        break;
    case ApkUpdateStatus::downloading:
    case ApkUpdateStatus::redownloading:
        buttons << button("cancelDownload", trId("settings.update.cancel"), false, true);
        break;
    case ApkUpdateStatus::verifying:
        // Verification can run after a download or just before an install, and each is cancelled
        // by a different notifier call.
        if (s.checkingBeforeInstall)
            buttons << button("cancelInstallCheck", trId("common.cancel"), false, true);
        else
            buttons << button("cancelDownload", trId("settings.update.cancel"), false, true);
        break;
    case ApkUpdateStatus::readyToInstall:
        if (optional) buttons << button("later", trId("settings.update.later"), false);
        buttons << button("install", trId("settings.update.installNow"), true);
        break;
    case ApkUpdateStatus::awaitingPermission:
        if (optional) buttons << button("resetLater", trId("settings.update.later"), false);
        buttons << button("grantPermission", trId("settings.update.grantPermission"), true);
        break;
    case ApkUpdateStatus::error: {
        if (optional) buttons << button("close", trId("common.close"), false);
        // Retrying a download needs the update info. A failed download without it, or an error
        // such as offline or withdrawn, offers a new check instead.
        const bool downloadError = s.errorType == ApkUpdateError::downloadFailed ||
                                   s.errorType == ApkUpdateError::integrityFailed ||
                                   s.errorType == ApkUpdateError::installFailed;
        if (downloadError && s.updateInfo)
            buttons << button("download", trId("settings.update.retryDownload"), true);
        else
            buttons << button("check", trId("common.retry"), true);
        break;
    }
    }
    return buttons;
}

// Back is refused for a mandatory update in any state, and for an optional one while it downloads
// or verifies.
bool UpdateDialogViewModel::backAllowed() const {
    const ApkUpdateState& s = state();
    return !s.isMandatory && s.status != ApkUpdateStatus::downloading &&
           s.status != ApkUpdateStatus::verifying && s.status != ApkUpdateStatus::redownloading;
}

// Returns true when the dialog may close: for close, skip and the three ways to postpone. The
// other ids return false because the dialog goes on to show their progress or result. Spawned
// tasks are not awaited, so a true result does not mean that the skip or reminder has finished.
bool UpdateDialogViewModel::trigger(const QString& id) {
    ApkUpdateNotifier* n = notifier_;
    // Handled before the notifier check so that the dialog can be closed without one.
    if (id == QLatin1String("close")) return true;
    if (!n) return false;
    if (id == QLatin1String("skip")) {
        spawn(n->skipCurrentVersion(), kUpdateDialogViewModelTag);
        return true;
    }
    if (id == QLatin1String("remindLater") || id == QLatin1String("later")) {
        spawn(n->remindLater(), kUpdateDialogViewModelTag);
        return true;
    }
    // Postponing at the permission step resets the notifier directly instead of going through
    // `remindLater`.
    if (id == QLatin1String("resetLater")) {
        n->reset();
        return true;
    }
    if (id == QLatin1String("download")) {
        spawn(n->downloadApk(), kUpdateDialogViewModelTag);
    } else if (id == QLatin1String("check")) {
        spawn(n->checkForUpdate(), kUpdateDialogViewModelTag);
    } else if (id == QLatin1String("install")) {
        spawn(n->installApk(), kUpdateDialogViewModelTag);
    } else if (id == QLatin1String("grantPermission")) {
        spawn(n->retryInstallAfterPermission(), kUpdateDialogViewModelTag);
    } else if (id == QLatin1String("cancelDownload")) {
        n->cancelDownload();
    } else if (id == QLatin1String("cancelInstallCheck")) {
        n->cancelInstallCheck();
    }
    return false;
}

// A refused back press still cancels a check running before an install. It leaves a download
// alone: that one stops only through its cancel button.
bool UpdateDialogViewModel::requestBack() {
    if (backAllowed()) return true;
    if (notifier_ && state().checkingBeforeInstall) notifier_->cancelInstallCheck();
    return false;
}

// Granting the permission takes the user out of the app, so coming back retries the install as the
// grant button would. In any other state a resume does nothing.
void UpdateDialogViewModel::applicationResumed() {
    if (notifier_ && state().status == ApkUpdateStatus::awaitingPermission)
        trigger(QStringLiteral("grantPermission"));
}

} // namespace kestro
