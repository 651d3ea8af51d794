#pragma once

#include <QString>
#include <optional>

#include "core/localization/app_locale.h"
#include "domain/sources/m3u8/playlist_status.h"

namespace kestro::PlaylistFreshnessText {

// How fresh an IPTV playlist's cached channel list is: "Not updated yet", or "Updated 5m ago"
// with " · N channels" once the count is known. A status not delivered yet is a default one.
QString primary(const PlaylistStatus& status, AppLocale tables);

// "Content changed 2h ago" when the last change lies at least a whole minute before the last
// fetch; otherwise the primary caption says enough.
std::optional<QString> changed(const PlaylistStatus& status, AppLocale tables);

} // namespace kestro::PlaylistFreshnessText
