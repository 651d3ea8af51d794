#include "data/models/emby/emby_library.h"

#include <array>

#include "core/formatting/iso_date_time.h"
#include "data/database/record_fields.h"
#include "data/models/emby/emby_json.h"

namespace kestro {

namespace {

constexpr std::array<const char*, 10> kTypeNames{"movies",     "tvshows", "music", "musicvideos",
                                                 "homevideos", "boxsets", "books", "photos",
                                                 "mixed",      "unknown"};

constexpr auto kLibraryFields = valueFields<EmbyLibrary>(
    "EmbyLibrary", valueField("id", &EmbyLibrary::id), valueField("name", &EmbyLibrary::name),
    valueField("type", &EmbyLibrary::type),
    valueField("collectionType", &EmbyLibrary::collectionType),
    valueField("primaryImageTag", &EmbyLibrary::primaryImageTag),
    valueField("childCount", &EmbyLibrary::childCount),
    valueField("dateCreated", &EmbyLibrary::dateCreated));

} // namespace

QString toWire(EmbyLibraryType type) {
    return QLatin1String(kTypeNames[static_cast<std::size_t>(type)]);
}

QString toString(EmbyLibraryType type) {
    return QStringLiteral("EmbyLibraryType.") + toWire(type);
}

EmbyLibraryType EmbyLibrary::parseCollectionType(const std::optional<QString>& text) {
    if (!text)
        return EmbyLibraryType::unknown;
    const QString lower = text->toLower();
    // mixed is declared but never read from a server.
    for (std::size_t i = 0; i < static_cast<std::size_t>(EmbyLibraryType::mixed); ++i) {
        if (lower == QLatin1String(kTypeNames[i]))
            return static_cast<EmbyLibraryType>(i);
    }
    return EmbyLibraryType::unknown;
}

EmbyLibrary EmbyLibrary::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyLibrary");
    EmbyLibrary library;
    library.id = o.text("Id").value_or(QString());
    library.name = o.text("Name").value_or(QString());
    library.collectionType = o.text("CollectionType");
    library.type = parseCollectionType(library.collectionType);
    if (const auto* imageTags = o.object("ImageTags"))
        library.primaryImageTag = EmbyJsonObject(*imageTags, "EmbyLibrary ImageTags").text("Primary");
    library.childCount = o.integer32("ChildCount").value_or(0);
    if (const std::optional<QString> date = o.text("DateCreated"))
        library.dateCreated = parseIsoDateTime(*date);
    return library;
}

nlohmann::ordered_json EmbyLibrary::toJson() const {
    return valueJson(kLibraryFields, *this, embyJsonOf);
}

QString EmbyLibrary::toString() const {
    return valueText(kLibraryFields, *this, embyTextOf);
}

size_t qHash(const EmbyLibrary& library, size_t seed) {
    return embyHash(library.toJson(), seed);
}

} // namespace kestro
