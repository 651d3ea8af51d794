/*
 * Feeds the credential storage dialog from live state and records when its notice has been read.
 * Texts are computed from the vault and the migration time at each call, with nothing cached, so a
 * redraw is just the changed() signal. reachedEnd() passes the shown time to the acknowledgement
 * notifier, which publishes and stores it.
 */
#include "presentation/pages/settings/credential_storage_dialog_model.h"

#include "core/localization/texts.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "presentation/pages/settings/credential_settings.h"
#include "presentation/pages/settings/settings_rules.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

CredentialStorageDialogModel::CredentialStorageDialogModel(QObject* parent) : QObject(parent) {}

ProviderContainer& CredentialStorageDialogModel::container() const {
    return registryOf(this);
}

void CredentialStorageDialogModel::start() {
    // Guards against connecting twice, which would double every redraw.
    if (started_)
        return;
    started_ = true;
    ProviderContainer& c = container();
    const auto redraw = [this] { emit changed(); };
    connect(&c.read(credentialVaultProvider), &CredentialVault::statusChanged, this, redraw);
    connect(&c.read(credentialsMigratedAtProvider), &NotifierBase::changed, this, redraw);
    emit changed();
}

QString CredentialStorageDialogModel::currentText() const {
    return trId("credentials.settings.currently",
                {credentialStorageLabel(container().read(credentialVaultProvider).status().summary())});
}

QString CredentialStorageDialogModel::introText() const {
    return trId("credentials.settings.encryptedIntro",
                {credentialStorageKeySentence(
                    container().read(credentialVaultProvider).status().summary())});
}

// Depends on the time alone, not on the acknowledgement: the notice stays readable in the dialog
// after it has been read.
bool CredentialStorageDialogModel::showsNotice() const {
    return container().read(credentialsMigratedAtProvider).state().value.has_value();
}

void CredentialStorageDialogModel::reachedEnd() {
    ProviderContainer& c = container();
    // Copied out of the state, so the acknowledgement carries the time as it stood at this call.
    // Without a time there is nothing to acknowledge and nothing is stored.
    const std::optional<QString> migratedAt = c.read(credentialsMigratedAtProvider).state().value;
    if (!migratedAt)
        return;
    spawn(c.read(credentialsNoticeAckProvider).acknowledge(*migratedAt),
          QStringLiteral("CredentialSettings"));
}

} // namespace kestro
