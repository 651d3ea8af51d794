/*
 * Reads library items, their people and the user's playback state from a media server's JSON, and
 * writes them out again as JSON, text and hashes. EmbyItem::fromServer drives the reading: it
 * takes the plain keys through EmbyJsonObject and hands nested people and user data to their own
 * fromServer, so an error thrown there ends the whole item. The way out runs over the field
 * tables, whose names differ from the server's keys, so toJson's result is not input for
 * fromServer. The hashes are built on toJson.
 */
#include "data/models/emby/emby_item.h"

#include <array>
#include <utility>

#include "core/formatting/iso_date_time.h"
#include "data/database/record_fields.h"
#include "data/models/emby/emby_json.h"

namespace kestro {

namespace {

// The server's spellings, used for parsing only. The type unknown has no row, because it is the
// answer when no row matches.
constexpr std::array<std::pair<EmbyItemType, const char*>, 10> kItemTypes{{
    {EmbyItemType::movie, "Movie"},
    {EmbyItemType::series, "Series"},
    {EmbyItemType::season, "Season"},
    {EmbyItemType::episode, "Episode"},
    {EmbyItemType::musicAlbum, "MusicAlbum"},
    {EmbyItemType::musicArtist, "MusicArtist"},
    {EmbyItemType::audio, "Audio"},
    {EmbyItemType::video, "Video"},
    {EmbyItemType::folder, "Folder"},
    {EmbyItemType::boxSet, "BoxSet"},
}};

// These names become the JSON keys as well as the labels in toString, so renaming one changes the
// written form.
constexpr auto kUserDataFields = valueFields<EmbyUserData>(
    "EmbyUserData", valueField("playbackPositionTicks", &EmbyUserData::playbackPositionTicks),
    valueField("playCount", &EmbyUserData::playCount),
    valueField("isFavorite", &EmbyUserData::isFavorite),
    valueField("played", &EmbyUserData::played),
    valueField("playedPercentage", &EmbyUserData::playedPercentage),
    valueField("lastPlayedDate", &EmbyUserData::lastPlayedDate));

constexpr auto kPersonFields = valueFields<EmbyPerson>(
    "EmbyPerson", valueField("id", &EmbyPerson::id), valueField("name", &EmbyPerson::name),
    valueField("role", &EmbyPerson::role), valueField("type", &EmbyPerson::type),
    valueField("primaryImageTag", &EmbyPerson::primaryImageTag));

// A field left out of this table would be missing from the JSON, the text and the hash, yet
// operator== would still compare it.
constexpr auto kItemFields = valueFields<EmbyItem>(
    "EmbyItem", valueField("id", &EmbyItem::id), valueField("name", &EmbyItem::name),
    valueField("type", &EmbyItem::type), valueField("serverId", &EmbyItem::serverId),
    valueField("parentId", &EmbyItem::parentId), valueField("seriesId", &EmbyItem::seriesId),
    valueField("seriesName", &EmbyItem::seriesName), valueField("seasonId", &EmbyItem::seasonId),
    valueField("indexNumber", &EmbyItem::indexNumber),
    valueField("parentIndexNumber", &EmbyItem::parentIndexNumber),
    valueField("overview", &EmbyItem::overview),
    valueField("officialRating", &EmbyItem::officialRating),
    valueField("communityRating", &EmbyItem::communityRating),
    valueField("productionYear", &EmbyItem::productionYear),
    valueField("premiereDate", &EmbyItem::premiereDate),
    valueField("runTimeTicks", &EmbyItem::runTimeTicks),
    valueField("isFolder", &EmbyItem::isFolder),
    valueField("primaryImageTag", &EmbyItem::primaryImageTag),
    valueField("backdropImageTag", &EmbyItem::backdropImageTag),
    valueField("thumbImageTag", &EmbyItem::thumbImageTag),
    valueField("genres", &EmbyItem::genres), valueField("people", &EmbyItem::people),
    valueField("userData", &EmbyItem::userData), valueField("sortName", &EmbyItem::sortName),
    valueField("tags", &EmbyItem::tags), valueField("providerIds", &EmbyItem::providerIds),
    valueField("dateCreated", &EmbyItem::dateCreated),
    valueField("parentBackdropImageTag", &EmbyItem::parentBackdropImageTag),
    valueField("parentBackdropItemId", &EmbyItem::parentBackdropItemId),
    valueField("seriesPrimaryImageTag", &EmbyItem::seriesPrimaryImageTag));

// The first tag of an array of tags; none for an empty one.
std::optional<QString> firstTag(const EmbyJsonObject& o, const char* key) {
    // A missing or null key gives no array, and a value of another type throws in array().
    const auto* tags = o.array(key);
    if (!tags || tags->empty())
        return std::nullopt;
    const auto& first = tags->front();
    // A null in first place counts as no tag. Later elements are not looked at: ["a", 5] gives
    // "a", while [5, "a"] throws.
    if (first.is_null())
        return std::nullopt;
    if (!first.is_string())
        throw MediaServerFormatError(QStringLiteral("EmbyItem \"") + QLatin1String(key) +
                                     QStringLiteral("\": expected strings, got ") +
                                     jsonTypeName(&first));
    return QString::fromStdString(first.get_ref<const std::string&>());
}

// More lenient than the other readers: find() does not check the type, so a ProviderIds that is no
// object reads as none instead of throwing. Entries that are not strings or are empty are dropped
// one by one: {"A": "1", "B": "", "C": 7} keeps only A.
std::optional<std::map<QString, QString>> providerIdsOf(const EmbyJsonObject& o) {
    const auto* ids = o.find("ProviderIds");
    if (!ids || !ids->is_object())
        return std::nullopt;
    std::map<QString, QString> kept;
    for (const auto& [key, value] : ids->items()) {
        if (value.is_string() && !value.get_ref<const std::string&>().empty())
            kept.emplace(QString::fromStdString(key),
                         QString::fromStdString(value.get_ref<const std::string&>()));
    }
    // Keeps the rule that a present map has at least one entry, so callers need not tell an empty
    // map from none.
    if (kept.empty())
        return std::nullopt;
    return kept;
}

} // namespace

// Cuts the 13 characters of "EmbyItemType." off the toString text, so "EmbyItemType.boxSet"
// becomes "boxSet"; the prefix there must stay the same. The result starts in lower case, so
// parseEmbyItemType would read it as unknown.
QString toWire(EmbyItemType type) {
    return toString(type).mid(QStringLiteral("EmbyItemType.").size());
}

QString toString(EmbyItemType type) {
    switch (type) {
    case EmbyItemType::movie:
        return QStringLiteral("EmbyItemType.movie");
    case EmbyItemType::series:
        return QStringLiteral("EmbyItemType.series");
    case EmbyItemType::season:
        return QStringLiteral("EmbyItemType.season");
    case EmbyItemType::episode:
        return QStringLiteral("EmbyItemType.episode");
    case EmbyItemType::musicAlbum:
        return QStringLiteral("EmbyItemType.musicAlbum");
    case EmbyItemType::musicArtist:
        return QStringLiteral("EmbyItemType.musicArtist");
    case EmbyItemType::audio:
        return QStringLiteral("EmbyItemType.audio");
    case EmbyItemType::video:
        return QStringLiteral("EmbyItemType.video");
    case EmbyItemType::folder:
        return QStringLiteral("EmbyItemType.folder");
    case EmbyItemType::boxSet:
        return QStringLiteral("EmbyItemType.boxSet");
    // Shares the return after the switch, which also covers a value outside the enum.
    case EmbyItemType::unknown:
        break;
    }
    return QStringLiteral("EmbyItemType.unknown");
}

EmbyItemType parseEmbyItemType(const std::optional<QString>& text) {
    if (!text)
        return EmbyItemType::unknown;
    // The comparison is case-sensitive: "Movie" matches the first row, "movie" matches none.
    for (const auto& [type, name] : kItemTypes) {
        if (*text == QLatin1String(name))
            return type;
    }
    return EmbyItemType::unknown;
}

EmbyUserData EmbyUserData::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyUserData");
    EmbyUserData data;
    // Missing or null counters and flags read as zero and false, so these four fields cannot show
    // whether the server sent them.
    data.playbackPositionTicks = o.integer("PlaybackPositionTicks").value_or(0);
    data.playCount = o.integer32("PlayCount").value_or(0);
    data.isFavorite = o.flag("IsFavorite").value_or(false);
    data.played = o.flag("Played").value_or(false);
    data.playedPercentage = o.number("PlayedPercentage");
    // Only a date that was sent is parsed; otherwise the field stays empty. The dates of EmbyItem,
    // by contrast, are kept as the server's text.
    if (const std::optional<QString> date = o.text("LastPlayedDate"))
        data.lastPlayedDate = parseIsoDateTime(*date);
    return data;
}

nlohmann::ordered_json EmbyUserData::toJson() const {
    return valueJson(kUserDataFields, *this, embyJsonOf);
}

QString EmbyUserData::toString() const {
    return valueText(kUserDataFields, *this, embyTextOf);
}

EmbyPerson EmbyPerson::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyPerson");
    EmbyPerson person;
    // Id and name are not optional in the record, so a person without them is kept with empty
    // texts rather than refused.
    person.id = o.text("Id").value_or(QString());
    person.name = o.text("Name").value_or(QString());
    person.role = o.text("Role");
    person.type = o.text("Type");
    person.primaryImageTag = o.text("PrimaryImageTag");
    return person;
}

nlohmann::ordered_json EmbyPerson::toJson() const {
    return valueJson(kPersonFields, *this, embyJsonOf);
}

QString EmbyPerson::toString() const {
    return valueText(kPersonFields, *this, embyTextOf);
}

EmbyItem EmbyItem::fromServer(const nlohmann::ordered_json& json) {
    // Throws at once when the value is not an object, before a field is read.
    const EmbyJsonObject o(json, "EmbyItem");
    EmbyItem item;
    item.id = o.text("Id").value_or(QString());
    item.name = o.text("Name").value_or(QString());
    item.type = parseEmbyItemType(o.text("Type"));
    item.serverId = o.text("ServerId");
    item.parentId = o.text("ParentId");
    item.seriesId = o.text("SeriesId");
    item.seriesName = o.text("SeriesName");
    item.seasonId = o.text("SeasonId");
    item.indexNumber = o.integer32("IndexNumber");
    item.parentIndexNumber = o.integer32("ParentIndexNumber");
    item.overview = o.text("Overview");
    item.officialRating = o.text("OfficialRating");
    item.communityRating = o.number("CommunityRating");
    item.productionYear = o.integer32("ProductionYear");
    item.premiereDate = o.text("PremiereDate");
    item.runTimeTicks = o.integer("RunTimeTicks");
    item.isFolder = o.flag("IsFolder").value_or(false);
    // The nested object gets a reader with its own record name, so a bad tag is reported as:
    // EmbyItem ImageTags "Primary": expected string, got number. Without ImageTags both fields
    // stay empty.
    if (const auto* imageTags = o.object("ImageTags")) {
        const EmbyJsonObject tags(*imageTags, "EmbyItem ImageTags");
        item.primaryImageTag = tags.text("Primary");
        item.thumbImageTag = tags.text("Thumb");
    }
    // The server sends backdrops as a list; the record keeps just the first.
    item.backdropImageTag = firstTag(o, "BackdropImageTags");
    // A missing list stays none and [] becomes an empty list; an element that is not a string,
    // null included, throws.
    item.genres = o.texts("Genres");
    // Missing people stay none, while an empty array gives an empty vector. An element that is not
    // an object, null included, throws and no item is returned.
    if (const auto* people = o.array("People")) {
        std::vector<EmbyPerson> read;
        read.reserve(people->size());
        for (const auto& person : *people)
            read.push_back(EmbyPerson::fromServer(person));
        item.people = std::move(read);
    }
    // Without user data the field stays empty, which keeps "not sent" apart from a record of
    // zeros.
    if (const auto* userData = o.object("UserData"))
        item.userData = EmbyUserData::fromServer(*userData);
    item.sortName = o.text("SortName");
    item.tags = o.texts("Tags");
    item.providerIds = providerIdsOf(o);
    item.dateCreated = o.text("DateCreated");
    item.parentBackdropImageTag = firstTag(o, "ParentBackdropImageTags");
    item.parentBackdropItemId = o.text("ParentBackdropItemId");
    item.seriesPrimaryImageTag = o.text("SeriesPrimaryImageTag");
    return item;
}

nlohmann::ordered_json EmbyItem::toJson() const {
    return valueJson(kItemFields, *this, embyJsonOf);
}

QString EmbyItem::toString() const {
    return valueText(kItemFields, *this, embyTextOf);
}

// Covers the fields listed in kUserDataFields, in table order, as dumped JSON text.
size_t qHash(const EmbyUserData& data, size_t seed) {
    return embyHash(data.toJson(), seed);
}
size_t qHash(const EmbyPerson& person, size_t seed) {
    return embyHash(person.toJson(), seed);
}
// Builds and dumps the JSON of the whole item on each call, so hashing an item with many people
// costs far more than hashing its id.
size_t qHash(const EmbyItem& item, size_t seed) {
    return embyHash(item.toJson(), seed);
}

} // namespace kestro
