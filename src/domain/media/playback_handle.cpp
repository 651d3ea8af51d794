#include "domain/media/playback_handle.h"

#include <tuple>

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

namespace {

auto fieldsBesideRaw(const PlaybackHandle& h) {
    return std::tie(h.url, h.headers, h.sessionId, h.mediaSourceId, h.playMethod, h.container,
                    h.totalDuration, h.audioTracks, h.subtitleTracks, h.defaultAudioTrackId,
                    h.defaultSubtitleTrackId, h.markers, h.isHls, h.isLive, h.isTranscoded,
                    h.startPosition);
}

// Header names only: their values carry tokens and passwords.
QString headersText(const TextMap& headers) {
    QStringList entries;
    for (const auto& entry : headers.entries())
        entries << entry.first + QStringLiteral(": <redacted>");
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

bool PlaybackHandle::operator==(const PlaybackHandle& other) const {
    return fieldsBesideRaw(*this) == fieldsBesideRaw(other) && jsonEqualsUnordered(raw, other.raw);
}

size_t qHash(const PlaybackHandle& handle, size_t seed) {
    ValueHash hash("PlaybackHandle", seed);
    std::apply([&hash](const auto&... field) { (hash.add(field), ...); }, fieldsBesideRaw(handle));
    return hash.add(handle.raw).value();
}

QString PlaybackHandle::toString() const {
    return recordText(
        "PlaybackHandle",
        {QStringLiteral("url: ") + urlText(url), QStringLiteral("headers: ") + headersText(headers),
         QStringLiteral("sessionId: ") + text(sessionId),
         QStringLiteral("mediaSourceId: ") + text(mediaSourceId),
         QStringLiteral("playMethod: ") + text(playMethod),
         QStringLiteral("container: ") + text(container),
         QStringLiteral("totalDuration: ") + text(totalDuration),
         QStringLiteral("audioTracks: ") + text(audioTracks),
         QStringLiteral("subtitleTracks: ") + text(subtitleTracks),
         QStringLiteral("defaultAudioTrackId: ") + text(defaultAudioTrackId),
         QStringLiteral("defaultSubtitleTrackId: ") + text(defaultSubtitleTrackId),
         QStringLiteral("markers: ") + text(markers), QStringLiteral("isHls: ") + text(isHls),
         QStringLiteral("isLive: ") + text(isLive),
         QStringLiteral("isTranscoded: ") + text(isTranscoded),
         QStringLiteral("startPosition: ") + text(startPosition),
         QStringLiteral("raw: ") + rawText(raw)});
}

} // namespace kestro
