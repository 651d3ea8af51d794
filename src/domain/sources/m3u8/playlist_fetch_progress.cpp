/*
 * Builds progress values from raw transfer figures and renders them as text, holding an unknown
 * size as an absent total instead of zero.
 */
#include "domain/sources/m3u8/playlist_fetch_progress.h"

namespace kestro {

PlaylistFetchProgress PlaylistFetchProgress::receiving(qint64 received, qint64 total) {
    return {received, total < 1 ? std::nullopt : std::optional<qint64>(total), false};
}

QString PlaylistFetchProgress::toString() const {
    return QStringLiteral("PlaylistFetchProgress(%1/%2%3)")
        .arg(QString::number(received), total ? QString::number(*total) : QStringLiteral("?"),
             done ? QStringLiteral(", done") : QString());
}

} // namespace kestro
