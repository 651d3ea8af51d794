#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"

namespace kestro {

// Internal markers and counters in app_meta. Stateless beyond the database
// reference, so callers make one wherever they need it. Each operation has an
// awaited form and a form that joins the caller's running transaction.
class AppMetaStore {
public:
    // When plaintext secrets were first sealed (UTC ISO-8601 with fraction and
    // "Z").
    static constexpr char kCredentialsMigratedAt[] = "credentials_migrated_at";
    // "1" while a VACUUM is due; only its presence matters.
    static constexpr char kVacuumPending[] = "vacuum_pending";
    // Decimal count of VACUUM attempts.
    static constexpr char kVacuumAttempts[] = "vacuum_attempts";
    // When the one-time scrub of stored URLs and download errors ran (UTC
    // ISO-8601).
    static constexpr char kScrubV1Done[] = "scrub_v1_done";

    explicit AppMetaStore(AppDatabase& db) : db_(db) {}

    // The key's value; nullopt when there is no row.
    QCoro::Task<std::optional<QString>> read(QString key);
    std::optional<QString> read(DbConnection& c, const QString& key) const;
    // Inserts the row, or replaces the value of an existing key.
    QCoro::Task<> write(QString key, QString value);
    void write(DbConnection& c, const QString& key, const QString& value) const;
    // Deletes the key's row; an absent key deletes nothing and answers 0.
    QCoro::Task<qint64> remove(QString key);
    qint64 remove(DbConnection& c, const QString& key) const;
    // The key's value now, and again after every committed change of app_meta.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watch(QString key, std::function<void(const std::optional<QString>&)> onResult,
          std::function<void(std::exception_ptr)> onError = {});

private:
    AppDatabase& db_;
};

} // namespace kestro
