/*
 * Stores and looks up rows of "media_refs", passing thumbnail locations through storableThumbnail
 * before they are written. Async methods wrap the overload that takes a DbConnection in a closure
 * and await it through db_.run, except the credential scrub, which goes through db_.transaction.
 * Two kinds of upsert exist: upsertMediaRef overwrites whatever columns the change set carries,
 * while ensureMediaRef refreshes just a few and leaves the rest of an existing row alone. In
 * change sets an absent slot means "do not touch" and a present null slot means "store NULL", and
 * several methods depend on that difference.
 */
#include "data/database/daos/media_ref_dao.h"

#include "core/logging/log_redaction.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// Must run before the id is dereferenced for the WHERE argument; without it, a change set lacking
// an id would dereference an empty optional.
void requireId(const MediaRefsCompanion& mediaRef) {
    if (!mediaRef.id.value()) {
        throw InvalidChangeSetError(mediaRef.toString(),
                                    {QStringLiteral("id: must be present to name the row")});
    }
}

// A present slot gets the storable form of its value (null stays null); absent stays absent.
Slot<QString> storableSlot(const Slot<QString>& slot) {
    if (!slot.isPresent())
        return slot;
    return Slot<QString>(MediaRefDao::storableThumbnail(slot.value()));
}

// Works on a copy, so the caller's change set is not altered. When just one of the two slots is
// present, the other passes through storableSlot still absent and so does not turn into a write of
// NULL.
MediaRefsCompanion storable(const MediaRefsCompanion& mediaRef) {
    if (!mediaRef.thumbnail.isPresent() && !mediaRef.heroThumbnail.isPresent())
        return mediaRef;
    return mediaRef.copyWith(storableSlot(mediaRef.thumbnail),
                             storableSlot(mediaRef.heroThumbnail));
}

// Refers to the value the insert proposed, under SQLite's name "excluded". The column becomes part
// of the SQL text, so it must be a column name from this code or a change set, never a user's
// value.
SqlValue excluded(const QString& column) {
    return SqlExpression{QStringLiteral("\"excluded\".\"") + column + QLatin1Char('"')};
}

} // namespace

// The one place that decides what a stored location looks like. Writes and the scrub share it, so
// the scrub leaves rows alone whose locations are already in this form.
std::optional<QString> MediaRefDao::storableThumbnail(const std::optional<QString>& location) {
    if (!location)
        return std::nullopt;
    return stripCredentialsFromUrl(*location);
}

QCoro::Task<std::optional<MediaRefRow>> MediaRefDao::getMediaRefById(QString id) {
    auto body = [=, this](DbConnection& c) { return getMediaRefById(c, id); };
    co_return co_await db_.run(std::move(body));
}

std::optional<MediaRefRow> MediaRefDao::getMediaRefById(DbConnection& c, const QString& id) const {
    return c.selectSingleRow<MediaRefRow>(
        QStringLiteral("SELECT * FROM \"media_refs\" WHERE \"id\" = ?"), {id});
}

QCoro::Task<QHash<QString, MediaRefRow>> MediaRefDao::getMediaRefsByIds(QStringList ids) {
    if (ids.isEmpty())
        co_return QHash<QString, MediaRefRow>{};
    auto body = [=, this](DbConnection& c) { return getMediaRefsByIds(c, ids); };
    co_return co_await db_.run(std::move(body));
}

// Binds all ids in one statement, so three ids give "?, ?, ?". Ids without a row have no entry in
// the result, so callers must check for a key before using it; repeated ids end up as one entry.
QHash<QString, MediaRefRow> MediaRefDao::getMediaRefsByIds(DbConnection& c,
                                                           const QStringList& ids) const {
    QHash<QString, MediaRefRow> byId;
    if (ids.isEmpty())
        return byId;
    QStringList placeholders;
    SqlArgs args;
    for (const QString& id : ids) {
        placeholders << QStringLiteral("?");
        args.emplace_back(id);
    }
    const auto rows =
        c.selectRows<MediaRefRow>(QStringLiteral("SELECT * FROM \"media_refs\" WHERE \"id\" IN (") +
                                      placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                  args);
    for (const MediaRefRow& row : rows)
        byId.insert(row.id, row);
    return byId;
}

QCoro::Task<MediaRefDao::Rows> MediaRefDao::getMediaRefsBySourceId(QString sourceId) {
    auto body = [=, this](DbConnection& c) { return getMediaRefsBySourceId(c, sourceId); };
    co_return co_await db_.run(std::move(body));
}

MediaRefDao::Rows MediaRefDao::getMediaRefsBySourceId(DbConnection& c,
                                                      const QString& sourceId) const {
    // Compares the source_id column, not the start of the id, and fixes no order.
    return c.selectRows<MediaRefRow>(
        QStringLiteral("SELECT * FROM \"media_refs\" WHERE \"source_id\" = ?"), {sourceId});
}

QCoro::Task<> MediaRefDao::upsertMediaRef(MediaRefsCompanion mediaRef) {
    auto body = [=, this](DbConnection& c) { upsertMediaRef(c, mediaRef); };
    co_await db_.run(std::move(body));
}

void MediaRefDao::upsertMediaRef(DbConnection& c, const MediaRefsCompanion& mediaRef) const {
    // From here on the stripped copy is used, also for the text passed to the upsert, so the
    // original location does not reach that description.
    const MediaRefsCompanion row = storable(mediaRef);
    const ColumnMap columns = row.toColumns();
    ColumnMap onConflict;
    for (const auto& [column, value] : columns) {
        (void)value;
        // The keys identify the row and are not reassigned. The other columns of the change set
        // take the proposed value; columns it lacks keep what is stored, so a change set without a
        // thumbnail does not erase one.
        if (column != QLatin1String("id") && column != QLatin1String("rowid")) {
            onConflict.emplace_back(column, excluded(column));
        }
    }
    c.upsert(MediaRefsCompanion::table(), columns, {QStringLiteral("id")}, onConflict,
             row.toString());
}

QCoro::Task<qint64> MediaRefDao::updateMediaRef(MediaRefsCompanion mediaRef) {
    auto body = [=, this](DbConnection& c) { return updateMediaRef(c, mediaRef); };
    co_return co_await db_.run(std::move(body));
}

qint64 MediaRefDao::updateMediaRef(DbConnection& c, const MediaRefsCompanion& mediaRef) const {
    requireId(mediaRef);
    // Answers 0 when no row has that id; unlike the upsert, this never creates one.
    return c.update(storable(mediaRef), kWhereIdIs, {*mediaRef.id.value()});
}

QCoro::Task<> MediaRefDao::ensureMediaRef(QString id, QString sourceId, QString sourcePath,
                                          QString title, std::optional<QString> thumbnail,
                                          std::optional<qint64> durationMs) {
    // Taken at the time of the call, not when the connection thread gets to the work.
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) {
        ensureMediaRef(c, id, sourceId, sourcePath, title, thumbnail, durationMs, now);
    };
    co_await db_.run(std::move(body));
}

void MediaRefDao::ensureMediaRef(DbConnection& c, const QString& id, const QString& sourceId,
                                 const QString& sourcePath, const QString& title,
                                 const std::optional<QString>& thumbnail,
                                 const std::optional<qint64>& durationMs,
                                 const Timestamp& now) const {
    const std::optional<QString> storedThumbnail = storableThumbnail(thumbnail);
    // These values count in full only when the row is new. Thumbnail and duration are passed as
    // present slots, so none is inserted as NULL, while the hero thumbnail slot is left absent.
    const auto row = MediaRefsCompanion::insert(id, sourceId, sourcePath, title, now,
                                                Slot<QString>(storedThumbnail), Slot<QString>(),
                                                Slot<qint64>(durationMs));
    // On an existing row the title is refreshed every time, but source id, source path, time and
    // hero thumbnail are not. Say the row holds title "A" and 5000 ms, and the call brings "B"
    // without a duration: the row then holds "B" and still 5000 ms.
    ColumnMap onConflict{{QStringLiteral("title"), excluded(QStringLiteral("title"))}};
    // A caller that does not know the thumbnail passes none; assigning it anyway would overwrite a
    // known one with NULL. The duration below follows the same rule.
    if (storedThumbnail) {
        onConflict.emplace_back(QStringLiteral("thumbnail"), excluded(QStringLiteral("thumbnail")));
    }
    if (durationMs) {
        onConflict.emplace_back(QStringLiteral("duration_ms"),
                                excluded(QStringLiteral("duration_ms")));
    }
    c.upsert(MediaRefsCompanion::table(), row.toColumns(), {QStringLiteral("id")}, onConflict,
             row.toString());
}

QCoro::Task<qint64> MediaRefDao::updateHeroThumbnail(QString id, QString location) {
    auto body = [=, this](DbConnection& c) { return updateHeroThumbnail(c, id, location); };
    co_return co_await db_.run(std::move(body));
}

qint64 MediaRefDao::updateHeroThumbnail(DbConnection& c, const QString& id,
                                        const QString& location) const {
    MediaRefsCompanion change;
    // The plain string becomes a filled optional here, so this method cannot store NULL;
    // clearHeroThumbnail does that.
    change.heroThumbnail = Slot<QString>(storableThumbnail(location));
    return c.update(change, kWhereIdIs, {id});
}

QCoro::Task<qint64> MediaRefDao::clearHeroThumbnail(QString id) {
    auto body = [=, this](DbConnection& c) { return clearHeroThumbnail(c, id); };
    co_return co_await db_.run(std::move(body));
}

qint64 MediaRefDao::clearHeroThumbnail(DbConnection& c, const QString& id) const {
    MediaRefsCompanion change;
    // A present null slot, which writes NULL. A default slot would be absent and leave the column
    // out of the update.
    change.heroThumbnail = Slot<QString>::null();
    return c.update(change, kWhereIdIs, {id});
}

QCoro::Task<qint64> MediaRefDao::clearAllThumbnails() {
    auto body = [this](DbConnection& c) { return clearAllThumbnails(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 MediaRefDao::clearAllThumbnails(DbConnection& c) const {
    MediaRefsCompanion change;
    // The hero thumbnail slot stays absent, so hero images survive this call.
    change.thumbnail = Slot<QString>::null();
    return c.update(change, QString());
}

QCoro::Task<qint64> MediaRefDao::scrubStoredUrlCredentials() {
    auto body = [this](DbConnection& c) { return scrubStoredUrlCredentials(c); };
    // The closure reads and then updates many rows, so it runs in one transaction: either all
    // rewrites are kept or none. The other overload opens no transaction itself and relies on its
    // caller for that.
    co_return co_await db_.transaction(std::move(body));
}

qint64 MediaRefDao::scrubStoredUrlCredentials(DbConnection& c) const {
    // Narrows the work to rows where at least one location contains "://". A NULL column does not
    // match, but the OR still finds the row through the other column.
    const auto rows = c.select(
        QStringLiteral("SELECT \"id\", \"thumbnail\", \"hero_thumbnail\" FROM \"media_refs\" "
                       "WHERE \"thumbnail\" LIKE ? OR \"hero_thumbnail\" LIKE ?"),
        {QStringLiteral("%://%"), QStringLiteral("%://%")});
    qint64 rewritten = 0;
    for (const SqlRow& row : rows) {
        const RowReader r(row);
        const auto thumbnail = r.optText(QStringLiteral("thumbnail"));
        const auto heroThumbnail = r.optText(QStringLiteral("hero_thumbnail"));
        const auto storedThumbnail = storableThumbnail(thumbnail);
        const auto storedHero = storableThumbnail(heroThumbnail);
        // Two nulls compare equal, so a row is skipped when neither location changes. If three
        // rows match the query and stripping alters one, there is one update and the answer is 1.
        if (storedThumbnail == thumbnail && storedHero == heroThumbnail)
            continue;
        // Both columns are written even if only one changed; the other simply gets its present
        // value back, NULL included.
        MediaRefsCompanion change;
        change.thumbnail = Slot<QString>(storedThumbnail);
        change.heroThumbnail = Slot<QString>(storedHero);
        c.update(change, kWhereIdIs, {r.text(QStringLiteral("id"))});
        ++rewritten;
    }
    return rewritten;
}

} // namespace kestro
