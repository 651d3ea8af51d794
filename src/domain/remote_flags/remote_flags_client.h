#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/network/http_client.h"
#include "domain/remote_flags/device_facts.h"
#include "domain/remote_flags/download_host.h"
#include "domain/remote_flags/remote_flags_document.h"
#include "domain/remote_flags/signed_payload.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"
#include "toolkit/timestamp.h"

namespace kestro {

class PreferencesStore;

enum class RemoteFlagsSource { none, cache, network };
enum class RemoteFlagsOutcome {
    disabled,
    throttled,
    updated,
    notModified,
    unchanged,
    staleRev,
    revConflict,
    badSignature,
    verifyUnavailable,
    badDocument,
    tooLarge,
    httpError,
    networkError,
};

QString toName(RemoteFlagsSource source);   // "none", "cache", "network"
QString toName(RemoteFlagsOutcome outcome); // "notModified"

struct RemoteFlagsConfig {
    RemoteFlagsTarget target;
    QUrl bodyUrl;
    QUrl signatureUrl;
    QList<TrustedKey> keys;

    // /Kestro/flags/<path>.json and .json.sig on the download host, the embedded keys.
    static RemoteFlagsConfig forTarget(const RemoteFlagsTarget& target);
    // The v1/linux file.
    static RemoteFlagsConfig forThisBuild();
};

struct RemoteFlagsSnapshot {
    std::optional<RemoteFlagsDocument> document;
    std::optional<QString> keyName;
    RemoteFlagsSource source = RemoteFlagsSource::none;
    std::optional<RemoteFlagsOutcome> lastOutcome;
    std::optional<Timestamp> lastAttemptAt;
    std::optional<Timestamp> lastUpdatedAt;
};

// The bytes as fetched: every load verifies and parses them again.
struct CachedRemoteFlags {
    QByteArray body;
    QByteArray sig;
    std::optional<QString> etag;
    bool operator==(const CachedRemoteFlags&) const = default;
};

// The last accepted document per target in the preferences, under
// "remote_flags_cache_v1:<path>".
class SharedPrefsRemoteFlagsCache {
public:
    explicit SharedPrefsRemoteFlagsCache(SharedFuture<PreferencesStore*> store);
    // On the process's shared store, opened only when the cache is first read or written.
    static SharedPrefsRemoteFlagsCache shared();

    static QString keyOf(const RemoteFlagsTarget& target);
    // None for an absent or malformed entry; the store's own failures reach the caller.
    QCoro::Task<std::optional<CachedRemoteFlags>> read(RemoteFlagsTarget target);
    QCoro::Task<> write(RemoteFlagsTarget target, CachedRemoteFlags cached);
    QCoro::Task<> clear(RemoteFlagsTarget target);

private:
    explicit SharedPrefsRemoteFlagsCache(std::function<SharedFuture<PreferencesStore*>()> store);

    std::function<SharedFuture<PreferencesStore*>()> store_;
};

// Keeps the remote flag document in force for one target: loads the cached one at start,
// fetches a new one when asked, and accepts it only when a trusted key signed the exact bytes,
// it parses for this target and its rev does not go back. Without keys it is disabled: no
// preference is read and no request sent. UI thread.
class RemoteFlagsClient {
public:
    using Verify = std::function<QCoro::Task<std::optional<TrustedKey>>(
        QByteArray, QByteArray, QList<TrustedKey>)>;

    RemoteFlagsClient(RemoteFlagsConfig config, SharedPrefsRemoteFlagsCache cache,
                      std::unique_ptr<HttpClient> http, Verify verify = {});
    ~RemoteFlagsClient();
    RemoteFlagsClient(const RemoteFlagsClient&) = delete;
    RemoteFlagsClient& operator=(const RemoteFlagsClient&) = delete;

    // This build's client: v1/linux, the shared preferences, 10 s to connect, 15 s of silence.
    static std::unique_ptr<RemoteFlagsClient> forThisBuild();

    static constexpr std::chrono::microseconds kThrottle = std::chrono::hours(1);
    static constexpr qint64 kSignatureMaxBytes = 1024;

    const RemoteFlagsConfig& config() const { return config_; }
    bool enabled() const { return !config_.keys.isEmpty(); }
    bool cacheSettled() const { return cacheSettled_; }

    // Loads the cached document once; never fails. Tried again after a failure that forgot it.
    SharedFuture<void> loadCached();
    // One refresh at a time: a call while one runs shares it.
    SharedFuture<RemoteFlagsOutcome> refresh(bool force);

    const RemoteFlagsSnapshot& snapshot() const { return snapshot_; }
    [[nodiscard]] std::unique_ptr<Subscription>
    listenSnapshot(std::function<void(const RemoteFlagsSnapshot&)> listener);

    RemoteVerdict verdictFor(const RemoteFlag& flag, const remote_flags::DeviceFacts& facts) const;
    EngineOverrides engineOverridesFor(const remote_flags::DeviceFacts& facts,
                                       std::optional<EngineVoKind> vo) const;

private:
    struct Held {
        RemoteFlagsDocument document;
        QByteArray body;
        QByteArray signature;
        std::optional<QString> etag;
        QString keyName;
    };
    struct Accepted {
        std::optional<Held> held;
        RemoteFlagsOutcome outcome;
    };

    QCoro::Task<> loadCachedOnce();
    QCoro::Task<RemoteFlagsOutcome> runRefresh(bool force);
    QCoro::Task<RemoteFlagsOutcome> fetchAndApply(Timestamp now);
    QCoro::Task<Accepted> accept(QByteArray body, QByteArray signature, std::optional<QString> etag);
    QCoro::Task<> persist(Held held);
    RemoteFlagsOutcome recorded(RemoteFlagsOutcome outcome);
    void publish();
    QString heldRevText() const;

    RemoteFlagsConfig config_;
    SharedPrefsRemoteFlagsCache cache_;
    std::unique_ptr<HttpClient> http_;
    Verify verify_;
    RemoteFlagsSnapshot snapshot_;
    std::optional<Held> held_;
    RemoteFlagsSource source_ = RemoteFlagsSource::none;
    std::optional<Timestamp> lastUpdatedAt_;
    std::optional<Timestamp> lastAttemptAt_;
    std::optional<std::chrono::microseconds> lastAttemptMonotonic_;
    std::optional<RemoteFlagsOutcome> lastOutcome_;
    std::optional<SharedFuture<void>> loading_;
    bool verifyUnavailable_ = false;
    bool cacheSettled_ = false;
    std::optional<SharedFuture<RemoteFlagsOutcome>> refreshing_;
    std::map<quint64, std::function<void(const RemoteFlagsSnapshot&)>> listeners_;
    quint64 nextListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
