#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/download_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The downloads table. Error texts are redacted before they are stored. Each operation has an
// async form that runs on the connection thread and a form over a DbConnection that joins the
// caller's running transaction. Forms that stamp the current time take it as an argument; the
// async forms read it from the process clock. Updates and deletes answer the rows changed.
class DownloadDao {
public:
    using Rows = std::vector<DownloadRow>;

    explicit DownloadDao(AppDatabase& db) : db_(db) {}

    // Inserts the row and answers its rowid; an error text in the change set is stored in its
    // storable form. A duplicate id fails with SQLite's constraint error.
    QCoro::Task<qint64> insertDownload(DownloadsCompanion download);
    qint64 insertDownload(DbConnection& c, const DownloadsCompanion& download) const;

    // In one transaction: answers the row already stored for the change set's source id and
    // source path, or inserts the change set (as insertDownload) and answers none.
    QCoro::Task<std::optional<DownloadRow>> insertDownloadIfAbsent(DownloadsCompanion download);
    std::optional<DownloadRow> insertDownloadIfAbsent(DbConnection& c,
                                                      const DownloadsCompanion& download) const;

    // The row of that source id and source path, or none; TooManyRowsError when several match.
    QCoro::Task<std::optional<DownloadRow>> getDownloadBySourcePath(QString sourceId,
                                                                    QString sourcePath);
    std::optional<DownloadRow> getDownloadBySourcePath(DbConnection& c, const QString& sourceId,
                                                       const QString& sourcePath) const;

    // Every row, in no particular order, now and after every committed write to the table.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchAllDownloads(std::function<void(const Rows&)> onResult,
                      std::function<void(std::exception_ptr)> onError = {});

    // downloaded_size, progress and updated_at.
    QCoro::Task<qint64> updateProgress(QString id, qint64 downloadedSize, double progress);
    qint64 updateProgress(DbConnection& c, const QString& id, qint64 downloadedSize,
                          double progress, const Timestamp& now) const;

    // file_size (none stores NULL) and updated_at.
    QCoro::Task<qint64> updateFileSize(QString id, std::optional<qint64> fileSize);
    qint64 updateFileSize(DbConnection& c, const QString& id, std::optional<qint64> fileSize,
                          const Timestamp& now) const;

    // local_path and updated_at.
    QCoro::Task<qint64> updateLocalPath(QString id, QString localPath);
    qint64 updateLocalPath(DbConnection& c, const QString& id, const QString& localPath,
                           const Timestamp& now) const;

    // status, the storable error (none clears it) and updated_at; completed_at too when the
    // status is "completed".
    QCoro::Task<qint64> updateStatus(QString id, QString status,
                                     std::optional<QString> error = std::nullopt);
    qint64 updateStatus(DbConnection& c, const QString& id, const QString& status,
                        const std::optional<QString>& error, const Timestamp& now) const;

    // Rows left "downloading" by an earlier run go back to "pending"; nothing else changes.
    QCoro::Task<qint64> requeueInterruptedDownloads();
    qint64 requeueInterruptedDownloads(DbConnection& c, const Timestamp& now) const;

    QCoro::Task<qint64> deleteDownload(QString id);
    qint64 deleteDownload(DbConnection& c, const QString& id) const;

    QCoro::Task<qint64> deleteAllDownloads();
    qint64 deleteAllDownloads(DbConnection& c) const;

    // Redacts error texts stored before redaction existed, in one transaction; updated_at
    // stays. Answers the rows rewritten.
    QCoro::Task<qint64> scrubErrorTexts();
    qint64 scrubErrorTexts(DbConnection& c) const;

    // Null stays null; any text becomes its redacted form.
    static std::optional<QString> storableError(const std::optional<QString>& error);

private:
    AppDatabase& db_;
};

} // namespace kestro
