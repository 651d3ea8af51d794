#include "db_test_support.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace kestro::test {

namespace {

struct RawDb {
    explicit RawDb(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
        }
    }
    ~RawDb() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

std::vector<RawRow> query(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db) + " in " +
                                 utf8.toStdString());
    std::vector<RawRow> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        RawRow row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                row[name] = qint64(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                row[name] = sqlite3_column_double(stmt, i);
                break;
            case SQLITE_TEXT:
                row[name] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
                break;
            case SQLITE_BLOB:
                row[name] = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                       sqlite3_column_bytes(stmt, i));
                break;
            default:
                row[name] = std::monostate{};
            }
        }
        rows.push_back(std::move(row));
    }
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (!error.empty())
        throw std::runtime_error("step failed: " + error);
    return rows;
}

ColumnShape parseColumn(const char* line) {
    // "name|TYPE|notnull|default or -|pk"
    const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('|'));
    ColumnShape c;
    c.name = parts[0];
    c.type = parts[1];
    c.notNull = parts[2].toInt();
    if (parts[3] != QLatin1String("-"))
        c.defaultValue = parts[3];
    c.primaryKey = parts[4].toInt();
    return c;
}

TableShape table(std::initializer_list<const char*> columns, std::set<IndexShape> indexes) {
    TableShape t;
    for (const char* c : columns)
        t.columns.insert(parseColumn(c));
    t.indexes = std::move(indexes);
    return t;
}

IndexShape pkIndex(const char* tableName, QStringList columns) {
    return {QStringLiteral("sqlite_autoindex_%1_1").arg(QString::fromUtf8(tableName)), 1,
            QStringLiteral("pk"), std::move(columns)};
}

const char* const kNow = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";

// The old shapes, one script per version, each adding what that version added. Rows carry
// the values the checks after an upgrade read back.
const char* const kVersionScripts[] = {
    // 1
    R"sql(
CREATE TABLE "sources" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "type" TEXT NOT NULL, "icon" TEXT NULL, "config" TEXT NOT NULL, "is_online" INTEGER NOT NULL DEFAULT 0 CHECK ("is_online" IN (0, 1)), "last_access" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "media_refs" ("id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "source_path" TEXT NOT NULL, "title" TEXT NOT NULL, "thumbnail" TEXT NULL, "duration_ms" INTEGER NULL, "media_type" TEXT NOT NULL DEFAULT 'video', "metadata" TEXT NULL, "added_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "playlists" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "cover" TEXT NULL, "is_default" INTEGER NOT NULL DEFAULT 0 CHECK ("is_default" IN (0, 1)), "item_count" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "playlist_items" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "playlist_id" TEXT NOT NULL, "media_ref_id" TEXT NOT NULL, "position" INTEGER NOT NULL, "added_at" INTEGER NOT NULL);
CREATE TABLE "play_histories" ("media_ref_id" TEXT NOT NULL, "position_ms" INTEGER NOT NULL, "total_ms" INTEGER NOT NULL, "finished" INTEGER NOT NULL DEFAULT 0 CHECK ("finished" IN (0, 1)), "last_played" INTEGER NOT NULL, PRIMARY KEY ("media_ref_id"));
INSERT INTO sources (id, name, type, config, created_at, updated_at) VALUES ('s-late', 'Late', 'local', '{"path":"/late"}', 300, 300);
INSERT INTO sources (id, name, type, config, created_at, updated_at) VALUES ('s-early', 'Early', 'webdav', '{}', 100, 100);
INSERT INTO sources (id, name, type, config, created_at, updated_at, is_online) VALUES ('s-mid', 'Mid', 'emby', '{}', 200, 250, 1);
INSERT INTO playlists (id, name, is_default, created_at, updated_at) VALUES ('liked', 'Liked', 1, 50, 50);
INSERT INTO playlists (id, name, created_at, updated_at, item_count) VALUES ('p-user', 'Road trip', 10, 20, 1);
INSERT INTO media_refs (id, source_id, source_path, title, thumbnail, added_at) VALUES ('s-late:/a.mkv', 's-late', '/a.mkv', 'A movie', '/thumbs/a.jpg', 400);
INSERT INTO playlist_items (playlist_id, media_ref_id, position, added_at) VALUES ('p-user', 's-late:/a.mkv', 0, 410);
INSERT INTO play_histories (media_ref_id, position_ms, total_ms, last_played) VALUES ('s-late:/a.mkv', 61000, 5400000, 420);
)sql",
    // 2: the old app numbered the rows when it added the columns
    R"sql(
ALTER TABLE "sources" ADD COLUMN "sort_order" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "playlists" ADD COLUMN "sort_order" INTEGER NOT NULL DEFAULT 0;
UPDATE sources SET sort_order = 7 WHERE id = 's-late';
UPDATE sources SET sort_order = 8 WHERE id = 's-early';
UPDATE sources SET sort_order = 9 WHERE id = 's-mid';
UPDATE playlists SET sort_order = 3 WHERE id = 'p-user';
)sql",
    // 3
    R"sql(
ALTER TABLE "media_refs" ADD COLUMN "hero_thumbnail" TEXT NULL;
UPDATE media_refs SET hero_thumbnail = '/heroes/a.jpg';
)sql",
    // 4
    R"sql(
CREATE TABLE "tags" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "color" TEXT NOT NULL DEFAULT '#6366F1', "icon_code_point" INTEGER NULL, "sort_order" INTEGER NOT NULL DEFAULT 0, "usage_count" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "media_tags" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "media_ref_id" TEXT NOT NULL, "tag_id" TEXT NOT NULL, "added_at" INTEGER NOT NULL, UNIQUE(media_ref_id, tag_id));
INSERT INTO tags (id, name, usage_count, created_at, updated_at) VALUES ('t-1', 'Comedy', 1, 500, 500);
INSERT INTO media_tags (media_ref_id, tag_id, added_at) VALUES ('s-late:/a.mkv', 't-1', 510);
)sql",
    // 5
    R"sql(
CREATE TABLE "downloads" ("id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "source_type" TEXT NOT NULL, "source_path" TEXT NOT NULL, "local_path" TEXT NOT NULL, "file_size" INTEGER NULL, "downloaded_size" INTEGER NOT NULL DEFAULT 0, "title" TEXT NOT NULL, "media_ref_id" TEXT NULL, "series_id" TEXT NULL, "season_id" TEXT NULL, "episode_number" INTEGER NULL, "status" TEXT NOT NULL DEFAULT 'pending', "error" TEXT NULL, "progress" REAL NOT NULL DEFAULT 0.0, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "completed_at" INTEGER NULL, PRIMARY KEY ("id"));
INSERT INTO downloads (id, source_id, source_type, source_path, local_path, title, status, progress) VALUES ('d-1', 's-early', 'webdav', '/b.mkv', '/dl/b.mkv', 'B movie', 'paused', 0.25);
)sql",
    // 6
    R"sql(
CREATE TABLE "danmaku_servers" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "base_url" TEXT NOT NULL, "is_builtin" INTEGER NOT NULL DEFAULT 0 CHECK ("is_builtin" IN (0, 1)), "is_enabled" INTEGER NOT NULL DEFAULT 1 CHECK ("is_enabled" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "danmaku_matches" ("id" TEXT NOT NULL, "media_ref_id" TEXT NOT NULL, "server_id" TEXT NOT NULL, "episode_id" INTEGER NOT NULL, "anime_title" TEXT NULL, "episode_title" TEXT NULL, "matched_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE "danmaku_caches" ("id" TEXT NOT NULL, "server_id" TEXT NOT NULL, "episode_id" INTEGER NOT NULL, "comments_json" TEXT NOT NULL, "comment_count" INTEGER NOT NULL, "fetched_at" INTEGER NOT NULL, "expires_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
INSERT INTO danmaku_servers (id, name, base_url, is_builtin, is_enabled, sort_order, created_at, updated_at) VALUES ('dandanplay', 'Old name', 'https://old.example/api/v2', 1, 0, 0, 600, 600);
INSERT INTO danmaku_servers (id, name, base_url, sort_order, created_at, updated_at) VALUES ('custom', 'My server', 'https://mine.example/api/v2', 5, 610, 610);
INSERT INTO danmaku_matches (id, media_ref_id, server_id, episode_id, matched_at) VALUES ('s-late:/a.mkv:custom', 's-late:/a.mkv', 'custom', 42, 620);
INSERT INTO danmaku_caches (id, server_id, episode_id, comments_json, comment_count, fetched_at, expires_at) VALUES ('custom:42', 'custom', 42, '[]', 0, 630, 605430);
)sql",
    // 7
    R"sql(
ALTER TABLE "danmaku_servers" ADD COLUMN "header_name" TEXT NULL;
ALTER TABLE "danmaku_servers" ADD COLUMN "header_value" TEXT NULL;
UPDATE danmaku_servers SET header_name = 'X-Danmu-Token' WHERE id = 'dandanplay';
INSERT INTO danmaku_servers (id, name, base_url, is_builtin, header_name, sort_order, created_at, updated_at) VALUES ('danmu_api', 'Edited API', 'https://edited.example/api/v2', 1, 'X-Danmu-Token', 1, 700, 700);
)sql",
    // 8
    R"sql(
CREATE TABLE "pending_playback_reports" ("source_id" TEXT NOT NULL, "item_id" TEXT NOT NULL, "position_ms" INTEGER NOT NULL, "occurred_at" INTEGER NOT NULL, "attempt_count" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("source_id", "item_id"));
INSERT INTO pending_playback_reports (source_id, item_id, position_ms, occurred_at, attempt_count) VALUES ('s-mid', 'item-9', 3000, 800, 2);
)sql",
    // 9
    R"sql(
ALTER TABLE "play_histories" ADD COLUMN "last_played_from_favorites" INTEGER NULL;
ALTER TABLE "play_histories" ADD COLUMN "last_played_from_browser" INTEGER NULL;
ALTER TABLE "play_histories" ADD COLUMN "last_playback_origin" TEXT NULL;
UPDATE play_histories SET last_playback_origin = 'favorites', last_played_from_favorites = 900;
)sql",
};

} // namespace

void PrintTo(const ColumnShape& c, std::ostream* os) {
    *os << c.name.toStdString() << ' ' << c.type.toStdString() << " notnull=" << c.notNull
        << " default=" << (c.defaultValue ? c.defaultValue->toStdString() : "NULL")
        << " pk=" << c.primaryKey;
}

void PrintTo(const IndexShape& i, std::ostream* os) {
    *os << i.name.toStdString() << " unique=" << i.unique << " origin=" << i.origin.toStdString()
        << " (" << i.columns.join(QStringLiteral(", ")).toStdString() << ')';
}

void PrintTo(const TableShape& t, std::ostream* os) {
    *os << "{";
    for (const auto& c : t.columns) {
        *os << "\n  ";
        PrintTo(c, os);
    }
    for (const auto& i : t.indexes) {
        *os << "\n  index ";
        PrintTo(i, os);
    }
    *os << "}";
}

std::vector<RawRow> queryRaw(const QString& path, const QString& sql) {
    RawDb db(path);
    return query(db.db, sql);
}

std::optional<QString> execRaw(const QString& path, const QString& script) {
    RawDb db(path);
    char* error = nullptr;
    if (sqlite3_exec(db.db, script.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return std::nullopt;
    const QString message = QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    return message;
}

int userVersionOf(const QString& path) {
    return int(integer(queryRaw(path, QStringLiteral("PRAGMA user_version")).at(0),
                       QStringLiteral("user_version")));
}

SchemaShape schemaOf(const QString& path) {
    RawDb db(path);
    SchemaShape schema;
    for (const RawRow& t :
         query(db.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                     "'table' AND name NOT LIKE 'sqlite_%'"))) {
        const QString name = text(t, QStringLiteral("name"));
        TableShape shape;
        for (const RawRow& c :
             query(db.db, QStringLiteral("SELECT * FROM pragma_table_info('%1')").arg(name))) {
            ColumnShape column;
            column.name = text(c, QStringLiteral("name"));
            column.type = text(c, QStringLiteral("type"));
            column.notNull = int(integer(c, QStringLiteral("notnull")));
            if (!isNull(c, QStringLiteral("dflt_value")))
                column.defaultValue = text(c, QStringLiteral("dflt_value"));
            column.primaryKey = int(integer(c, QStringLiteral("pk")));
            shape.columns.insert(column);
        }
        for (const RawRow& i :
             query(db.db, QStringLiteral("SELECT * FROM pragma_index_list('%1')").arg(name))) {
            IndexShape index;
            index.name = text(i, QStringLiteral("name"));
            index.unique = int(integer(i, QStringLiteral("unique")));
            index.origin = text(i, QStringLiteral("origin"));
            for (const RawRow& ic :
                 query(db.db, QStringLiteral("SELECT name FROM "
                                             "pragma_index_info('%1') ORDER BY seqno")
                                  .arg(index.name)))
                index.columns.append(text(ic, QStringLiteral("name")));
            shape.indexes.insert(index);
        }
        schema[name] = shape;
    }
    return schema;
}

QString text(const RawRow& row, const QString& column) {
    const auto& v = row.at(column);
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    throw std::runtime_error("not text: " + column.toStdString());
}

qint64 integer(const RawRow& row, const QString& column) {
    const auto& v = row.at(column);
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    throw std::runtime_error("not an integer: " + column.toStdString());
}

bool isNull(const RawRow& row, const QString& column) {
    return std::holds_alternative<std::monostate>(row.at(column));
}

const SchemaShape& expectedSchema() {
    static const SchemaShape schema = [] {
        const QString now = QString::fromUtf8(kNow);
        SchemaShape s;
        s["sources"] = table({"id|TEXT|1|-|1", "name|TEXT|1|-|0", "type|TEXT|1|-|0",
                              "icon|TEXT|0|-|0", "config|TEXT|1|-|0", "is_online|INTEGER|1|0|0",
                              "sort_order|INTEGER|1|0|0", "last_access|INTEGER|0|-|0",
                              "created_at|INTEGER|1|-|0", "updated_at|INTEGER|1|-|0"},
                             {pkIndex("sources", {"id"})});
        s["media_refs"] = table(
            {"id|TEXT|1|-|1", "source_id|TEXT|1|-|0", "source_path|TEXT|1|-|0", "title|TEXT|1|-|0",
             "thumbnail|TEXT|0|-|0", "hero_thumbnail|TEXT|0|-|0", "duration_ms|INTEGER|0|-|0",
             "media_type|TEXT|1|'video'|0", "metadata|TEXT|0|-|0", "added_at|INTEGER|1|-|0"},
            {pkIndex("media_refs", {"id"})});
        s["playlists"] = table({"id|TEXT|1|-|1", "name|TEXT|1|-|0", "cover|TEXT|0|-|0",
                                "is_default|INTEGER|1|0|0", "item_count|INTEGER|1|0|0",
                                "sort_order|INTEGER|1|0|0", "created_at|INTEGER|1|-|0",
                                "updated_at|INTEGER|1|-|0"},
                               {pkIndex("playlists", {"id"})});
        s["playlist_items"] =
            table({"id|INTEGER|1|-|1", "playlist_id|TEXT|1|-|0", "media_ref_id|TEXT|1|-|0",
                   "position|INTEGER|1|-|0", "added_at|INTEGER|1|-|0"},
                  {});
        s["play_histories"] =
            table({"media_ref_id|TEXT|1|-|1", "position_ms|INTEGER|1|-|0", "total_ms|INTEGER|1|-|0",
                   "finished|INTEGER|1|0|0", "last_played|INTEGER|1|-|0",
                   "last_played_from_favorites|INTEGER|0|-|0",
                   "last_played_from_browser|INTEGER|0|-|0", "last_playback_origin|TEXT|0|-|0"},
                  {pkIndex("play_histories", {"media_ref_id"})});
        s["tags"] = table({"id|TEXT|1|-|1", "name|TEXT|1|-|0", "color|TEXT|1|'#6366F1'|0",
                           "icon_code_point|INTEGER|0|-|0", "sort_order|INTEGER|1|0|0",
                           "usage_count|INTEGER|1|0|0", "created_at|INTEGER|1|-|0",
                           "updated_at|INTEGER|1|-|0"},
                          {pkIndex("tags", {"id"})});
        s["media_tags"] = table({"id|INTEGER|1|-|1", "media_ref_id|TEXT|1|-|0", "tag_id|TEXT|1|-|0",
                                 "added_at|INTEGER|1|-|0"},
                                {{QStringLiteral("sqlite_autoindex_media_tags_1"),
                                  1,
                                  QStringLiteral("u"),
                                  {"media_ref_id", "tag_id"}},
                                 {QStringLiteral("media_tags_tag"),
                                  0,
                                  QStringLiteral("c"),
                                  {"tag_id", "media_ref_id"}}});
        TableShape downloads =
            table({"id|TEXT|1|-|1", "source_id|TEXT|1|-|0", "source_type|TEXT|1|-|0",
                   "source_path|TEXT|1|-|0", "local_path|TEXT|1|-|0", "file_size|INTEGER|0|-|0",
                   "downloaded_size|INTEGER|1|0|0", "title|TEXT|1|-|0", "media_ref_id|TEXT|0|-|0",
                   "series_id|TEXT|0|-|0", "season_id|TEXT|0|-|0", "episode_number|INTEGER|0|-|0",
                   "status|TEXT|1|'pending'|0", "error|TEXT|0|-|0", "progress|REAL|1|0.0|0",
                   "completed_at|INTEGER|0|-|0"},
                  {pkIndex("downloads", {"id"})});
        downloads.columns.insert(
            {QStringLiteral("created_at"), QStringLiteral("INTEGER"), 1, now, 0});
        downloads.columns.insert(
            {QStringLiteral("updated_at"), QStringLiteral("INTEGER"), 1, now, 0});
        s["downloads"] = downloads;
        s["danmaku_servers"] = table(
            {"id|TEXT|1|-|1", "name|TEXT|1|-|0", "base_url|TEXT|1|-|0", "is_builtin|INTEGER|1|0|0",
             "is_enabled|INTEGER|1|1|0", "header_name|TEXT|0|-|0", "header_value|TEXT|0|-|0",
             "sort_order|INTEGER|1|0|0", "created_at|INTEGER|1|-|0", "updated_at|INTEGER|1|-|0"},
            {pkIndex("danmaku_servers", {"id"})});
        s["danmaku_matches"] =
            table({"id|TEXT|1|-|1", "media_ref_id|TEXT|1|-|0", "server_id|TEXT|1|-|0",
                   "episode_id|INTEGER|1|-|0", "anime_title|TEXT|0|-|0", "episode_title|TEXT|0|-|0",
                   "matched_at|INTEGER|1|-|0"},
                  {pkIndex("danmaku_matches", {"id"})});
        s["danmaku_caches"] =
            table({"id|TEXT|1|-|1", "server_id|TEXT|1|-|0", "episode_id|INTEGER|1|-|0",
                   "comments_json|TEXT|1|-|0", "comment_count|INTEGER|1|-|0",
                   "fetched_at|INTEGER|1|-|0", "expires_at|INTEGER|1|-|0"},
                  {pkIndex("danmaku_caches", {"id"})});
        s["pending_playback_reports"] =
            table({"source_id|TEXT|1|-|1", "item_id|TEXT|1|-|2", "position_ms|INTEGER|1|-|0",
                   "occurred_at|INTEGER|1|-|0", "attempt_count|INTEGER|1|0|0"},
                  {pkIndex("pending_playback_reports", {"source_id", "item_id"})});
        s["vault_keys"] =
            table({"kid|TEXT|1|-|1", "key_class|TEXT|1|-|0", "alg|TEXT|1|-|0",
                   "protection|TEXT|1|-|0", "check_nonce|BLOB|1|-|0", "check_ct|BLOB|1|-|0",
                   "state|TEXT|1|-|0", "created_at|INTEGER|1|-|0", "retired_at|INTEGER|0|-|0"},
                  {pkIndex("vault_keys", {"kid"})});
        s["credential_secrets"] = table(
            {"scope|TEXT|1|-|1", "owner_id|TEXT|1|-|2", "field|TEXT|1|-|3", "v|INTEGER|1|-|0",
             "kid|TEXT|1|-|0", "nonce|BLOB|1|-|0", "ct|BLOB|1|-|0", "updated_at|INTEGER|1|-|0"},
            {pkIndex("credential_secrets", {"scope", "owner_id", "field"}),
             {QStringLiteral("credential_secrets_kid"), 0, QStringLiteral("c"), {"kid"}}});
        s["app_meta"] =
            table({"key|TEXT|1|-|1", "value|TEXT|1|-|0"}, {pkIndex("app_meta", {"key"})});
        return s;
    }();
    return schema;
}

void writeFixture(const QString& path, int version) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create fixture");
    QString script;
    for (int v = 1; v <= version; ++v)
        script += QString::fromUtf8(kVersionScripts[v - 1]);
    script += QStringLiteral("PRAGMA user_version = %1;").arg(version);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture script failed: " + message);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList columnNamesOf(const ColumnMap& map) {
    QStringList names;
    for (const auto& [name, value] : map)
        names.append(name);
    return names;
}

} // namespace kestro::test
