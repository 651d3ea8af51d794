#include "data/database/table_info.h"

#include <QSet>

namespace kestro {

namespace {

QString sqlType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::text:
        return QStringLiteral("TEXT");
    case ColumnKind::integer:
    case ColumnKind::boolean:
    case ColumnKind::timestamp:
        return QStringLiteral("INTEGER");
    case ColumnKind::real:
        return QStringLiteral("REAL");
    case ColumnKind::bytes:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

// Column builders, so each table below reads like its definition.
struct Col {
    ColumnInfo info;

    Col(const char* name, const char* field, ColumnKind kind) {
        info.name = QString::fromUtf8(name);
        info.field = QString::fromUtf8(field);
        info.kind = kind;
        if (kind == ColumnKind::boolean)
            info.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(info.name);
    }
    Col& nullable() {
        info.nullable = true;
        return *this;
    }
    Col& defaultsTo(const QString& sql) {
        info.defaultSql = sql;
        return *this;
    }
    Col& length(int min, int max) {
        info.minLength = min;
        info.maxLength = max;
        return *this;
    }
    Col& autoIncrementKey() {
        info.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
        info.generated = true;
        return *this;
    }
    operator ColumnInfo() const { return info; }
};

Col text(const char* n, const char* f) {
    return Col(n, f, ColumnKind::text);
}
Col integer(const char* n, const char* f) {
    return Col(n, f, ColumnKind::integer);
}
Col real(const char* n, const char* f) {
    return Col(n, f, ColumnKind::real);
}
Col bytes(const char* n, const char* f) {
    return Col(n, f, ColumnKind::bytes);
}
Col boolean(const char* n, const char* f) {
    return Col(n, f, ColumnKind::boolean);
}
Col timestamp(const char* n, const char* f) {
    return Col(n, f, ColumnKind::timestamp);
}

const QString kNowSeconds = QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");

TableInfo makeTable(const char* name, const char* record, std::vector<ColumnInfo> columns,
                    QStringList primaryKey, QString tableConstraint = {}) {
    TableInfo table;
    table.name = QString::fromUtf8(name);
    table.recordName = QString::fromUtf8(record);
    table.columns = std::move(columns);
    table.primaryKey = std::move(primaryKey);
    table.tableConstraint = std::move(tableConstraint);
    for (const ColumnInfo& c : table.columns) {
        if (c.generated)
            table.hasRowidSlot = false;
    }
    return table;
}

QString lengthFailure(const ColumnInfo& column, qsizetype length) {
    if (column.minLength && length < *column.minLength)
        return QStringLiteral("%1: is %2 characters long, below the minimum of %3")
            .arg(column.field)
            .arg(length)
            .arg(*column.minLength);
    if (column.maxLength && length > *column.maxLength)
        return QStringLiteral("%1: is %2 characters long, above the maximum of %3")
            .arg(column.field)
            .arg(length)
            .arg(*column.maxLength);
    return {};
}

} // namespace

QString ColumnInfo::definitionSql() const {
    QString sql = quotedIdentifier(name) + QLatin1Char(' ') + sqlType(kind) +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (defaultSql)
        sql += QStringLiteral(" DEFAULT ") + *defaultSql;
    if (!constraint.isEmpty())
        sql += QLatin1Char(' ') + constraint;
    return sql;
}

const ColumnInfo* TableInfo::findColumn(const QString& columnName) const {
    for (const ColumnInfo& c : columns) {
        if (c.name == columnName)
            return &c;
    }
    return nullptr;
}

const ColumnInfo& TableInfo::column(const QString& columnName) const {
    if (const ColumnInfo* c = findColumn(columnName))
        return *c;
    throw KestroError(
        QStringLiteral("the table \"%1\" has no column \"%2\"").arg(name, columnName));
}

QString TableInfo::createSql() const {
    QStringList parts;
    for (const ColumnInfo& c : columns)
        parts.append(c.definitionSql());
    if (!primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString& k : primaryKey)
            keys.append(quotedIdentifier(k));
        parts.append(QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
                     QLatin1Char(')'));
    }
    if (!tableConstraint.isEmpty())
        parts.append(tableConstraint);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedIdentifier(name) +
           QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

QString TableInfo::addColumnSql(const QString& columnName) const {
    return QStringLiteral("ALTER TABLE ") + quotedIdentifier(name) +
           QStringLiteral(" ADD COLUMN ") + column(columnName).definitionSql() + QLatin1Char(';');
}

QStringList TableInfo::integrityFailures(const ColumnMap& map, bool isInsert) const {
    QStringList failures;
    QSet<QString> present;
    for (const auto& [columnName, value] : map) {
        present.insert(columnName);
        if (columnName == QLatin1String("rowid"))
            continue;
        const ColumnInfo* c = findColumn(columnName);
        if (!c) {
            failures.append(QStringLiteral("%1: is not a column of %2").arg(columnName, name));
            continue;
        }
        if (std::holds_alternative<SqlExpression>(value))
            continue;
        if (std::holds_alternative<SqlNull>(value)) {
            if (!c->nullable)
                failures.append(QStringLiteral("%1: must not be null").arg(c->field));
            continue;
        }
        if (c->minLength || c->maxLength) {
            if (const auto* s = std::get_if<QString>(&value)) {
                const QString failure = lengthFailure(*c, s->size());
                if (!failure.isEmpty())
                    failures.append(failure);
            }
        }
    }
    if (isInsert) {
        for (const ColumnInfo& c : columns) {
            if (c.requiredOnInsert() && !present.contains(c.name))
                failures.append(QStringLiteral("%1: is required").arg(c.field));
        }
    }
    return failures;
}

InvalidChangeSetError::InvalidChangeSetError(const QString& changeSetText,
                                             const QStringList& failures)
    : KestroError(QStringLiteral("Invalid change set %1:\n%2")
                      .arg(changeSetText, failures.join(QLatin1Char('\n')))),
      failures_(failures) {}

const TableInfo& sourcesTable() {
    static const TableInfo t =
        makeTable("sources", "Source",
                  {text("id", "id"), text("name", "name").length(1, 100), text("type", "type"),
                   text("icon", "icon").nullable(), text("config", "config"),
                   boolean("is_online", "isOnline").defaultsTo("0"),
                   integer("sort_order", "sortOrder").defaultsTo("0"),
                   timestamp("last_access", "lastAccess").nullable(),
                   timestamp("created_at", "createdAt"), timestamp("updated_at", "updatedAt")},
                  {"id"});
    return t;
}

const TableInfo& mediaRefsTable() {
    static const TableInfo t = makeTable(
        "media_refs", "MediaRef",
        {text("id", "id"), text("source_id", "sourceId"), text("source_path", "sourcePath"),
         text("title", "title"), text("thumbnail", "thumbnail").nullable(),
         text("hero_thumbnail", "heroThumbnail").nullable(),
         integer("duration_ms", "durationMs").nullable(),
         text("media_type", "mediaType").defaultsTo("'video'"),
         text("metadata", "metadata").nullable(), timestamp("added_at", "addedAt")},
        {"id"});
    return t;
}

const TableInfo& playlistsTable() {
    static const TableInfo t = makeTable(
        "playlists", "Playlist",
        {text("id", "id"), text("name", "name").length(1, 100), text("cover", "cover").nullable(),
         boolean("is_default", "isDefault").defaultsTo("0"),
         integer("item_count", "itemCount").defaultsTo("0"),
         integer("sort_order", "sortOrder").defaultsTo("0"), timestamp("created_at", "createdAt"),
         timestamp("updated_at", "updatedAt")},
        {"id"});
    return t;
}

const TableInfo& playlistItemsTable() {
    static const TableInfo t =
        makeTable("playlist_items", "PlaylistItem",
                  {integer("id", "id").autoIncrementKey(), text("playlist_id", "playlistId"),
                   text("media_ref_id", "mediaRefId"), integer("position", "position"),
                   timestamp("added_at", "addedAt")},
                  {});
    return t;
}

const TableInfo& playHistoriesTable() {
    static const TableInfo t =
        makeTable("play_histories", "PlayHistory",
                  {text("media_ref_id", "mediaRefId"), integer("position_ms", "positionMs"),
                   integer("total_ms", "totalMs"), boolean("finished", "finished").defaultsTo("0"),
                   timestamp("last_played", "lastPlayed"),
                   timestamp("last_played_from_favorites", "lastPlayedFromFavorites").nullable(),
                   timestamp("last_played_from_browser", "lastPlayedFromBrowser").nullable(),
                   text("last_playback_origin", "lastPlaybackOrigin").nullable()},
                  {"media_ref_id"});
    return t;
}

const TableInfo& tagsTable() {
    static const TableInfo t =
        makeTable("tags", "Tag",
                  {text("id", "id"), text("name", "name").length(1, 50),
                   text("color", "color").defaultsTo("'#6366F1'"),
                   integer("icon_code_point", "iconCodePoint").nullable(),
                   integer("sort_order", "sortOrder").defaultsTo("0"),
                   integer("usage_count", "usageCount").defaultsTo("0"),
                   timestamp("created_at", "createdAt"), timestamp("updated_at", "updatedAt")},
                  {"id"});
    return t;
}

const TableInfo& mediaTagsTable() {
    static const TableInfo t =
        makeTable("media_tags", "MediaTag",
                  {integer("id", "id").autoIncrementKey(), text("media_ref_id", "mediaRefId"),
                   text("tag_id", "tagId"), timestamp("added_at", "addedAt")},
                  {}, QStringLiteral("UNIQUE(media_ref_id, tag_id)"));
    return t;
}

const TableInfo& downloadsTable() {
    static const TableInfo t = makeTable(
        "downloads", "Download",
        {text("id", "id"), text("source_id", "sourceId"), text("source_type", "sourceType"),
         text("source_path", "sourcePath"), text("local_path", "localPath"),
         integer("file_size", "fileSize").nullable(),
         integer("downloaded_size", "downloadedSize").defaultsTo("0"), text("title", "title"),
         text("media_ref_id", "mediaRefId").nullable(), text("series_id", "seriesId").nullable(),
         text("season_id", "seasonId").nullable(),
         integer("episode_number", "episodeNumber").nullable(),
         text("status", "status").defaultsTo("'pending'"), text("error", "error").nullable(),
         real("progress", "progress").defaultsTo("0.0"),
         timestamp("created_at", "createdAt").defaultsTo(kNowSeconds),
         timestamp("updated_at", "updatedAt").defaultsTo(kNowSeconds),
         timestamp("completed_at", "completedAt").nullable()},
        {"id"});
    return t;
}

const TableInfo& danmakuServersTable() {
    static const TableInfo t =
        makeTable("danmaku_servers", "DanmakuServer",
                  {text("id", "id"), text("name", "name").length(1, 100),
                   text("base_url", "baseUrl"), boolean("is_builtin", "isBuiltin").defaultsTo("0"),
                   boolean("is_enabled", "isEnabled").defaultsTo("1"),
                   text("header_name", "headerName").nullable(),
                   text("header_value", "headerValue").nullable(),
                   integer("sort_order", "sortOrder").defaultsTo("0"),
                   timestamp("created_at", "createdAt"), timestamp("updated_at", "updatedAt")},
                  {"id"});
    return t;
}

const TableInfo& danmakuMatchesTable() {
    static const TableInfo t = makeTable(
        "danmaku_matches", "DanmakuMatche",
        {text("id", "id"), text("media_ref_id", "mediaRefId"), text("server_id", "serverId"),
         integer("episode_id", "episodeId"), text("anime_title", "animeTitle").nullable(),
         text("episode_title", "episodeTitle").nullable(), timestamp("matched_at", "matchedAt")},
        {"id"});
    return t;
}

const TableInfo& danmakuCachesTable() {
    static const TableInfo t = makeTable(
        "danmaku_caches", "DanmakuCache",
        {text("id", "id"), text("server_id", "serverId"), integer("episode_id", "episodeId"),
         text("comments_json", "commentsJson"), integer("comment_count", "commentCount"),
         timestamp("fetched_at", "fetchedAt"), timestamp("expires_at", "expiresAt")},
        {"id"});
    return t;
}

const TableInfo& pendingPlaybackReportsTable() {
    static const TableInfo t =
        makeTable("pending_playback_reports", "PendingPlaybackReport",
                  {text("source_id", "sourceId"), text("item_id", "itemId"),
                   integer("position_ms", "positionMs"), timestamp("occurred_at", "occurredAt"),
                   integer("attempt_count", "attemptCount").defaultsTo("0")},
                  {"source_id", "item_id"});
    return t;
}

const TableInfo& vaultKeysTable() {
    static const TableInfo t = makeTable(
        "vault_keys", "VaultKeyRow",
        {text("kid", "kid"), text("key_class", "keyClass"), text("alg", "alg"),
         text("protection", "protection"), bytes("check_nonce", "checkNonce"),
         bytes("check_ct", "checkCt"), text("state", "state"), timestamp("created_at", "createdAt"),
         timestamp("retired_at", "retiredAt").nullable()},
        {"kid"});
    return t;
}

const TableInfo& credentialSecretsTable() {
    static const TableInfo t =
        makeTable("credential_secrets", "CredentialSecretRow",
                  {text("scope", "scope"), text("owner_id", "ownerId"), text("field", "field"),
                   integer("v", "v"), text("kid", "kid"), bytes("nonce", "nonce"),
                   bytes("ct", "ct"), timestamp("updated_at", "updatedAt")},
                  {"scope", "owner_id", "field"});
    return t;
}

const TableInfo& appMetaTable() {
    static const TableInfo t =
        makeTable("app_meta", "AppMetaRow", {text("key", "key"), text("value", "value")}, {"key"});
    return t;
}

const std::vector<const TableInfo*>& schemaTables() {
    static const std::vector<const TableInfo*> tables{
        &sourcesTable(),        &mediaRefsTable(),         &playlistsTable(),
        &playlistItemsTable(),  &playHistoriesTable(),     &tagsTable(),
        &mediaTagsTable(),      &downloadsTable(),         &danmakuServersTable(),
        &danmakuMatchesTable(), &danmakuCachesTable(),     &pendingPlaybackReportsTable(),
        &vaultKeysTable(),      &credentialSecretsTable(), &appMetaTable()};
    return tables;
}

const char* const kCredentialSecretsKidIndexSql =
    "CREATE INDEX IF NOT EXISTS credential_secrets_kid ON credential_secrets (kid)";

} // namespace kestro
