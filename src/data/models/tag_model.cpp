/*
 * Derives a tag's JSON, text and hash from the one table kTagFields, and its colour from the text
 * in `color`.
 */
#include "data/models/tag_model.h"

#include "data/models/tag_color.h"

namespace kestro {

QRgb TagModel::colorValue() const {
    return tagColorFromHex(color);
}

nlohmann::ordered_json TagModel::toJson() const {
    return rowJson(kTagFields, *this, [](const auto& value) { return isoJsonValue(value); });
}

QString TagModel::toString() const {
    return rowText(kTagFields, *this, "TagModel");
}

size_t qHash(const TagModel& t, size_t seed) {
    return rowHash(kTagFields, t, seed);
}

} // namespace kestro
