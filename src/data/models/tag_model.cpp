#include "data/models/tag_model.h"

#include "data/database/rows/row_hash.h"
#include "data/database/rows/tag_row.h"
#include "data/models/tag_color.h"

namespace kestro {

TagModel TagModel::fromDb(const TagRow& row) {
    return TagModel{row.id,        row.name,       row.color,     row.iconCodePoint,
                    row.sortOrder, row.usageCount, row.createdAt, row.updatedAt};
}

QRgb TagModel::colorValue() const {
    return tagColorFromHex(color);
}

nlohmann::ordered_json TagModel::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["color"] = color.toStdString();
    j["iconCodePoint"] = iconCodePoint ? nlohmann::ordered_json(*iconCodePoint) : nullptr;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    j["createdAt"] = createdAt.toIso8601().toStdString();
    j["updatedAt"] = updatedAt.toIso8601().toStdString();
    return j;
}

QString TagModel::toString() const {
    const QString icon = iconCodePoint ? QString::number(*iconCodePoint) : QStringLiteral("null");
    return QStringLiteral("TagModel(id: ") + id + QStringLiteral(", name: ") + name +
           QStringLiteral(", color: ") + color + QStringLiteral(", iconCodePoint: ") + icon +
           QStringLiteral(", sortOrder: ") + QString::number(sortOrder) +
           QStringLiteral(", usageCount: ") + QString::number(usageCount) +
           QStringLiteral(", createdAt: ") + createdAt.toIso8601() +
           QStringLiteral(", updatedAt: ") + updatedAt.toIso8601() + QStringLiteral(")");
}

size_t qHash(const TagModel& t, size_t seed) {
    return FieldHash(seed)
        .add(t.id)
        .add(t.name)
        .add(t.color)
        .add(t.iconCodePoint)
        .add(t.sortOrder)
        .add(t.usageCount)
        .add(t.createdAt)
        .add(t.updatedAt)
        .value();
}

} // namespace kestro
