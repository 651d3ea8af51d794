/*
 * Derives updated copies of a playlist's status, leaving the original untouched, and renders a
 * status as one line of text.
 */
#include "domain/sources/m3u8/playlist_status.h"

#include "core/formatting/iso_date_time.h"

namespace kestro {

PlaylistStatus PlaylistStatus::copyWith(const PlaylistStatusChanges& changes) const {
    PlaylistStatus s = *this;
    // An unset change means "keep", so a copy cannot turn a known time or count back to absent;
    // only the error has a flag for that.
    if (changes.fetchedAt)
        s.fetchedAt = changes.fetchedAt;
    if (changes.contentChangedAt)
        s.contentChangedAt = changes.contentChangedAt;
    if (changes.channelCount)
        s.channelCount = changes.channelCount;
    if (changes.isRefreshing)
        s.isRefreshing = *changes.isRefreshing;
    if (changes.clearError)
        s.lastError.reset();
    else if (changes.lastError)
        s.lastError = changes.lastError;
    return s;
}

QString PlaylistStatus::toString() const {
    const QString null = QStringLiteral("null");
    auto time = [&null](const std::optional<Timestamp>& t) {
        return t ? formatDateTimeText(*t) : null;
    };
    // One arg() call fills every marker in a single pass, so a "%1" inside the error text is kept
    // as it is.
    return QStringLiteral("PlaylistStatus(fetchedAt: %1, contentChangedAt: %2, channels: %3, "
                          "refreshing: %4, error: %5)")
        .arg(time(fetchedAt), time(contentChangedAt),
             channelCount ? QString::number(*channelCount) : null,
             isRefreshing ? QStringLiteral("true") : QStringLiteral("false"),
             lastError.value_or(null));
}

} // namespace kestro
