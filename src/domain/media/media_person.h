#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/media/media_kind.h"

namespace kestro {

// One member of an item's cast or crew, in server order.
struct MediaPerson {
    QString id;
    QString name;
    // The character played or the job done.
    std::optional<QString> role;
    MediaPersonKind kind = MediaPersonKind::other;
    std::optional<QString> imageUrl;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const MediaPerson&) const = default;
};
size_t qHash(const MediaPerson& person, size_t seed = 0);

} // namespace kestro
