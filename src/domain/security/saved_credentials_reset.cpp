/*
 * The reset runs in a fixed order: wait for the vault to open, read the sign-ins, reset the vault,
 * drop the adapters, then hand the sign-ins over for revoking. Reading sign-ins and dropping
 * adapters are best effort and only log a failure. A failed vault reset is rethrown at the end,
 * and then no sign-in is handed over.
 */
#include "domain/security/saved_credentials_reset.h"

#include <vector>

#include "core/logging/file_log_service.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kSavedCredentialsResetTag = QString::fromLatin1(SavedCredentialsReset::kLogTag);
} // namespace

QCoro::Task<VaultResetResult> SavedCredentialsReset::run() {
    const SharedFuture<void> opened = vault_.open();
    co_await opened;

    // Must be read before the vault reset, after which the sealed sign-ins can no longer be
    // opened.
    std::vector<MediaServerLogin> logins;
    try {
        logins = co_await sourceManager_.readableLogins();
    } catch (...) {
        fileLog().warning(kSavedCredentialsResetTag,
                          QStringLiteral("sign-ins could not be read: ") +
                              currentExceptionTypeName());
        logins.clear();
    }

    std::optional<VaultResetResult> result;
    std::exception_ptr failed;
    try {
        result = co_await vault_.resetSavedCredentials();
    } catch (...) {
        // A catch handler cannot contain co_await, so the failure is kept here until the adapters
        // are dropped.
        failed = std::current_exception();
    }
    co_await dropCachedAdapters();
    if (failed)
        std::rethrow_exception(failed);

    if (!logins.empty()) {
        fileLog().info(
            kSavedCredentialsResetTag,
            QStringLiteral("revoking %1 media-server sign-in(s)").arg(qsizetype(logins.size())));
        sourceManager_.releaseForgottenLogins(std::move(logins));
    }
    const VaultResetResult answer = *result;
    co_return answer;
}

QCoro::Task<> SavedCredentialsReset::dropCachedAdapters() {
    try {
        co_await sourceManager_.disposeAll();
    } catch (...) {
        fileLog().warning(kSavedCredentialsResetTag,
                          QStringLiteral("dropping cached adapters failed: ") +
                              currentExceptionTypeName());
    }
}

// The reset holds plain references, so the vault and the source manager must outlive it.
const Provider<SavedCredentialsReset> savedCredentialsResetProvider{
    "savedCredentialsResetProvider", [](ProviderContainer& container) {
        CredentialVault& vault = container.read(credentialVaultProvider);
        SourceManager& sourceManager = container.read(sourceManagerProvider);
        return std::make_shared<SavedCredentialsReset>(vault, sourceManager);
    }};

} // namespace kestro
