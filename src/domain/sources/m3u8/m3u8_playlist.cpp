/*
 * Gives channels and playlists their JSON form, their hashes and a lookup by group. Writing and
 * reading mirror each other: a playlist nests the JSON of its channels and hands each element back
 * to the channel's reader, so a key changed on one side must change on the other. Reading throws
 * at the first unusable value, so a caller gets a whole playlist or none. A channel's extras and
 * headers sit behind a shared pointer that stays null for an empty map and is read back as an
 * empty map.
 */
#include "domain/sources/m3u8/m3u8_playlist.h"

#include <QCryptographicHash>
#include <QHash>

#include "data/models/config_json.h"
#include "data/models/source_config_error.h"
#include "core/formatting/iso_date_time.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kChannelRecord = "M3u8Channel";
constexpr const char* kPlaylistRecord = "M3u8Playlist";

// Mixes both the instant and the UTC flag; an absent time hashes to 0.
size_t hashTimestamp(const std::optional<Timestamp>& time) {
    return time ? qHashMulti(1, qint64(time->microsSinceEpoch), time->isUtc) : 0;
}

TextMap textMapOrEmpty(const Json& json, const char* record, const char* key) {
    return config_json::optionalTextMap(json, record, key).value_or(TextMap());
}

// A missing key and a null both read as an empty list; any other non-array value throws. The
// result refers into `json` or to the static array, so `json` must outlive its use.
const Json& arrayAt(const Json& json, const char* record, const char* key) {
    static const Json empty = Json::array();
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return empty;
    if (!it->is_array()) {
        throw ConfigTypeError(QString::fromUtf8(record) + QLatin1Char('.') +
                              QString::fromUtf8(key) + QStringLiteral(": expected a list"));
    }
    return *it;
}

} // namespace

// Returns a reference even when nothing is held, which is why the empty map is static: a local one
// would be gone before the caller reads it.
const TextMap& SharedTextMap::map() const {
    static const TextMap empty;
    return held_ ? held_->map : empty;
}

// An empty map leaves the pointer null, which is what isEmpty() tests. Only the constructors call
// this, so there is no earlier map that an empty argument would have to clear.
void SharedTextMap::assign(TextMap&& map) {
    if (!map.isEmpty())
        held_ = new Held(std::move(map));
}

// Hashes the contents, not the pointer, because two maps in separate blocks compare equal when
// their entries do.
size_t qHash(const SharedTextMap& map, size_t seed) {
    return qHash(map.map(), seed);
}

QString M3u8Channel::idForUrl(const QString& url) {
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5);
    // MD5 gives 16 bytes, so 32 hex digits, of which the first half is kept. Ids are saved with
    // the channel and read back without being recomputed, so another length or hash would no
    // longer match the saved ones.
    return QString::fromLatin1(digest.toHex().left(16));
}

nlohmann::ordered_json M3u8Channel::toJson() const {
    Json j = Json::object();
    j["id"] = config_json::text(id);
    j["name"] = config_json::text(name);
    j["url"] = config_json::text(url);
    j["group"] = config_json::text(group);
    j["logo"] = config_json::text(logo);
    j["tvgId"] = config_json::text(tvgId);
    j["tvgName"] = config_json::text(tvgName);
    j["duration"] = std::int64_t(duration);
    j["extras"] = config_json::textMap(extras.map());
    j["headers"] = config_json::textMap(headers.map());
    j["lineLabel"] = config_json::text(lineLabel);
    return j;
}

// Only id, name, url and group are required. The id is taken as stored and not checked against the
// URL.
M3u8Channel M3u8Channel::fromJson(const nlohmann::ordered_json& json) {
    config_json::requireObject(json, kChannelRecord);
    M3u8Channel c;
    c.id = config_json::requiredText(json, kChannelRecord, "id");
    c.name = config_json::requiredText(json, kChannelRecord, "name");
    c.url = config_json::requiredText(json, kChannelRecord, "url");
    c.group = config_json::requiredText(json, kChannelRecord, "group");
    c.logo = config_json::optionalText(json, kChannelRecord, "logo");
    c.tvgId = config_json::optionalText(json, kChannelRecord, "tvgId");
    c.tvgName = config_json::optionalText(json, kChannelRecord, "tvgName");
    // -1 is the same "no duration" value that a new channel starts with.
    c.duration = config_json::optionalInteger(json, kChannelRecord, "duration").value_or(-1);
    // The conversion to SharedTextMap turns an empty map back into a null pointer, so channels
    // without extras or headers hold no block after loading either.
    c.extras = textMapOrEmpty(json, kChannelRecord, "extras");
    c.headers = textMapOrEmpty(json, kChannelRecord, "headers");
    c.lineLabel = config_json::optionalText(json, kChannelRecord, "lineLabel");
    return c;
}

// Covers every field that the defaulted equality compares. A new field may be left out here
// without breaking the rule that equal channels hash alike, but it would then not help to tell
// channels apart.
size_t qHash(const M3u8Channel& c, size_t seed) {
    return qHashMulti(seed, c.id, c.name, c.url, c.group, config_json::hashOptional(c.logo),
                      config_json::hashOptional(c.tvgId), config_json::hashOptional(c.tvgName),
                      c.duration, c.extras, c.headers, config_json::hashOptional(c.lineLabel));
}

// Walks the whole list on each call and compares with exact case; an unknown group gives an empty
// list.
QList<M3u8Channel> M3u8Playlist::getChannelsByGroup(const QString& group) const {
    QList<M3u8Channel> result;
    for (const M3u8Channel& channel : channels) {
        if (channel.group == group)
            result.append(channel);
    }
    return result;
}

nlohmann::ordered_json M3u8Playlist::toJson() const {
    Json list = Json::array();
    for (const M3u8Channel& channel : channels)
        list.push_back(channel.toJson());
    Json groupList = Json::array();
    for (const QString& group : groups)
        groupList.push_back(group.toStdString());
    Json j = Json::object();
    j["channels"] = std::move(list);
    j["groups"] = std::move(groupList);
    j["name"] = config_json::text(name);
    j["epgUrl"] = config_json::text(epgUrl);
    // A default-constructed Json is null, which is how an absent interval or time is written.
    j["refreshInterval"] = refreshInterval ? Json(std::int64_t(refreshInterval->count())) : Json();
    j["refreshAt"] = refreshAt ? Json(formatIsoDateTime(*refreshAt).toStdString()) : Json();
    return j;
}

M3u8Playlist M3u8Playlist::fromJson(const nlohmann::ordered_json& json) {
    config_json::requireObject(json, kPlaylistRecord);
    M3u8Playlist p;
    for (const Json& channel : arrayAt(json, kPlaylistRecord, "channels"))
        p.channels.append(M3u8Channel::fromJson(channel));
    for (const Json& group : arrayAt(json, kPlaylistRecord, "groups")) {
        // Checked by hand so that a wrong element raises ConfigTypeError; get<std::string>() would
        // throw the JSON library's own exception instead.
        if (!group.is_string())
            throw ConfigTypeError(QStringLiteral("M3u8Playlist.groups: expected texts"));
        p.groups.append(QString::fromStdString(group.get<std::string>()));
    }
    p.name = config_json::optionalText(json, kPlaylistRecord, "name");
    p.epgUrl = config_json::optionalText(json, kPlaylistRecord, "epgUrl");
    if (auto micros = config_json::optionalInteger(json, kPlaylistRecord, "refreshInterval"))
        p.refreshInterval = std::chrono::microseconds(*micros);
    if (auto at = config_json::optionalText(json, kPlaylistRecord, "refreshAt")) {
        p.refreshAt = parseIsoDateTime(*at);
        // A text that does not parse is an error, while an absent one simply leaves refreshAt
        // empty.
        if (!p.refreshAt)
            throw ConfigTypeError(QStringLiteral("M3u8Playlist.refreshAt: not a date-time"));
    }
    return p;
}

size_t qHash(const M3u8Playlist& p, size_t seed) {
    // Each channel's hash is seeded with the result so far, so the order of the channels counts,
    // as it does in the comparison.
    size_t channels = seed;
    for (const M3u8Channel& channel : p.channels)
        channels = qHashMulti(channels, channel);
    return qHashMulti(seed, channels, p.groups, config_json::hashOptional(p.name),
                      config_json::hashOptional(p.epgUrl),
                      p.refreshInterval ? qint64(p.refreshInterval->count()) : qint64(-1),
                      hashTimestamp(p.refreshAt));
}

} // namespace kestro
