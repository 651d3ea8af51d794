#pragma once

#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/text_map.h"
#include "toolkit/timestamp.h"

namespace kestro {

// A TextMap held by a counted reference, and by nothing when empty: a channel's headers and
// extra attributes are empty or alike on most channels of a list, which then hold one pointer
// each instead of an empty map or a copy. Reads as the TextMap it holds.
class SharedTextMap {
public:
    SharedTextMap() = default;
    SharedTextMap(const TextMap& map) { assign(TextMap(map)); }
    SharedTextMap(TextMap&& map) { assign(std::move(map)); }
    SharedTextMap(std::initializer_list<TextMap::Entry> entries) { assign(TextMap(entries)); }

    operator const TextMap&() const { return map(); }
    const TextMap& map() const;

    const std::vector<TextMap::Entry>& entries() const { return map().entries(); }
    std::optional<QString> value(const QString& key) const { return map().value(key); }
    bool isEmpty() const { return !held_; }
    qsizetype size() const { return map().size(); }

    friend bool operator==(const SharedTextMap& a, const SharedTextMap& b) {
        return a.held_ == b.held_ || a.map() == b.map();
    }
    friend bool operator==(const SharedTextMap& a, const TextMap& b) { return a.map() == b; }

private:
    struct Held : QSharedData {
        explicit Held(TextMap&& map) : map(std::move(map)) {}
        TextMap map;
    };
    void assign(TextMap&& map);

    QExplicitlySharedDataPointer<const Held> held_;
};
size_t qHash(const SharedTextMap& map, size_t seed = 0);

// One playable entry of an IPTV playlist: one URL of one entry, so an entry with several
// alternative URLs gives several channels with the same name.
struct M3u8Channel {
    // The first 16 hex digits of the MD5 of the URL: equal URLs share it.
    QString id;
    // Never empty.
    QString name;
    // Always passes M3u8Parser::isStreamUrl.
    QString url;
    // "Uncategorized" when the entry names none.
    QString group;
    std::optional<QString> logo;
    std::optional<QString> tvgId;
    std::optional<QString> tvgName;
    // The #EXTINF duration; -1 when absent, always -1 in the TXT form.
    qint64 duration = -1;
    // Every other #EXTINF attribute, keyed by its lower-cased name.
    SharedTextMap extras;
    // Request headers to send when opening this stream.
    SharedTextMap headers;
    // The line label from a "$" suffix of the URL.
    std::optional<QString> lineLabel;

    // The id of a channel with this URL.
    static QString idForUrl(const QString& url);

    // Keys "id", "name", "url", "group", "logo", "tvgId", "tvgName", "duration", "extras",
    // "headers", "lineLabel"; absent values are null.
    nlohmann::ordered_json toJson() const;
    // Throws ConfigTypeError for a value of the wrong type.
    static M3u8Channel fromJson(const nlohmann::ordered_json& json);

    bool operator==(const M3u8Channel&) const = default;
};
size_t qHash(const M3u8Channel& channel, size_t seed = 0);

} // namespace kestro

// Every member may be moved bitwise (Qt's strings and shared pointers and optionals of them
// point to nothing inside themselves), so a list of tens of thousands of channels grows
// and shrinks by reallocating its block instead of moving each channel.
Q_DECLARE_TYPEINFO(kestro::M3u8Channel, Q_RELOCATABLE_TYPE);

namespace kestro {

// A parsed playlist. Copies are cheap: the lists are shared until one is changed.
struct M3u8Playlist {
    // Every channel in file order.
    QList<M3u8Channel> channels;
    // Distinct group names in the publisher's order, "Uncategorized" last.
    QStringList groups;
    // The name the caller gave, else the file's #PLAYLIST: name.
    std::optional<QString> name;
    // The guide address from the header's "x-tvg-url" attribute, as written.
    std::optional<QString> epgUrl;
    std::optional<std::chrono::microseconds> refreshInterval;
    std::optional<Timestamp> refreshAt;

    // The channels of one group, in playlist order.
    QList<M3u8Channel> getChannelsByGroup(const QString& group) const;

    // Keys "channels", "groups", "name", "epgUrl", "refreshInterval" (microseconds) and
    // "refreshAt" (ISO-8601).
    nlohmann::ordered_json toJson() const;
    // Throws ConfigTypeError for a value of the wrong type.
    static M3u8Playlist fromJson(const nlohmann::ordered_json& json);

    bool operator==(const M3u8Playlist&) const = default;
};
size_t qHash(const M3u8Playlist& playlist, size_t seed = 0);

} // namespace kestro
