/*
 * Turns channel groups, channels and their lines into nested variant maps and back, so that a
 * route can carry them. Both directions go from group to channel to line, each level calling the
 * next. When reading, listOf drops the elements its reader rejects, and rejection climbs: a
 * channel left without lines is absent, and so is a group left without channels. A value that
 * already holds a shared group list skips all this and is handed on as it is.
 */
#include "domain/epg/live_open.h"

namespace kestro {

// Named as well, since a unity build batches this file with others of like helpers.
namespace live_open_variant {
namespace {

// Looks at the stored type instead of converting, so a number 5 under the key is absent, not "5".
// A missing key gives an invalid variant and is absent too, while an empty text still counts as
// present.
std::optional<QString> textOf(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Each element read by `read`, the malformed ones (absent) left out.
template <typename T, typename Read> std::vector<T> listOf(const QVariant& value, Read read) {
    std::vector<T> items;
    // A missing key, a single map or a QStringList is no QVariantList and reads as an empty list,
    // not as an error.
    if (value.typeId() != QMetaType::QVariantList)
        return items;
    const QVariantList list = value.toList();
    items.reserve(size_t(list.size()));
    for (const QVariant& element : list) {
        if (std::optional<T> item = read(element))
            items.push_back(std::move(*item));
    }
    return items;
}

} // namespace
} // namespace live_open_variant

QVariantMap liveHeadersToVariant(const TextMap& headers) {
    // QVariantMap sorts by key, so any other order the headers had is lost.
    QVariantMap map;
    for (const auto& [name, value] : headers.entries())
        map.insert(name, value);
    return map;
}

QVariantMap LiveSource::toVariant() const {
    QVariantMap map{{QStringLiteral("url"), url}};
    // An unset label or empty headers write no key at all, which fromVariant() reads back as unset
    // or empty.
    if (label)
        map.insert(QStringLiteral("label"), *label);
    if (!headers.isEmpty())
        map.insert(QStringLiteral("headers"), liveHeadersToVariant(headers));
    return map;
}

std::optional<LiveSource> LiveSource::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    std::optional<QString> url = live_open_variant::textOf(map, QStringLiteral("url"));
    // toMap() also converts some other containers, such as a QVariantHash, so a filled map is not
    // enough: the value itself must be a QVariantMap.
    if (value.typeId() != QMetaType::QVariantMap || !url)
        return std::nullopt;
    LiveSource source{*url, live_open_variant::textOf(map, QStringLiteral("label")), {}};
    const QVariant headers = map.value(QStringLiteral("headers"));
    if (headers.typeId() == QMetaType::QVariantMap) {
        TextMap read;
        const QVariantMap headerMap = headers.toMap();
        for (auto it = headerMap.begin(); it != headerMap.end(); ++it) {
            // A header whose value is no text is dropped alone; the line and its other headers
            // stay.
            if (it.value().typeId() == QMetaType::QString)
                read.insert(it.key(), it.value().toString());
        }
        if (!read.isEmpty())
            source.headers = std::move(read);
    }
    return source;
}

QVariantMap LiveChannel::toVariant() const {
    QVariantList lines;
    for (const LiveSource& source : sources)
        lines << source.toVariant();
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("group"), group},
                    {QStringLiteral("sources"), lines}};
    if (tvgId)
        map.insert(QStringLiteral("tvgId"), *tvgId);
    return map;
}

std::optional<LiveChannel> LiveChannel::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    std::optional<QString> name = live_open_variant::textOf(map, QStringLiteral("name"));
    if (value.typeId() != QMetaType::QVariantMap || !name)
        return std::nullopt;
    // Only the name and one readable line are required. A missing group becomes an empty text, and
    // a missing tvgId stays absent.
    LiveChannel channel{*name,
                        live_open_variant::textOf(map, QStringLiteral("group")).value_or(QString()),
                        live_open_variant::listOf<LiveSource>(map.value(QStringLiteral("sources")),
                                                              &LiveSource::fromVariant),
                        live_open_variant::textOf(map, QStringLiteral("tvgId"))};
    if (channel.sources.empty())
        return std::nullopt;
    return channel;
}

QVariantMap LiveChannelGroup::toVariant() const {
    QVariantList list;
    for (const LiveChannel& channel : channels)
        list << channel.toVariant();
    return {{QStringLiteral("name"), name}, {QStringLiteral("channels"), list}};
}

std::optional<LiveChannelGroup> LiveChannelGroup::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    std::optional<QString> name = live_open_variant::textOf(map, QStringLiteral("name"));
    if (value.typeId() != QMetaType::QVariantMap || !name)
        return std::nullopt;
    LiveChannelGroup group{
        *name, live_open_variant::listOf<LiveChannel>(map.value(QStringLiteral("channels")),
                                                      &LiveChannel::fromVariant)};
    if (group.channels.empty())
        return std::nullopt;
    return group;
}

LiveChannelGroupList makeLiveChannelGroupList(std::vector<LiveChannelGroup> groups) {
    return std::make_shared<const std::vector<LiveChannelGroup>>(std::move(groups));
}

// Dereferences the pointer unchecked, relying on the rule that a group list is never null.
QVariantList toVariant(const LiveChannelGroupList& groups) {
    QVariantList list;
    list.reserve(qsizetype(groups->size()));
    for (const LiveChannelGroup& group : *groups)
        list << group.toVariant();
    return list;
}

LiveChannelGroupList liveChannelGroupsFromVariant(const QVariant& value) {
    // A variant can hold this type with a null pointer inside. That case falls through to listOf,
    // which finds no QVariantList and gives an empty list, so the result is never null.
    if (value.metaType() == QMetaType::fromType<LiveChannelGroupList>()) {
        if (LiveChannelGroupList held = value.value<LiveChannelGroupList>())
            return held;
    }
    return makeLiveChannelGroupList(
        live_open_variant::listOf<LiveChannelGroup>(value, &LiveChannelGroup::fromVariant));
}

} // namespace kestro
