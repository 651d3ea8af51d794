#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

// Outcome of a connection test; failures carry a message and are never thrown.
struct ConnectionResult {
    bool ok = false;
    std::optional<QString> message;

    static ConnectionResult success() { return {true, std::nullopt}; }
    static ConnectionResult failure(QString message) { return {false, std::move(message)}; }
    bool operator==(const ConnectionResult&) const = default;
};

enum class RefreshOutcome { nothingToDo, unchanged, updated };

// Outcome of a refresh; for an IPTV playlist the counts are channel counts before and after.
struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::nothingToDo;
    std::optional<int> previousCount;
    std::optional<int> count;
    bool operator==(const RefreshResult&) const = default;
};

// The one object through which a configured source is reached. Capabilities are further
// interfaces an adapter implements or not; callers test for them with dynamic_cast.
class SourceAdapter {
public:
    virtual ~SourceAdapter() = default;

    virtual QCoro::Task<ConnectionResult> testConnection() = 0;
    virtual QCoro::Task<RefreshResult> refresh();
    // Releases what the adapter holds; only its owner calls it, and it is not used again.
    virtual QCoro::Task<> dispose() = 0;
};

} // namespace kestro
