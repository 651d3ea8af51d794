#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

enum class EmbyLibraryType {
    movies,
    tvshows,
    music,
    musicvideos,
    homevideos,
    boxsets,
    books,
    photos,
    mixed,
    unknown
};

QString toWire(EmbyLibraryType type);   // "tvshows"
QString toString(EmbyLibraryType type); // "EmbyLibraryType.tvshows"

// One of the user's libraries (views).
struct EmbyLibrary {
    QString id;
    QString name;
    EmbyLibraryType type = EmbyLibraryType::unknown;
    std::optional<QString> collectionType; // the server's text
    std::optional<QString> primaryImageTag;
    int childCount = 0;
    std::optional<Timestamp> dateCreated;

    // "CollectionType" in any case; never mixed.
    static EmbyLibraryType parseCollectionType(const std::optional<QString>& text);
    // Throws MediaServerFormatError as EmbyItem::fromServer does.
    static EmbyLibrary fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyLibrary&) const = default;
};
size_t qHash(const EmbyLibrary& library, size_t seed = 0);

} // namespace kestro
