#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/media_ref_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The media references ("media_refs"): one row per item of a source that the app keeps
// something about. Image locations are stored without credentials. Each operation has an
// async form that runs on the connection thread and a form over a DbConnection that joins the
// caller's running transaction. Updates answer the number of rows changed.
class MediaRefDao {
public:
    using Rows = std::vector<MediaRefRow>;

    explicit MediaRefDao(AppDatabase& db) : db_(db) {}

    // A reference is keyed by its source and the item's id or path there: "<source id>:<path>".
    static QString idFor(const QString& sourceId, const QString& itemIdOrPath) {
        return sourceId + u':' + itemIdOrPath;
    }

    // The stored form of an image location: absent stays absent, any other text loses its
    // user info and secret parameters (absent when it holds "://" but does not parse).
    static std::optional<QString> storableThumbnail(const std::optional<QString>& location);

    QCoro::Task<std::optional<MediaRefRow>> getMediaRefById(QString id);
    std::optional<MediaRefRow> getMediaRefById(DbConnection& c, const QString& id) const;

    // The rows of those ids by id; ids without a row are missing. An empty list runs nothing.
    QCoro::Task<QHash<QString, MediaRefRow>> getMediaRefsByIds(QStringList ids);
    QHash<QString, MediaRefRow> getMediaRefsByIds(DbConnection& c, const QStringList& ids) const;

    // In no particular order.
    QCoro::Task<Rows> getMediaRefsBySourceId(QString sourceId);
    Rows getMediaRefsBySourceId(DbConnection& c, const QString& sourceId) const;

    // Inserts the row or, when its id exists, writes the present slots to it; image slots are
    // made storable first.
    QCoro::Task<> upsertMediaRef(MediaRefsCompanion mediaRef);
    void upsertMediaRef(DbConnection& c, const MediaRefsCompanion& mediaRef) const;

    // Writes the present slots (image slots made storable) to the row named by the id slot;
    // throws InvalidChangeSetError before any statement when the id is absent.
    QCoro::Task<qint64> updateMediaRef(MediaRefsCompanion mediaRef);
    qint64 updateMediaRef(DbConnection& c, const MediaRefsCompanion& mediaRef) const;

    // Inserts the row added now, or refreshes an existing one: its title always, its
    // thumbnail and duration only when given; source, path, hero image, metadata and
    // added_at keep their stored values.
    QCoro::Task<> ensureMediaRef(QString id, QString sourceId, QString sourcePath, QString title,
                                 std::optional<QString> thumbnail = std::nullopt,
                                 std::optional<qint64> durationMs = std::nullopt);
    void ensureMediaRef(DbConnection& c, const QString& id, const QString& sourceId,
                        const QString& sourcePath, const QString& title,
                        const std::optional<QString>& thumbnail,
                        const std::optional<qint64>& durationMs, const Timestamp& now) const;

    QCoro::Task<qint64> updateHeroThumbnail(QString id, QString location);
    qint64 updateHeroThumbnail(DbConnection& c, const QString& id, const QString& location) const;

    QCoro::Task<qint64> clearHeroThumbnail(QString id);
    qint64 clearHeroThumbnail(DbConnection& c, const QString& id) const;

    // Sets thumbnail to NULL in every row; hero images stay.
    QCoro::Task<qint64> clearAllThumbnails();
    qint64 clearAllThumbnails(DbConnection& c) const;

    // Rewrites the rows whose image locations were stored with credentials; answers how many.
    // The async form runs as one transaction.
    QCoro::Task<qint64> scrubStoredUrlCredentials();
    qint64 scrubStoredUrlCredentials(DbConnection& c) const;

private:
    AppDatabase& db_;
};

} // namespace kestro
