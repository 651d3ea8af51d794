#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/database/rows/credential_secret_row.h"
#include "data/database/rows/danmaku_server_row.h"
#include "data/models/credential_status.h"
#include "domain/security/legacy_secrets_scan.h"
#include "domain/security/secret_field_intent.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/kestro_error.h"
#include "toolkit/subscription.h"

namespace kestro {

class AppDatabase;
class CredentialVault;
class DbConnection;
class SecretFieldWriter;

// A comment server as the settings page lists it: the row with its header value filled in when
// it could be read, and whether it could.
struct DanmakuServerEntry {
    DanmakuServerRow server;
    CredentialStatus status = CredentialStatus::ok;

    bool operator==(const DanmakuServerEntry&) const = default;
    // The row's fields and the status; a header value shows only as set, never as written.
    QString toString() const;
};

// A server with this header name sends a header value, which the vault then keeps.
bool danmakuHeaderValueApplies(const std::optional<QString>& headerName);

// A header value was to be stored by a repository that has no vault.
class DanmakuServerRepositoryStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// The one access path to the comment servers of "danmaku_servers". A user server's header
// value is kept only sealed in the vault (scope "danmaku_server", field "headerValue"); a
// built-in's base URL and header value come from the build and are never stored. Statuses are
// computed at every read. Writes run inside the vault's exclusive section and one transaction.
// Lives on the UI thread.
class DanmakuServerRepository {
public:
    static constexpr const char* kLogTag = "DanmakuServerRepository";
    static constexpr std::chrono::milliseconds kSettleTimeout{5000};

    struct Options {
        // How long getEnabledUsable waits for the vault, and on which timers (empty: QTimer).
        std::chrono::milliseconds settleTimeout = kSettleTimeout;
        CancellableTimerStarter timers;
    };

    // Without a vault no sealed header value can be read or stored.
    DanmakuServerRepository(AppDatabase& db, CredentialVault* vault, Options options);
    DanmakuServerRepository(AppDatabase& db, CredentialVault* vault)
        : DanmakuServerRepository(db, vault, Options{}) {}
    ~DanmakuServerRepository();
    DanmakuServerRepository(const DanmakuServerRepository&) = delete;
    DanmakuServerRepository& operator=(const DanmakuServerRepository&) = delete;

    // The enabled servers whose header reads, by sort order, header values filled in. Built-ins
    // that this build gives no base URL are left out as not configured.
    QCoro::Task<std::vector<DanmakuServerRow>> getEnabledUsable();
    // Every row by sort order with its status, now and after every change of the table or of
    // the vault's status. Ends when the subscription is destroyed.
    [[nodiscard]] std::unique_ptr<Subscription>
    watchAll(std::function<void(const std::vector<DanmakuServerEntry>&)> onResult,
             std::function<void(std::exception_ptr)> onError = {});

    // Adds a user server and answers its new id.
    QCoro::Task<QString> insert(QString baseUrl, std::optional<QString> headerName,
                                std::optional<QString> headerValue, QString name);
    // `status` is the entry's status as the page showed it. A missing id changes nothing.
    QCoro::Task<> update(QString id, QString baseUrl, CredentialStatus status,
                         std::optional<QString> headerName, std::optional<QString> headerValue,
                         QString name);
    // Removes a user server with its sealed header value; a built-in stays.
    QCoro::Task<> deleteServer(QString id);

    // Seals the header values older versions kept in plain text and clears built-ins' stored
    // values. The callbacks get a server id after each row and before each row's commit.
    QCoro::Task<LegacyHeaderSweep>
    migrateLegacyHeaderValues(std::function<void(const QString&)> debugAfterRow = {},
                              std::function<void(const QString&)> debugBeforeCommit = {});
    QCoro::Task<LegacySecretsScan> scanLegacyHeaderValues();

    // Stops following the vault's status. Idempotent; the destructor calls it.
    void dispose();

    // The field intent of a header value for the vault.
    static SecretFieldIntent intentOf(const std::optional<QString>& headerName,
                                      const std::optional<QString>& headerValue);

private:
    struct StoredServer {
        DanmakuServerRow row;
        std::optional<CredentialSecretRow> secret;
    };
    using RowWrite = std::function<bool(DbConnection&)>;

    static std::vector<StoredServer> withSecrets(DbConnection& c, AppDatabase& db,
                                                 std::vector<DanmakuServerRow> rows);
    DanmakuServerEntry hydrateOne(const StoredServer& stored) const;
    std::vector<DanmakuServerEntry> hydrate(const std::vector<StoredServer>& stored) const;
    QCoro::Task<std::vector<DanmakuServerEntry>> readHydrated(std::vector<DanmakuServerRow> rows);
    // Asks the vault to open or to retry its unavailable keys, and waits for it, bounded.
    QCoro::Task<> settle();
    QCoro::Task<> write(QString id, SecretFieldIntent intent, CredentialStatus status,
                        RowWrite rowWrite);
    void notifyServersChanged();

    AppDatabase& db_;
    CredentialVault* vault_;
    std::unique_ptr<SecretFieldWriter> writer_;
    Options options_;
    QMetaObject::Connection vaultStatusSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
