/*
 * Words the freshness lines of an IPTV playlist from its status: how long ago it was fetched, with
 * the channel count when known, and when its content last changed if that was earlier.
 */
#include "presentation/pages/home/playlist_freshness_text.h"

#include "core/formatting/formatters.h"
#include "core/localization/texts.h"

namespace kestro::PlaylistFreshnessText {

QString primary(const PlaylistStatus& status, AppLocale tables) {
    if (!status.fetchedAt)
        return trId("m3u8.refresh.notUpdated");
    const QString ago = Formatters::formatRelativeTime(*status.fetchedAt, tables);
    if (!status.channelCount)
        return trId("m3u8.refresh.updated", {ago});
    return trId("m3u8.refresh.updatedChannels", {ago, QString::number(*status.channelCount)});
}

std::optional<QString> changed(const PlaylistStatus& status, AppLocale tables) {
    if (!status.fetchedAt || !status.contentChangedAt)
        return std::nullopt;
    constexpr qint64 kMicrosPerMinute = 60'000'000;
    // Whole minutes, truncated: a change 59 seconds before the fetch gives 0 and no line, one 150
    // seconds before gives 2.
    const qint64 minutes =
        (status.fetchedAt->microsSinceEpoch - status.contentChangedAt->microsSinceEpoch) /
        kMicrosPerMinute;
    if (minutes <= 0)
        return std::nullopt;
    return trId("m3u8.refresh.contentChanged",
                {Formatters::formatRelativeTime(*status.contentChangedAt, tables)});
}

} // namespace kestro::PlaylistFreshnessText
