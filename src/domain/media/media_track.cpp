#include "domain/media/media_track.h"

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

QString MediaAudioTrack::toString() const {
    return recordText(
        "MediaAudioTrack",
        {QStringLiteral("id: ") + text(id), QStringLiteral("streamIndex: ") + text(streamIndex),
         QStringLiteral("codec: ") + text(codec), QStringLiteral("language: ") + text(language),
         QStringLiteral("displayTitle: ") + text(displayTitle),
         QStringLiteral("channels: ") + text(channels), QStringLiteral("bitrate: ") + text(bitrate),
         QStringLiteral("isDefault: ") + text(isDefault)});
}

nlohmann::ordered_json MediaAudioTrack::toJson() const {
    Json j = Json::object();
    j["id"] = json(id);
    j["streamIndex"] = json(streamIndex);
    j["codec"] = json(codec);
    j["language"] = json(language);
    j["displayTitle"] = json(displayTitle);
    j["channels"] = json(channels);
    j["bitrate"] = json(bitrate);
    j["isDefault"] = json(isDefault);
    return j;
}

size_t qHash(const MediaAudioTrack& track, size_t seed) {
    return ValueHash("MediaAudioTrack", seed)
        .add(track.id)
        .add(track.streamIndex)
        .add(track.codec)
        .add(track.language)
        .add(track.displayTitle)
        .add(track.channels)
        .add(track.bitrate)
        .add(track.isDefault)
        .value();
}

QString MediaSubtitleTrack::toString() const {
    return recordText(
        "MediaSubtitleTrack",
        {QStringLiteral("id: ") + text(id), QStringLiteral("streamIndex: ") + text(streamIndex),
         QStringLiteral("codec: ") + text(codec), QStringLiteral("language: ") + text(language),
         QStringLiteral("displayTitle: ") + text(displayTitle),
         QStringLiteral("isDefault: ") + text(isDefault),
         QStringLiteral("isForced: ") + text(isForced),
         QStringLiteral("isExternal: ") + text(isExternal),
         QStringLiteral("externalUrl: ") + urlText(externalUrl),
         QStringLiteral("ffIndex: ") + text(ffIndex), QStringLiteral("title: ") + text(title)});
}

nlohmann::ordered_json MediaSubtitleTrack::toJson() const {
    Json j = Json::object();
    j["id"] = json(id);
    j["streamIndex"] = json(streamIndex);
    j["codec"] = json(codec);
    j["language"] = json(language);
    j["displayTitle"] = json(displayTitle);
    j["isDefault"] = json(isDefault);
    j["isForced"] = json(isForced);
    j["isExternal"] = json(isExternal);
    j["externalUrl"] = json(externalUrl);
    j["ffIndex"] = json(ffIndex);
    j["title"] = json(title);
    return j;
}

size_t qHash(const MediaSubtitleTrack& track, size_t seed) {
    return ValueHash("MediaSubtitleTrack", seed)
        .add(track.id)
        .add(track.streamIndex)
        .add(track.codec)
        .add(track.language)
        .add(track.displayTitle)
        .add(track.isDefault)
        .add(track.isForced)
        .add(track.isExternal)
        .add(track.externalUrl)
        .add(track.ffIndex)
        .add(track.title)
        .value();
}

} // namespace kestro
