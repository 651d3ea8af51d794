#include "data/models/tag_model.h"

#include "data/models/tag_color.h"

namespace kestro {

QRgb TagModel::colorValue() const {
    return tagColorFromHex(color);
}

nlohmann::ordered_json TagModel::toJson() const {
    return rowJson(kTagFields, *this, [](const auto& value) -> nlohmann::ordered_json {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Timestamp>)
            return value.toIso8601().toStdString();
        else
            return jsonValue(value);
    });
}

QString TagModel::toString() const {
    return rowText(kTagFields, *this, "TagModel");
}

size_t qHash(const TagModel& t, size_t seed) {
    return rowHash(kTagFields, t, seed);
}

} // namespace kestro
