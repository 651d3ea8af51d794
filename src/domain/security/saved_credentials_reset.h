#pragma once

#include <QCoroTask>

#include "domain/security/credential_vault.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class SourceManager;

// The settings screen's reset of every saved credential: the vault forgets its keys, the
// cached source adapters (which hold the old secrets) are dropped, and the media-server
// sign-ins that could still be read before the reset are ended on their servers.
class SavedCredentialsReset {
public:
    static constexpr const char* kLogTag = "SavedCredentialsReset";

    SavedCredentialsReset(CredentialVault& vault, SourceManager& sourceManager)
        : vault_(vault), sourceManager_(sourceManager) {}

    // The vault's result, or its failure; the adapters are dropped either way. The sign-ins
    // are revoked in the background after the answer.
    QCoro::Task<VaultResetResult> run();

private:
    QCoro::Task<> dropCachedAdapters();

    CredentialVault& vault_;
    SourceManager& sourceManager_;
};

// The reset over the app's vault and source manager.
extern const Provider<SavedCredentialsReset> savedCredentialsResetProvider;

} // namespace kestro
