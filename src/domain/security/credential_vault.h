#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/models/secret_class.h"
#include "domain/security/secret_envelope.h"
#include "domain/security/secret_read_result.h"
#include "domain/security/vault_status.h"
#include "domain/security/vault_write_key.h"
#include "kestro_keystore/device_key_store.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/timestamp.h"

namespace kestro {

class VaultDao;
class CredentialVault;

// What a reset of the saved credentials did in the device key store.
struct VaultResetResult {
    int deleted = 0; // key-store entries deleted
    int failed = 0;  // key-store deletions that did not answer deleted
    // The key store could not list its keys, or its clean-up stopped on an error.
    bool listFailed = false;

    bool operator==(const VaultResetResult&) const = default;
    // "VaultResetResult(deleted: 2, failed: 0, listFailed: false)"
    QString toString() const;
};

// The handle a writer receives inside CredentialVault::exclusive; valid only inside that
// section.
class VaultWriter {
public:
    // The current key of the class, created or promoted when there is no usable one.
    // VaultUnavailableException when none can be had; with replaceUnavailable a current key
    // that cannot be read now is replaced by a new one.
    QCoro::Task<VaultWriteKey> keyFor(SecretClass secretClass, bool replaceUnavailable);

private:
    friend class CredentialVault;
    explicit VaultWriter(CredentialVault& vault) : vault_(&vault) {}
    CredentialVault* vault_;
};

// The data keys under which secret fields are sealed, one current key per secret class with
// older keys readable until nothing is sealed under them. Key bytes live only in the device
// key store; vault_keys holds each key's record and key check. Every operation that reads or
// changes key state runs under one FIFO lock on the UI loop; secret reads do not take it.
class CredentialVault : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "CredentialVault";

    // The app's vault: owns its keys, may keep new keys in the key store's file fallback, and
    // retries unavailable keys by itself 2 s, 10 s and 60 s after the opens and retries that
    // left them so. Nothing is read until open().
    CredentialVault(VaultDao& vaultDao, std::shared_ptr<DeviceKeyStore> keyStore,
                    CancellableTimerStarter timers = {}, QObject* parent = nullptr);
    ~CredentialVault() override;

    // A reduced vault over a conflict copy of the database, sharing this vault's key store: it
    // never creates, promotes, reclaims or deletes keys, never uses the file fallback and
    // never retries by itself. Its owner disposes it after use.
    std::unique_ptr<CredentialVault> forConflictCopy(VaultDao& conflictCopyDao) const;

    // Starts the open once; every later call answers the same future. Never fails: a failure
    // ends in phase failed.
    SharedFuture<void> open();
    // Reads unavailable keys again, or opens again after a failure (or for the first time).
    // A call while a retry runs answers that retry's future.
    SharedFuture<void> retry();

    // The last published snapshot; statusChanged() carries every later one.
    const VaultStatus& status() const { return status_; }

    // Stops timers and listeners; nothing is published afterwards. Idempotent.
    void dispose();
    bool isDisposed() const { return disposed_; }

    bool ownsKeys() const { return ownsKeys_; }
    bool allowFileFallback() const { return allowFileFallback_; }
    // Failed database promotions since start.
    int promotionFailures() const { return promotionFailures_; }

    // Opens a sealed secret with the key state as it is now, without waiting or locking.
    // Throws only for programming errors.
    SecretReadResult read(const SealedSecret& sealed, const SecretLocator& locator) const;

    // Moves secrets under old keys to the current key of their class and, with
    // reclaimRetired, deletes old keys that hold no secret any more. Never fails.
    QCoro::Task<VaultKeyMaintenance> resealAndReclaim(bool reclaimRetired);

    // The vault's state for the diagnostics bundle: no kid, key bytes, key check or secret.
    QCoro::Task<nlohmann::ordered_json> diagnostics();

    // Forgets every data key: deletes the key rows and, as far as it can, the keys in the
    // key store, and overwrites every sealed secret with random bytes (the rows stay, so
    // their owners read them as lost and ask again). A failure before the key rows are gone
    // changed nothing and is rethrown; one after them answers (0, 0, true). A conflict copy's
    // vault refuses with std::logic_error.
    QCoro::Task<VaultResetResult> resetSavedCredentials();

    // Waits for the open, then runs `body` (VaultWriter& -> QCoro::Task<T>) alone under the
    // vault's lock. Afterwards, whether it failed or not, the per-key secret counts are
    // refreshed; then the body's result is answered or its failure rethrown.
    template <typename F> auto exclusive(F body) -> std::invoke_result_t<F&, VaultWriter&>;

    // exclusive() around keyFor(secretClass, replaceUnavailable: false).
    QCoro::Task<VaultWriteKey> writeKey(SecretClass secretClass);

    // Confirms, just before a write, that the key's record still takes writes; otherwise
    // another instance changed the key table: the vault reopens and this throws
    // VaultUnavailableException (openFailed).
    QCoro::Task<> ensureWritable(VaultWriteKey key);

signals:
    // Every snapshot published after the moment of connecting.
    void statusChanged(const kestro::VaultStatus& status);

private:
    friend class VaultWriter;

    struct KeyEntry {
        QString kid;
        SecretClass secretClass = SecretClass::portable;
        QString protectionWire;
        std::optional<KeyProtection> protection;
        QByteArray checkNonce;
        QByteArray checkCt;
        Timestamp createdAt;
        bool isCurrent = false;
        bool reclaiming = false;
        VaultKeyHealth health = VaultKeyHealth::unavailable;
        std::optional<VaultLostReason> lostReason;
        std::optional<KeyStoreError> error;
        QByteArray dek; // only while ready
        qint64 secretRows = 0;

        void setReady(const QByteArray& bytes);
        void setLost(VaultLostReason reason, std::optional<KeyStoreError> failure = std::nullopt);
        void setUnavailable(KeyStoreError failure);
        VaultWriteKey writeKey() const;
        int rank() const;
        VaultKeyView view() const;
    };
    using Entry = std::shared_ptr<KeyEntry>;

    struct Settings {
        bool ownsKeys = true;
        bool allowFileFallback = true;
        std::vector<std::chrono::milliseconds> autoRetryDelays;
    };
    CredentialVault(VaultDao& vaultDao, std::shared_ptr<DeviceKeyStore> keyStore,
                    CancellableTimerStarter timers, Settings settings, QObject* parent);

    QCoro::Task<> openTask();
    QCoro::Task<> openBody();
    QCoro::Task<> retryTask();
    QCoro::Task<> probe(Entry entry);
    QCoro::Task<bool> refreshSecretRefs();
    QCoro::Task<> refreshSecretRefsAfterWrite();
    QCoro::Task<> applyStrongestReadable();
    static const KeyEntry* preferAsCurrent(const KeyEntry* a, const KeyEntry* b);
    static bool shouldPromote(const KeyEntry& candidate, const KeyEntry* current);
    Entry currentEntry(SecretClass secretClass) const;
    Entry findEntry(const QString& kid) const;
    std::vector<Entry> entriesOf(SecretClass secretClass) const;
    void emitStatus();
    void scheduleAutoRetry();
    void keyTableChangedElsewhere();
    void listenForProtectedData();

    QCoro::Task<VaultWriteKey> keyFor(SecretClass secretClass, bool replaceUnavailable);
    QCoro::Task<VaultWriteKey> createKey(SecretClass secretClass);
    Entry strongestReadableRetiring(SecretClass secretClass) const;
    QCoro::Task<VaultWriteKey> promoteInstead(Entry retiring, SecretClass secretClass);
    QCoro::Task<bool> promoteToCurrent(QString kid, SecretClass secretClass);
    QCoro::Task<VaultKeyMaintenance> maintain(bool reclaimRetired);
    QCoro::Task<VaultResetResult> resetBody(bool* keysDeleted);

    VaultDao& vaultDao_;
    std::shared_ptr<DeviceKeyStore> keyStore_;
    CancellableTimerStarter timers_;
    bool ownsKeys_;
    bool allowFileFallback_;
    std::vector<std::chrono::milliseconds> autoRetryDelays_;

    AsyncMutex mutex_;
    std::vector<Entry> keys_; // key-table order
    std::set<QString> unsupportedKids_;
    VaultPhase phase_ = VaultPhase::opening;
    int orphanSecretKids_ = 0;
    bool keyCreatedThisProcess_ = false;
    std::optional<int> lastOpenReads_;
    std::optional<std::chrono::microseconds> lastOpenDuration_;
    int promotionFailures_ = 0;
    std::optional<SharedFuture<void>> opening_;
    std::optional<SharedFuture<void>> retrying_;
    std::shared_ptr<void> autoRetryTimer_;
    std::size_t autoRetryAttempts_ = 0;
    QMetaObject::Connection protectedDataSubscription_;
    bool listenedForProtectedData_ = false;
    bool disposed_ = false;
    VaultStatus status_;
};

template <typename F>
auto CredentialVault::exclusive(F body) -> std::invoke_result_t<F&, VaultWriter&> {
    using T = typename std::invoke_result_t<F&, VaultWriter&>::value_type;
    const SharedFuture<void> opened = open();
    co_await opened;
    AsyncMutex::Lease lease = co_await mutex_.lock();
    VaultWriter writer(*this);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        auto task = body(writer);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result.emplace(true);
        } else {
            result.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await refreshSecretRefsAfterWrite();
    lease.release();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) {
        T value = std::move(*result);
        co_return value;
    }
}

} // namespace kestro
