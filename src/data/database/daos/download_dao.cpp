#include "data/database/daos/download_dao.h"

#include <utility>

#include "core/logging/log_redaction.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

DownloadDao::Rows selectAllDownloads(DbConnection& c) {
    return c.selectRows<DownloadRow>(QStringLiteral("SELECT * FROM \"downloads\""));
}

qint64 updateById(DbConnection& c, const DownloadsCompanion& change, const QString& id) {
    return c.update(change, kWhereIdIs, {id});
}

} // namespace

std::optional<QString> DownloadDao::storableError(const std::optional<QString>& error) {
    if (!error)
        return std::nullopt;
    return redactFreeText(*error);
}

QCoro::Task<qint64> DownloadDao::insertDownload(DownloadsCompanion download) {
    auto body = [=, this](DbConnection& c) { return insertDownload(c, download); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::insertDownload(DbConnection& c, const DownloadsCompanion& download) const {
    if (!download.error.isPresent())
        return c.insert(download);
    return c.insert(download.copyWith(Slot<QString>(storableError(download.error.value()))));
}

QCoro::Task<std::optional<DownloadRow>>
DownloadDao::insertDownloadIfAbsent(DownloadsCompanion download) {
    auto body = [=, this](DbConnection& c) { return insertDownloadIfAbsent(c, download); };
    co_return co_await db_.run(std::move(body));
}

std::optional<DownloadRow>
DownloadDao::insertDownloadIfAbsent(DbConnection& c, const DownloadsCompanion& download) const {
    return c.transaction([&](DbConnection& t) -> std::optional<DownloadRow> {
        // Without both keys the insert rules refuse the change set below.
        if (download.sourceId.value() && download.sourcePath.value()) {
            auto existing = getDownloadBySourcePath(t, *download.sourceId.value(),
                                                    *download.sourcePath.value());
            if (existing)
                return existing;
        }
        insertDownload(t, download);
        return std::nullopt;
    });
}

QCoro::Task<std::optional<DownloadRow>> DownloadDao::getDownloadBySourcePath(QString sourceId,
                                                                             QString sourcePath) {
    auto body = [=, this](DbConnection& c) {
        return getDownloadBySourcePath(c, sourceId, sourcePath);
    };
    co_return co_await db_.run(std::move(body));
}

std::optional<DownloadRow> DownloadDao::getDownloadBySourcePath(DbConnection& c,
                                                                const QString& sourceId,
                                                                const QString& sourcePath) const {
    return c.selectSingleRow<DownloadRow>(
        QStringLiteral(
            "SELECT * FROM \"downloads\" WHERE \"source_id\" = ? AND \"source_path\" = ?"),
        {sourceId, sourcePath});
}

std::unique_ptr<QueryWatch>
DownloadDao::watchAllDownloads(std::function<void(const Rows&)> onResult,
                               std::function<void(std::exception_ptr)> onError) {
    std::function<Rows(DbConnection&)> query = [](DbConnection& c) {
        return selectAllDownloads(c);
    };
    return db_.watch<Rows>({QStringLiteral("downloads")}, std::move(query), std::move(onResult),
                           std::move(onError));
}

QCoro::Task<qint64> DownloadDao::updateProgress(QString id, qint64 downloadedSize,
                                                double progress) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) {
        return updateProgress(c, id, downloadedSize, progress, now);
    };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::updateProgress(DbConnection& c, const QString& id, qint64 downloadedSize,
                                   double progress, const Timestamp& now) const {
    DownloadsCompanion change;
    change.downloadedSize = downloadedSize;
    change.progress = progress;
    change.updatedAt = now;
    return updateById(c, change, id);
}

QCoro::Task<qint64> DownloadDao::updateFileSize(QString id, std::optional<qint64> fileSize) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { return updateFileSize(c, id, fileSize, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::updateFileSize(DbConnection& c, const QString& id,
                                   std::optional<qint64> fileSize, const Timestamp& now) const {
    DownloadsCompanion change;
    change.fileSize = Slot<qint64>(fileSize);
    change.updatedAt = now;
    return updateById(c, change, id);
}

QCoro::Task<qint64> DownloadDao::updateLocalPath(QString id, QString localPath) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { return updateLocalPath(c, id, localPath, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::updateLocalPath(DbConnection& c, const QString& id, const QString& localPath,
                                    const Timestamp& now) const {
    DownloadsCompanion change;
    change.localPath = localPath;
    change.updatedAt = now;
    return updateById(c, change, id);
}

QCoro::Task<qint64> DownloadDao::updateStatus(QString id, QString status,
                                              std::optional<QString> error) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { return updateStatus(c, id, status, error, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::updateStatus(DbConnection& c, const QString& id, const QString& status,
                                 const std::optional<QString>& error, const Timestamp& now) const {
    DownloadsCompanion change;
    change.status = status;
    // Always present: a status change without an error clears the stored one.
    change.error = Slot<QString>(storableError(error));
    change.updatedAt = now;
    if (status == QStringLiteral("completed"))
        change.completedAt = now;
    return updateById(c, change, id);
}

QCoro::Task<qint64> DownloadDao::requeueInterruptedDownloads() {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { return requeueInterruptedDownloads(c, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::requeueInterruptedDownloads(DbConnection& c, const Timestamp& now) const {
    DownloadsCompanion change;
    change.status = QStringLiteral("pending");
    change.updatedAt = now;
    return c.update(change, QStringLiteral("\"status\" = ?"), {QStringLiteral("downloading")});
}

QCoro::Task<qint64> DownloadDao::deleteDownload(QString id) {
    auto body = [=, this](DbConnection& c) { return deleteDownload(c, id); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::deleteDownload(DbConnection& c, const QString& id) const {
    return c.remove(downloadsTable(), kWhereIdIs, {id});
}

QCoro::Task<qint64> DownloadDao::deleteAllDownloads() {
    auto body = [this](DbConnection& c) { return deleteAllDownloads(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::deleteAllDownloads(DbConnection& c) const {
    return c.remove(downloadsTable());
}

QCoro::Task<qint64> DownloadDao::scrubErrorTexts() {
    auto body = [this](DbConnection& c) { return scrubErrorTexts(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 DownloadDao::scrubErrorTexts(DbConnection& c) const {
    // Read and rewrite as one unit, so that no other write falls in between.
    return c.transaction([](DbConnection& t) {
        qint64 rewritten = 0;
        const auto rows = t.select(QStringLiteral(
            "SELECT \"id\", \"error\" FROM \"downloads\" WHERE \"error\" IS NOT NULL"));
        for (const SqlRow& row : rows) {
            const RowReader r(row);
            const QString stored = r.text(QStringLiteral("error"));
            const QString redacted = redactFreeText(stored);
            if (redacted == stored)
                continue;
            DownloadsCompanion change;
            change.error = redacted;
            rewritten += updateById(t, change, r.text(QStringLiteral("id")));
        }
        return rewritten;
    });
}

} // namespace kestro
