#include "data/models/emby/emby_playback_info.h"

#include "data/database/record_fields.h"
#include "data/models/emby/emby_json.h"

namespace kestro {

namespace {

constexpr auto kStreamFields = valueFields<EmbyMediaStream>(
    "EmbyMediaStream", valueField("index", &EmbyMediaStream::index),
    valueField("type", &EmbyMediaStream::type), valueField("codec", &EmbyMediaStream::codec),
    valueField("language", &EmbyMediaStream::language),
    valueField("displayTitle", &EmbyMediaStream::displayTitle),
    valueField("title", &EmbyMediaStream::title),
    valueField("isDefault", &EmbyMediaStream::isDefault),
    valueField("isForced", &EmbyMediaStream::isForced),
    valueField("isExternal", &EmbyMediaStream::isExternal),
    valueField("path", &EmbyMediaStream::path),
    valueField("deliveryUrl", &EmbyMediaStream::deliveryUrl));

constexpr auto kMediaSourceFields = valueFields<EmbyMediaSource>(
    "EmbyMediaSource", valueField("id", &EmbyMediaSource::id),
    valueField("path", &EmbyMediaSource::path), valueField("protocol", &EmbyMediaSource::protocol),
    valueField("container", &EmbyMediaSource::container),
    valueField("size", &EmbyMediaSource::size),
    valueField("runTimeTicks", &EmbyMediaSource::runTimeTicks),
    valueField("supportsDirectPlay", &EmbyMediaSource::supportsDirectPlay),
    valueField("supportsDirectStream", &EmbyMediaSource::supportsDirectStream),
    valueField("supportsTranscoding", &EmbyMediaSource::supportsTranscoding),
    valueField("directStreamUrl", &EmbyMediaSource::directStreamUrl),
    valueField("transcodingUrl", &EmbyMediaSource::transcodingUrl),
    valueField("defaultAudioStreamIndex", &EmbyMediaSource::defaultAudioStreamIndex),
    valueField("defaultSubtitleStreamIndex", &EmbyMediaSource::defaultSubtitleStreamIndex),
    valueField("mediaStreams", &EmbyMediaSource::mediaStreams),
    valueField("chapters", &EmbyMediaSource::chapters));

constexpr auto kInfoFields = valueFields<EmbyPlaybackInfo>(
    "EmbyPlaybackInfo", valueField("playSessionId", &EmbyPlaybackInfo::playSessionId),
    valueField("mediaSources", &EmbyPlaybackInfo::mediaSources));

template <typename Record>
std::vector<Record> readAll(const EmbyJsonObject& o, const char* key) {
    std::vector<Record> records;
    if (const auto* list = o.array(key)) {
        records.reserve(list->size());
        for (const auto& element : *list)
            records.push_back(Record::fromServer(element));
    }
    return records;
}

} // namespace

EmbyMediaStream EmbyMediaStream::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyMediaStream");
    EmbyMediaStream stream;
    const std::optional<int> index = o.integer32("Index");
    if (!index)
        throw MediaServerFormatError(QStringLiteral("EmbyMediaStream: no \"Index\""));
    stream.index = *index;
    stream.type = o.text("Type").value_or(QStringLiteral("Unknown"));
    stream.codec = o.text("Codec");
    stream.language = o.text("Language");
    stream.displayTitle = o.text("DisplayTitle");
    stream.title = o.text("Title");
    stream.isDefault = o.flag("IsDefault").value_or(false);
    stream.isForced = o.flag("IsForced").value_or(false);
    stream.isExternal = o.flag("IsExternal").value_or(false);
    stream.path = o.text("Path");
    stream.deliveryUrl = o.text("DeliveryUrl");
    return stream;
}

nlohmann::ordered_json EmbyMediaStream::toJson() const {
    return valueJson(kStreamFields, *this, embyJsonOf);
}

QString EmbyMediaStream::toString() const {
    return valueText(kStreamFields, *this, embyTextOf);
}

EmbyMediaSource EmbyMediaSource::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyMediaSource");
    EmbyMediaSource source;
    const std::optional<QString> id = o.text("Id");
    if (!id)
        throw MediaServerFormatError(QStringLiteral("EmbyMediaSource: no \"Id\""));
    source.id = *id;
    source.path = o.text("Path");
    source.protocol = o.text("Protocol");
    source.container = o.text("Container");
    source.size = o.integer("Size");
    source.runTimeTicks = o.integer("RunTimeTicks");
    source.supportsDirectPlay = o.flag("SupportsDirectPlay").value_or(false);
    source.supportsDirectStream = o.flag("SupportsDirectStream").value_or(false);
    source.supportsTranscoding = o.flag("SupportsTranscoding").value_or(false);
    source.directStreamUrl = o.text("DirectStreamUrl");
    source.transcodingUrl = o.text("TranscodingUrl");
    source.defaultAudioStreamIndex = o.integer32("DefaultAudioStreamIndex");
    source.defaultSubtitleStreamIndex = o.integer32("DefaultSubtitleStreamIndex");
    source.mediaStreams = readAll<EmbyMediaStream>(o, "MediaStreams");
    source.chapters = readAll<EmbyChapterInfo>(o, "Chapters");
    return source;
}

nlohmann::ordered_json EmbyMediaSource::toJson() const {
    return valueJson(kMediaSourceFields, *this, embyJsonOf);
}

QString EmbyMediaSource::toString() const {
    return valueText(kMediaSourceFields, *this, embyTextOf);
}

EmbyPlaybackInfo EmbyPlaybackInfo::fromServer(const nlohmann::ordered_json& json) {
    const EmbyJsonObject o(json, "EmbyPlaybackInfo");
    EmbyPlaybackInfo info;
    info.playSessionId = o.text("PlaySessionId").value_or(QString());
    info.mediaSources = readAll<EmbyMediaSource>(o, "MediaSources");
    return info;
}

nlohmann::ordered_json EmbyPlaybackInfo::toJson() const {
    return valueJson(kInfoFields, *this, embyJsonOf);
}

QString EmbyPlaybackInfo::toString() const {
    return valueText(kInfoFields, *this, embyTextOf);
}

size_t qHash(const EmbyMediaStream& stream, size_t seed) {
    return embyHash(stream.toJson(), seed);
}
size_t qHash(const EmbyMediaSource& source, size_t seed) {
    return embyHash(source.toJson(), seed);
}
size_t qHash(const EmbyPlaybackInfo& info, size_t seed) {
    return embyHash(info.toJson(), seed);
}

} // namespace kestro
