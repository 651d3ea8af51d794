/*
 * Turns the engine's "track-list" JSON into typed facts about its tracks and into a load report.
 * readTrackListVideo does the one parse, and the list tests and parseEngineLoad derive their
 * answers from its result. Unreadable text or fields of an unexpected type lead to default values
 * instead of an error, so callers need no exception handling for malformed JSON.
 */
#include "domain/player/engine_load_report.h"

#include <QStringList>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// A missing key, a number or a string such as "yes" counts as false; the type check comes first
// because get would throw on another type.
bool isTrue(const Json& element, const char* key) {
    const auto found = element.find(key);
    return found != element.end() && found->is_boolean() && found->get<bool>();
}

// Each field is taken over when its type fits and otherwise keeps its default, so one odd field
// doesn't cost the whole track.
TrackListVideoEntry videoEntryOf(const Json& element) {
    TrackListVideoEntry entry;
    const auto id = element.find("id");
    if (id != element.end() && id->is_number_integer())
        entry.id = id->get<qint64>();
    const auto codec = element.find("codec");
    if (codec != element.end() && codec->is_string())
        entry.codec = QString::fromStdString(codec->get<std::string>()).trimmed().toLower();
    const auto profile = element.find("codec-profile");
    if (profile != element.end() && profile->is_string())
        entry.codecProfile = QString::fromStdString(profile->get<std::string>());
    entry.selected = isTrue(element, "selected");
    entry.albumart = isTrue(element, "albumart");
    return entry;
}

bool hasType(const Json& element, const char* name) {
    const auto type = element.find("type");
    return type != element.end() && type->is_string() && type->get<std::string>() == name;
}

} // namespace

QString EngineVideoTrack::toString() const {
    QString text = QStringLiteral("video(") + codec;
    if (selected)
        text += QStringLiteral(", selected");
    if (cover)
        text += QStringLiteral(", cover");
    return text + u')';
}

// False for an empty list as well as for one holding nothing but cover art.
bool anyRealVideo(const std::vector<EngineVideoTrack>& tracks) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const EngineVideoTrack& track) { return !track.cover; });
}

bool TrackListVideo::hasRealVideo() const {
    return std::any_of(video.begin(), video.end(),
                       [](const TrackListVideoEntry& entry) { return !entry.albumart; });
}

std::vector<EngineVideoTrack> TrackListVideo::engineTracks() const {
    std::vector<EngineVideoTrack> tracks;
    tracks.reserve(video.size());
    for (const TrackListVideoEntry& entry : video)
        tracks.push_back(entry.engineTrack());
    return tracks;
}

TrackListVideo readTrackListVideo(const QString& trackListJson) {
    TrackListVideo result;
    // The last argument turns parse exceptions off: broken text yields a discarded value, which is
    // not an array and so takes the early return.
    const Json decoded = Json::parse(trackListJson.toStdString(), nullptr, false);
    if (!decoded.is_array())
        return result;
    result.isList = true;
    // Counted before elements are filtered, so [1, {}] has two entries but no video.
    result.entries = qsizetype(decoded.size());
    for (const Json& element : decoded) {
        if (!element.is_object())
            continue;
        if (hasType(element, "audio"))
            result.hasAudio = true;
        else if (hasType(element, "video"))
            result.video.push_back(videoEntryOf(element));
    }
    return result;
}

bool trackListHasRealVideo(const QString& trackListJson) {
    return readTrackListVideo(trackListJson).hasRealVideo();
}

// Asks for elements of any kind, so a list holding just an audio track counts as loaded while "[]"
// does not.
bool trackListLoaded(const QString& trackListJson) {
    const TrackListVideo tracks = readTrackListVideo(trackListJson);
    return tracks.isList && tracks.entries > 0;
}

QString EngineLoadReport::toString() const {
    if (unrecognizedFormat)
        return QStringLiteral("EngineLoadReport(unrecognized format)");
    QStringList tracks;
    for (const EngineVideoTrack& track : videoTracks)
        tracks << track.toString();
    return QStringLiteral("EngineLoadReport(") + fileFormat + QStringLiteral(", [") +
           tracks.join(QStringLiteral(", ")) + QStringLiteral("])");
}

// The format alone decides whether there is a report. With a format but an unreadable track list,
// the report exists and has no video tracks.
std::optional<EngineLoadReport> parseEngineLoad(const QString& fileFormat,
                                                const QString& trackListJson) {
    const QString format = fileFormat.trimmed();
    if (format.isEmpty())
        return std::nullopt;
    // The leading false is unrecognizedFormat.
    return EngineLoadReport{false, format, readTrackListVideo(trackListJson).engineTracks()};
}

} // namespace kestro
