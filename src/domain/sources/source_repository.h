#pragma once

#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/database/rows/credential_secret_row.h"
#include "data/database/rows/source_row.h"
#include "data/models/credential_status.h"
#include "data/models/media_source.h"
#include "domain/security/legacy_secrets_scan.h"
#include "domain/security/secret_field_intent.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/kestro_error.h"
#include "toolkit/subscription.h"

namespace kestro {

class AppDatabase;
class Clock;
class CredentialVault;
class DbConnection;
class SecretFieldWriter;
class SourceConfigCodecBase;

// A stored source with its secrets merged in, and its stored sort order.
struct MediaSourceWithOrder {
    MediaSource source;
    qint64 sortOrder = 0;
    bool operator==(const MediaSourceWithOrder&) const = default;
};

// Turns "sources" rows into sources and back, with their secrets sealed apart. Every read
// goes to the database and the vault; nothing is cached.
class SourceRepository {
public:
    virtual ~SourceRepository() = default;

    virtual QCoro::Task<std::optional<MediaSource>> get(QString id) = 0;
    // In table order.
    virtual QCoro::Task<std::vector<MediaSource>> getAll() = 0;
    // Ids without a row are missing from the answer.
    virtual QCoro::Task<QHash<QString, MediaSource>> getByIds(std::vector<QString> ids) = 0;
    // Follows the ordered source list; every emission is hydrated, and the list is emitted
    // again when the vault's status changes. Ends when the subscription is destroyed.
    [[nodiscard]] virtual std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) = 0;

    virtual QCoro::Task<> insert(MediaSource source, qint64 sortOrder) = 0;
    // The source as stored before the update, or nothing when no row has its id (then
    // nothing is written). `editedFrom` is the status the source had when editing began.
    virtual QCoro::Task<std::optional<MediaSource>>
    update(MediaSource source, std::optional<CredentialStatus> editedFrom) = 0;
    // The removed source, read before removal.
    virtual QCoro::Task<std::optional<MediaSource>> deleteSource(QString id) = 0;

    // Gives the vault a chance, bounded in time, to leave the given problem state.
    virtual QCoro::Task<> settle(CredentialStatus status) = 0;

    virtual bool isLoginRejected(const QString& id) const = 0;
    virtual void markLoginRejected(const QString& id) = 0;
    virtual void clearLoginRejected(const QString& id) = 0;

    // Moves plaintext secrets of rows written by older versions into the vault.
    virtual QCoro::Task<LegacySecretsSweep> migrateLegacySecrets() = 0;
    virtual QCoro::Task<LegacySecretsScan> scanLegacySecrets() = 0;
};

// A source with a secret was to be stored by a repository that has no vault.
class SourceRepositoryStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// A server address that holds a password the repository cannot move into a sealed field.
class SourceAddressError : public KestroError {
public:
    using KestroError::KestroError;
};

// The repository over the app's SQLite store: a source is one "sources" row whose config
// holds no secret field, and one sealed credential_secrets row (scope "source") per secret
// field. A password written into a server address ("http://user:pw@host/") moves into the
// kind's sealed password field, or the write fails with SourceAddressError where it has none.
// Reads unseal and merge them again and say in credentialStatus whether that worked.
// Writes run inside the vault's exclusive section and change the source row and its secret
// rows in one transaction. Lives on the UI thread.
class SqliteSourceRepository final : public SourceRepository {
public:
    static constexpr const char* kLogTag = "SourceRepository";
    static constexpr std::chrono::milliseconds kSettleTimeout{5000};

    struct Options {
        // How long settle() waits for the vault, and on which timers (empty: QTimer).
        std::chrono::milliseconds settleTimeout = kSettleTimeout;
        CancellableTimerStarter timers;
    };

    // Without a vault nothing secret can be read or stored: secret reads count as
    // unavailable and saving a secret fails.
    SqliteSourceRepository(AppDatabase& db, CredentialVault* vault, Options options);
    SqliteSourceRepository(AppDatabase& db, CredentialVault* vault)
        : SqliteSourceRepository(db, vault, Options{}) {}
    ~SqliteSourceRepository() override;

    QCoro::Task<std::optional<MediaSource>> get(QString id) override;
    QCoro::Task<std::vector<MediaSource>> getAll() override;
    QCoro::Task<QHash<QString, MediaSource>> getByIds(std::vector<QString> ids) override;
    [[nodiscard]] std::unique_ptr<Subscription>
    watchAllOrdered(std::function<void(const std::vector<MediaSourceWithOrder>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) override;

    QCoro::Task<> insert(MediaSource source, qint64 sortOrder) override;
    QCoro::Task<std::optional<MediaSource>>
    update(MediaSource source, std::optional<CredentialStatus> editedFrom) override;
    QCoro::Task<std::optional<MediaSource>> deleteSource(QString id) override;

    QCoro::Task<> settle(CredentialStatus status) override;

    bool isLoginRejected(const QString& id) const override;
    void markLoginRejected(const QString& id) override;
    void clearLoginRejected(const QString& id) override;

    QCoro::Task<LegacySecretsSweep> migrateLegacySecrets() override;
    QCoro::Task<LegacySecretsScan> scanLegacySecrets() override;

    // Stops following the vault's status. Idempotent; the destructor calls it.
    void dispose();

private:
    // One stored row and its secret rows, read in one go on the connection thread.
    struct StoredSource {
        SourceRow row;
        std::vector<CredentialSecretRow> secrets;
    };
    // The write form of a source: its config without secret fields, and one intent per
    // secret field of the kind.
    struct Split {
        QString id;
        QString configJson;
        std::vector<SecretFieldIntent> intents;
    };
    using SecretWrite = std::function<void(DbConnection&)>;
    using WriteBody = std::function<std::optional<StoredSource>(DbConnection&, const SecretWrite&)>;

    static Split splitConfig(QString id, const SourceConfigCodecBase& codec,
                             const nlohmann::ordered_json& map);
    static Split split(const MediaSource& source);
    static std::vector<std::pair<SourceRow, Split>>
    legacyRowsOf(const std::vector<SourceRow>& rows);
    using SharedStored = std::shared_ptr<const std::vector<StoredSource>>;
    static SharedStored shareRows(std::vector<StoredSource> stored);
    static std::vector<StoredSource> withSecrets(DbConnection& c, AppDatabase& db,
                                                 std::vector<SourceRow> rows);

    std::vector<MediaSource> hydrate(const std::vector<StoredSource>& stored) const;
    MediaSource hydrateOne(const StoredSource& stored) const;
    QCoro::Task<std::optional<StoredSource>> write(Split split, CredentialStatus status,
                                                   WriteBody body);
    void notifySourcesChanged();
    const Clock& clock() const;

    AppDatabase& db_;
    CredentialVault* vault_;
    std::unique_ptr<SecretFieldWriter> writer_;
    Options options_;
    QSet<QString> loginRejected_;
    QMetaObject::Connection vaultStatusSubscription_;
    // Watches hold it weakly, so a late result after the repository is gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
