/*
 * Runs one diagnostics share for a dialog: start() spawns share(), which waits for the bundle and
 * keeps the resulting session, and a one-second ticker drives the countdown. The share is told to
 * stop when the app is hidden, the window is hidden or minimised, or the model is destroyed.
 * stopSharing() only requests the stop; tick() sees the session inactive and then moves the view
 * to "stopped". The session is shared, so its stop can outlive the dialog.
 */
#include "presentation/pages/settings/share_diagnostics_dialog_model.h"

#include <QGuiApplication>

#include "core/localization/texts.h"
#include "domain/diagnostics/diagnostics_service.h"
#include "domain/diagnostics/share/diagnostics_share.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kShareDialogTag = QStringLiteral("ShareDiagnostics");

// The vault's part of the bundle; an empty object once the vault is gone.
QCoro::Task<nlohmann::ordered_json> vaultDiagnosticsOf(QPointer<CredentialVault> vault) {
    // The pointer is a QPointer, which turns null when the vault is destroyed, so this test is
    // enough to detect that.
    if (!vault)
        co_return nlohmann::ordered_json::object();
    QCoro::Task<nlohmann::ordered_json> reading = vault->diagnostics();
    co_return co_await std::move(reading);
}

// Holds the session until its stop has run: the dialog may be gone by then.
QCoro::Task<> stopShare(std::shared_ptr<ShareSession> session) {
    QCoro::Task<> stopping = session->stop();
    co_await std::move(stopping);
}

// An app that is merely inactive does not count, so losing the focus leaves the share running.
bool appHidden(Qt::ApplicationState state) {
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

} // namespace

ShareDiagnosticsDialogModel::ShareDiagnosticsDialogModel(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (appHidden(state))
                    stopSharing();
            });
}

ShareDiagnosticsDialogModel::~ShareDiagnosticsDialogModel() {
    // The ticker is cancelled before the members go, as its callback uses `this`. The spawned stop
    // holds its own reference to the session and needs nothing from the model.
    closed_ = true;
    ticker_.cancel();
    stopSharing();
}

void ShareDiagnosticsDialogModel::setWindow(QWindow* window) {
    // Setting the same window again must not connect it twice.
    if (window_ == window)
        return;
    // The former window would otherwise still stop the share when it is hidden.
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    // A minimised window counts as hidden, as the player's lifecycle takes it.
    if (window_)
        connect(window_, &QWindow::visibilityChanged, this,
                &ShareDiagnosticsDialogModel::onVisibility);
    emit windowChanged();
}

void ShareDiagnosticsDialogModel::onVisibility(QWindow::Visibility visibility) {
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
        stopSharing();
}

// Empty until a session exists. session_ is kept after a stop, so the address parts still read the
// same then.
QString ShareDiagnosticsDialogModel::schemeText() const {
    return session_ ? session_->url().scheme() + QStringLiteral("://") : QString();
}

QString ShareDiagnosticsDialogModel::hostText() const {
    return session_ ? session_->url().host() + QLatin1Char(':') + QString::number(session_->port())
                    : QString();
}

QString ShareDiagnosticsDialogModel::tokenText() const {
    return session_ ? QStringLiteral("/d/") + session_->token() : QString();
}

// The backslash and line break continue the shell command, so the two lines can be pasted as one.
QString ShareDiagnosticsDialogModel::commandText() const {
    if (!session_)
        return {};
    return QStringLiteral("curl -o diagnostics.zip \\\n  ") + schemeText() + hostText() +
           tokenText();
}

// The download count is read from the session each time; the ticker's changed() brings it up to
// date every second.
QString ShareDiagnosticsDialogModel::statusText() const {
    if (!session_)
        return {};
    return trId("settings.diagnostics.shareRetrieved", {QString::number(session_->downloads())}) +
           QStringLiteral(" · ") +
           trId("settings.diagnostics.shareStopsIn", {shareCountdownText(remaining_)});
}

QString ShareDiagnosticsDialogModel::failureText() const {
    return trId("settings.diagnostics.shareFailed", {errorText_});
}

void ShareDiagnosticsDialogModel::start() {
    // One share per model: a repeated call, even after a failure, does nothing.
    if (started_)
        return;
    started_ = true;
    spawn(share(), kShareDialogTag);
}

// The model may be destroyed during the wait, so `self` is tested before members are touched
// again, on the failure path as well.
QCoro::Task<> ShareDiagnosticsDialogModel::share() {
    QPointer<ShareDiagnosticsDialogModel> self(this);
    QPointer<CredentialVault> vault(&registryOf(this).read(credentialVaultProvider));
    // Captures the guarded pointer by value, so the callback depends neither on this coroutine nor
    // on the model.
    const VaultDiagnostics diagnostics = [vault] { return vaultDiagnosticsOf(vault); };
    std::shared_ptr<ShareSession> session;
    try {
        QCoro::Task<std::shared_ptr<ShareSession>> starting = DiagnosticsService::share(diagnostics);
        session = co_await std::move(starting);
    } catch (const std::exception& e) {
        if (self) {
            viewState_ = QStringLiteral("failed");
            errorText_ = QString::fromUtf8(e.what());
            emit changed();
        }
        co_return;
    }
    if (!self) {
        // The dialog closed while the bundle was built: the new share ends at once.
        spawn(stopShare(std::move(session)), kShareDialogTag);
        co_return;
    }
    session_ = std::move(session);
    viewState_ = QStringLiteral("sharing");
    // This count is for display only. The end of the share is decided by the session's isActive(),
    // not by reaching zero.
    remaining_ = kShareSeconds;
    emit changed();
    // Capturing `this` is sound because the destructor cancels the ticker.
    ticker_.start(ViewTimers::instance().starter, std::chrono::seconds(1), [this] { tick(); });
    // Hidden while it was built: it stops at once.
    if (appHidden(QGuiApplication::applicationState()) ||
        (window_ && (window_->visibility() == QWindow::Minimized ||
                     window_->visibility() == QWindow::Hidden)))
        stopSharing();
}

void ShareDiagnosticsDialogModel::tick() {
    if (!session_ || closed_)
        return;
    // Covers a stop requested here as well as a session that ended by itself. The ticker is no
    // longer needed after it.
    if (!session_->isActive()) {
        ticker_.cancel();
        viewState_ = QStringLiteral("stopped");
        emit changed();
        return;
    }
    // Stays at zero if the session is still active when the count runs out.
    remaining_ = std::max(0, remaining_ - 1);
    emit changed();
}

// Does nothing while the bundle is still being built, which is why share() checks for a hidden app
// or window at its end. session_ is copied, not moved, so tick() can still see it turn inactive.
// Hiding the app and then closing the dialog requests the stop twice on the same session.
void ShareDiagnosticsDialogModel::stopSharing() {
    if (session_)
        spawn(stopShare(session_), kShareDialogTag);
}

} // namespace kestro
