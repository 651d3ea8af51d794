#include "data/database/db_connection.h"

namespace kestro {

std::optional<SqlRow> DbConnection::selectSingle(const QString& sql, const SqlArgs& args) {
    std::vector<SqlRow> rows = select(sql, args);
    if (rows.empty())
        return std::nullopt;
    if (rows.size() > 1)
        throw TooManyRowsError(
            QStringLiteral("expected at most one row, got %1 (in: %2)").arg(rows.size()).arg(sql));
    return std::move(rows.front());
}

} // namespace kestro
