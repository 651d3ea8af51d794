#include "data/database/app_meta_store.h"

#include "data/database/rows/app_meta_row.h"

namespace kestro {

namespace {
// Free of the store, so that a watch may outlive the store that made it.
std::optional<QString> readValue(DbConnection& c, const QString& key) {
    const auto row = c.selectSingleRow<AppMetaRow>(
        QStringLiteral("SELECT * FROM \"app_meta\" WHERE \"key\" = ?"), {sqlText(key)});
    if (!row)
        return std::nullopt;
    return row->value;
}
} // namespace

QCoro::Task<std::optional<QString>> AppMetaStore::read(QString key) {
    auto body = [=, this](DbConnection& c) { return read(c, key); };
    co_return co_await db_.run(std::move(body));
}

std::optional<QString> AppMetaStore::read(DbConnection& c, const QString& key) const {
    return readValue(c, key);
}

QCoro::Task<> AppMetaStore::write(QString key, QString value) {
    auto body = [=, this](DbConnection& c) { write(c, key, value); };
    co_await db_.run(std::move(body));
}

void AppMetaStore::write(DbConnection& c, const QString& key, const QString& value) const {
    const AppMetaCompanion row = AppMetaCompanion::insert(key, value);
    c.upsert(appMetaTable(), row.toColumns(), {QStringLiteral("key")},
             {{QStringLiteral("value"), SqlExpression{QStringLiteral("\"excluded\".\"value\"")}}},
             row.toString());
}

QCoro::Task<qint64> AppMetaStore::remove(QString key) {
    auto body = [=, this](DbConnection& c) { return remove(c, key); };
    co_return co_await db_.run(std::move(body));
}

qint64 AppMetaStore::remove(DbConnection& c, const QString& key) const {
    return c.remove(appMetaTable(), QStringLiteral("\"key\" = ?"), {sqlText(key)});
}

std::unique_ptr<QueryWatch>
AppMetaStore::watch(QString key, std::function<void(const std::optional<QString>&)> onResult,
                    std::function<void(std::exception_ptr)> onError) {
    std::function<std::optional<QString>(DbConnection&)> query = [key](DbConnection& c) {
        return readValue(c, key);
    };
    return db_.watch<std::optional<QString>>({QStringLiteral("app_meta")}, std::move(query),
                                             std::move(onResult), std::move(onError));
}

} // namespace kestro
