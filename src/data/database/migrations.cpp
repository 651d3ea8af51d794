#include "data/database/migrations.h"

#include <QSet>
#include <algorithm>
#include <mutex>

#include "data/database/builtin_danmaku_servers.h"
#include "data/database/db_connection.h"
#include "data/database/row_reader.h"
#include "data/database/table_info.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kDanmuTokenHeader = QStringLiteral("X-Danmu-Token");

// The tag filter's look-up of a tag's media: the table's unique key leads with the media, so
// without this every query by tag reads the whole table. It holds the media too, so such a
// query reads the index alone.
const char* const kMediaTagsTagIndexSql =
    "CREATE INDEX IF NOT EXISTS media_tags_tag ON media_tags (tag_id, media_ref_id)";

// Guards MigrationStepHook::instance(), which tests swap while the connection thread reads it.
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

void afterStep(int step) {
    MigrationStepHook::instance()(step);
}

void createTable(DbConnection& c, const TableInfo& table) {
    c.execute(table.createSql());
}

void addColumnIfMissing(DbConnection& c, const TableInfo& table, const QString& column) {
    QSet<QString> present;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.name}))
        present.insert(RowReader(row).text(QStringLiteral("name")));
    if (!present.contains(column))
        c.execute(table.addColumnSql(column));
}

QString seedText(const TableInfo& table, const ColumnMap& columns) {
    QStringList parts;
    for (const auto& [name, value] : columns)
        parts.append(table.column(name).field + QStringLiteral(": ") + sqlValueText(value));
    return recordText(table.name, parts);
}

// Inserts the seed row when no row has its id; an existing row, however edited, stays.
void ensureSeed(DbConnection& c, const TableInfo& table, const QString& id,
                const ColumnMap& columns) {
    const QString probe =
        QStringLiteral("SELECT \"id\" FROM \"%1\" WHERE \"id\" = ?").arg(table.name);
    if (c.selectSingle(probe, {id}))
        return;
    c.insert(table, columns, InsertMode::plain, seedText(table, columns));
}

void createDefaultPlaylist(DbConnection& c) {
    const SqlValue now = sqlTimestamp(Clock::instance().now());
    ensureSeed(c, playlistsTable(), QStringLiteral("liked"),
               {{QStringLiteral("id"), QStringLiteral("liked")},
                {QStringLiteral("name"), QStringLiteral("Liked")},
                {QStringLiteral("is_default"), sqlBool(true)},
                {QStringLiteral("created_at"), now},
                {QStringLiteral("updated_at"), now}});
}

void ensureBuiltinServer(DbConnection& c, const QString& id, const QString& name,
                         const QString& baseUrl, qint64 sortOrder) {
    const SqlValue now = sqlTimestamp(Clock::instance().now());
    ensureSeed(c, danmakuServersTable(), id,
               {{QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("base_url"), baseUrl},
                {QStringLiteral("is_builtin"), sqlBool(true)},
                {QStringLiteral("is_enabled"), sqlBool(true)},
                {QStringLiteral("header_name"), kDanmuTokenHeader},
                {QStringLiteral("header_value"), SqlNull{}},
                {QStringLiteral("sort_order"), sortOrder},
                {QStringLiteral("created_at"), now},
                {QStringLiteral("updated_at"), now}});
}

void createBuiltinDanmuApi(DbConnection& c) {
    ensureBuiltinServer(c, QStringLiteral("danmu_api"), QStringLiteral("弹幕聚合"),
                        builtinDanmuApiBaseUrl(), 1);
}

void createDefaultDanmakuServer(DbConnection& c) {
    ensureBuiltinServer(c, QStringLiteral("dandanplay"), QStringLiteral("弹弹play"),
                        builtinDandanplayBaseUrl(), 0);
    createBuiltinDanmuApi(c);
}

// Numbers the rows of a table 0, 1, 2, ... by created_at, one update per row.
void numberByCreation(DbConnection& c, const TableInfo& table) {
    struct Entry {
        QString id;
        qint64 createdAt;
    };
    std::vector<Entry> entries;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT \"id\", \"created_at\" FROM \"%1\"").arg(table.name))) {
        const RowReader reader(row);
        entries.push_back(
            {reader.text(QStringLiteral("id")), reader.integer(QStringLiteral("created_at"))});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.createdAt < b.createdAt; });
    for (size_t i = 0; i < entries.size(); ++i) {
        c.update(table, {{QStringLiteral("sort_order"), qint64(i)}}, QStringLiteral("\"id\" = ?"),
                 {entries[i].id});
    }
}

void initializeSortOrders(DbConnection& c) {
    numberByCreation(c, sourcesTable());
    numberByCreation(c, playlistsTable());
}

void createStep(DbConnection& c) {
    c.transaction([](DbConnection& c) {
        for (const TableInfo* table : schemaTables())
            createTable(c, *table);
        c.execute(QString::fromUtf8(kCredentialSecretsKidIndexSql));
        c.execute(QString::fromUtf8(kMediaTagsTagIndexSql));
        createDefaultPlaylist(c);
        createDefaultDanmakuServer(c);
    });
    afterStep(kCreateStep);
}

template <typename F> void upgradeStep(DbConnection& c, int step, F body) {
    c.transaction(body);
    afterStep(step);
}

void upgrade(DbConnection& c, int from) {
    if (from < 2) {
        upgradeStep(c, 2, [](DbConnection& c) {
            addColumnIfMissing(c, sourcesTable(), QStringLiteral("sort_order"));
            addColumnIfMissing(c, playlistsTable(), QStringLiteral("sort_order"));
            initializeSortOrders(c);
        });
    }
    if (from < 3) {
        upgradeStep(c, 3, [](DbConnection& c) {
            addColumnIfMissing(c, mediaRefsTable(), QStringLiteral("hero_thumbnail"));
        });
    }
    if (from < 4) {
        upgradeStep(c, 4, [](DbConnection& c) {
            createTable(c, tagsTable());
            createTable(c, mediaTagsTable());
        });
    }
    if (from < 5) {
        upgradeStep(c, 5, [](DbConnection& c) { createTable(c, downloadsTable()); });
    }
    if (from < 6) {
        upgradeStep(c, 6, [](DbConnection& c) {
            createTable(c, danmakuServersTable());
            createTable(c, danmakuMatchesTable());
            createTable(c, danmakuCachesTable());
            createDefaultDanmakuServer(c);
        });
    }
    if (from < 7) {
        upgradeStep(c, 7, [from](DbConnection& c) {
            // Below 6 the table was just created with both header columns and both seeds.
            if (from == 6) {
                addColumnIfMissing(c, danmakuServersTable(), QStringLiteral("header_name"));
                addColumnIfMissing(c, danmakuServersTable(), QStringLiteral("header_value"));
                c.update(danmakuServersTable(),
                         {{QStringLiteral("header_name"), kDanmuTokenHeader}},
                         QStringLiteral("\"id\" = ?"), {QStringLiteral("dandanplay")});
            }
            createBuiltinDanmuApi(c);
        });
    }
    if (from < 8) {
        upgradeStep(c, 8, [](DbConnection& c) { createTable(c, pendingPlaybackReportsTable()); });
    }
    if (from < 9) {
        upgradeStep(c, 9, [](DbConnection& c) {
            for (const char* column :
                 {"last_played_from_favorites", "last_played_from_browser", "last_playback_origin"})
                addColumnIfMissing(c, playHistoriesTable(), QString::fromUtf8(column));
        });
    }
    if (from < 10) {
        upgradeStep(c, 10, [](DbConnection& c) {
            createTable(c, vaultKeysTable());
            createTable(c, credentialSecretsTable());
            c.execute(QString::fromUtf8(kCredentialSecretsKidIndexSql));
            createTable(c, appMetaTable());
            // Every upgrade passes this step, whichever version created the tag tables.
            c.execute(QString::fromUtf8(kMediaTagsTagIndexSql));
        });
    }
}

} // namespace

void migrateDatabase(DbConnection& connection) {
    constexpr int kVersion = 10;
    const int from = connection.userVersion();
    if (from == kVersion)
        return;
    if (from < 0 || from > kVersion)
        throw KestroError(QStringLiteral("no migration from user_version %1").arg(from));
    if (from == 0) {
        createStep(connection);
    } else {
        upgrade(connection, from);
    }
    connection.setUserVersion(kVersion);
}

MigrationStepHook::MigrationStepHook(MigrationStepHook&& other) noexcept {
    std::lock_guard lock(hookMutex());
    call_ = std::move(other.call_);
}

MigrationStepHook& MigrationStepHook::operator=(MigrationStepHook&& other) noexcept {
    std::lock_guard lock(hookMutex());
    call_ = std::move(other.call_);
    return *this;
}

void MigrationStepHook::operator()(int step) const {
    std::function<void(int step)> call;
    {
        std::lock_guard lock(hookMutex());
        call = call_;
    }
    if (call)
        call(step);
}

MigrationStepHook& MigrationStepHook::instance() {
    static MigrationStepHook hook;
    return hook;
}

} // namespace kestro
