#include "domain/security/vault_providers.h"

#include <QGuiApplication>
#include <QPointer>

#include "data/database/app_database.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/database_providers.h"

namespace kestro {

namespace {

// Retries the vault when the app comes back to the foreground after it had left it; the
// first activation at start-up is no return.
class ResumeRetry : public QObject {
public:
    explicit ResumeRetry(CredentialVault* vault) : QObject(vault), vault_(vault) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        wasActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { changed(state); });
    }

private:
    void changed(Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        if (active && left_ && vault_ && !vault_->isDisposed())
            vault_->retry();
        if (!active && wasActive_)
            left_ = true;
        wasActive_ = active;
    }

    QPointer<CredentialVault> vault_;
    bool wasActive_ = false;
    bool left_ = false;
};

} // namespace

const Provider<DeviceKeyStore> keystoreFaultInjectorProvider{
    "keystoreFaultInjectorProvider", "no key store was put in front of the vault"};

const Provider<CredentialVault> credentialVaultProvider{
    "credentialVaultProvider", [](ProviderContainer& container) {
        AppDatabase& database = container.read(databaseProvider);
        std::shared_ptr<DeviceKeyStore> keyStore;
        if (container.exists(keystoreFaultInjectorProvider)) {
            DeviceKeyStore& injected = container.read(keystoreFaultInjectorProvider);
            // The container keeps the injected store; the vault only borrows it.
            keyStore = std::shared_ptr<DeviceKeyStore>(&injected, [](DeviceKeyStore*) {});
        } else {
            keyStore = DeviceKeyStore::platform();
        }
        auto vault = std::make_shared<CredentialVault>(database.vaultDao(), std::move(keyStore));
        new ResumeRetry(vault.get());
        return vault;
    }};

} // namespace kestro
